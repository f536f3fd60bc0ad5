// The name of the running program, for the few lines the core prints far
// from any front end (an internal error just before it aborts).
//
// main() sets it first thing; until then it is "dsdeval". The name must
// outlive the program (a string literal). Set once, before any thread starts.
#ifndef DSDEVAL_BASE_PROGRAM_NAME_H_
#define DSDEVAL_BASE_PROGRAM_NAME_H_

#include <string_view>

namespace dsdeval {

void SetProgramName(std::string_view name);
std::string_view ProgramName();

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_PROGRAM_NAME_H_
