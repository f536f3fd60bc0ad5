// Micro-benchmarks of the input phase: reading lines in blocks, splitting
// them into fields, and the minute record correction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_lines.h"
#include "grid/day_grid.h"
#include "input/dead_time_correction.h"
#include "input/line_splitter.h"
#include "input/minute_correction.h"
#include "input/raw_file.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

constexpr int kLines = 10000;

// A temporary file holding the synthetic minute lines, one per text line.
std::FILE* LineFile(const std::vector<std::string>& lines) {
  std::FILE* file = std::tmpfile();
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
  }
  return file;
}

// The LineReader alone: blocks read and cut into lines.
void BM_LineReader(benchmark::State& state) {
  std::FILE* file = LineFile(bench::MinuteLines(kLines));
  for (auto _ : state) {
    std::rewind(file);
    LineReader reader(file);
    std::string_view text;
    std::int64_t lines = 0;
    while (reader.Next(text) == LineReader::Outcome::kLine) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  std::fclose(file);
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LineReader);

// Reading and splitting as the input phase does it: every line split where
// it stands in the reader's block, on the fastest path or the portable one.
void BM_ReadAndSplit(benchmark::State& state) {
  const LineSplitter::Path path =
      state.range(0) != 0 ? LineSplitter::Path::kPortable : LineSplitter::Path::kFastest;
  std::FILE* file = LineFile(bench::MinuteLines(kLines));
  FieldBuffer iread{};
  for (auto _ : state) {
    std::rewind(file);
    LineReader reader(file);
    LineSplitter splitter(path);
    std::string_view text;
    while (reader.Next(text) == LineReader::Outcome::kLine) {
      benchmark::DoNotOptimize(splitter.Split(text, iread));
    }
    benchmark::ClobberMemory();
  }
  std::fclose(file);
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ReadAndSplit)->ArgName("portable")->Arg(0)->Arg(1);

// Splitting a line given as a string: the copy into place and the split.
void BM_SplitPlacedCopy(benchmark::State& state) {
  const std::vector<std::string> lines = bench::MinuteLines(kLines);
  LineSplitter splitter;
  FieldBuffer iread{};
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(splitter.Split(PlacedLine(lines[n]).text(), iread));
    n = n + 1 == lines.size() ? 0 : n + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitPlacedCopy);

// The minute record correction of accepted minutes: ombrometer, drop
// totals, dead-time correction and N(D).
void BM_CorrectMinute(benchmark::State& state) {
  const DeadTimeKernel kernel =
      state.range(0) != 0 ? &CorrectDeadTimePortably : FastestDeadTimeKernel();
  const ClassTables tables = BuildClassTables();
  const DeadTimeColumns columns(tables);
  std::vector<FieldBuffer> minutes;
  LineSplitter splitter;
  for (const std::string& line : bench::MinuteLines(kLines)) {
    FieldBuffer iread{};
    splitter.Split(PlacedLine(line).text(), iread);
    minutes.push_back(iread);
  }
  DayGrid grid;
  std::size_t n = 0;
  for (auto _ : state) {
    const FieldBuffer& iread = minutes[n];
    benchmark::DoNotOptimize(internal::CorrectMinute(kernel, columns, tables, iread, 26,
                                                     iread[1] * 60 + iread[2], grid));
    n = n + 1 == minutes.size() ? 0 : n + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
// The fastest kernel of this build and processor, and the portable one.
BENCHMARK(BM_CorrectMinute)->ArgName("portable")->Arg(0)->Arg(1);

}  // namespace
}  // namespace dsdeval
