// Putting a built result file in place.
#ifndef DSDEVAL_NC_RESULT_FILE_H_
#define DSDEVAL_NC_RESULT_FILE_H_

#include <string>
#include <string_view>

#include "base/status.h"

namespace dsdeval {

// Writes `bytes` as the file `name`, replacing an old one. Fails with
// "cannot create 'NAME': reason" or "cannot write 'NAME': reason".
Status WriteResultFile(const std::string& name, std::string_view bytes);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_RESULT_FILE_H_
