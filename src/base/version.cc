/*
 * Returns the version text that the build passes in as a macro.
 */
#include "base/version.h"

#ifndef DSDEVAL_VERSION
#error "DSDEVAL_VERSION must be defined by the build (the project's version)"
#endif

namespace dsdeval {

std::string_view ProjectVersion() { return DSDEVAL_VERSION; }

}  // namespace dsdeval
