/*
 * Reports a fault straight from the views it holds, building no string.
 */
#include "base/internal_error.h"

#include <cstdio>
#include <cstdlib>

#include "base/program_name.h"

namespace dsdeval {

void InternalError(std::string_view what) {
  const std::string_view program = ProgramName();
  // The precision in %.*s bounds the read, since a string_view need not end in a null byte.
  static_cast<void>(std::fprintf(stderr, "%.*s: error: internal error: %.*s\n",
                                 static_cast<int>(program.size()), program.data(),
                                 static_cast<int>(what.size()), what.data()));
  static_cast<void>(std::fflush(stderr));
  std::abort();
}

}  // namespace dsdeval
