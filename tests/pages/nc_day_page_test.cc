// The day page drawn from a day's netCDF file: the same page as from the
// text result files, with the minutes the station did not observe shaded,
// and Z-R axes that follow the data.
#include "pages/nc_day_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "nc_days.h"
#include "page_checks.h"
#include "plot/plot_command.h"
#include "plot_run.h"
#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "svg_probe.h"

namespace {

using dsdtest::DayFixture;
using dsdtest::FixtureInterval;
using dsdtest::TempDir;

constexpr double kTolerance = 0.02;

using dsdplot_test::Outcome;

Outcome Dsdplot(const std::vector<std::string>& args) { return dsdplot_test::RunDsdplot(args); }

FixtureInterval Interval(std::int32_t index, float rate, float dbz, float d0, float ombrometer,
                         std::int32_t cls, float nd) {
  FixtureInterval iv;
  iv.index = index;
  iv.rate = rate;
  iv.dbz = dbz;
  iv.d0 = d0;
  iv.drops = 100 + index;
  iv.ombrometer = ombrometer;
  iv.nd[static_cast<std::size_t>(cls - 1)] = nd;
  iv.nd[static_cast<std::size_t>(cls)] = nd / 5.0f;  // a tenth of a unit at the least
  return iv;
}

// Values that the text files hold exactly, so that both inputs give the
// same numbers: rates whose running amounts are whole tenths of a mm.
DayFixture DayWithGap(const std::filesystem::path& nc_dir, const std::filesystem::path& text_dir,
                      std::int32_t k, std::int32_t gap_first, std::int32_t gap_end) {
  DayFixture day;
  const std::string stem = k == 1 ? "day_c.01" : "day_c.05";
  day.path = (nc_dir / (stem + ".nc")).string();
  day.text_stem = (text_dir / stem).string();
  day.date = "2024-06-17";
  day.k = k;
  const std::int32_t first = 360 / k;
  day.intervals = {Interval(first, 6.0f, 30.0f, 1.0f, 6.0f, 3, 100.0f),
                   Interval(first + 1, 12.0f, 40.0f, 1.5f, 12.0f, 5, 1000.0f),
                   Interval(first + 2, 30.0f, 35.5f, 1.25f, 24.0f, 8, 12.5f),
                   Interval(1080 / k, 18.0f, 33.0f, 0.75f, 6.0f, 2, 50.0f)};
  day.status = {{360, 360 + 3 * k, "accepted"},
                {1080, 1080 + k, "accepted"},
                {gap_first, gap_end, "no_line"},
                {700, 720, "ombrometer_only"},
                {900, 905, "test_signal"}};
  day.zr_a = 150.0f;
  day.zr_b = 1.5f;
  day.zr_intervals = 4;
  day.diameters = {0.30f, 0.38f, 0.46f, 0.55f, 0.65f, 0.77f, 0.94f, 1.12f, 1.27f, 1.40f,
                   1.61f, 1.90f, 2.17f, 2.41f, 2.69f, 2.98f, 3.29f, 3.65f, 4.08f, 4.51f};
  return day;
}

// The page without what only the netCDF file can tell: the shaded spans of
// every reason,
// their legend and the line naming the files read.
std::string WithoutCoverage(const std::string& svg) {
  std::istringstream in(svg);
  std::string line, kept;
  bool skipping = false;
  while (std::getline(in, line)) {
    if (line.rfind("<g id=\"missing-", 0) == 0 || line.rfind("<g id=\"legend-missing\"", 0) == 0 ||
        line.rfind("<g id=\"ombrometer-only-", 0) == 0 ||
        line.rfind("<g id=\"test-signal-", 0) == 0) {
      skipping = true;
    }
    const bool file_names = line.find("fill=\"#555555\"") != std::string::npos;
    if (!skipping && !file_names) kept += line + "\n";
    if (skipping && line == "</g>") skipping = false;
  }
  return kept;
}

// The fill of the group <g id="ID" fill="...">.
std::string GroupFill(const std::string& svg, const std::string& id) {
  const std::size_t at = svg.find("<g id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const std::size_t end = svg.find('>', at);
  const std::size_t fill = svg.find("fill=\"", at);
  if (fill == std::string::npos || fill > end) return "";
  return svg.substr(fill + 6, svg.find('"', fill + 6) - fill - 6);
}

// Equal, or the first line that differs.
void ExpectSameLines(const std::string& got, const std::string& expected) {
  std::istringstream a(got), b(expected);
  std::string x, y;
  for (std::int32_t line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, x));
    const bool more_b = static_cast<bool>(std::getline(b, y));
    if (!more_a && !more_b) return;
    ASSERT_EQ(x, y) << "line " << line;
  }
}

