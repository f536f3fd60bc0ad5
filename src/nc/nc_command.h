// The dsdnc command: raw minute files in, two netCDF files per day out.
//
// RunDsdnc() takes the arguments after the program name. Each FILE is
// completed like a name typed for dsdeval (".dsd" added), read through the
// same input phase and evaluated in the same two passes; the console shows
// what dsdeval's console shows after the name (the date line, test-signal
// lines, the two summaries), warnings go to `err` as "FILE:LINE: warning:
// ...". The files X_c.01.nc and X_c.05.nc (X as in the text result names)
// are written beside the input, or into --output-dir (a folder, or a pattern
// of folders made as needed, command/output_layout.h), and only when both
// were built; dsdnc's own temporaries that a killed run left beside them are
// removed first. With --skip-existing a FILE whose two files are newer than
// it is skipped (a console line says so); with --manifest each FILE gets a
// line in the manifest (command/run_manifest.h), and the console ends with
// the count of days written, skipped and failed. With several FILEs each
// one's console lines follow a heading "==> NAME <==", and a FILE whose
// files an earlier one wrote is refused. No day file and no manifest may be
// one of the FILEs (a usage error; where the folder takes the day's date, a
// failure of that day once its date is known). A
// failure is one line "dsdnc: error: ..." on `err`; the other files are
// still evaluated, and the exit status is 1. A usage error gives status 2
// before anything is read. The files' history records the options that
// shaped them, without a clock time, so that the same call gives the same
// bytes.
#ifndef DSDEVAL_NC_NC_COMMAND_H_
#define DSDEVAL_NC_NC_COMMAND_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "base/result.h"
#include "base/status.h"
#include "nc/nc_file.h"

namespace dsdeval {

struct NcOptions {
  bool help = false;
  bool version = false;
  std::optional<std::string> output_dir;  // may hold {station}, {year}, {month}
  bool skip_existing = false;
  std::optional<std::string> manifest;
  std::optional<CalendarDate> date;
  bool date_from_name = false;  // each FILE's date from its name
  Station station;
  std::vector<std::pair<std::string, std::string>> attributes;
  float drop_temperature = kDefaultDropTemperature;  // degrees C, for the scattering
  std::vector<std::string> files;
  // The options that shaped the files, as given on the command line (" --date
  // 2024-06-17 --station X"), for their history.
  std::string shaping_options;
};

// Reads the command line; a bad option, none or several FILEs with --date
// fail with the usage error to show.
Result<NcOptions> ParseNcOptions(const std::vector<std::string_view>& args);

// Returns the exit status.
int RunDsdnc(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_NC_COMMAND_H_
