#include "io/guarded_run.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "io/temporary_registry.h"

namespace dsdeval {

int ReportOutOfMemory(std::string_view program) {
  RemoveRegisteredTemporaries();
  static constexpr std::string_view kText = ": error: out of memory\n";
  struct iovec parts[2] = {
      {const_cast<char*>(program.data()), program.size()},
      {const_cast<char*>(kText.data()), kText.size()},
  };
  // One writev() keeps the line whole; a short write of a line this small is
  // not worth a loop that would have nowhere to report its own failure.
  while (::writev(STDERR_FILENO, parts, 2) < 0 && errno == EINTR) {
  }
  return 1;
}

}  // namespace dsdeval
