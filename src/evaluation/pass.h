// One evaluation pass, driven once for every output.
//
// EvaluatePass() walks the day in intervals of k minutes, in ascending time,
// and hands every interval to each sink: its values (formed in full only
// when it holds drops) and the pass totals so far. After the last interval
// it fits the Z-R relation and hands the totals to each sink once more. The
// first sink that fails ends the pass with its status.
#ifndef DSDEVAL_EVALUATION_PASS_H_
#define DSDEVAL_EVALUATION_PASS_H_

#include <cstdint>
#include <span>

#include "base/status.h"
#include "evaluation/interval_evaluation.h"
#include "grid/day_grid.h"
#include "tables/class_tables.h"

namespace dsdeval {

class PassSink {
 public:
  virtual ~PassSink() = default;

  // Interval number `index` (from 0) of the pass; `has_drops` tells whether
  // its integral parameters were formed. Without drops only the stamp, the
  // totals of drops and N(D), the ombrometer mean and the totals are set.
  [[nodiscard]] virtual Status Interval(std::int32_t index, bool has_drops,
                                        const IntervalValues& values, const PassTotals& totals) = 0;
  // The totals after the fit.
  [[nodiscard]] virtual Status PassEnd(std::int32_t k, const PassTotals& totals) = 0;
};

// Runs the pass of k minutes (1 or 5) over the day grid.
Status EvaluatePass(const DayGrid& grid, const ClassTables& tables, std::int32_t k,
                    std::span<PassSink* const> sinks);

}  // namespace dsdeval

#endif  // DSDEVAL_EVALUATION_PASS_H_
