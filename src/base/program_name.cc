/*
 * Keeps the program's name as a view, so the setter copies no characters.
 */
#include "base/program_name.h"

namespace dsdeval {

namespace {

std::string_view program_name = "dsdeval";

}  // namespace

void SetProgramName(std::string_view name) { program_name = name; }

std::string_view ProgramName() { return program_name; }

}  // namespace dsdeval
