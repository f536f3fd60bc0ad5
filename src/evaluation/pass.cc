/*
 * Drives one pass over the day and distributes its results. The sinks are sorted once by the
 * intervals they want; each interval is then evaluated and handed over before the next one
 * overwrites the shared values. The totals grow across the loop, are fitted at its end and go to
 * every sink, including those that took no intervals.
 */
#include "evaluation/pass.h"

#include <array>
#include <cstddef>

namespace dsdeval {

namespace {

// The sinks that take intervals, sorted once by what they take, so that the
// loop over the intervals asks nothing of the others.
struct IntervalTakers {
  // EvaluatePass refuses more sinks than this before sorting, so the bounds checks in SortSinks
  // never drop one.
  static constexpr std::size_t kMost = 8;
  std::array<PassSink*, kMost> all{};
  std::array<PassSink*, kMost> with_drops{};
  std::size_t n_all = 0;
  std::size_t n_with_drops = 0;
};

IntervalTakers SortSinks(std::span<PassSink* const> sinks) {
  IntervalTakers takers;
  for (PassSink* sink : sinks) {
    if (sink->wanted() == PassSink::Intervals::kAll && takers.n_all < IntervalTakers::kMost) {
      takers.all[takers.n_all++] = sink;
    }
    if (sink->wanted() == PassSink::Intervals::kWithDrops &&
        takers.n_with_drops < IntervalTakers::kMost) {
      takers.with_drops[takers.n_with_drops++] = sink;
    }
  }
  return takers;
}

Status HandOver(const std::array<PassSink*, IntervalTakers::kMost>& sinks, std::size_t n,
                std::int32_t index, bool has_drops, const IntervalValues& values,
                const PassTotals& totals) {
  for (std::size_t i = 0; i < n; ++i) {
    if (Status status = sinks[i]->Interval(index, has_drops, values, totals); !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

}  // namespace

Status EvaluatePass(const DayGrid& grid, const ClassTables& tables, std::int32_t k,
                    std::span<PassSink* const> sinks) {
  if (sinks.size() > IntervalTakers::kMost) return Status::Error("too many sinks for one pass");
  const IntervalTakers takers = SortSinks(sinks);
  PassTotals totals;
  IntervalValues values;
  std::int32_t index = 0;
  // The index counts dry intervals too, so a sink that takes only those with drops sees gaps. With
  // k = 5 the last interval is number 287, from minute 1435; k must be positive and divide the day
  // evenly, or the last interval would reach past the grid.
  for (std::int32_t first = 0; first < kMinutesPerDay; first += k, ++index) {
    const bool has_drops = EvaluateInterval(grid, tables, k, first, values, totals);
    if (takers.n_all > 0) {
      Status status = HandOver(takers.all, takers.n_all, index, has_drops, values, totals);
      if (!status.ok()) return status;
    }
    if (has_drops && takers.n_with_drops > 0) {
      Status status =
          HandOver(takers.with_drops, takers.n_with_drops, index, has_drops, values, totals);
      if (!status.ok()) return status;
    }
  }
  // The fit has to come before PassEnd, since rega and regb are still zero until then.
  FitZr(totals);
  for (PassSink* sink : sinks) {
    if (Status status = sink->PassEnd(k, totals); !status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace dsdeval
