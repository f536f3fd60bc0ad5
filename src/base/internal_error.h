// The end of a program at a fault of the program itself: a state that the
// code rules out was reached (a layout the result files do not have, a table
// that breaks what the fast paths rely on).
//
// InternalError() writes one line "PROGRAM: error: internal error: WHAT" to
// standard error, PROGRAM the running program's name (base/program_name.h),
// and aborts. It allocates nothing, so that it also works when memory has
// run out, and may be called from the core, which knows no console.
#ifndef DSDEVAL_BASE_INTERNAL_ERROR_H_
#define DSDEVAL_BASE_INTERNAL_ERROR_H_

#include <string_view>

namespace dsdeval {

[[noreturn]] void InternalError(std::string_view what);

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_INTERNAL_ERROR_H_
