// Opening a raw minute file for reading, for every program that reads one.
//
// Only a regular file is read. A FIFO would block the program until a
// writer came, a device such as /dev/zero would be read for ever, and a
// socket cannot be opened at all; each is refused before it is read:
// "cannot read 'NAME': not a regular file". A folder is refused the same
// way with the system's reason ("cannot read 'NAME': Is a directory"), a
// name that cannot be opened with "cannot open 'NAME': <reason>". NAME is the
// name as opened, its bytes made printable. The file is opened without
// blocking and checked again once open, so a name swapped for a FIFO in
// between is refused too.
#ifndef DSDEVAL_COMMAND_RAW_MINUTE_FILE_H_
#define DSDEVAL_COMMAND_RAW_MINUTE_FILE_H_

#include <cstdio>
#include <memory>
#include <string>

#include "base/result.h"

namespace dsdeval {

struct FileCloser {
  void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
};
using OpenedFile = std::unique_ptr<std::FILE, FileCloser>;

Result<OpenedFile> OpenRawMinuteFile(const std::string& name);

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_RAW_MINUTE_FILE_H_
