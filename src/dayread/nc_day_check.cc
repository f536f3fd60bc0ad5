#include "dayread/nc_day_check.h"

#include <cmath>

#include "base/file_error.h"
#include "base/instrument.h"

namespace dsdplot {

using dsdeval::Status;

namespace {

Status CheckClasses(const NcDay& day) {
  for (std::size_t c = 0; c < day.diameter_center.size(); ++c) {
    const float center = day.diameter_center[c];
    const float lower = day.diameter_lower[c];
    const float upper = day.diameter_upper[c];
    const std::string which = "size class " + std::to_string(c + 1);
    if (!std::isfinite(center) || !std::isfinite(lower) || !std::isfinite(upper)) {
      return NcReadError(day.file, which + " has a diameter or bound that is not a number");
    }
    if (!(lower >= 0.0f) || !(lower < upper)) {
      return NcReadError(day.file, which + " has no width (its bounds are not 0 <= lower < upper)");
    }
    if (!(center > 0.0f) || (c > 0 && !(center > day.diameter_center[c - 1])) ||
        (c > 0 && !(lower > day.diameter_lower[c - 1]))) {
      return NcReadError(day.file, which + " does not follow the class below it");
    }
  }
  return Status::Ok();
}

Status CheckStatus(const NcDay& day) {
  for (std::size_t i = 0; i < day.status.size(); ++i) {
    std::int32_t sum = 0;
    for (std::size_t s = 0; s < day.status[i].size(); ++s) {
      const std::int32_t minutes = day.status[i][s];
      if (minutes < 0 || minutes > day.minutes) {
        return NcReadError(day.file, "interval " + std::to_string(i) + " has " +
                                         std::to_string(minutes) + " minutes of status " +
                                         std::to_string(s) + ", not one of 0.." +
                                         std::to_string(day.minutes));
      }
      sum += minutes;
    }
    if (sum != day.minutes) {
      return NcReadError(day.file, "the minutes of each status of interval " + std::to_string(i) +
                                       " add up to " + std::to_string(sum) + ", not " +
                                       std::to_string(day.minutes));
    }
  }
  return Status::Ok();
}

}  // namespace

Status NcReadError(const std::string& file, const std::string& reason) {
  return dsdeval::FileError("read", file, reason);
}

Status CheckNcDay(const NcDay& day, NcContent content) {
  if (!dsdeval::IsCalendarDate(day.date)) return NcReadError(day.file, "the day has no valid date");
  if (day.minutes != 1 && day.minutes != 5) {
    return NcReadError(day.file, "the averaging length is " + std::to_string(day.minutes) +
                                     " minutes, not 1 or 5");
  }
  if (day.intervals != dsdeval::kMinutesPerDay / day.minutes) {
    return NcReadError(day.file, "the day has " + std::to_string(day.intervals) + " intervals");
  }
  if (day.station.size() > kMostStationBytes) {
    return NcReadError(day.file, "the station's text is too long");
  }
  const auto n = static_cast<std::size_t>(day.intervals);
  const bool whole = content == NcContent::kWholeDay;
  const std::size_t series = whole ? n : 0;
  const bool sizes =
      day.rain_rate.size() == n && day.reflectivity.size() == n &&
      day.water_content.size() == series && day.n0.size() == series && day.d0.size() == series &&
      day.rain_amount.size() == series && day.ombrometer_rate.size() == series &&
      day.ombrometer_amount.size() == (whole ? n : 1) && day.drops.size() == n &&
      day.nd.size() == n * static_cast<std::size_t>(kNcClassCount) && day.status.size() == n;
  if (!sizes) return NcReadError(day.file, "a series does not have one value per interval");
  if (Status s = CheckClasses(day); !s.ok()) return s;
  return CheckStatus(day);
}

}  // namespace dsdplot
