// The dsdnc command: raw minute files in, two netCDF files per day out.
//
// RunDsdnc() takes the arguments after the program name. Each FILE is
// completed like a name typed for dsdeval (".dsd" added), read through the
// same input phase and evaluated in the same two passes; the console shows
// what dsdeval's console shows after the name (the date line, test-signal
// lines, the two summaries), warnings go to `err` as "FILE:LINE: warning:
// ...". The files X_c.01.nc and X_c.05.nc (X as in the text result names)
// are written beside the input, or into --output-dir, and only when both
// were built. A failure is one line "dsdnc: error: ..." on `err`; the other
// files are still evaluated, and the exit status is 1.
#ifndef DSDEVAL_NC_NC_COMMAND_H_
#define DSDEVAL_NC_NC_COMMAND_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "input/day_date.h"
#include "nc/nc_file.h"

namespace dsdeval {

struct NcOptions {
  bool help = false;
  bool version = false;
  std::optional<std::string> output_dir;
  std::optional<DayDate> date;  // a calendar date
  Station station;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::string> files;
};

// Reads the command line; a bad option fails with the message to show.
Status ParseNcOptions(const std::vector<std::string>& args, NcOptions& options);

// The name of the netCDF file of pass k for the completed name `indsn`: the
// text result name of the pass with ".nc" for its letter, in `output_dir`
// when one is given.
std::string NcResultName(const std::string& indsn, std::int32_t k,
                         const std::optional<std::string>& output_dir);

// Returns the exit status.
int RunDsdnc(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_NC_COMMAND_H_
