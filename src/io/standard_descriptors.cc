#include "io/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace dsdeval {

namespace {

constexpr char kNullDevice[] = "/dev/null";

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

Status KeepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpen(fd)) continue;
    // Every lower number is open by now, so open() takes this one.
    int opened;
    do {
      opened = ::open(kNullDevice, O_RDWR);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
      return Status::Error(std::string("cannot open '") + kNullDevice +
                           "': " + std::strerror(errno));
    }
    if (opened != fd) {
      // Only another thread opening files at the same time could get here.
      const int moved = ::dup2(opened, fd);
      static_cast<void>(::close(opened));
      if (moved < 0) {
        return Status::Error(std::string("cannot open standard descriptor: ") +
                             std::strerror(errno));
      }
    }
  }
  return Status::Ok();
}

}  // namespace dsdeval
