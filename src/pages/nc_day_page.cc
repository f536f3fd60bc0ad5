#include "pages/nc_day_page.h"

#include <algorithm>
#include <optional>

#include "campaign/campaign.h"
#include "draw/formatters.h"

namespace dsdplot {

namespace {

using dsdeval::dayfile::Quantity;

IntervalRecord RecordOf(const NcDay& day, std::size_t i) {
  IntervalRecord record;
  const auto start = static_cast<std::int32_t>(i) * day.minutes;
  record.stamp_minute = day.minutes == 1 ? start : start + day.minutes;
  record.rain_rate = day[Quantity::kRainRate][i];
  record.reflectivity = day[Quantity::kReflectivity][i];
  record.water_content = day[Quantity::kWaterContent][i];
  record.n0 = day[Quantity::kN0][i];
  record.d0 = day[Quantity::kD0][i];
  record.rain_sum = day[Quantity::kRainAmount][i];
  record.ombrometer_rate = day[Quantity::kOmbrometerRate][i];
  record.ombrometer_sum = day[Quantity::kOmbrometerAmount][i];
  return record;
}

}  // namespace

PassResults PassOfNcDay(const NcDay& day) {
  PassResults pass;
  pass.interval_file = day.file;
  pass.date = RecordDate{day.date.year, day.date.month, day.date.day};
  for (std::size_t c = 0; c < pass.diameters.size(); ++c) {
    pass.diameters[c] = day[Quantity::kDiameterCenter][c];
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(day.intervals); ++i) {
    if (!day.WithDrops(i)) continue;
    const IntervalRecord record = RecordOf(day, i);
    SpectrumRecord spectrum;
    spectrum.stamp_minute = record.stamp_minute;
    const auto nd = day.Row(Quantity::kNumberConcentration, i, spectrum.nd.size());
    std::copy(nd.begin(), nd.end(), spectrum.nd.begin());
    pass.intervals.push_back(record);
    pass.spectra.push_back(spectrum);
  }
  PassSummary& summary = pass.summary;
  const NcPassSummary s = SummaryOf(day);
  summary.interval_count = s.precipitation_intervals;
  summary.minutes = day.minutes;
  summary.precipitation_sum = static_cast<double>(s.precipitation_amount);
  summary.max_rain_rate = static_cast<double>(s.max_rain_rate);
  summary.coefficient = static_cast<double>(s.zr_a);
  summary.exponent = static_cast<double>(s.zr_b);
  summary.fit_count = s.zr_intervals;
  // a and b as the summary file shows them: a rounded, b with one decimal.
  summary.coefficient_text = Rounded(static_cast<double>(s.zr_a));
  summary.exponent_text = Fixed(static_cast<double>(s.zr_b), 1);
  return pass;
}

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
