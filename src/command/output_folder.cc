#include "command/output_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/printable.h"

namespace dsdeval {

Status CheckOutputFolder(const std::string& dir) {
  // "DIR/." opens only for a folder that exists, and the system says why
  // not otherwise.
  errno = dir.empty() ? ENOENT : 0;
  std::FILE* folder = dir.empty() ? nullptr : std::fopen((dir + "/.").c_str(), "rb");
  if (folder != nullptr) {
    static_cast<void>(std::fclose(folder));  // opened for reading only
    return Status::Ok();
  }
  return Status::Error("cannot put the result files into '" + Printable(dir) +
                       "': " + std::strerror(errno != 0 ? errno : ENOTDIR));
}

}  // namespace dsdeval
