#include "input/minute_correction.h"

#include <cmath>
#include <memory>

#include "tables/arithmetic.h"

namespace dsdeval {

namespace {

constexpr int kFirstCount = 6;  // iread[kFirstCount + i] is the count of class i

// The reading per minute tied to a drop count by the root of a quadratic.
float OmbrometerDrops(float v) {
  const float q = v / 60.0f;
  const float c = 0.0171f - q;
  const float d = 1.8456e-05f - c * 1.7712e-05f;
  const float r = std::sqrt(d) - 0.004296f;
  const float x = r / 8.856e-06f;
  return static_cast<float>(SaturatingRound(x));
}

std::int32_t SumOfCounts(const FieldBuffer& iread, int first_class, int last_class) {
  std::int32_t sum = 0;
  for (int i = first_class; i <= last_class; ++i) sum = WrappingAdd(sum, iread[kFirstCount + i]);
  return sum;
}

// Dead-time correction of every class; returns the corrected total of the
// classes with two or more drops. Kept out of line: its loop around exp()
// then has registers to spare.
[[gnu::noinline]] std::int32_t CorrectDeadTime(const ClassTables& t, const FieldBuffer& iread,
                                               std::array<std::int32_t, kClasses + 1>& nkspek) {
  // The dead-time sums of all classes are formed side by side: the drops of
  // class j are weighed into every sum before those of class j + 1, so each
  // sum still adds its terms in ascending j, each product formed first. The
  // sums of classes with at most one drop are formed but not used. A class
  // without drops adds only zeros (every weight is finite, as every divisor
  // (dm - 0.25) * 0.85 is positive), which leave a sum as it is (a sum that
  // starts at +0 never becomes -0): it is skipped.
  alignas(16) std::array<float, kClasses> tkorr{};
  for (int j = 1; j <= kClasses; ++j) {
    if (iread[kFirstCount + j] == 0) continue;
    const float drops = static_cast<float>(iread[kFirstCount + j]);
    const float* weights = std::assume_aligned<16>(t.smkcol[j].weight.data());
    for (int i = 0; i < kClasses; ++i) tkorr[i] = tkorr[i] + drops * weights[i];
  }
  const float rate = 0.035f / t.tint;
  std::int32_t nktot = 0;
  for (int i = 1; i <= kClasses; ++i) {
    const std::int32_t n = iread[kFirstCount + i];
    nkspek[i] = n;
    if (n <= 1) continue;
    const float factor = std::exp(rate * tkorr[static_cast<std::size_t>(i - 1)]);
    nkspek[i] = SaturatingTrunc(static_cast<float>(n) * factor);
    nktot = WrappingAdd(nktot, nkspek[i]);
  }
  return nktot;
}

}  // namespace

float OmbrometerValue(std::int32_t reading) {
  const float v = static_cast<float>(reading) * 0.1f;
  if (!(v > 0.0f && v < 9.0f)) return v;
  return std::fmax(0.0f, OmbrometerDrops(v)) * 0.3f;
}

MinuteResult CorrectMinute(const ClassTables& tables, const FieldBuffer& iread, std::int32_t nr,
                           std::int32_t izeit, DayGrid& grid) {
  MinuteSlot& slot = grid.slot(izeit);
  slot.ombro = OmbrometerValue(iread[5]);
  MinuteResult result;
  if (nr < 7) return result;

  result.ntot = SumOfCounts(iread, 1, kClasses);
  if (result.ntot < 10) {
    result.outcome = MinuteOutcome::kTooFewDrops;
    return result;
  }
  result.itest = SumOfCounts(iread, 6, 8);
  if (static_cast<float>(result.itest) > static_cast<float>(result.ntot) * 0.7f) {
    result.outcome = MinuteOutcome::kTestSignal;
    return result;
  }

  const float aktiv = -(static_cast<float>(iread[6]) * 0.01f);
  std::array<std::int32_t, kClasses + 1> nkspek;  // classes 1..20, all set below
  nkspek[0] = 0;
  const std::int32_t nktot = CorrectDeadTime(tables, iread, nkspek);
  for (int i = 1; i <= kClasses; ++i) {
    slot.spekt[i] = (aktiv * static_cast<float>(nkspek[i])) * tables.rdwvel[i];
  }
  slot.ntropf = result.ntot;
  slot.nktropf = nktot;
  result.outcome = MinuteOutcome::kAccepted;
  return result;
}

}  // namespace dsdeval
