// The one wording of a failure on a named file, in every program:
// "cannot VERB 'NAME': REASON", NAME with its bytes made printable.
//
// A file that cannot be opened (missing, not permitted) gives
// "cannot open 'NAME': " and the system's reason; a file that opens but is no
// regular file (a directory, a FIFO, a device) gives "cannot read 'NAME': Is a
// directory" or "cannot read 'NAME': not a regular file", since reading it
// could block or never end.
#ifndef DSDEVAL_BASE_FILE_ERROR_H_
#define DSDEVAL_BASE_FILE_ERROR_H_

#include <string_view>

#include "base/status.h"

namespace dsdeval {

Status FileError(std::string_view verb, std::string_view name, std::string_view reason);

// "cannot open 'NAME': " and strerror(error).
Status OpenError(std::string_view name, int error);

// The refusal of a file that is no regular file.
Status NotRegularFileError(std::string_view name, bool is_directory);

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_FILE_ERROR_H_
