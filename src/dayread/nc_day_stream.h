// Reading days' netCDF files in reading processes.
//
// ReadNcDays() reads `files` and hands each day to `consume` in the order
// of `files`, exactly as a loop over them would, stopping at the first
// failure of either (a later file's failure is never reported before an
// earlier one's). The netCDF library never runs in the calling process:
// `workers` child processes (at least one; see dayread/reading_process.h for
// their limits) each read every workers-th file with ReadNcDayHere() (by
// `schema`) and
// pass its days back through a pipe, and the caller holds one day at a
// time. A child that crashes, runs out of its time or memory, or hands over
// anything but a whole day that passes CheckNcDay() fails its file with
// "cannot read 'FILE': reason". Opening a netCDF file costs a few
// milliseconds of the library's own work, so a campaign of thousands of
// days is read by several processes at once.
//
// ReadNcDay() reads one day the same way, in one reading process.
#ifndef DSDEVAL_DAYREAD_NC_DAY_STREAM_H_
#define DSDEVAL_DAYREAD_NC_DAY_STREAM_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "dayread/nc_reader.h"

namespace dsdplot {

// Reading processes worth starting on this machine for `files` files.
std::int32_t NcReadWorkers(std::size_t files);

dsdeval::Status ReadNcDays(
    const std::vector<std::string>& files, NcContent content, std::int32_t workers,
    const std::function<dsdeval::Status(const NcDay&)>& consume,
    const dsdeval::dayfile::Schema& schema = dsdeval::dayfile::DayFileSchema());

// ReadNcDays() with `read` in place of ReadNcDayHere() in the reading
// processes, for tests that make a reading process fail in chosen ways.
using NcDayReader = std::function<dsdeval::Status(const std::string& file, NcDay* day)>;
dsdeval::Status ReadNcDaysWith(const std::vector<std::string>& files, NcContent content,
                               std::int32_t workers,
                               const std::function<dsdeval::Status(const NcDay&)>& consume,
                               const NcDayReader& read);

dsdeval::Status ReadNcDay(
    const std::string& file, NcDay* day, NcContent content = NcContent::kWholeDay,
    const dsdeval::dayfile::Schema& schema = dsdeval::dayfile::DayFileSchema());

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_NC_DAY_STREAM_H_
