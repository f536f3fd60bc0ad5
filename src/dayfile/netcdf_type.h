// The netCDF type that stores each value type of the day file's layout.
//
// Only the modules that call netCDF-C (the writer and the reader of the day
// files) include this header; the layout itself stays on the standard
// library, so that the programs built without netCDF still know it.
#ifndef DSDEVAL_DAYFILE_NETCDF_TYPE_H_
#define DSDEVAL_DAYFILE_NETCDF_TYPE_H_

#include <netcdf.h>

#include "dayfile/day_file_schema.h"

namespace dsdeval::dayfile {

inline nc_type NetcdfType(ValueType type) {
  switch (type) {
    case ValueType::kByte:
      return NC_BYTE;
    case ValueType::kInt:
      return NC_INT;
    case ValueType::kInt64:
      return NC_INT64;
    case ValueType::kFloat:
      return NC_FLOAT;
    case ValueType::kString:
      return NC_STRING;
  }
  return NC_NAT;
}

}  // namespace dsdeval::dayfile

#endif  // DSDEVAL_DAYFILE_NETCDF_TYPE_H_
