/*
 * Composes the message in FileError(), to which the other two functions delegate. Only the name is
 * escaped there; verb and reason go in as given, so a caller escapes any file text it puts into a
 * reason.
 */
#include "base/file_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/printable.h"

namespace dsdeval {

Status FileError(std::string_view verb, std::string_view name, std::string_view reason) {
  std::string message = "cannot ";
  message += verb;
  message += " '";
  message += Printable(name);
  message += "': ";
  message += reason;
  return Status::Error(std::move(message));
}

Status OpenError(std::string_view name, int error) {
  return FileError("open", name, std::strerror(error));
}

Status NotRegularFileError(std::string_view name, bool is_directory) {
  return FileError("read", name, is_directory ? std::strerror(EISDIR) : "not a regular file");
}

}  // namespace dsdeval
