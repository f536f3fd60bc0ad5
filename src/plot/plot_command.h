// The dsdplot command: arguments in, one SVG page out.
//
// RunDsdplot() takes the arguments after the program name. With one name of
// an interval parameter file it reads that pass, draws it and writes the page
// beside the files, named like the interval parameter file with "t" replaced
// by ".svg" (X_c.01t gives X_c.01.svg), and prints that name. --help prints
// the usage. Errors go to err as "dsdplot: error: ..." and give status 1;
// the page is written only after everything was read, through a temporary
// file, so a failed run leaves no SVG behind.
#ifndef DSDEVAL_PLOT_PLOT_COMMAND_H_
#define DSDEVAL_PLOT_PLOT_COMMAND_H_

#include <ostream>
#include <string>
#include <vector>

namespace dsdplot {

// The name of the page drawn for an interval parameter file.
std::string PageFileName(const std::string& interval_file);

// Returns the exit status: 0 when the page was written or usage was asked
// for, 1 otherwise.
int RunDsdplot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dsdplot

#endif  // DSDEVAL_PLOT_PLOT_COMMAND_H_
