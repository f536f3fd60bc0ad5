#include "command/raw_minute_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/printable.h"

namespace dsdeval {

namespace {

Status CannotOpen(const std::string& name, int error) {
  return Status::Error("cannot open '" + Printable(name) + "': " + std::strerror(error));
}

// Ok for a regular file; the refusal of anything else.
Status CheckKind(const std::string& name, const struct stat& info) {
  if (S_ISREG(info.st_mode)) return Status::Ok();
  const std::string reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  return Status::Error("cannot read '" + Printable(name) + "': " + reason);
}

}  // namespace

Result<OpenedFile> OpenRawMinuteFile(const std::string& name) {
  struct stat info {};
  // A socket cannot be opened, so its kind is told from the name first.
  if (::stat(name.c_str(), &info) == 0) {
    if (Status status = CheckKind(name, info); !status.ok()) return status;
  }
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return CannotOpen(name, errno);
  Status kind = ::fstat(fd, &info) == 0 ? CheckKind(name, info) : CannotOpen(name, errno);
  // Reads of a regular file never block; the flag only kept open() from
  // waiting on a FIFO, and is cleared so that reads behave as usual.
  const int flags = kind.ok() ? ::fcntl(fd, F_GETFL) : -1;
  if (kind.ok() && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)) {
    kind = CannotOpen(name, errno);
  }
  if (!kind.ok()) {
    static_cast<void>(::close(fd));
    return kind;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    static_cast<void>(::close(fd));
    return CannotOpen(name, error);
  }
  return OpenedFile(file);
}

}  // namespace dsdeval
