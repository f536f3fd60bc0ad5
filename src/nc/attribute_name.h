// The names a user may give to global attributes of dsdnc's files.
//
// CheckAttributeName() takes a name only if the CF conventions allow it (a
// letter, then letters, digits and underscores) and netCDF-4 can store it as
// an attribute of the user's: at most NC_MAX_NAME (256) bytes, and none of
// the names that netCDF and HDF5 keep for their own bookkeeping (NAME,
// CLASS, DIMENSION_LIST, REFERENCE_LIST; names starting with '_' fail the
// first rule). So a refused name is found when the options are checked, not
// halfway through building a file. On refusal the status says why, as the
// end of a sentence about the option: "needs a NAME of a letter followed by
// letters, digits and '_'".
#ifndef DSDEVAL_NC_ATTRIBUTE_NAME_H_
#define DSDEVAL_NC_ATTRIBUTE_NAME_H_

#include <string_view>

#include "base/status.h"

namespace dsdeval {

Status CheckAttributeName(std::string_view name);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_ATTRIBUTE_NAME_H_
