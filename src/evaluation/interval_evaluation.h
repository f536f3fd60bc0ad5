// One evaluation pass over the day grid in intervals of k minutes.
//
// Intervals begin at the minutes 0, k, 2k, ... of the day. Every interval
// adds its ombrometer amount to the pass; an interval whose raw drop total is
// above zero also gets its integral rain parameters, takes part in the pass
// totals, and, with a rain rate of at least 1 mm/h, in the least-squares fit
// of log10 Z on log10 R. Every value is single precision, each operation
// rounded at once in a fixed order.
#ifndef DSDEVAL_EVALUATION_INTERVAL_EVALUATION_H_
#define DSDEVAL_EVALUATION_INTERVAL_EVALUATION_H_

#include <cstdint>

#include "grid/day_grid.h"
#include "tables/class_tables.h"

namespace dsdeval {

struct IntervalValues {
  std::int32_t jk = 0;    // time-stamp minute, 0..1440
  std::int32_t istd = 0;  // hour of the stamp, 0..24
  std::int32_t imin = 0;  // minute of the stamp
  float tzeit = 0.0f;     // stamp as a decimal hour
  std::int32_t ntropfj = 0;
  std::int32_t nktropfj = 0;
  ClassArray spektj{};  // mean N(D) per class
  float rromb = 0.0f;   // mean ombrometer value
  // Formed only for an interval with drops.
  float rlwc = 0.0f;    // liquid water content
  float rera = 0.0f;    // rain rate, mm/h
  float reflin = 0.0f;  // linear reflectivity factor Z
  float refdbz = 0.0f;  // reflectivity, dBZ
  float rnnull = 0.0f;  // N_0
  float dnull = 0.0f;   // D_0
};

struct PassTotals {
  float reratag = 0.0f;  // running rain amount, mm
  float reramax = 0.0f;  // largest rain rate
  std::int32_t nregen = 0;
  float rsumomb = 0.0f;  // running ombrometer amount
  std::int32_t nreg = 0;
  float sx = 0.0f;
  float sy = 0.0f;
  float sxx = 0.0f;
  float sxy = 0.0f;
  float rega = 0.0f;  // intercept: log10 of the Z-R coefficient
  float regb = 0.0f;  // slope: the Z-R exponent
};

// Evaluates the interval of k minutes that begins at minute `s` of the day.
// Returns true when the interval holds drops, i.e. when its records are due.
bool EvaluateInterval(const DayGrid& grid, const ClassTables& tables, std::int32_t k,
                      std::int32_t s, IntervalValues& values, PassTotals& totals);

// Fits the Z-R relation after the last interval (rega = regb = 0 without
// intervals in the fit).
void FitZr(PassTotals& totals);

// The Z-R coefficient a = 10^rega, before it is rounded for the summary.
float ZrCoefficient(const PassTotals& totals);

}  // namespace dsdeval

#endif  // DSDEVAL_EVALUATION_INTERVAL_EVALUATION_H_
