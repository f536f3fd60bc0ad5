// Reading days' netCDF files in reading processes.
//
// ReadNcDays() reads `files` and hands each day to `consume` in the order
// of `files`, exactly as a loop over them would, stopping at the first
// failure of either (a later file's failure is never reported before an
// earlier one's). The netCDF library never runs in the calling process:
// `workers` child processes (at least one; see dayread/reading_process.h for
// their limits) each open every workers-th file once (CheckedFile), read
// it with ReadNcDayHere() (by `schema`) and pass its days back through a
// pipe, and the caller holds one day at a time. When fewer processes can be
// started than asked for (a process limit), the files are read by as many
// as start; only when not one starts is that the error. A child that
// crashes, runs out of its time or memory, gives no answer on a file within
// `wall_limit`, or hands over anything but a whole day that passes
// CheckNcDay() fails its file with "cannot read 'FILE': reason". Opening a
// netCDF file costs a few milliseconds of the library's own work, so a
// campaign of thousands of days is read by several processes at once.
//
// ReadNcDay() reads one day the same way, in one reading process.
#ifndef DSDEVAL_DAYREAD_NC_DAY_STREAM_H_
#define DSDEVAL_DAYREAD_NC_DAY_STREAM_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "dayread/checked_file.h"
#include "dayread/nc_reader.h"
#include "dayread/reading_process.h"

namespace dsdplot {

// Reading processes worth starting on this machine for `files` files.
std::int32_t NcReadWorkers(std::size_t files);

dsdeval::Status ReadNcDays(
    const std::vector<std::string>& files, NcContent content, std::int32_t workers,
    const std::function<dsdeval::Status(const NcDay&)>& consume,
    const dsdeval::dayfile::Schema& schema = dsdeval::dayfile::DayFileSchema(),
    std::chrono::milliseconds wall_limit = kReadingWallLimit);

// ReadNcDays() with `read` in place of ReadNcDayHere() in the reading
// processes and `calls` in place of the system's, for tests that make a
// reading process, or the making of one, fail in chosen ways.
using NcDayReader = std::function<dsdeval::Status(const CheckedFile& file, NcDay* day)>;
dsdeval::Status ReadNcDaysWith(const std::vector<std::string>& files, NcContent content,
                               std::int32_t workers,
                               const std::function<dsdeval::Status(const NcDay&)>& consume,
                               const NcDayReader& read,
                               std::chrono::milliseconds wall_limit = kReadingWallLimit,
                               const ReadingCalls& calls = {});

dsdeval::Status ReadNcDay(
    const std::string& file, NcDay* day, NcContent content = NcContent::kWholeDay,
    const dsdeval::dayfile::Schema& schema = dsdeval::dayfile::DayFileSchema(),
    std::chrono::milliseconds wall_limit = kReadingWallLimit);

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_NC_DAY_STREAM_H_
