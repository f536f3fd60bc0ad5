// A day file opened once, and checked by the descriptor that is read.
//
// CheckedFile::Open() opens the file named (following a symbolic link the
// user gave) without waiting for a writer or a device and holds it open:
// it must be a regular file, and its size is the size of that file, not of
// whatever the name may point at later. The library is handed path(), by
// which it opens the same file again (/proc/self/fd/N), so that a FIFO or
// another file put in place of the name after the check is never what is
// read. Without /proc the library gets the name, after a check that it
// still names the file held open; a swap after that is caught by the
// reading process's wall-clock limit. A file that cannot be opened is
// "cannot open 'NAME': " with the system's reason ("No such file or
// directory", "Permission denied", ...), one that is no regular file
// "cannot read 'NAME': not a regular file" (base/file_error.h).
#ifndef DSDEVAL_DAYREAD_CHECKED_FILE_H_
#define DSDEVAL_DAYREAD_CHECKED_FILE_H_

#include <cstdint>
#include <string>
#include <utility>

#include "base/result.h"

namespace dsdplot {

class CheckedFile {
 public:
  static dsdeval::Result<CheckedFile> Open(const std::string& name);

  CheckedFile(CheckedFile&& other) noexcept;
  CheckedFile& operator=(CheckedFile&& other) noexcept;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  ~CheckedFile();

  // The name as given, for messages.
  const std::string& name() const { return name_; }
  // The name by which a library opens the file held open.
  const std::string& path() const { return path_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  CheckedFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}

  std::string name_;
  std::string path_;
  int fd_ = -1;
  std::uint64_t bytes_ = 0;
};

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_CHECKED_FILE_H_
