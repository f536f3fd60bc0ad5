#include "evaluation/interval_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "report/result_files.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Text as C's printf writes it: the expected record lines are laid out with
// it, apart from the code under test.
__attribute__((format(printf, 1, 2))) std::string Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return "<printf failed>";
  return std::string(buffer, static_cast<std::size_t>(n));
}

// A fixed-point field: C's "%#.*f", or asterisks when that is too wide;
// NaN and the infinities as words.
std::string FixedText(float value, int width, int decimals) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value > 0.0f ? "Inf" : "-Inf";
  } else {
    text = Printf("%#.*f", decimals, static_cast<double>(value));
  }
  if (text.size() > static_cast<std::size_t>(width)) return std::string(width, '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// The coefficient a = 10^rega in its four columns.
std::string CoefficientText(float rega) {
  const float a = std::pow(10.0f, rega);
  if (std::isnan(a)) return " NaN";
  if (std::isinf(a)) return " Inf";
  if (a >= 9999.5f) return "****";
  return Printf("%4d", static_cast<int>(std::round(a)));
}

// One record as the evaluation should produce it, worked out below.
struct Expected {
  std::int32_t istd = 0;
  std::int32_t imin = 0;
  float tzeit = 0.0f;
  std::int32_t ntropfj = 0;
  std::int32_t nktropfj = 0;
  ClassArray spektj{};
  float rromb = 0.0f;
  float rlwc = 0.0f;
  float rera = 0.0f;
  float reflin = 0.0f;
  float refdbz = 0.0f;
  float rnnull = 0.0f;
  float dnull = 0.0f;
  float reratag = 0.0f;  // running totals as the record shows them
  float rsumomb = 0.0f;
};

struct ExpectedPass {
  std::vector<Expected> records;
  std::int32_t nregen = 0;
  std::int32_t nreg = 0;
  float reratag = 0.0f;
  float reramax = 0.0f;
  float rsumomb = 0.0f;
  float rega = 0.0f;
  float regb = 0.0f;
};

// A whole pass worked out plainly from the formulas, in single precision and
// in their order of operations.
ExpectedPass WorkOutPass(const DayGrid& grid, const ClassTables& t, std::int32_t k) {
  ExpectedPass pass;
  float sx = 0.0f;
  float sy = 0.0f;
  float sxx = 0.0f;
  float sxy = 0.0f;
  const float rk = static_cast<float>(k);
  for (std::int32_t j = 1; j <= 1440; j += k) {
    const std::int32_t first = j - 1;
    Expected e;
    std::int32_t jk = first + k;
    if (k == 1) jk = first;
    e.istd = jk / 60;
    e.imin = jk % 60;
    e.tzeit = static_cast<float>(e.istd) + (static_cast<float>(e.imin) / 60.0f);
    for (std::int32_t m = first; m <= first + k - 1; ++m) {
      e.ntropfj += grid.slot(m).ntropf;
      e.nktropfj += grid.slot(m).nktropf;
      for (int i = 1; i <= 20; ++i) e.spektj[i] = e.spektj[i] + grid.slot(m).spekt[i] / rk;
    }
    for (std::int32_t m = first; m <= first + k - 1; ++m) {
      e.rromb = e.rromb + grid.slot(m).ombro / rk;
    }
    pass.rsumomb = pass.rsumomb + (e.rromb / 60.0f) * rk;
    if (!(e.ntropfj > 0)) continue;

    for (int i = 1; i <= 20; ++i) {
      const float w = e.spektj[i] * t.dwidth[i];
      e.rlwc = e.rlwc + (w * t.dm3[i]) * 0.5236f;
      e.rera = e.rera + ((w * t.vel[i]) * t.dm3[i]) * 0.0018849f;
      e.reflin = e.reflin + w * t.dm6[i];
    }
    e.refdbz = std::log10(e.reflin) * 10.0f;
    if (e.rera >= 1.0f) {
      pass.nreg += 1;
      const float x = std::log10(e.rera);
      sx = sx + x;
      sy = sy + e.refdbz * 0.1f;
      sxx = sxx + x * x;
      sxy = sxy + (x * e.refdbz) * 0.1f;
    }
    pass.nregen += 1;
    pass.reratag = pass.reratag + ((e.rera * t.tint) * rk) / 3600.0f;
    if (e.rera >= pass.reramax) pass.reramax = e.rera;
    const float ratio = e.rlwc / e.reflin;
    e.rnnull = (e.rlwc * 446.0f) * std::pow(ratio, 1.333333f);
    e.dnull = std::pow(ratio, -0.333333f) * 0.5997f;
    e.reratag = pass.reratag;
    e.rsumomb = pass.rsumomb;
    pass.records.push_back(e);
  }
  if (pass.nreg != 0) {
    const float n = static_cast<float>(pass.nreg);
    pass.regb = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    pass.rega = sy / n - (pass.regb * sx) / n;
  }
  return pass;
}

std::string TimeColumns(const DayDate& d, const Expected& e) {
  return Printf("%5d%02d%02d %02d:%02d%8.4f", d.jahr, d.monat, d.itag, e.istd, e.imin,
                static_cast<double>(e.tzeit));
}

std::string ParameterLine(const DayDate& d, const Expected& e) {
  return TimeColumns(d, e) + Printf("%6d%6d%7.2f%6.1f%7.1f%#8.0f%6.2f%6.1f%7.2f%6.1f\n", e.ntropfj,
                                    e.nktropfj, static_cast<double>(e.rera),
                                    static_cast<double>(e.refdbz), static_cast<double>(e.rlwc),
                                    static_cast<double>(e.rnnull), static_cast<double>(e.dnull),
                                    static_cast<double>(e.reratag), static_cast<double>(e.rromb),
                                    static_cast<double>(e.rsumomb));
}

std::string SpectrumLine(const DayDate& d, const Expected& e) {
  std::string line = TimeColumns(d, e);
  for (int i = 1; i <= 20; ++i) line += Printf("%8.1f", static_cast<double>(e.spektj[i]));
  return line + "\n";
}

std::string SummaryText(std::int32_t k, std::int32_t nregen, float reratag, float reramax,
                        float rega, float regb, std::int32_t nreg) {
  return Printf(" Number of precip. intervalls:%5d (%2d min. interv.)\n", nregen, k) +
         " Precipitation sum:" + FixedText(reratag, 7, 1) + " mm\n" +
         " Maximum rain rate:" + FixedText(reramax, 7, 1) + " mm/h\n" +
         " Z - R relation: Z =" + CoefficientText(rega) + " R^" + FixedText(regb, 4, 1) +
         Printf(" (%5d interv.)\n", nreg);
}

// A minute of a hand-made day: totals, ombrometer value and an exponential
// N(D) = n0 exp(-lambda D) over the class mean diameters.
struct HandMinute {
  std::int32_t minute;
  std::int32_t ntropf;
  std::int32_t nktropf;
  float ombro;
  float n0;
  float lambda;
};

std::unique_ptr<DayGrid> GridOf(const std::vector<HandMinute>& minutes, const ClassTables& t) {
  auto grid = std::make_unique<DayGrid>();
  for (const HandMinute& h : minutes) {
    MinuteSlot& slot = grid->slot(h.minute);
    slot.ntropf = h.ntropf;
    slot.nktropf = h.nktropf;
    slot.ombro = h.ombro;
    for (int i = 1; i <= kSizeClasses; ++i) slot.spekt[i] = h.n0 * std::exp(-h.lambda * t.dm[i]);
  }
  return grid;
}

struct PassRun {
  std::vector<IntervalValues> values;
  std::vector<std::string> parameter_lines;
  std::vector<std::string> spectrum_lines;
  PassTotals totals;
};

// Runs the evaluation under test over the day, as the driver does.
PassRun RunPass(const DayGrid& grid, const ClassTables& tables, std::int32_t k,
                const DayDate& date) {
  PassRun run;
  IntervalValues v;
  for (std::int32_t first = 0; first < kMinutesPerDay; first += k) {
    if (!EvaluateInterval(grid, tables, k, first, v, run.totals)) continue;
    run.values.push_back(v);
    std::string line;
    AppendParameterRecord(line, date, v, run.totals);
    run.parameter_lines.push_back(line);
    line.clear();
    AppendSpectrumRecord(line, date, v);
    run.spectrum_lines.push_back(line);
  }
  FitZr(run.totals);
  return run;
}

const DayDate kDate{17, 6, 2024};

// Guards against any interval value or summary figure departing from the
// hand-worked day.
TEST(IntervalEvaluationTest, HandMadeDayGivesTheWorkedOutRecordsAndSummary) {
  const ClassTables tables = BuildClassTables();
  const std::vector<HandMinute> day = {
      {0, 120, 131, 1.2f, 8000.0f, 2.9f},      // 00:00
      {3, 80, 85, 0.3f, 6000.0f, 3.5f},        // 00:03, same 5-minute interval
      {7, 0, 0, 30.0f, 0.0f, 0.0f},            // ombrometer only
      {12, 15, 9, 0.0f, 1500.0f, 7.0f},        // drizzle below 1 mm/h
      {20, 0, 5, 2.0f, 5000.0f, 3.0f},         // no raw drops: never counts
      {30, 25, 26, 0.0f, 1560.0f, 3.0f},       // just above 1 mm/h: in the fit
      {31, 24, 25, 0.0f, 1520.0f, 3.0f},       // just below: out of it
      {600, 900, 1040, 9.0f, 8000.0f, 2.0f},   // 10:00 to 10:02, heavy
      {601, 950, 1130, 12.0f, 9000.0f, 2.2f},  // 10:01
      {602, 870, 990, 4.5f, 7000.0f, 1.8f},    // 10:02
      {1439, 60, 64, 0.6f, 5000.0f, 3.0f},     // 23:59
  };
  const auto grid = GridOf(day, tables);

  struct Pass {
    std::int32_t k;
    std::vector<std::string> stamps;
    std::vector<std::int32_t> drops;
  };
  const Pass passes[] = {
      {1,
       {"00:00", "00:03", "00:12", "00:30", "00:31", "10:00", "10:01", "10:02", "23:59"},
       {120, 80, 15, 25, 24, 900, 950, 870, 60}},
      {5, {"00:05", "00:15", "00:35", "10:05", "24:00"}, {200, 15, 49, 2720, 60}},
  };
  for (const Pass& pass : passes) {
    SCOPED_TRACE(pass.k);
    const ExpectedPass want = WorkOutPass(*grid, tables, pass.k);
    // The day exercises the fit and an interval kept out of it.
    ASSERT_GE(want.nreg, 2);
    ASSERT_LT(want.nreg, want.nregen);
    ASSERT_EQ(want.records.size(), pass.stamps.size());
    if (pass.k == 1) {
      ASSERT_TRUE(want.records[3].rera >= 1.0f && want.records[3].rera < 1.1f);
      ASSERT_TRUE(want.records[4].rera < 1.0f && want.records[4].rera > 0.9f);
    }

    const PassRun run = RunPass(*grid, tables, pass.k, kDate);
    ASSERT_EQ(run.values.size(), want.records.size());
    for (std::size_t n = 0; n < run.values.size(); ++n) {
      SCOPED_TRACE(pass.stamps[n]);
      const IntervalValues& v = run.values[n];
      const Expected& e = want.records[n];
      EXPECT_EQ(Printf("%02d:%02d", v.istd, v.imin), pass.stamps[n]);
      EXPECT_EQ(v.jk, 60 * v.istd + v.imin);
      EXPECT_EQ(v.tzeit, e.tzeit);
      EXPECT_EQ(v.ntropfj, pass.drops[n]);
      EXPECT_EQ(v.nktropfj, e.nktropfj);
      for (int i = 1; i <= kSizeClasses; ++i) EXPECT_EQ(v.spektj[i], e.spektj[i]) << "class " << i;
      EXPECT_EQ(v.rromb, e.rromb);
      EXPECT_EQ(v.rlwc, e.rlwc);
      EXPECT_EQ(v.rera, e.rera);
      EXPECT_EQ(v.reflin, e.reflin);
      EXPECT_EQ(v.refdbz, e.refdbz);
      EXPECT_EQ(v.rnnull, e.rnnull);
      EXPECT_EQ(v.dnull, e.dnull);
      EXPECT_EQ(run.parameter_lines[n], ParameterLine(kDate, e));
      EXPECT_EQ(run.spectrum_lines[n], SpectrumLine(kDate, e));
      EXPECT_EQ(run.parameter_lines[n].size(), 89u);
      EXPECT_EQ(run.spectrum_lines[n].size(), 184u);
    }
    const PassTotals& p = run.totals;
    EXPECT_EQ(p.nregen, want.nregen);
    EXPECT_EQ(p.nreg, want.nreg);
    EXPECT_EQ(p.reratag, want.reratag);
    EXPECT_EQ(p.reramax, want.reramax);
    EXPECT_EQ(p.rsumomb, want.rsumomb);
    EXPECT_EQ(p.regb, want.regb);
    EXPECT_EQ(p.rega, want.rega);
    EXPECT_EQ(SummaryBlock(pass.k, p), SummaryText(pass.k, want.nregen, want.reratag, want.reramax,
                                                   want.rega, want.regb, want.nreg));
  }
}

// Guards against a 5-minute mean divided by the minutes with data instead of 5.
TEST(IntervalEvaluationTest, FiveMinuteIntervalAveragesOverAllItsMinutes) {
  // Only 00:03 of 00:00-00:04 holds data; the mean still divides by 5.
  const ClassTables tables = BuildClassTables();
  const auto grid = GridOf({{3, 40, 44, 2.5f, 1000.0f, 2.0f}}, tables);
  const PassRun run = RunPass(*grid, tables, 5, kDate);
  ASSERT_EQ(run.values.size(), 1u);
  const IntervalValues& v = run.values[0];
  EXPECT_EQ(v.jk, 5);
  EXPECT_EQ(v.tzeit, 5.0f / 60.0f);
  EXPECT_EQ(v.ntropfj, 40);
  EXPECT_EQ(v.nktropfj, 44);
  EXPECT_EQ(v.rromb, 0.5f);
  for (int i = 1; i <= kSizeClasses; ++i) EXPECT_EQ(v.spektj[i], grid->slot(3).spekt[i] / 5.0f);
}

// Guards against the last interval of the day stamped at its start or at
// 00:00 of the next day.
TEST(IntervalEvaluationTest, LastIntervalsOfTheDayAreStampedAtItsEnd) {
  const ClassTables tables = BuildClassTables();
  const auto grid = GridOf({{1437, 30, 31, 0.0f, 3000.0f, 3.0f}}, tables);  // 23:57
  const struct {
    std::int32_t k;
    std::string prefix;
  } cases[] = {
      {1, " 20240617 23:57 23.9500"},
      {5, " 20240617 24:00 24.0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    const PassRun run = RunPass(*grid, tables, c.k, kDate);
    ASSERT_EQ(run.parameter_lines.size(), 1u);
    EXPECT_EQ(run.parameter_lines[0].substr(0, 23), c.prefix);
    EXPECT_EQ(run.spectrum_lines[0].substr(0, 23), c.prefix);
  }
}

// Guards against an interval whose N(D) is zero entering the Z-R fit (log of
// zero) while it still counts as one with drops.
TEST(IntervalEvaluationTest, IntervalWithDropsButZeroSpectrumIsCountedOutsideTheFit) {
  // 01:40 rains; 03:20 has drops whose N(D) is zero (activity factor 0).
  const ClassTables tables = BuildClassTables();
  const auto grid =
      GridOf({{100, 300, 320, 0.0f, 8000.0f, 2.5f}, {200, 12, 12, 0.0f, 0.0f, 0.0f}}, tables);
  IntervalValues v;
  PassTotals p;
  ASSERT_TRUE(EvaluateInterval(*grid, tables, 1, 100, v, p));
  ASSERT_GE(v.rera, 1.0f);
  const PassTotals before = p;

  ASSERT_TRUE(EvaluateInterval(*grid, tables, 1, 200, v, p));
  EXPECT_EQ(v.rlwc, 0.0f);
  EXPECT_EQ(v.rera, 0.0f);
  EXPECT_EQ(v.reflin, 0.0f);
  EXPECT_EQ(v.refdbz, -kInf);
  EXPECT_TRUE(std::isnan(v.rnnull));
  EXPECT_TRUE(std::isnan(v.dnull));
  EXPECT_EQ(p.nregen, 2);
  EXPECT_EQ(p.nreg, 1);
  EXPECT_EQ(p.reratag, before.reratag);
  EXPECT_EQ(p.reramax, before.reramax);
  EXPECT_EQ(p.sx, before.sx);
  EXPECT_EQ(p.sy, before.sy);

  std::string line;
  AppendParameterRecord(line, kDate, v, p);
  EXPECT_EQ(line, " 20240617 03:20  3.3333    12    12   0.00  -Inf    0.0     NaN   NaN" +
                      FixedText(before.reratag, 6, 1) + "   0.00   0.0\n");
  line.clear();
  AppendSpectrumRecord(line, kDate, v);
  std::string zeros;
  for (int i = 1; i <= kSizeClasses; ++i) zeros += "     0.0";
  EXPECT_EQ(line, " 20240617 03:20  3.3333" + zeros + "\n");
}

// Guards against a Z-R fit that is not the least-squares line (with two
// points: the line through both).
TEST(IntervalEvaluationTest, FitOfTwoIntervalsIsTheLineThroughBoth) {
  const ClassTables tables = BuildClassTables();
  const auto grid =
      GridOf({{100, 300, 320, 0.0f, 8000.0f, 3.0f}, {200, 900, 990, 0.0f, 8000.0f, 1.6f}}, tables);
  const PassRun run = RunPass(*grid, tables, 1, kDate);
  ASSERT_EQ(run.values.size(), 2u);
  ASSERT_EQ(run.totals.nreg, 2);
  const double x1 = std::log10(static_cast<double>(run.values[0].rera));
  const double x2 = std::log10(static_cast<double>(run.values[1].rera));
  const double y1 = static_cast<double>(run.values[0].refdbz) / 10.0;
  const double y2 = static_cast<double>(run.values[1].refdbz) / 10.0;
  ASSERT_GT(x2 - x1, 0.5);
  const double b = (y2 - y1) / (x2 - x1);
  const double a = y1 - b * x1;
  EXPECT_NEAR(static_cast<double>(run.totals.regb), b, 1e-4 * std::fabs(b));
  EXPECT_NEAR(static_cast<double>(run.totals.rega), a, 1e-4 * std::fabs(a) + 1e-5);
}

// Guards against the fit's quotients grouped otherwise, which changes the
// last bits of a and b in the result files.
TEST(IntervalEvaluationTest, FitFormsItsQuotientsInOrder) {
  // Sums for which a different grouping of the intercept changes its last bits.
  const struct {
    std::int32_t nreg;
    float sx, sy, sxx, sxy;
  } cases[] = {
      {5, 1.7f, 12.9f, 1.1f, 7.6f}, {3, 1.7f, 12.9f, 1.1f, 7.6f}, {7, 4.4f, 21.7f, 4.9f, 25.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nreg);
    PassTotals p;
    p.nreg = c.nreg;
    p.sx = c.sx;
    p.sy = c.sy;
    p.sxx = c.sxx;
    p.sxy = c.sxy;
    FitZr(p);
    const float n = static_cast<float>(c.nreg);
    const float regb = (n * c.sxy - c.sx * c.sy) / (n * c.sxx - c.sx * c.sx);
    EXPECT_EQ(p.regb, regb);
    EXPECT_EQ(p.rega, c.sy / n - (regb * c.sx) / n);
  }
}

// With one interval in the fit (or none of its spread) the slope is a
// quotient of zero denominator; the summary shows what IEEE arithmetic makes
// of it. The sums are chosen so that every step is exact.
TEST(IntervalEvaluationTest, FitWithoutSpreadShowsTheIeeeResults) {
  const struct {
    float sx, sy, sxx, sxy;
    std::string line;
  } cases[] = {
      // 0 / 0: slope and intercept NaN.
      {0.5f, 3.0f, 0.25f, 1.5f, " Z - R relation: Z = NaN R^ NaN (    1 interv.)"},
      // A rain rate of exactly 1 mm/h: x = 0, again 0 / 0.
      {0.0f, 3.0f, 0.0f, 0.0f, " Z - R relation: Z = NaN R^ NaN (    1 interv.)"},
      // Positive / 0: slope +Inf, intercept -Inf, 10^-Inf = 0.
      {0.5f, 3.0f, 0.25f, 1.75f, " Z - R relation: Z =   0 R^ Inf (    1 interv.)"},
      // Negative / 0: slope -Inf, intercept +Inf.
      {0.5f, 3.0f, 0.25f, 1.25f, " Z - R relation: Z = Inf R^-Inf (    1 interv.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PassTotals p;
    p.nregen = 1;
    p.nreg = 1;
    p.sx = c.sx;
    p.sy = c.sy;
    p.sxx = c.sxx;
    p.sxy = c.sxy;
    FitZr(p);
    const std::string block = SummaryBlock(1, p);
    EXPECT_EQ(block.substr(block.rfind(" Z - R")), c.line + "\n");
  }
}

// Guards against the fit of a single interval giving other values than its
// formulas do in single precision (a division by zero there).
TEST(IntervalEvaluationTest, SingleFitIntervalOfARealDay) {
  const ClassTables tables = BuildClassTables();
  const auto grid = GridOf({{700, 400, 430, 0.0f, 8000.0f, 2.4f}}, tables);
  const PassRun run = RunPass(*grid, tables, 1, kDate);
  ASSERT_EQ(run.totals.nreg, 1);
  // The sums of one point and the fit formulas, in single precision.
  const float x = std::log10(run.values[0].rera);
  const float refdbz = run.values[0].refdbz;
  const float sy = refdbz * 0.1f;
  const float sxy = (x * refdbz) * 0.1f;
  const float regb = (1.0f * sxy - x * sy) / (1.0f * (x * x) - x * x);
  const float rega = sy / 1.0f - (regb * x) / 1.0f;
  EXPECT_FALSE(std::isfinite(regb));
  const std::string block = SummaryBlock(1, run.totals);
  EXPECT_EQ(block.substr(block.rfind(" Z - R")), " Z - R relation: Z =" + CoefficientText(rega) +
                                                     " R^" + FixedText(regb, 4, 1) +
                                                     " (    1 interv.)\n");
}

}  // namespace
}  // namespace dsdeval
