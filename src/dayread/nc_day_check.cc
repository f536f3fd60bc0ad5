/*
 * Works out which of the schema's variables a day must hold and how many values of each, then
 * holds the day to that. The day's own facts come first, because the expected lengths are computed
 * from its minutes and intervals. The lengths come next, because the checks of classes and
 * statuses index the series without testing bounds. The first failure ends the check with a
 * message naming the file. Apart from diameters and status counts, series are checked for length
 * only.
 */
#include "dayread/nc_day_check.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "base/instrument.h"

namespace dsdplot {

using dsdeval::Status;

namespace {

using dsdeval::dayfile::Dimension;
using dsdeval::dayfile::Quantity;
using dsdeval::dayfile::Variable;

// The quantities a campaign reads whole, besides the minutes of each status.
constexpr Quantity kCampaignQuantities[] = {
    Quantity::kDiameterCenter,
    Quantity::kDiameterLower,
    Quantity::kDiameterUpper,
    Quantity::kNumberConcentration,
    Quantity::kRainRate,
    Quantity::kReflectivity,
    Quantity::kDrops,
    Quantity::kMinuteStatus,
    Quantity::kZrA,
    Quantity::kZrB,
    Quantity::kZrIntervals,
    Quantity::kPrecipitationIntervals,
    Quantity::kPrecipitationAmount,
    Quantity::kMaxRainRate,
};

bool IsStatusCount(Quantity quantity) {
  for (int s = 0; s < dsdeval::kMinuteStatuses; ++s) {
    if (dsdeval::dayfile::MinutesOf(s) == quantity) return true;
  }
  return false;
}

// A count as text; a value that is no whole number as the number it is.
std::string CountText(double value) {
  // The range is tested before the cast, which is undefined for a double that does not fit. NaN
  // fails the comparisons and is printed by %g; 7.0 becomes "7" and 2.5 stays "2.5".
  if (value >= -2147483648.0 && value <= 2147483647.0 && value == std::floor(value)) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Needs the three diameter series to be equally long, since the centers' size drives the loop.
// Messages count classes from 1, while those of CheckStatus() count intervals from 0.
Status CheckClasses(const NcDay& day) {
  const std::vector<double>& centers = day[Quantity::kDiameterCenter];
  const std::vector<double>& lowers = day[Quantity::kDiameterLower];
  const std::vector<double>& uppers = day[Quantity::kDiameterUpper];
  for (std::size_t c = 0; c < centers.size(); ++c) {
    const double center = centers[c];
    const double lower = lowers[c];
    const double upper = uppers[c];
    const std::string which = "size class " + std::to_string(c + 1);
    if (!std::isfinite(center) || !std::isfinite(lower) || !std::isfinite(upper)) {
      return NcReadError(day.file, which + " has a diameter or bound that is not a number");
    }
    if (!(lower >= 0.0) || !(lower < upper)) {
      return NcReadError(day.file, which + " has no width (its bounds are not 0 <= lower < upper)");
    }
    // Strict comparisons refuse a repeated class as well as a falling one; `c > 0` keeps the first
    // class from looking below index 0.
    if (!(center > 0.0) || (c > 0 && !(center > centers[c - 1])) ||
        (c > 0 && !(lower > lowers[c - 1]))) {
      return NcReadError(day.file, which + " does not follow the class below it");
    }
  }
  return Status::Ok();
}

Status CheckStatus(const NcDay& day) {
  const auto k = static_cast<double>(day.minutes);
  for (std::size_t i = 0; i < static_cast<std::size_t>(day.intervals); ++i) {
    double sum = 0.0;
    for (int s = 0; s < dsdeval::kMinuteStatuses; ++s) {
      const double minutes = day[dsdeval::dayfile::MinutesOf(s)][i];
      // Written as a negated range so that NaN, for which each comparison is false, is refused
      // too. The floor test refuses fractions such as 2.5.
      if (!(minutes >= 0.0 && minutes <= k) || minutes != std::floor(minutes)) {
        return NcReadError(day.file, "interval " + std::to_string(i) + " has " +
                                         CountText(minutes) + " minutes of status " +
                                         std::to_string(s) + ", not one of 0.." +
                                         std::to_string(day.minutes));
      }
      sum += minutes;
    }
    // Exact comparison is sound here, as the terms are small whole numbers. With k = 5, counts of
    // 3 and 2 pass, while 3 and 1 add up to 4 and fail.
    if (sum != k) {
      return NcReadError(day.file, "the minutes of each status of interval " + std::to_string(i) +
                                       " add up to " + CountText(sum) + ", not " +
                                       std::to_string(day.minutes));
    }
  }
  return Status::Ok();
}

}  // namespace

Extent ExtentOf(NcContent content, const Variable& v, std::int32_t k) {
  // Tested before InPass(), so the status counts are expected whole for each content and averaging
  // length; CheckStatus() reads them unconditionally.
  if (IsStatusCount(v.quantity)) return Extent::kAll;
  if (!dsdeval::dayfile::Schema::InPass(v, k)) return Extent::kNone;
  if (content == NcContent::kCampaign) {
    if (v.quantity == Quantity::kOmbrometerAmount) return Extent::kLast;
    for (const Quantity q : kCampaignQuantities) {
      if (q == v.quantity) return Extent::kAll;
    }
    return Extent::kNone;
  }
  // Outside a campaign no list is consulted: the variable's type, presence and role decide, so a
  // variable added to the schema can become expected here without a change to this function.
  const bool number = v.type != dsdeval::dayfile::ValueType::kString &&
                      v.type != dsdeval::dayfile::ValueType::kInt64;
  if (!number || v.presence != dsdeval::dayfile::Presence::kAlways) return Extent::kNone;
  // Of the coordinates, only one laid out along the diameter alone is held.
  if (v.role == dsdeval::dayfile::Role::kCoordinate) {
    return v.dimensions == std::vector<Dimension>{Dimension::kDiameter} ? Extent::kAll
                                                                        : Extent::kNone;
  }
  return Extent::kAll;
}

// The product of the dimensions' lengths, 1 for a variable without any. With 1440 intervals, time
// by bounds gives 2880; the day dimension counts as length 1 and changes nothing.
std::size_t ValueCount(const Variable& v, std::size_t intervals) {
  std::size_t count = 1;
  for (const Dimension d : v.dimensions) {
    switch (d) {
      case Dimension::kTime:
        count *= intervals;
        break;
      case Dimension::kBounds:
        count *= 2;
        break;
      case Dimension::kDiameter:
        count *= static_cast<std::size_t>(dsdeval::kSizeClasses);
        break;
      case Dimension::kFrequency:
        count *= static_cast<std::size_t>(dsdeval::kRadarBandCount);
        break;
      case Dimension::kDay:
        break;
    }
  }
  return count;
}

Status NcReadError(const std::string& file, const std::string& reason) {
  return dsdeval::FileError("read", file, reason);
}

Status CheckNcDay(const NcDay& day, NcContent content, const dsdeval::dayfile::Schema& schema) {
  if (!day.dated || !dsdeval::IsCalendarDate(day.date)) {
    return NcReadError(day.file, "the day has no valid date");
  }
  if (day.minutes != 1 && day.minutes != 5) {
    return NcReadError(day.file, "the averaging length is " + std::to_string(day.minutes) +
                                     " minutes, not 1 or 5");
  }
  // The minutes are 1 or 5 by now, so the division is exact and never by zero: 1440 or 288
  // intervals.
  if (day.intervals != dsdeval::kMinutesPerDay / day.minutes) {
    return NcReadError(day.file, "the day has " + std::to_string(day.intervals) + " intervals");
  }
  if (day.station.size() > kMostStationBytes) {
    return NcReadError(day.file, "the station's text is too long");
  }
  const auto n = static_cast<std::size_t>(day.intervals);
  bool sizes = day.with_drops.size() == n;
  for (const Variable& v : schema.variables) {
    // Stays 0 for Extent::kNone, so a series the content does not hold must be empty, and values
    // left in it fail the day.
    std::size_t expected = 0;
    switch (ExtentOf(content, v, day.minutes)) {
      case Extent::kNone:
        break;
      case Extent::kAll:
        expected = ValueCount(v, n);
        break;
      case Extent::kLast:
        expected = 1;
        break;
    }
    sizes = sizes && day[v.quantity].size() == expected;
  }
  if (!sizes) return NcReadError(day.file, "a series does not have one value per interval");
  if (Status s = CheckClasses(day); !s.ok()) return s;
  return CheckStatus(day);
}

}  // namespace dsdplot
