// Reading one evaluation pass of a day back from its netCDF file.
//
// ReadNcDay() opens a day's X_c.01.nc or X_c.05.nc, checks that it has the
// layout dsdnc writes (the dimensions, the variables with their lengths, a
// time axis of 0, k, 2k, ... minutes since the day's midnight) and takes
// everything dsdplot draws: the values of every interval as stored, the
// pass summary, the minutes of each status per interval and the station.
// Any deviation is a Status naming the file. The whole day is a few hundred
// kilobytes; callers that read many days keep one NcDay and reuse it.
//
// Without netCDF support in the build, NcInputBuiltIn() is false and
// ReadNcDay() fails with a message saying so.
#ifndef DSDEVAL_PLOT_NC_READER_H_
#define DSDEVAL_PLOT_NC_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "dayfile/day_file_schema.h"
#include "dayfile/minute_status.h"
#include "dayread/calendar.h"

namespace dsdplot {

// The fate of a minute, as minute_status numbers it.
using dsdeval::MinuteStatus;
inline constexpr std::int32_t kStatusCount = dsdeval::kMinuteStatuses;
inline constexpr std::int32_t kNcClassCount = dsdeval::dayfile::kDiameterClasses;

// Minutes of each status, indexed by MinuteStatus.
using StatusMinutes = std::array<std::int32_t, kStatusCount>;

struct NcPassSummary {
  float zr_a = 0.0f;  // a of Z = a R^b, the day's own fit
  float zr_b = 0.0f;
  std::int32_t zr_intervals = 0;             // intervals in that fit
  std::int32_t precipitation_intervals = 0;  // intervals with drops
  float precipitation_amount = 0.0f;         // mm, from the drops
  float max_rain_rate = 0.0f;                // mm/h
};

struct NcDay {
  std::string file;  // name as opened
  CalendarDate date;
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

// Reads file into *day (reusing its storage), finding its variables by the
// names of `schema`. Fill values of real quantities are read as NaN, those
// of counts as negative values. On failure *day is unspecified.
dsdeval::Status ReadNcDay(
    const std::string& file, NcDay* day, NcContent content = NcContent::kWholeDay,
    const dsdeval::dayfile::Schema& schema = dsdeval::dayfile::DayFileSchema());

}  // namespace dsdplot

#endif  // DSDEVAL_PLOT_NC_READER_H_
