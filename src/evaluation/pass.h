// One evaluation pass, driven once for every output.
//
// EvaluatePass() walks the day in intervals of k minutes, in ascending time,
// and hands the intervals to each sink: their values (formed in full only
// when they hold drops) and the pass totals so far. A sink says when it is
// made which intervals it takes: all of them, those with drops, or none.
// After the last interval the pass fits the Z-R relation and hands the
// totals to each sink once more. The first sink that fails ends the pass
// with its status.
#ifndef DSDEVAL_EVALUATION_PASS_H_
#define DSDEVAL_EVALUATION_PASS_H_

#include <array>
#include <cstdint>
#include <span>

#include "base/instrument.h"
#include "base/status.h"
#include "evaluation/interval_evaluation.h"
#include "grid/day_grid.h"
#include "tables/class_tables.h"

namespace dsdeval {

class PassSink {
 public:
  enum class Intervals { kAll, kWithDrops, kNone };

  explicit PassSink(Intervals wanted) : wanted_(wanted) {}
  virtual ~PassSink() = default;

  Intervals wanted() const { return wanted_; }

  // Interval number `index` (from 0) of the pass; `has_drops` tells whether
  // its integral parameters were formed. Without drops only the stamp, the
  // totals of drops and N(D), the ombrometer mean and the totals are set.
  [[nodiscard]] virtual Status Interval(std::int32_t index, bool has_drops,
                                        const IntervalValues& values, const PassTotals& totals) = 0;
  // The totals after the fit.
  [[nodiscard]] virtual Status PassEnd(std::int32_t k, const PassTotals& totals) = 0;

 private:
  const Intervals wanted_;
};

// The lengths of the passes every program runs are kAveragingLengths
// (base/instrument.h), in that order.

// Runs the pass of k minutes (1 or 5) over the day grid.
Status EvaluatePass(const DayGrid& grid, const ClassTables& tables, std::int32_t k,
                    std::span<PassSink* const> sinks);

}  // namespace dsdeval

#endif  // DSDEVAL_EVALUATION_PASS_H_
