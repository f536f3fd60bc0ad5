// The project's version, defined in one place: the build passes CMake's
// PROJECT_VERSION to version.cc alone. Every program's --version line and
// every file that records the writing program take it from here.
#ifndef DSDEVAL_BASE_VERSION_H_
#define DSDEVAL_BASE_VERSION_H_

#include <string_view>

namespace dsdeval {

// "1.0.0" and the like.
std::string_view ProjectVersion();

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_VERSION_H_