// ----- The spans of unobserved minutes -----

struct CoverageCase {
  const char* name;
  std::int32_t k;
  // Per interval from the first: the minutes of each status, by name.
  std::vector<std::vector<std::pair<const char*, std::int32_t>>> intervals;
  std::vector<dsdplot::MinuteSpan> spans;  // what the page shades
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

dsdplot::MinuteStatus StatusNamed(const std::string& name) {
  const std::vector<std::pair<std::string, dsdplot::MinuteStatus>> kNames{
      {"no_line", dsdplot::MinuteStatus::kNoLine},
      {"ombrometer_only", dsdplot::MinuteStatus::kOmbrometerOnly},
      {"dry", dsdplot::MinuteStatus::kDry},
      {"too_few_drops", dsdplot::MinuteStatus::kTooFewDrops},
      {"test_signal", dsdplot::MinuteStatus::kTestSignal},
      {"accepted", dsdplot::MinuteStatus::kAccepted}};
  for (const auto& [n, status] : kNames) {
    if (n == name) return status;
  }
  ADD_FAILURE() << name;
  return dsdplot::MinuteStatus::kDry;
}

class NcDayCoverageTest : public testing::TestWithParam<CoverageCase> {};

using dsdplot::MinuteSpan;
using dsdplot::Unobserved;

INSTANTIATE_TEST_SUITE_P(Cases, NcDayCoverageTest,
                         testing::Values(
                             // Three gaps of one reason with observed minutes between them stay
                             // three spans.
                             CoverageCase{"gaps_of_one_reason",
                                          1,
                                          {{{"no_line", 1}},
                                           {{"accepted", 1}},
                                           {{"no_line", 1}},
                                           {{"no_line", 1}},
                                           {{"dry", 1}},
                                           {{"no_line", 1}}},
                                          {{0, 1, Unobserved::kNoLine},
                                           {2, 4, Unobserved::kNoLine},
                                           {5, 6, Unobserved::kNoLine}}},
                             // Adjacent gaps of two reasons keep their own shades.
                             CoverageCase{"adjacent_reasons",
                                          1,
                                          {{{"no_line", 1}},
                                           {{"ombrometer_only", 1}},
                                           {{"ombrometer_only", 1}},
                                           {{"test_signal", 1}},
                                           {{"no_line", 1}}},
                                          {{0, 1, Unobserved::kNoLine},
                                           {1, 3, Unobserved::kOmbrometerOnly},
                                           {3, 4, Unobserved::kTestSignal},
                                           {4, 5, Unobserved::kNoLine}}},
                             // A 5-minute interval with one observed minute has a value (its
                             // mean over all five) and is not shaded; one without any is, for
                             // the reason of most of its minutes.
                             CoverageCase{"one_observed_minute",
                                          5,
                                          {{{"no_line", 4}, {"accepted", 1}},
                                           {{"no_line", 4}, {"too_few_drops", 1}},
                                           {{"ombrometer_only", 3}, {"no_line", 2}},
                                           {{"test_signal", 4}, {"dry", 1}}},
                                          {{10, 15, Unobserved::kOmbrometerOnly}}}),
                         [](const testing::TestParamInfo<CoverageCase>& p) {
                           return std::string(p.param.name);
                         });

// Guards against gaps of one reason merged over the observed minutes
// between them, gaps of two reasons merged into one shade, and an interval
// with an observed minute shaded as unobserved. The rest of the day is dry.
TEST_P(NcDayCoverageTest, SpansFollowTheMinutesOfEachInterval) {
  const CoverageCase& c = GetParam();
  dsdplot::NcDay day;
  day.minutes = c.k;
  day.intervals = 1440 / c.k;
  const auto n = static_cast<std::size_t>(day.intervals);
  for (int s = 0; s < dsdeval::kMinuteStatuses; ++s) {
    const bool dry = s == static_cast<int>(dsdplot::MinuteStatus::kDry);
    day[dsdeval::dayfile::MinutesOf(s)].assign(n, dry ? c.k : 0);
  }
  for (std::size_t i = 0; i < c.intervals.size(); ++i) {
    for (int s = 0; s < dsdeval::kMinuteStatuses; ++s) day[dsdeval::dayfile::MinutesOf(s)][i] = 0;
    for (const auto& [name, minutes] : c.intervals[i]) {
      day[dsdeval::dayfile::MinutesOf(static_cast<int>(StatusNamed(name)))][i] = minutes;
    }
  }
  EXPECT_EQ(dsdplot::MissingOfNcDay(day).missing, c.spans);
}

struct GapCase {
  const char* name;
  std::int32_t k;
  std::int32_t gap_first;  // minutes without a line [first, end)
  std::int32_t gap_end;
  std::int32_t shaded_first;  // the span the page shades
  std::int32_t shaded_end;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class NcDayPageGapTest : public testing::TestWithParam<GapCase> {};

// A 5-minute interval is missing only when none of its minutes had a line.
INSTANTIATE_TEST_SUITE_P(Cases, NcDayPageGapTest,
                         testing::Values(GapCase{"one_minute", 1, 600, 660, 600, 660},
                                         GapCase{"five_minutes", 5, 602, 668, 605, 665}),
                         [](const testing::TestParamInfo<GapCase>& p) {
                           return std::string(p.param.name);
                         });

// Guards against a logger gap drawn as a dry spell, or the netCDF page
// differing from the text files' page outside the gap.
TEST_P(NcDayPageGapTest, GapIsShadedAndTheRestIsThePageOfTheTextFiles) {
  const GapCase& c = GetParam();
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "nc");
  std::filesystem::create_directories(dir.path() / "text");
  const DayFixture day =
      DayWithGap(dir.path() / "nc", dir.path() / "text", c.k, c.gap_first, c.gap_end);
  dsdtest::MakeDays(dir.path(), {day});

