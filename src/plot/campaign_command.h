// The parts of the dsdplot command that read netCDF day files.
//
// RunCampaign() draws the day files (X_c.01.nc or X_c.05.nc) as one campaign
// page `page_file` (a name ending in .svg, else a usage error): it reads the
// days, writes the page and then prints the campaign table
// (campaign/campaign_table.h) on standard output. DrawNcDayPage() draws the
// day page of one such file into `page_file`. Errors are one line
// "dsdplot: error: ..." and give status 1; pages are written through a
// temporary file in the same folder, so a failed run leaves no page and
// standard output empty.
#ifndef DSDEVAL_PLOT_CAMPAIGN_COMMAND_H_
#define DSDEVAL_PLOT_CAMPAIGN_COMMAND_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "command/program_output.h"

namespace dsdplot {

// The name of the day page drawn for a netCDF day file.
std::string NcPageFileName(const std::string& nc_file);

// Returns the exit status.
// A day's own fit is drawn from `min_fit_intervals` intervals on.
int RunCampaign(const std::string& page_file, const std::vector<std::string>& files,
                std::chrono::milliseconds read_timeout, std::int32_t min_fit_intervals,
                const dsdeval::ProgramOutput& output);

dsdeval::Status DrawNcDayPage(const std::string& nc_file, const std::string& page_file,
                              std::chrono::milliseconds read_timeout);

}  // namespace dsdplot

#endif  // DSDEVAL_PLOT_CAMPAIGN_COMMAND_H_
