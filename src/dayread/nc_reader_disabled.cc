// ReadNcDay() of a build without netCDF support (DSDEVAL_NETCDF=OFF).
#include "dayread/nc_reader.h"

namespace dsdplot {

bool NcInputBuiltIn() { return false; }

dsdeval::Status ReadNcDay(const std::string& file, NcDay* day, NcContent,
                          const dsdeval::dayfile::Schema&) {
  day->file = file;
  return dsdeval::Status::Error(file +
                                ": netCDF input is not built into this dsdplot "
                                "(configured with DSDEVAL_NETCDF=OFF)");
}

}  // namespace dsdplot
