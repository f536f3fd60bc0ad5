// Reading many days' netCDF files, several at a time.
//
// ReadNcDays() reads `files` with ReadNcDay() and hands each day to
// `consume` in the order of `files`, exactly as a loop over them would,
// stopping at the first failure of either (a later file's failure is never
// reported before an earlier one's). Opening a netCDF file costs a few
// milliseconds of the library's own work, so a campaign of thousands of
// days is read by `workers` child processes, each reading every workers-th
// file and passing its days back through a pipe; the parent holds one day at
// a time. With one worker, or few files, it reads them itself.
#ifndef DSDEVAL_PLOT_NC_DAY_STREAM_H_
#define DSDEVAL_PLOT_NC_DAY_STREAM_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "dayread/nc_reader.h"

namespace dsdplot {

// Worker processes worth starting on this machine for `files` files.
std::int32_t NcReadWorkers(std::size_t files);

dsdeval::Status ReadNcDays(const std::vector<std::string>& files, NcContent content,
                           std::int32_t workers,
                           const std::function<dsdeval::Status(const NcDay&)>& consume);

}  // namespace dsdplot

#endif  // DSDEVAL_PLOT_NC_DAY_STREAM_H_
