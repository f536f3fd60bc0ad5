// A single output file written in one piece.
//
// WriteFileAtomically(name, bytes) writes `bytes` to a temporary beside
// `name` and renames it over `name`, with every promise of OutputFileSet
// (io/output_file_set.h): the name holds the whole new bytes or what it held
// before, a link there is replaced rather than followed, and errors read
// "cannot create 'NAME': ..." or "cannot write 'NAME': ...". For files made
// in memory: an SVG page, a netCDF image.
#ifndef DSDEVAL_IO_WHOLE_FILE_H_
#define DSDEVAL_IO_WHOLE_FILE_H_

#include <string_view>

#include "base/status.h"

namespace dsdeval {

Status WriteFileAtomically(std::string_view name, std::string_view bytes);

}  // namespace dsdeval

#endif  // DSDEVAL_IO_WHOLE_FILE_H_
