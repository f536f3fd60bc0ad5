#include "command/raw_minute_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_error.h"

namespace dsdeval {

namespace {

// Ok for a regular file; the refusal of anything else.
Status CheckKind(const std::string& name, const struct stat& info) {
  if (S_ISREG(info.st_mode)) return Status::Ok();
  return NotRegularFileError(name, S_ISDIR(info.st_mode));
}

// A file descriptor that is closed on every path that does not hand it on.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) static_cast<void>(::close(fd_));
  }

  int get() const { return fd_; }
  // Gives up the descriptor: its new owner closes it.
  void Release() { fd_ = -1; }

 private:
  int fd_;
};

int OpenWithoutBlocking(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Ok when the open file is a regular one, its reads then set to block as
// usual: reads of a regular file never block, and the flag only kept open()
// from waiting on a FIFO.
Status PrepareForReading(const std::string& name, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return OpenError(name, errno);
  if (Status status = CheckKind(name, info); !status.ok()) return status;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return OpenError(name, errno);
  return Status::Ok();
}

}  // namespace

Result<OpenedFile> OpenRawMinuteFile(const std::string& name) {
  struct stat info {};
  // A socket cannot be opened, so its kind is told from the name first.
  if (::stat(name.c_str(), &info) == 0) {
    if (Status status = CheckKind(name, info); !status.ok()) return status;
  }
  Descriptor fd(OpenWithoutBlocking(name));
  if (fd.get() < 0) return OpenError(name, errno);
  if (Status status = PrepareForReading(name, fd.get()); !status.ok()) return status;
  std::FILE* file = ::fdopen(fd.get(), "rb");
  if (file == nullptr) return OpenError(name, errno);
  fd.Release();
  return OpenedFile(file);
}

}  // namespace dsdeval
