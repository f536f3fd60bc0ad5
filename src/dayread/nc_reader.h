// Reading one evaluation pass of a day back from its netCDF file.
//
// ReadNcDayHere() reads a day's X_c.01.nc or X_c.05.nc, opened and checked
// as a regular file by CheckedFile (dayread/checked_file.h) and handed to
// the library by the path of that descriptor; it checks that it has
// the layout of the day file's schema (the dimensions; each variable's type,
// rank and dimensions before any of it is read; a time axis in minutes
// since 1970-01-01 that starts at a midnight and steps by k, and a day axis
// of that midnight alone) and takes everything dsdplot draws: the
// values of every interval, the pass summary, the minutes of each status per
// interval and the station. Any deviation, and any failure of the library,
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
#include "dayfile/minute_status.h"
#include "dayread/checked_file.h"

namespace dsdplot {

// The fate of a minute, as minute_status numbers it.
using dsdeval::MinuteStatus;
inline constexpr std::int32_t kStatusCount = dsdeval::kMinuteStatuses;
inline constexpr std::int32_t kNcClassCount = dsdeval::dayfile::kDiameterClasses;
// The fewest intervals of a day's own Z-R fit; with fewer its a and b are NaN.
inline constexpr std::int32_t kNcFitIntervals = dsdeval::dayfile::kFitIntervals;

// Minutes of each status, indexed by MinuteStatus.
using StatusMinutes = std::array<std::int32_t, kStatusCount>;

struct NcPassSummary {
  float zr_a = 0.0f;  // a of Z = a R^b, the day's own fit; NaN without one
  float zr_b = 0.0f;
  std::int32_t zr_intervals = 0;             // intervals in that fit
  std::int32_t precipitation_intervals = 0;  // intervals with drops
  float precipitation_amount = 0.0f;         // mm, from the drops
  float max_rain_rate = 0.0f;                // mm/h
};

struct NcDay {
  std::string file;            // name as opened
  dsdeval::CalendarDate date;  // from the time axis
  std::int32_t minutes = 0;    // averaging length k, 1 or 5
  std::int32_t intervals = 0;  // 1440 / k
  // The station attributes and variables as one text ("" without any), for
  // telling files of different stations apart and for the page.
  std::string station;
  std::array<float, kNcClassCount> diameter_center{};  // mm
  std::array<float, kNcClassCount> diameter_lower{};
  std::array<float, kNcClassCount> diameter_upper{};
  // One entry per interval, in time order.
  std::vector<float> rain_rate;          // R, mm/h
  std::vector<float> reflectivity;       // Z, dBZ (NaN without drops)
  std::vector<float> water_content;      // W, mg/m^3
  std::vector<float> n0;                 // N0 (NaN without drops)
  std::vector<float> d0;                 // D0, mm (NaN without drops)
  std::vector<std::int32_t> drops;       // number_of_drops, raw
  std::vector<float> rain_amount;        // running, mm
  std::vector<float> ombrometer_rate;    // mm/h
  std::vector<float> ombrometer_amount;  // running, mm
  std::vector<float> nd;                 // N(D), intervals x 20, row by row
  std::vector<StatusMinutes> status;     // minutes of each status per interval
  NcPassSummary summary;
};

bool NcInputBuiltIn();

// What to read: everything, or only what a campaign needs (R, Z, the drops,
// N(D), the final ombrometer_amount, the status, summary, classes and
// station; water_content, n0, d0, rain_amount and ombrometer_rate stay
// empty and ombrometer_amount holds only its last value). Each variable
// costs a file a good part of its reading time, so a campaign of many
// days reads the fewest.
enum class NcContent { kWholeDay, kCampaign };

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
