// ReadNcDayHere() of a build without netCDF support (DSDEVAL_NETCDF=OFF).
#include "dayread/nc_day_check.h"
#include "dayread/nc_reader.h"

namespace dsdplot {

bool NcInputBuiltIn() { return false; }

dsdeval::Status ReadNcDayHere(const CheckedFile& file, NcDay* day, NcContent,
                              const dsdeval::dayfile::Schema&) {
  day->file = file.name();
  return NcReadError(file.name(),
                     "netCDF input is not built into this dsdplot "
                     "(configured with DSDEVAL_NETCDF=OFF)");
}

}  // namespace dsdplot
