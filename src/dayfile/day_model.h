// One pass of one day as values by quantity, whichever files it came from.
//
// DayModel is what dsdplot's two readers fill (the text result files of a
// pass, resultread/; a netCDF day file, dayread/) and what its pages and
// campaign statistics read. It holds the day's date, the averaging length
// and the number of intervals, the station, which intervals had drops, and
// the values of each quantity of the day file's schema by Quantity, in the
// order of the schema's dimensions for it (the time axis runs over every
// interval of the day, the day axis has one value, the last dimension runs
// fastest). A quantity its source does not hold is empty.
//
// Every value is a double, so that each source's values pass unchanged: the
// day files' floats exactly, the text files' fields as their reader parsed
// them. What is not known is NaN (a fill value, an overflowed field, a value
// the text files do not give, such as every quantity of an interval without
// a record); a count's fill value reads as a negative number. The minutes of
// each status per interval are the quantities MinutesOf(status), in both
// passes.
#ifndef DSDEVAL_DAYFILE_DAY_MODEL_H_
#define DSDEVAL_DAYFILE_DAY_MODEL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/instrument.h"
#include "dayfile/day_file_schema.h"
#include "dayfile/minute_status.h"

namespace dsdeval::dayfile {

// Minutes of each status in an interval, indexed by MinuteStatus.
using StatusMinutes = std::array<std::int32_t, kMinuteStatuses>;

// A value that holds a count as a count; one that is not a whole number of
// a count's range (NaN, a fraction, beyond it) as -1, never as an undefined
// conversion.
inline std::int32_t CountOf(double value) {
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) return -1;
  const auto count = static_cast<std::int32_t>(value);
  return static_cast<double>(count) == value ? count : -1;
}

struct DayModel {
  std::string file;  // the name the day was read from
  // The other files it was read from (the text files' spectrum and summary
  // files), in that order.
  std::vector<std::string> companion_files;
  bool dated = false;          // whether the source gives the day's date
  CalendarDate date;           // when dated
  std::int32_t minutes = 0;    // averaging length k, 1 or 5
  std::int32_t intervals = 0;  // 1440 / k
  // The station's name and coordinates as one text ("" without any), for
  // telling files of different stations apart and for the page.
  std::string station;
  // Per interval: whether drops were counted in it (the text files hold a
  // record of exactly these intervals).
  std::vector<std::uint8_t> with_drops;
  std::array<std::vector<double>, kQuantities> values;
  // A day's value as its source wrote it, where the source is text (a and
  // b of the summary file); empty otherwise.
  std::array<std::string, kQuantities> texts;

  std::vector<double>& operator[](Quantity q) { return values[static_cast<std::size_t>(q)]; }
  const std::vector<double>& operator[](Quantity q) const {
    return values[static_cast<std::size_t>(q)];
  }
  bool Holds(Quantity q) const { return !(*this)[q].empty(); }
  // The values of one interval of a quantity over the time axis and a
  // second dimension of `width` values (N(D): the size classes).
  std::span<const double> Row(Quantity q, std::size_t interval, std::size_t width) const {
    return std::span<const double>((*this)[q]).subspan(interval * width, width);
  }
  // The N(D) of interval i, one value per size class.
  std::span<const double> NdOf(std::size_t interval) const {
    return Row(Quantity::kNumberConcentration, interval, std::size_t{kSizeClasses});
  }
  // The one value of a quantity of the day (along the day axis); NaN when
  // the day does not hold it.
  double OfDay(Quantity q) const {
    const std::vector<double>& held = (*this)[q];
    return held.empty() ? std::numeric_limits<double>::quiet_NaN() : held.front();
  }
  // The minutes of each status in interval i, as counts.
  StatusMinutes MinutesIn(std::size_t interval) const {
    StatusMinutes counts{};
    for (int s = 0; s < kMinuteStatuses; ++s) {
      counts[static_cast<std::size_t>(s)] = CountOf((*this)[MinutesOf(s)][interval]);
    }
    return counts;
  }
  bool WithDrops(std::size_t interval) const { return with_drops[interval] != 0; }
};

}  // namespace dsdeval::dayfile

#endif  // DSDEVAL_DAYFILE_DAY_MODEL_H_
