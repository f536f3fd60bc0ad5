// The dsdplot command: arguments in, one SVG page out.
//
//   dsdplot [--output FILE] NAME_c.01t        (or NAME_c.05t)
//   dsdplot [--output FILE] NAME_c.01.nc      (or NAME_c.05.nc)
//   dsdplot --campaign OUT.svg DAY_c.01.nc...
//   dsdplot --help | --version
//
// RunDsdplot() takes the arguments after the program name. With one name of
// an interval parameter file it reads that pass, draws it and writes the
// page, by default beside the files, named like the interval parameter file
// with "t" replaced by ".svg" (X_c.01t gives X_c.01.svg), and prints the name
// written. A day's netCDF file gives the same page (X_c.01.nc gives
// X_c.01.svg). --campaign draws many days as one page and prints the
// campaign table. Errors go to `err` as one line "dsdplot: error: ..." and
// give status 1, usage errors status 2; the page is written only after
// everything was read, through a temporary file, so a failed run leaves no
// page behind. What cannot be written to `out` is an error too, after the
// page is complete.
#ifndef DSDEVAL_PLOT_PLOT_COMMAND_H_
#define DSDEVAL_PLOT_PLOT_COMMAND_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dsdplot {

// The name of the page drawn for an interval parameter file.
std::string PageFileName(const std::string& interval_file);

// Returns the exit status.
int RunDsdplot(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err);

}  // namespace dsdplot

#endif  // DSDEVAL_PLOT_PLOT_COMMAND_H_
