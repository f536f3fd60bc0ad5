#include "nc/result_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dsdeval {

namespace {

Status Failure(std::string_view action, const std::string& name, int error) {
  std::string reason = "cannot ";
  reason += action;
  reason += " '";
  reason += name;
  reason += "': ";
  reason += std::strerror(error != 0 ? error : EIO);
  return Status::Error(std::move(reason));
}

}  // namespace

Status WriteResultFile(const std::string& name, std::string_view bytes) {
  errno = 0;
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return Failure("create", name, errno);
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int write_error = errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (!written) return Failure("write", name, write_error);
  if (!closed) return Failure("write", name, errno);
  return Status::Ok();
}

}  // namespace dsdeval
