// Putting a day's built netCDF files in place.
#ifndef DSDEVAL_NC_RESULT_FILE_H_
#define DSDEVAL_NC_RESULT_FILE_H_

#include <array>
#include <string>

#include "base/status.h"

namespace dsdeval {

// Writes files[i] as the file names[i], replacing old ones, through one
// output file set: both take their names together, or neither does. Fails
// with "cannot create 'NAME': reason" or "cannot write 'NAME': reason".
Status WriteResultFiles(const std::array<std::string, 2>& names,
                        const std::array<std::string, 2>& files);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_RESULT_FILE_H_
