/*
 * Turns k minutes of the day grid into one interval's values and adds them to the running totals
 * of a pass. EvaluateInterval stamps and averages first; only an interval with drops goes on to
 * the integral parameters, the fit sums and the rain totals. One PassTotals has to serve the whole
 * pass, with FitZr called after the last interval and ZrCoefficient after that.
 */
#include "evaluation/interval_evaluation.h"

#include <cmath>

#include "tables/arithmetic.h"

namespace dsdeval {

namespace {

// With k = 5 and s = 1435 the stamp is 1440, which gives hour 24, minute 0 and tzeit 24.0 rather
// than 0:00.
void StampInterval(std::int32_t k, std::int32_t s, IntervalValues& v) {
  // A one-minute interval carries its own minute, a longer one the minute
  // after its end.
  v.jk = k == 1 ? s : s + k;
  v.istd = v.jk / 60;
  v.imin = v.jk % 60;
  v.tzeit = static_cast<float>(v.istd) + (static_cast<float>(v.imin) / 60.0f);
}

void AverageMinutes(const DayGrid& grid, std::int32_t k, std::int32_t s, IntervalValues& v) {
  const float rk = static_cast<float>(k);
  v.ntropfj = 0;
  v.nktropfj = 0;
  v.spektj.fill(0.0f);
  v.rromb = 0.0f;
  for (std::int32_t m = s; m < s + k; ++m) {
    const MinuteSlot& slot = grid.slot(m);
    v.ntropfj = WrappingAdd(v.ntropfj, slot.ntropf);
    v.nktropfj = WrappingAdd(v.nktropfj, slot.nktropf);
    // Each term is divided before it is added; dividing the finished sum could round differently.
    for (int i = 1; i <= kSizeClasses; ++i) v.spektj[i] += slot.spekt[i] / rk;
  }
  for (std::int32_t m = s; m < s + k; ++m) v.rromb += grid.slot(m).ombro / rk;
}

void IntegralParameters(const ClassTables& t, IntervalValues& v) {
  v.rlwc = 0.0f;
  v.rera = 0.0f;
  v.reflin = 0.0f;
  for (int i = 1; i <= kSizeClasses; ++i) {
    const float w = v.spektj[i] * t.dwidth[i];
    v.rlwc += (w * t.dm3[i]) * 0.5236f;
    v.rera += ((w * t.vel[i]) * t.dm3[i]) * 0.0018849f;
    v.reflin += w * t.dm6[i];
  }
  v.refdbz = std::log10(v.reflin) * 10.0f;
}

void AddToFit(const IntervalValues& v, PassTotals& p) {
  // The negated test also turns away a NaN rain rate, which would spoil the sums for the rest of
  // the pass.
  if (!(v.rera >= 1.0f)) return;
  p.nreg = WrappingAdd(p.nreg, 1);
  const float x = std::log10(v.rera);
  p.sx += x;
  p.sy += v.refdbz * 0.1f;
  p.sxx += x * x;
  p.sxy += (x * v.refdbz) * 0.1f;
}

// N_0 and D_0 of the exponential distribution with the interval's LWC and Z.
void ExponentialParameters(IntervalValues& v) {
  const float ratio = v.rlwc / v.reflin;
  v.rnnull = (v.rlwc * 446.0f) * std::pow(ratio, 1.333333f);
  v.dnull = std::pow(ratio, -0.333333f) * 0.5997f;
}

}  // namespace

bool EvaluateInterval(const DayGrid& grid, const ClassTables& tables, std::int32_t k,
                      std::int32_t s, IntervalValues& v, PassTotals& p) {
  StampInterval(k, s, v);
  AverageMinutes(grid, k, s, v);
  p.rsumomb += (v.rromb / 60.0f) * static_cast<float>(k);
  // The integral parameters in v are left untouched here, so a reused v still holds those of an
  // earlier interval.
  if (v.ntropfj <= 0) return false;

  IntegralParameters(tables, v);
  AddToFit(v, p);
  p.nregen = WrappingAdd(p.nregen, 1);
  p.reratag += ((v.rera * tables.tint) * static_cast<float>(k)) / 3600.0f;
  if (v.rera >= p.reramax) p.reramax = v.rera;
  ExponentialParameters(v);
  return true;
}

void FitZr(PassTotals& p) {
  // Without points n would be zero and the divisions below 0/0.
  if (p.nreg == 0) {
    p.regb = 0.0f;
    p.rega = 0.0f;
    return;
  }
  const float n = static_cast<float>(p.nreg);
  p.regb = (n * p.sxy - p.sx * p.sy) / (n * p.sxx - p.sx * p.sx);
  p.rega = p.sy / n - (p.regb * p.sx) / n;
}

float ZrCoefficient(const PassTotals& totals) { return std::pow(10.0f, totals.rega); }

}  // namespace dsdeval
