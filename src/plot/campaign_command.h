// The parts of the dsdplot command that read netCDF day files.
//
// RunCampaign() takes the arguments after --campaign: the page to write
// (a name ending in .svg) and the day files (X_c.01.nc or X_c.05.nc). It
// reads the days one at a time, writes the campaign page and then prints
// the campaign table (campaign_table.h) on out. RunNcDayPage() draws the
// day page of one such file and writes it beside it, X_c.01.nc giving
// X_c.01.svg, and prints the name written. Errors go to err as one line
// "dsdplot: error: ..." and give status 1; pages are written through a
// temporary file in the same folder, so a failed run leaves no page and
// standard output empty.
#ifndef DSDEVAL_PLOT_CAMPAIGN_COMMAND_H_
#define DSDEVAL_PLOT_CAMPAIGN_COMMAND_H_

#include <ostream>
#include <string>
#include <vector>

namespace dsdplot {

// The name of the day page drawn for a netCDF day file.
std::string NcPageFileName(const std::string& nc_file);

int RunCampaign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunNcDayPage(const std::string& nc_file, std::ostream& out, std::ostream& err);

}  // namespace dsdplot

#endif  // DSDEVAL_PLOT_CAMPAIGN_COMMAND_H_
