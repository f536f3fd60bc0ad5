// Micro-benchmarks of the fixed-column field writer and of whole records.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "evaluation/interval_evaluation.h"
#include "input/raw_file.h"
#include "report/fixed_fields.h"
#include "report/result_files.h"
#include "support/record_example.h"

namespace dsdeval {
namespace {

// Values of the magnitudes that the records show, and a few that overflow
// their fields or are not finite.
constexpr std::array<float, 16> kValues = {0.0f,   2.35f, 31.2f,  45.3f,    812.0f, 1.23f,
                                           4.5f,   2.1f,  -0.04f, 12.375f,  0.5f,   99999.9f,
                                           1.0e9f, -3.7f, 24.0f,  17.98333f};

// One fixed-point field of each layout of the records, per value.
void BM_PutFixed(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto decimals = static_cast<int>(state.range(1));
  char field[16];
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PutFixed(field, kValues[n], width, decimals));
    benchmark::ClobberMemory();
    n = (n + 1) % kValues.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutFixed)->Args({8, 4})->Args({7, 2})->Args({6, 1})->Args({8, 0})->Args({8, 1});

void BM_PutFixedNotFinite(benchmark::State& state) {
  constexpr std::array<float, 3> kSpecial = {std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity()};
  char field[16];
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PutFixed(field, kSpecial[n], 6, 1));
    benchmark::ClobberMemory();
    n = (n + 1) % kSpecial.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutFixedNotFinite);

void BM_PutInteger(benchmark::State& state) {
  constexpr std::array<std::int32_t, 6> kIntegers = {0, 7, 153, 2024, -12, 1234567};
  char field[16];
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PutInteger(field, kIntegers[n], 6));
    benchmark::ClobberMemory();
    n = (n + 1) % kIntegers.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutInteger);

// The record example with a spectrum falling off as 1000 / i^2.
IntervalValues SampleInterval() {
  IntervalValues v = dsdtest::RecordExampleInterval();
  for (int i = 1; i <= kSizeClasses; ++i) v.spektj[i] = 1000.0f / static_cast<float>(i * i);
  return v;
}

// The interval parameter record: 13 fields, 88 columns.
void BM_PutParameterRecord(benchmark::State& state) {
  const DayDate date{17, 6, 2024};
  const IntervalValues values = SampleInterval();
  const PassTotals totals = dsdtest::RecordExampleTotals();
  char line[kParameterRecordLength + 1];
  for (auto _ : state) {
    benchmark::DoNotOptimize(PutParameterRecord(line, date, values, totals));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutParameterRecord);

// The spectrum record: the time columns and 20 fields, 183 columns.
void BM_PutSpectrumRecord(benchmark::State& state) {
  const DayDate date{17, 6, 2024};
  const IntervalValues values = SampleInterval();
  char line[kSpectrumRecordLength + 1];
  for (auto _ : state) {
    benchmark::DoNotOptimize(PutSpectrumRecord(line, date, values));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutSpectrumRecord);

}  // namespace
}  // namespace dsdeval
