/*
 * Turns the stream of a pass into arrays that hold a slot for every interval of the day. The
 * record's constructor sizes them all up front, so Interval() only assigns into slot `index`, and
 * PassEnd() adds what is known only after the last interval.
 */
#include "nc/pass_record.h"

#include <cstddef>

#include "grid/day_grid.h"
#include "tables/class_tables.h"

namespace dsdeval {

// `intervals` is declared before the vectors and so is ready when they are sized. `length` must
// not be 0 and should divide the day: 5 gives 288 intervals and 288 * 20 = 5760 values in `nd`.
PassRecord::PassRecord(std::int32_t length)
    : k(length),
      intervals(kMinutesPerDay / length),
      nd(static_cast<std::size_t>(intervals) * kSizeClasses),
      rain_rate(static_cast<std::size_t>(intervals)),
      reflectivity(static_cast<std::size_t>(intervals)),
      water_content(static_cast<std::size_t>(intervals)),
      n0(static_cast<std::size_t>(intervals)),
      d0(static_cast<std::size_t>(intervals)),
      drops(static_cast<std::size_t>(intervals)),
      corrected_drops(static_cast<std::size_t>(intervals)),
      rain_amount(static_cast<std::size_t>(intervals)),
      ombrometer_rate(static_cast<std::size_t>(intervals)),
      ombrometer_amount(static_cast<std::size_t>(intervals)) {}

Status PassRecorder::Interval(std::int32_t index, bool has_drops, const IntervalValues& v,
                              const PassTotals& p) {
  PassRecord& r = record_;
  if (index < 0 || index >= r.intervals) return Status::Error("interval outside the day");
  const auto i = static_cast<std::size_t>(index);
  // `spektj` counts classes from 1 and `nd` from 0: class 1 of interval 2 lands at 2 * 20 + 0 =
  // 40.
  for (std::size_t c = 0; c < kSizeClasses; ++c) r.nd[i * kSizeClasses + c] = v.spektj[c + 1];
  // Without drops the integral parameters were not formed for this interval.
  r.rain_rate[i] = has_drops ? v.rera : 0.0f;
  r.water_content[i] = has_drops ? v.rlwc : 0.0f;
  r.reflectivity[i] = has_drops ? v.refdbz : kUndefinedFloat;
  r.n0[i] = has_drops ? v.rnnull : kUndefinedFloat;
  r.d0[i] = has_drops ? v.dnull : kUndefinedFloat;
  r.drops[i] = v.ntropfj;
  r.corrected_drops[i] = v.nktropfj;
  // Taken from the totals as they stand at this interval, so the series is a running sum.
  r.rain_amount[i] = p.reratag;
  r.ombrometer_rate[i] = v.rromb;
  r.ombrometer_amount[i] = p.rsumomb;
  return Status::Ok();
}

Status PassRecorder::PassEnd(std::int32_t /*k*/, const PassTotals& totals) {
  record_.totals = totals;
  record_.zr_coefficient = ZrCoefficient(totals);
  return Status::Ok();
}

}  // namespace dsdeval