  const Outcome nc = Dsdplot({day.path});
  ASSERT_EQ(nc.status, 0) << nc.err;
  const std::string nc_page = day.path.substr(0, day.path.size() - 3) + ".svg";
  EXPECT_EQ(nc.out, nc_page + "\n");
  const Outcome text = Dsdplot({day.text_stem + "t"});
  ASSERT_EQ(text.status, 0) << text.err;

  const std::string svg = dsdtest::ReadFile(nc_page);
  const dsdplot_test::AxisProbe time(svg, "time-axis", false, false);
  ASSERT_TRUE(time.valid());
  // One band of each reason on each time panel: the gap (not the dry hours),
  // the minutes of ombrometer only and those of the test signal, each in its
  // own shade.
  const struct {
    const char* id;
    std::int32_t first;
    std::int32_t end;
  } reasons[] = {{"missing", c.shaded_first, c.shaded_end},
                 {"ombrometer-only", 700, 720},
                 {"test-signal", 900, 905}};
  std::vector<std::string> fills;
  for (const auto& reason : reasons) {
    for (const char* panel : {"-rain", "-reflectivity", "-dsd"}) {
      const std::string id = std::string(reason.id) + panel;
      SCOPED_TRACE(id);
      const std::vector<dsdplot_test::Box> bands =
          dsdplot_test::Rects(dsdplot_test::Group(svg, id));
      ASSERT_EQ(bands.size(), 1u);
      EXPECT_NEAR(bands[0].x, time.Position(reason.first / 60.0), kTolerance);
      EXPECT_NEAR(bands[0].x + bands[0].width, time.Position(reason.end / 60.0), 2 * kTolerance);
    }
    fills.push_back(GroupFill(svg, std::string(reason.id) + "-dsd"));
  }
  EXPECT_NE(fills[0], fills[1]);
  EXPECT_NE(fills[1], fills[2]);
  EXPECT_NE(fills[0], fills[2]);
  const dsdplot_test::Box band = dsdplot_test::Rects(dsdplot_test::Group(svg, "missing-dsd"))[0];
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-dsd");
  EXPECT_DOUBLE_EQ(band.y, frame.y);
  EXPECT_DOUBLE_EQ(band.height, frame.height);
  // The legend names each reason beside a swatch of its shade.
  const std::string legend = dsdplot_test::Group(svg, "legend-missing");
  const std::vector<dsdplot_test::Box> swatches = dsdplot_test::Rects(legend);
  const std::vector<dsdplot_test::Label> labels = dsdplot_test::Labels(legend);
  ASSERT_EQ(swatches.size(), 3u);
  ASSERT_EQ(labels.size(), 3u);
  const char* expected[] = {"no data (no line)", "ombrometer only (no drops)", "test signal"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(labels[i].text, expected[i]);
    EXPECT_EQ(swatches[i].fill, fills[i]) << expected[i];
    EXPECT_LT(swatches[i].x, labels[i].x);
  }

