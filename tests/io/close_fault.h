// A seam for close(): this test program brings its own close(), which hands
// every call to the system, except that one armed failure makes the close of
// a file whose path holds a given text report an error. So a test can make
// a file system report a write error only at close, as NFS or a full quota
// may. The descriptor is closed all the same, as Linux does.
#ifndef DSDEVAL_TESTS_IO_CLOSE_FAULT_H_
#define DSDEVAL_TESTS_IO_CLOSE_FAULT_H_

#include <string_view>

namespace dsdtest {

// The next close() of a descriptor whose file's path contains `path_part`
// fails with `error`; later ones succeed again.
void FailNextCloseOf(std::string_view path_part, int error);

// Whether the armed failure is still waiting for its close().
bool CloseFailureArmed();

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_IO_CLOSE_FAULT_H_
