// Reading one evaluation pass of a day back from its netCDF file.
//
// ReadNcDayHere() reads a day's X_c.01.nc or X_c.05.nc, opened and checked
// as a regular file by CheckedFile (dayread/checked_file.h) and handed to
// the library by the path of that descriptor; it checks that it has
// the layout of the day file's schema (the dimensions; each variable's type,
// rank and dimensions before any of it is read; a time axis in minutes
// since 1970-01-01 that starts at a midnight and steps by k, and a day axis
// of that midnight alone) and fills the day model (dayfile/day_model.h)
// by the schema: every quantity the content holds (NcContent), the minutes
// of each status per interval (from each minute's status in a 1-minute
// file), which intervals had drops, and the station. Any deviation, and any failure of the library,
// is a Status "cannot read 'FILE': reason". The whole day is a few hundred
// kilobytes; callers that read many days reuse one NcDay.
//
// The netCDF library runs in the calling process, where a malformed file
// can crash it or make it loop: only a process that may end with it calls
// ReadNcDayHere(); dsdplot reads through ReadNcDay() and ReadNcDays()
// (dayread/nc_day_stream.h), which run it in reading processes.
//
// Without netCDF support in the build, NcInputBuiltIn() is false and
// ReadNcDayHere() fails with a message saying so.
#ifndef DSDEVAL_DAYREAD_NC_READER_H_
#define DSDEVAL_DAYREAD_NC_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/status.h"
#include "dayfile/day_file_schema.h"
#include "dayfile/day_model.h"
#include "dayfile/minute_status.h"
#include "dayread/checked_file.h"

namespace dsdplot {

// The fate of a minute, as minute_status numbers it.
using dsdeval::MinuteStatus;
inline constexpr std::int32_t kStatusCount = dsdeval::kMinuteStatuses;
// The fewest intervals of a day's own Z-R fit; with fewer its a and b are NaN.
inline constexpr std::int32_t kNcFitIntervals = dsdeval::dayfile::kFitIntervals;

// Minutes of each status, indexed by MinuteStatus.
using dsdeval::dayfile::StatusMinutes;

// A day read from its netCDF file: the day model, which the reader fills
// by the schema.
using NcDay = dsdeval::dayfile::DayModel;

bool NcInputBuiltIn();

// What to read: everything, or only what a campaign needs. The whole day
// is every number of the pass's file (each variable of the time and day
// axes and the size classes' diameters and bounds; not the time axes
// themselves, the texts, the station's coordinates, which go into the
// station's text, or what the file gives for all days alike). A campaign
// reads R, Z, the drops, N(D), the final ombrometer_amount (its last value
// alone), the minutes' status, the day's values and the classes. Each
// variable costs a file a good part of its reading time, so a campaign of
// many days reads the fewest.
enum class NcContent { kWholeDay, kCampaign };

// How much of a quantity a content holds in a day of k-minute intervals:
// none, all its values, or only the last. The minutes of each status per
// interval are held in both passes (the 1-minute file gives them as each
// minute's status).
enum class Extent { kNone, kAll, kLast };
Extent ExtentOf(NcContent content, const dsdeval::dayfile::Variable& variable, std::int32_t k);

// Reads `file` into *day (reusing its storage) in this process, finding its
// variables by the names of `schema` and holding each to the type and
// dimensions it declares. Fill values and infinities of real quantities are
// read as NaN, fill values of counts as negative values. On failure *day is
// unspecified.
dsdeval::Status ReadNcDayHere(
    const CheckedFile& file, NcDay* day, NcContent content = NcContent::kWholeDay,
    const dsdeval::dayfile::Schema& schema = dsdeval::dayfile::DayFileSchema());

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_NC_READER_H_