  const std::string text_svg = dsdtest::ReadFile(day.text_stem + ".svg");
  EXPECT_FALSE(dsdplot_test::HasGroup(text_svg, "missing-rain"));
  ExpectSameLines(WithoutCoverage(svg), WithoutCoverage(text_svg));
}

struct AxisCase {
  const char* name;
  std::vector<float> rates;
  std::vector<float> dbz;
  const char* first_rate_label;
  const char* last_rate_label;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class NcDayPageZrAxesTest : public testing::TestWithParam<AxisCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, NcDayPageZrAxesTest,
    testing::Values(
        AxisCase{
            "heavy_rain", {20.0f, 30.0f, 50.0f, 80.0f}, {44.0f, 46.5f, 50.0f, 53.0f}, "10", "100"},
        AxisCase{"light_rain", {1.0f, 1.5f, 2.5f}, {22.0f, 23.0f, 24.5f}, "1", "10"},
        AxisCase{"wide", {1.2f, 300.0f}, {20.0f, 61.0f}, "1", "1000"}),
    [](const testing::TestParamInfo<AxisCase>& p) { return std::string(p.param.name); });

// The rate axis spans the whole decades around the rates; the reflectivity
// axis holds every point and at least 20 dB.
TEST_P(NcDayPageZrAxesTest, AxesFollowTheData) {
  const AxisCase& c = GetParam();
  TempDir dir;
  DayFixture day;
  day.path = (dir.path() / "day_c.01.nc").string();
  day.date = "2024-07-01";
  for (std::size_t i = 0; i < c.rates.size(); ++i) {
    day.intervals.push_back(
        Interval(600 + static_cast<std::int32_t>(i), c.rates[i], c.dbz[i], 1.0f, 0.0f, 4, 10.0f));
  }
  day.status = {{600, 600 + static_cast<std::int32_t>(c.rates.size()), "accepted"}};
  day.zr_a = 200.0f;
  day.zr_b = 1.6f;
  day.zr_intervals = static_cast<std::int32_t>(c.rates.size());
  dsdtest::MakeDays(dir.path(), {day});
  ASSERT_EQ(Dsdplot({day.path}).status, 0);
  const std::string svg = dsdtest::ReadFile(dir.path() / "day_c.01.svg");

  const std::vector<dsdplot_test::Label> rate =
      dsdplot_test::Labels(dsdplot_test::Group(svg, "axis-zr-rate"));
  ASSERT_FALSE(rate.empty());
  EXPECT_EQ(rate.front().text, c.first_rate_label);
  EXPECT_EQ(rate.back().text, c.last_rate_label);
  const std::vector<dsdplot_test::Label> dbz =
      dsdplot_test::Labels(dsdplot_test::Group(svg, "axis-zr-dbz"));
  ASSERT_GE(dbz.size(), 2u);
  const double lo = std::stod(dbz.front().text);
  const double hi = std::stod(dbz.back().text);
  EXPECT_GE(hi - lo, 20.0);
  for (const float v : c.dbz) {
    EXPECT_LE(lo, v);
    EXPECT_GE(hi, v);
  }
  // The panel is not stretched far beyond what it shows: the data, the
  // relation and Z = 200 R^1.6 over the rate axis, and one step of the ticks.
  const double step = std::stod(dbz[1].text) - lo;
  const double top =
      std::max(static_cast<double>(*std::max_element(c.dbz.begin(), c.dbz.end())),
               10.0 * std::log10(200.0) + 16.0 * std::log10(std::stod(rate.back().text)));
  EXPECT_LE(hi, std::max(top + step, lo + 20.0 + step));
}

// Guards against a leap day refused by the reader's calendar, and against
// the page giving the count of the fit as the intervals with precipitation:
// four intervals with drops on 2000-02-29, two of them (R >= 1 mm/h) in the
// day's fit.
TEST(NcDayPageTest, LeapDayShowsBothCountsOfItsSummary) {
  TempDir dir;
  DayFixture day;
  day.path = (dir.path() / "day_c.01.nc").string();
  day.date = "2000-02-29";
  day.intervals = {Interval(600, 0.5f, 15.0f, 0.5f, 0.5f, 2, 20.0f),
                   Interval(601, 0.8f, 18.0f, 0.6f, 0.5f, 2, 30.0f),
                   Interval(602, 3.0f, 28.0f, 1.0f, 2.5f, 4, 40.0f),
                   Interval(603, 6.0f, 32.0f, 1.2f, 5.0f, 5, 50.0f)};
  day.status = {{600, 604, "accepted"}};
  day.zr_a = 250.0f;
  day.zr_b = 1.5f;
  day.zr_intervals = 2;
  dsdtest::MakeDays(dir.path(), {day});
  const Outcome run = Dsdplot({day.path});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = dsdtest::ReadFile(dir.path() / "day_c.01.svg");
  EXPECT_NE(dsdplot_test::Labels(svg).front().text.find("2000-02-29"), std::string::npos);
  EXPECT_EQ(dsdplot_test::Count(svg, ">Intervals with precipitation: 4</text>"), 1);
  EXPECT_EQ(dsdplot_test::Count(svg, ">Z-R relation: Z = 250 R^1.5 (2 intervals)</text>"), 1);
  dsdplot_test::ExpectReadablePage(svg);
}

// Guards against a file that is no day file giving a page, or an error that
// does not name it.
TEST(NcDayPageTest, FileThatIsNoDayFileIsAnErrorAndNoPage) {
  TempDir dir;
  const std::string file = (dir.path() / "day_c.01.nc").string();
  dsdtest::WriteFile(file, "CDF?");
  const Outcome run = Dsdplot({file});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(run.err.rfind("dsdplot: error: cannot read '" + file + "': ", 0), 0u) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "day_c.01.svg"));
}

// A file of the right kind that lacks a variable of the layout.
TEST(NcDayPageTest, MissingVariableIsNamed) {
  TempDir dir;
  DayFixture day;
  day.path = (dir.path() / "day_c.01.nc").string();
  day.date = "2024-07-01";
  day.omit = {"minute_status"};
  dsdtest::MakeDays(dir.path(), {day});
  const Outcome run = Dsdplot({day.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "dsdplot: error: cannot read '" + day.path +
                         "': no variable 'minute_status'; not a day file of dsdnc?\n");
}

}  // namespace
