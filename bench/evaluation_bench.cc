// Micro-benchmark of one evaluation pass over a day grid filled from a rainy
// day of synthetic minute lines.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_lines.h"
#include "evaluation/interval_evaluation.h"
#include "grid/day_grid.h"
#include "input/line_splitter.h"
#include "input/minute_correction.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

// A pass of k minutes: every interval of the day evaluated, then the fit.
void BM_EvaluationPass(benchmark::State& state) {
  const auto k = static_cast<std::int32_t>(state.range(0));
  const ClassTables tables = BuildClassTables();
  DayGrid grid;
  LineSplitter splitter;
  for (const std::string& line : bench::MinuteLines(kMinutesPerDay)) {
    FieldBuffer iread{};
    splitter.Split(PlacedLine(line).text(), iread);
    CorrectMinute(tables, iread, 26, iread[1] * 60 + iread[2], grid);
  }
  for (auto _ : state) {
    PassTotals totals;
    IntervalValues values;
    std::int32_t counted = 0;
    for (std::int32_t first = 0; first < kMinutesPerDay; first += k) {
      if (EvaluateInterval(grid, tables, k, first, values, totals)) ++counted;
    }
    FitZr(totals);
    benchmark::DoNotOptimize(counted);
    benchmark::DoNotOptimize(totals);
  }
  state.SetItemsProcessed(state.iterations() * (kMinutesPerDay / k));
}
BENCHMARK(BM_EvaluationPass)->Arg(1)->Arg(5);

}  // namespace
}  // namespace dsdeval
