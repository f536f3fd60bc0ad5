#include "evaluation/pass.h"

namespace dsdeval {

Status EvaluatePass(const DayGrid& grid, const ClassTables& tables, std::int32_t k,
                    std::span<PassSink* const> sinks) {
  PassTotals totals;
  IntervalValues values;
  std::int32_t index = 0;
  for (std::int32_t first = 0; first < kMinutesPerDay; first += k, ++index) {
    const bool has_drops = EvaluateInterval(grid, tables, k, first, values, totals);
    for (PassSink* sink : sinks) {
      if (Status status = sink->Interval(index, has_drops, values, totals); !status.ok()) {
        return status;
      }
    }
  }
  FitZr(totals);
  for (PassSink* sink : sinks) {
    if (Status status = sink->PassEnd(k, totals); !status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace dsdeval
