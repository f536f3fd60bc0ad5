/*
 * Turns a name into an open descriptor whose own answer, not the name's, decides the file's kind
 * and size. The path for the library is chosen last, by comparing each candidate with the
 * descriptor. The object owns the descriptor and closes it once, so a path under /proc/self/fd is
 * good only while the object, or the one it was moved to, lives.
 */
#include "dayread/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_error.h"
#include "dayread/nc_day_check.h"

namespace dsdplot {

using dsdeval::Status;

namespace {

// Inode numbers are unique only within one device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Status KindError(const std::string& name, const struct stat& info) {
  return dsdeval::NotRegularFileError(name, S_ISDIR(info.st_mode));
}

}  // namespace

dsdeval::Result<CheckedFile> CheckedFile::Open(const std::string& name) {
  struct stat info {};
  // By the name first, so that a device or a FIFO is never opened at all.
  if (::stat(name.c_str(), &info) != 0) return dsdeval::OpenError(name, errno);
  if (!S_ISREG(info.st_mode)) return KindError(name, info);
  // O_NONBLOCK: a FIFO put in place of the name since opens at once.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return dsdeval::OpenError(name, errno);
  // From here on `file` owns the descriptor, so each return below that reports a failure also
  // closes it.
  CheckedFile file(name, fd);
  if (::fstat(fd, &info) != 0) return NcReadError(name, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return KindError(name, info);
  file.bytes_ = static_cast<std::uint64_t>(info.st_size);
  struct stat again {};
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  if (::stat(by_descriptor.c_str(), &again) == 0 && SameFile(info, again)) {
    file.path_ = by_descriptor;
  } else if (::stat(name.c_str(), &again) == 0 && SameFile(info, again)) {
    file.path_ = name;
  } else {
    return NcReadError(name, "it was replaced while it was opened");
  }
  return file;
}

// The source is left with -1, which keeps its destructor from closing the descriptor handed over.
CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      bytes_(other.bytes_) {}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
  if (this != &other) {
    // Closed before it is overwritten, or it would leak.
    if (fd_ >= 0) ::close(fd_);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    bytes_ = other.bytes_;
  }
  return *this;
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace dsdplot
