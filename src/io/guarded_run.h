// Running a program's body so that running out of memory ends it cleanly.
//
// RunGuarded(program, body) returns what body() returns, its exit status.
// When std::bad_alloc leaves body (every object of body, output file sets
// included, has been destroyed on the way, removing their temporaries), it
// removes any temporary still registered, writes the one line
// "PROGRAM: error: out of memory" on standard error and returns 1. Nothing
// on that path allocates. An allocation failing inside a noexcept function
// ends the process by std::terminate instead, as the language demands.
#ifndef DSDEVAL_IO_GUARDED_RUN_H_
#define DSDEVAL_IO_GUARDED_RUN_H_

#include <new>
#include <string_view>
#include <utility>

namespace dsdeval {

// Removes the registered temporaries, writes the out-of-memory line for
// `program` on descriptor 2 and returns exit status 1.
int ReportOutOfMemory(std::string_view program);

template <typename Body>
int RunGuarded(std::string_view program, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory(program);
  }
}

}  // namespace dsdeval

#endif  // DSDEVAL_IO_GUARDED_RUN_H_
