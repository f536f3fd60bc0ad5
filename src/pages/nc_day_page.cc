#include "pages/nc_day_page.h"

#include <optional>

namespace dsdplot {

namespace {

// Why an interval's drops are unknown: every minute of it went unobserved,
// and the reason of most of its minutes (no line before ombrometer only
// before test signal on a tie). An interval with an observed minute has a
// value, the mean over all its minutes.
std::optional<Unobserved> ReasonOf(const StatusMinutes& minutes) {
  for (std::size_t s = 0; s < minutes.size(); ++s) {
    if (minutes[s] > 0 && dsdeval::Observed(static_cast<MinuteStatus>(s))) return std::nullopt;
  }
  const struct {
    MinuteStatus status;
    Unobserved reason;
  } reasons[] = {{MinuteStatus::kNoLine, Unobserved::kNoLine},
                 {MinuteStatus::kOmbrometerOnly, Unobserved::kOmbrometerOnly},
                 {MinuteStatus::kTestSignal, Unobserved::kTestSignal}};
  std::optional<Unobserved> reason;
  std::int32_t most = 0;
  for (const auto& r : reasons) {
    const std::int32_t count = minutes[static_cast<std::size_t>(r.status)];
    if (count > most) {
      most = count;
      reason = r.reason;
    }
  }
  return reason;
}

}  // namespace

DayCoverage MissingOfNcDay(const NcDay& day) {
  DayCoverage coverage;
  for (std::size_t i = 0; i < static_cast<std::size_t>(day.intervals); ++i) {
    const std::optional<Unobserved> reason = ReasonOf(day.MinutesIn(i));
    if (!reason) continue;
    const auto start = static_cast<std::int32_t>(i) * day.minutes;
    if (!coverage.missing.empty() && coverage.missing.back().end == start &&
        coverage.missing.back().reason == *reason) {
      coverage.missing.back().end = start + day.minutes;
    } else {
      coverage.missing.push_back({start, start + day.minutes, *reason});
    }
  }
  return coverage;
}

}  // namespace dsdplot
