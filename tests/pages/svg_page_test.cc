#include "pages/svg_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "page_checks.h"
#include "resultread/result_reader.h"
#include "svg_probe.h"
#include "test_files.h"

namespace dsdplot {
namespace {

using dsdplot_test::AxisProbe;
using dsdplot_test::Box;
using dsdplot_test::DataFile;
using dsdplot_test::Group;
using dsdplot_test::Points;
using dsdplot_test::XY;

// Coordinates are written with two decimals; tick labels are placed the same
// way, so a point may be off by the rounding of both.
constexpr double kTolerance = 0.02;

double Hour(std::int32_t h, std::int32_t m) {
  return static_cast<double>(h) + static_cast<double>(m) / 60.0;
}

struct Expected {
  double hour;
  double value;
};

// Checks that the group draws exactly these points, in time order, where
// the time axis and the value axis labels put them.
void ExpectSeries(const std::string& svg, const std::string& group, const std::string& axis,
                  bool log, const std::vector<Expected>& expected) {
  SCOPED_TRACE(group);
  const AxisProbe time(svg, "time-axis", false, false);
  const AxisProbe value(svg, axis, true, log);
  ASSERT_TRUE(time.valid());
  ASSERT_TRUE(value.valid());
  const std::vector<XY> points = Points(Group(svg, group));
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].x, time.Position(expected[i].hour), kTolerance) << "point " << i;
    EXPECT_NEAR(points[i].y, value.Position(expected[i].value), kTolerance) << "point " << i;
  }
}

// The page of a pass, or an empty text (and a failed test) when the pass
// cannot be read.
std::string DrawFile(const std::string& interval_file) {
  const dsdeval::Result<PassResults> pass = ReadPass(interval_file);
  if (!pass.ok()) {
    ADD_FAILURE() << pass.status().message();
    return {};
  }
  return DrawPassPage(ModelOfPass(pass.value()));
}

class FixturePageTest : public testing::Test {
 protected:
  void SetUp() override { svg_ = DrawFile(DataFile("fixture_c.01t")); }
  std::string svg_;
};

// Guards against a page title without the day's date or the averaging length.
TEST_F(FixturePageTest, TitleHoldsDateAndAveragingLength) {
  const std::string title = dsdplot_test::Labels(svg_).front().text;
  EXPECT_NE(title.find("2024-06-17"), std::string::npos) << title;
  EXPECT_NE(title.find("1-minute"), std::string::npos) << title;
}

// Guards against a time axis that does not span 0 to 24 h across the frame, or
// time panels that do not share it.
TEST_F(FixturePageTest, TimeAxisRunsOverTheWholeDay) {
  const std::vector<dsdplot_test::Label> labels = dsdplot_test::Labels(Group(svg_, "time-axis"));
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front().text, "0");
  EXPECT_EQ(labels.back().text, "24");
  const Box frame = dsdplot_test::Frame(svg_, "frame-dsd");
  EXPECT_NEAR(labels.front().x, frame.x, kTolerance);
  EXPECT_NEAR(labels.back().x, frame.x + frame.width, kTolerance);
  // All time panels share the axis.
  for (const char* id : {"frame-rain", "frame-reflectivity"}) {
    const Box other = dsdplot_test::Frame(svg_, id);
    EXPECT_DOUBLE_EQ(other.x, frame.x) << id;
    EXPECT_DOUBLE_EQ(other.width, frame.width) << id;
  }
}

// The asterisks of 06:02 and the ombrometer's 0.00 and Inf are left out.
TEST_F(FixturePageTest, RainRatesSitOnTheLogAxis) {
  ExpectSeries(svg_, "series-rain-drops", "axis-rain-rate", true,
               {{Hour(6, 0), 2.0}, {Hour(6, 1), 10.0}, {Hour(12, 30), 0.5}, {Hour(18, 0), 1.0}});
  ExpectSeries(svg_, "series-rain-ombrometer", "axis-rain-rate", true,
               {{Hour(6, 0), 1.5}, {Hour(6, 1), 8.0}, {Hour(12, 30), 0.1}});
}

// Guards against the running sums drawn against the rain-rate axis instead of
// their own, or summed wrongly.
TEST_F(FixturePageTest, RunningSumsSitOnTheSecondAxis) {
  ExpectSeries(svg_, "series-sum-drops", "axis-rain-sum", false,
               {{Hour(6, 0), 0.0},
                {Hour(6, 1), 0.2},
                {Hour(6, 2), 0.2},
                {Hour(12, 30), 0.5},
                {Hour(18, 0), 0.6}});
  ExpectSeries(svg_, "series-sum-ombrometer", "axis-rain-sum", false,
               {{Hour(6, 0), 0.0},
                {Hour(6, 1), 0.2},
                {Hour(6, 2), 0.3},
                {Hour(12, 30), 0.4},
                {Hour(18, 0), 0.5}});
}

// NaN at 06:02 and -Inf at 12:30 are left out, not drawn at zero.
TEST_F(FixturePageTest, ReflectivityAndD0SitOnTheirAxes) {
  ExpectSeries(svg_, "series-reflectivity", "axis-reflectivity", false,
               {{Hour(6, 0), 30.0}, {Hour(6, 1), 40.0}, {Hour(18, 0), 23.0}});
  ExpectSeries(svg_, "series-d0", "axis-d0", false,
               {{Hour(6, 0), 1.0}, {Hour(6, 1), 1.5}, {Hour(12, 30), 2.0}, {Hour(18, 0), 0.8}});
}

// Neighbouring intervals are joined; a missing value or a stretch without
// records breaks the line.
TEST_F(FixturePageTest, LinesBreakAtGapsAndMissingValues) {
  const std::string drops = Group(svg_, "series-rain-drops");
  EXPECT_EQ(dsdplot_test::Count(drops, "<polyline"), 1);  // 06:00-06:01
  EXPECT_EQ(dsdplot_test::Count(drops, "<circle"), 2);    // 12:30 and 18:00 alone
}

struct Cell {
  std::int32_t start_minute;
  std::int32_t cls;  // 1..20
  double nd;
};

// Guards against N(D) cells placed off their interval or class limits.
TEST_F(FixturePageTest, SpectrumCellsCoverTheirIntervalAndClass) {
  const AxisProbe time(svg_, "time-axis", false, false);
  const AxisProbe diameter(svg_, "axis-diameter", true, false);
  ASSERT_TRUE(diameter.valid());
  // Class limits halfway between the mean diameters of the spectrum file.
  const std::array<double, 20> dm{0.30, 0.38, 0.46, 0.55, 0.65, 0.77, 0.94, 1.12, 1.27, 1.40,
                                  1.61, 1.90, 2.17, 2.41, 2.69, 2.98, 3.29, 3.65, 4.08, 4.51};
  auto lower = [&](std::int32_t cls) {
    const auto i = static_cast<std::size_t>(cls - 1);
    return i == 0 ? dm[0] - (dm[1] - dm[0]) / 2.0 : (dm[i - 1] + dm[i]) / 2.0;
  };
  auto upper = [&](std::int32_t cls) {
    const auto i = static_cast<std::size_t>(cls - 1);
    return i == 19 ? dm[19] + (dm[19] - dm[18]) / 2.0 : (dm[i] + dm[i + 1]) / 2.0;
  };
  // Zero, NaN and asterisk values leave their cells blank.
  const std::vector<Cell> expected{{360, 3, 100.0}, {360, 5, 10.0},   {361, 3, 1000.0},
                                   {362, 5, 1.0},   {750, 10, 1.0e4}, {1080, 2, 50.0}};
  const std::vector<Box> rects = dsdplot_test::Rects(Group(svg_, "dsd-cells"));
  ASSERT_EQ(rects.size(), expected.size());
  for (const Cell& cell : expected) {
    SCOPED_TRACE(std::to_string(cell.start_minute) + " class " + std::to_string(cell.cls));
    const double x0 = time.Position(static_cast<double>(cell.start_minute) / 60.0);
    const double x1 = time.Position(static_cast<double>(cell.start_minute + 1) / 60.0);
    const auto found = std::find_if(rects.begin(), rects.end(), [&](const Box& b) {
      return std::fabs(b.x - x0) < kTolerance &&
             std::fabs(b.y - diameter.Position(upper(cell.cls))) < kTolerance;
    });
    ASSERT_NE(found, rects.end());
    EXPECT_NEAR(found->width, x1 - x0, kTolerance);
    EXPECT_NEAR(found->y + found->height, diameter.Position(lower(cell.cls)), kTolerance);
  }
}

unsigned Brightness(const std::string& fill) {
  unsigned r = 0, g = 0, b = 0;
  EXPECT_EQ(std::sscanf(fill.c_str(), "#%2x%2x%2x", &r, &g, &b), 3) << fill;
  return r + g + b;
}

// The colour scale runs from dark to light with N(D), over the decades of
// the values drawn.
TEST_F(FixturePageTest, SpectrumColoursFollowTheColourBar) {
  std::vector<Box> rects = dsdplot_test::Rects(Group(svg_, "dsd-cells"));
  const std::vector<double> nd_in_file_order{100.0, 10.0, 1000.0, 1.0, 1.0e4, 50.0};
  ASSERT_EQ(rects.size(), nd_in_file_order.size());
  std::vector<std::pair<double, unsigned>> by_value;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    by_value.push_back({nd_in_file_order[i], Brightness(rects[i].fill)});
  }
  std::sort(by_value.begin(), by_value.end());
  for (std::size_t i = 1; i < by_value.size(); ++i) {
    EXPECT_GT(by_value[i].second, by_value[i - 1].second) << by_value[i].first;
  }
  const std::vector<dsdplot_test::Label> bar = dsdplot_test::Labels(Group(svg_, "axis-colour"));
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.front().text, "1");
  EXPECT_EQ(bar.back().text, "10000");
  const std::vector<Box> steps = dsdplot_test::Rects(Group(svg_, "colour-bar"));
  ASSERT_FALSE(steps.empty());
  EXPECT_LT(Brightness(steps.front().fill), Brightness(steps.back().fill));
}

// dBZ of Z = a R^b.
double Dbz(double a, double b, double r) { return 10.0 * std::log10(a) + 10.0 * b * std::log10(r); }

void ExpectRelation(const std::string& svg, const std::string& group, double a, double b) {
  SCOPED_TRACE(group);
  const AxisProbe rate(svg, "axis-zr-rate", false, true);
  const AxisProbe dbz(svg, "axis-zr-dbz", true, false);
  const std::vector<dsdplot_test::Segment> lines = dsdplot_test::Lines(Group(svg, group));
  ASSERT_EQ(lines.size(), 1u);
  const Box frame = dsdplot_test::Frame(svg, "frame-zr");
  // The line spans the panel and lies on the relation at both ends.
  EXPECT_NEAR(lines[0].from.x, frame.x, kTolerance);
  EXPECT_NEAR(lines[0].to.x, frame.x + frame.width, kTolerance);
  for (const XY& end : {lines[0].from, lines[0].to}) {
    // Rate at this x from the labels 1 and 10 a decade apart.
    const double decades =
        (end.x - rate.Position(1.0)) / (rate.Position(10.0) - rate.Position(1.0));
    EXPECT_NEAR(end.y, dbz.Position(Dbz(a, b, std::pow(10.0, decades))), 0.05);
  }
}

// Guards against the Z-R scatter showing intervals below 1 mm/h or overflowed
// fields, or placing points off their values.
TEST_F(FixturePageTest, ZrScatterShowsTheIntervalsOfAtLeastOneMillimetre) {
  const AxisProbe rate(svg_, "axis-zr-rate", false, true);
  const AxisProbe dbz(svg_, "axis-zr-dbz", true, false);
  ASSERT_TRUE(rate.valid());
  ASSERT_TRUE(dbz.valid());
  // 06:00 (2.00, 30.0), 06:01 (10.00, 40.0), 18:00 (1.00, 23.0); 0.50 mm/h
  // and the overflowed rate stay out.
  const std::vector<std::pair<double, double>> expected{{2.0, 30.0}, {10.0, 40.0}, {1.0, 23.0}};
  const std::vector<XY> points = Points(Group(svg_, "zr-points"));
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].x, rate.Position(expected[i].first), kTolerance) << i;
    EXPECT_NEAR(points[i].y, dbz.Position(expected[i].second), kTolerance) << i;
  }
  ExpectRelation(svg_, "zr-fit", 150.0, 1.7);
  ExpectRelation(svg_, "zr-reference", 200.0, 1.6);
  const std::string legend = Group(svg_, "zr-legend");
  EXPECT_NE(legend.find("Z = 150 R^1.7"), std::string::npos);
  EXPECT_NE(legend.find("Z = 200 R^1.6"), std::string::npos);
  EXPECT_NE(legend.find("(3)"), std::string::npos);  // three points
}

// Guards against a NaN or Inf fit drawn as a line (NaN coordinates in the page).
TEST(SvgPageTest, FitThatIsNotFiniteIsNamedButNotDrawn) {
  dsdtest::TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "fixture_c.01");
  dsdplot_test::ReplaceColumns(dir.File("fixture_c.01s"), 4, 21, " Inf R^ NaN");
  const std::string svg = DrawFile(t);
  EXPECT_FALSE(dsdplot_test::HasGroup(svg, "zr-fit"));
  EXPECT_TRUE(dsdplot_test::HasGroup(svg, "zr-reference"));
  EXPECT_NE(Group(svg, "zr-legend").find("Z = Inf R^NaN (not drawn)"), std::string::npos);
}

// Guards against a dry day's page lacking axes or its notes, drawing points
// or cells, or taking its a = 1, b = 0 for a fit.
TEST(SvgPageTest, DayWithoutPrecipitationGivesAxesAndNotes) {
  const std::string svg = DrawFile(DataFile("empty_c.05t"));
  EXPECT_EQ(dsdplot_test::Count(svg, ">no precipitation</text>"), 4);
  EXPECT_EQ(dsdplot_test::Labels(Group(svg, "time-axis")).size(), 13u);  // 0, 2, ..., 24
  for (const char* axis : {"axis-rain-rate", "axis-rain-sum", "axis-reflectivity", "axis-d0",
                           "axis-diameter", "axis-colour", "axis-zr-rate", "axis-zr-dbz"}) {
    EXPECT_TRUE(AxisProbe(svg, axis, true, false).valid()) << axis;
  }
  for (const char* series :
       {"series-rain-drops", "series-rain-ombrometer", "series-sum-drops", "series-sum-ombrometer",
        "series-reflectivity", "series-d0", "zr-points"}) {
    EXPECT_TRUE(Points(Group(svg, series)).empty()) << series;
  }
  EXPECT_TRUE(dsdplot_test::Rects(Group(svg, "dsd-cells")).empty());
  // The summary's a = 1, b = 0 of a pass without fit intervals is no relation.
  EXPECT_FALSE(dsdplot_test::HasGroup(svg, "zr-fit"));
  EXPECT_NE(Group(svg, "zr-legend").find("no fit in this pass"), std::string::npos);
  const std::string title = dsdplot_test::Labels(svg).front().text;
  EXPECT_NE(title.find("5-minute"), std::string::npos) << title;
}

// The result files of a dry day hold no record and so no date; the title
// takes the date from the file's name where the name holds a real one.
TEST(SvgPageTest, DayWithoutRecordsIsTitledWithTheDateOfItsName) {
  const struct {
    const char* stem;
    const char* title_part;
  } cases[] = {
      {"2024-06-03_c.05", "day 2024-06-03 (no records; the date from the file name)"},
      {"station7_20240229_c.05", "day 2024-02-29 (no records; the date from the file name)"},
      {"20230229_c.05", "day of unknown date (no records)"},  // no 29 February in 2023
      {"2024-13-01_c.05", "day of unknown date (no records)"},
      {"120240603_c.05", "day of unknown date (no records)"},  // part of a longer number
      {"empty_c.05", "day of unknown date (no records)"},
  };
  for (const auto& c : cases) {
    dsdtest::TempDir dir;
    dsdplot_test::CopyPass(dir, "empty_c.05");
    for (const char letter : {'t', 'd', 's'}) {
      const std::string to = dir.File(std::string(c.stem) + letter);
      if (std::string(c.stem) != "empty_c.05") {
        std::filesystem::rename(dir.File(std::string("empty_c.05") + letter), to);
      }
    }
    const std::string svg = DrawFile(dir.File(std::string(c.stem) + "t"));
    const std::string title = dsdplot_test::Labels(svg).front().text;
    EXPECT_NE(title.find(std::string("Disdrometer ") + c.title_part), std::string::npos)
        << c.stem << ": " << title;
  }
}

// A 5-minute record stands for the five minutes that end at its stamp, so
// the one stamped 24:00 ends at the right edge of the day.
TEST(SvgPageTest, FiveMinuteCellsEndAtTheirStamp) {
  dsdtest::TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "empty_c.05");
  std::string spectrum = " 20240617 24:00 24.0000";
  for (std::int32_t i = 0; i < dsdeval::kSizeClasses; ++i)
    spectrum += i == 0 ? "    12.5" : "     0.0";
  dsdtest::WriteFile(
      t, dsdtest::ReadFile(t) +
             " 20240617 24:00 24.0000   150   160   2.00  30.0  120.0   8000.  1.00   0.2   "
             "1.50   0.1\n");
  const std::string d = dir.File("empty_c.05d");
  dsdtest::WriteFile(d, dsdtest::ReadFile(d) + spectrum + "\n");
  dsdplot_test::ReplaceColumns(dir.File("empty_c.05s"), 1, 31, "    1");
  const std::string svg = DrawFile(t);
  const AxisProbe time(svg, "time-axis", false, false);
  const std::vector<Box> rects = dsdplot_test::Rects(Group(svg, "dsd-cells"));
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].x, time.Position(Hour(23, 55)), kTolerance);
  EXPECT_NEAR(rects[0].x + rects[0].width, time.Position(24.0), 2 * kTolerance);
  EXPECT_EQ(dsdplot_test::Count(svg, ">no precipitation</text>"), 0);
}

// Guards against the outer classes drawn narrower than their neighbours
// (the first class from its mean diameter instead of half a step below it,
// at half height): with the spectrum file's diameters 0.30, 0.38, ... 4.08,
// 4.51, class 1 spans 0.26..0.34 mm and class 20 4.295..4.725 mm.
TEST(SvgPageTest, OuterClassesSpanHalfAStepBeyondTheirMeans) {
  dsdtest::TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "empty_c.05");
  std::string spectrum = " 20240617 12:00 12.0000";
  for (std::int32_t i = 0; i < dsdeval::kSizeClasses; ++i) {
    spectrum += i == 0 ? "    12.5" : i == dsdeval::kSizeClasses - 1 ? "     2.0" : "     0.0";
  }
  dsdtest::WriteFile(
      t, dsdtest::ReadFile(t) +
             " 20240617 12:00 12.0000   150   160   2.00  30.0  120.0   8000.  1.00   0.2   "
             "1.50   0.1\n");
  const std::string d = dir.File("empty_c.05d");
  dsdtest::WriteFile(d, dsdtest::ReadFile(d) + spectrum + "\n");
  dsdplot_test::ReplaceColumns(dir.File("empty_c.05s"), 1, 31, "    1");
  const std::string svg = DrawFile(t);
  const AxisProbe diameter(svg, "axis-diameter", true, false);
  ASSERT_TRUE(diameter.valid());
  std::vector<Box> rects = dsdplot_test::Rects(Group(svg, "dsd-cells"));
  ASSERT_EQ(rects.size(), 2u);
  std::sort(rects.begin(), rects.end(), [](const Box& a, const Box& b) { return a.y > b.y; });
  const double bounds[2][2] = {{0.26, 0.34}, {4.295, 4.725}};
  for (std::size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "class 1" : "class 20");
    EXPECT_NEAR(rects[c].y, diameter.Position(bounds[c][1]), kTolerance);
    EXPECT_NEAR(rects[c].y + rects[c].height, diameter.Position(bounds[c][0]), kTolerance);
  }
}

// ----- What the legends, axes and colour bar promise a reader -----

using dsdplot_test::Edge;
using dsdplot_test::LegendEntry;
using dsdplot_test::Look;
using dsdplot_test::TickMark;

// Positions of the labels of an axis group along the axis.
std::vector<double> LabelPositions(const std::string& svg, const std::string& axis, bool vertical) {
  std::vector<double> at;
  for (const dsdplot_test::Label& label : dsdplot_test::Labels(Group(svg, axis))) {
    at.push_back(vertical ? label.y : label.x);
  }
  return at;
}

bool Near(const std::vector<double>& positions, double at) {
  return std::any_of(positions.begin(), positions.end(),
                     [at](double p) { return std::fabs(p - at) < kTolerance; });
}

// Ticks at labelled positions are the long ones: all of one length, longer
// than every tick between the labels. Every label has its tick.
void ExpectLongTicksAtLabels(const std::vector<TickMark>& ticks,
                             const std::vector<double>& labelled) {
  ASSERT_FALSE(ticks.empty());
  std::vector<double> long_lengths;
  std::vector<double> short_lengths;
  for (const TickMark& tick : ticks) {
    (Near(labelled, tick.at) ? long_lengths : short_lengths).push_back(tick.length);
  }
  ASSERT_EQ(long_lengths.size(), labelled.size()) << "a label without its tick";
  for (const double length : long_lengths) EXPECT_DOUBLE_EQ(length, long_lengths.front());
  for (const double length : short_lengths) EXPECT_LT(length, long_lengths.front());
}

// Every hour of the day has a tick on the top and bottom edge of each time
// panel; the labelled hours of the time axis have the long ones.
TEST_F(FixturePageTest, LongHourTicksMarkTheLabelledHours) {
  const AxisProbe time(svg_, "time-axis", false, false);
  const std::vector<double> labelled = LabelPositions(svg_, "time-axis", false);
  ASSERT_EQ(labelled.size(), 13u);  // 0, 2, ..., 24
  const std::vector<dsdplot_test::Segment> lines = dsdplot_test::Lines(svg_);
  for (const char* frame : {"frame-rain", "frame-reflectivity", "frame-dsd"}) {
    for (const Edge edge : {Edge::kTop, Edge::kBottom}) {
      SCOPED_TRACE(std::string(frame) + (edge == Edge::kTop ? " top" : " bottom"));
      const std::vector<TickMark> ticks =
          dsdplot_test::InnerTicks(lines, dsdplot_test::Frame(svg_, frame), edge);
      ASSERT_EQ(ticks.size(), 25u);
      for (std::size_t hour = 0; hour < ticks.size(); ++hour) {
        EXPECT_NEAR(ticks[hour].at, time.Position(static_cast<double>(hour)), kTolerance) << hour;
      }
      ExpectLongTicksAtLabels(ticks, labelled);
    }
  }
  // The time axis itself carries only the labelled hours.
  ExpectLongTicksAtLabels(dsdplot_test::AxisTicks(svg_, "time-axis", false), labelled);
}

// On the logarithmic axes the decades are labelled and long, 2..9 short.
TEST_F(FixturePageTest, LongTicksMarkTheLabelledDecades) {
  for (const auto& [axis, vertical] : std::vector<std::pair<std::string, bool>>{
           {"axis-rain-rate", true}, {"axis-colour", true}, {"axis-zr-rate", false}}) {
    SCOPED_TRACE(axis);
    const std::vector<TickMark> ticks = dsdplot_test::AxisTicks(svg_, axis, vertical);
    ExpectLongTicksAtLabels(ticks, LabelPositions(svg_, axis, vertical));
    EXPECT_GT(ticks.size(), LabelPositions(svg_, axis, vertical).size());
  }
}

// Grid lines run across the panel at every labelled tick inside it (those on
// the frame's edges coincide with the border). A rain rate of 150 mm/h
// widens the Z-R rate axis to three decades, so that it has labels inside.
TEST(SvgPageTest, GridLinesRunAcrossThePanelsAtTheLabelledTicks) {
  dsdtest::TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "fixture_c.01");
  dsdplot_test::ReplaceColumns(t, 3, 36, " 150.00");
  const std::string svg = DrawFile(t);
  const std::vector<dsdplot_test::Segment> lines = dsdplot_test::Lines(svg);
  struct Grid {
    const char* frame;
    const char* axis;
    bool horizontal;  // lines at the labels of a vertical axis
  };
  for (const Grid& grid :
       {Grid{"frame-rain", "axis-rain-rate", true}, Grid{"frame-rain", "time-axis", false},
        Grid{"frame-reflectivity", "axis-reflectivity", true},
        Grid{"frame-reflectivity", "time-axis", false}, Grid{"frame-zr", "axis-zr-dbz", true},
        Grid{"frame-zr", "axis-zr-rate", false}}) {
    SCOPED_TRACE(std::string(grid.frame) + " " + grid.axis);
    const Box frame = dsdplot_test::Frame(svg, grid.frame);
    const double lo = grid.horizontal ? frame.y : frame.x;
    const double hi = lo + (grid.horizontal ? frame.height : frame.width);
    std::int32_t inside = 0;
    for (const double at : LabelPositions(svg, grid.axis, grid.horizontal)) {
      if (at < lo + 0.5 || at > hi - 0.5) continue;
      ++inside;
      EXPECT_TRUE(dsdplot_test::HasLineAcross(lines, frame, grid.horizontal, at)) << at;
    }
    EXPECT_GE(inside, 2);
  }
}

// A reader pairs a sample with the label right after it: the sample lies
// on the label's line, before its start and closer to it than about three
// characters, and after the start of the label before it.
void ExpectSamplesBeforeTheirLabels(const std::vector<LegendEntry>& entries) {
  constexpr double kNear = 25.0;
  ASSERT_FALSE(entries.empty());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LegendEntry& e = entries[i];
    SCOPED_TRACE(e.label);
    EXPECT_DOUBLE_EQ(e.sample_y, e.label_y);
    EXPECT_LT(e.sample_right, e.label_x);
    EXPECT_LT(e.label_x - (e.sample_left + e.sample_right) / 2.0, kNear);
    if (i > 0 && entries[i - 1].label_y == e.label_y) {
      EXPECT_GT(e.sample_left, entries[i - 1].label_x);
    }
  }
}

// Guards against a legend sample drawn over or after its label.
TEST_F(FixturePageTest, LegendSamplesStandBeforeTheirLabels) {
  for (const char* legend : {"legend-rain", "legend-reflectivity", "zr-legend"}) {
    SCOPED_TRACE(legend);
    ExpectSamplesBeforeTheirLabels(dsdplot_test::Legend(svg_, legend));
  }
}

// Each legend entry looks like what it labels, and no two entries of a
// legend look alike.
TEST_F(FixturePageTest, SeriesLookAsTheirLegendShowsThem) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> legends{
      {"legend-rain",
       {"series-rain-drops", "series-rain-ombrometer", "series-sum-drops",
        "series-sum-ombrometer"}},
      {"legend-reflectivity", {"series-reflectivity", "series-d0"}},
      {"zr-legend", {"zr-points", "zr-fit", "zr-reference"}}};
  for (const auto& [legend, groups] : legends) {
    const std::vector<LegendEntry> entries = dsdplot_test::Legend(svg_, legend);
    ASSERT_EQ(entries.size(), groups.size()) << legend;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(legend + ": " + entries[i].label + " for " + groups[i]);
      const Look& shown = entries[i].look;
      EXPECT_FALSE(shown.colour.empty());
      const std::vector<Look> drawn = dsdplot_test::Looks(svg_, groups[i]);
      ASSERT_FALSE(drawn.empty());
      bool any_line = false;
      for (const Look& look : drawn) {
        EXPECT_EQ(look.colour, shown.colour);
        if (look.dot && !shown.dot) continue;  // a lone sample of a line series
        EXPECT_EQ(look, shown);
        any_line = any_line || !look.dot;
      }
      if (!shown.dot) {
        EXPECT_TRUE(any_line) << "the fixture draws no line to compare";
      }
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(entries[j].look == shown) << j;
    }
  }
}

// The colour bar runs from dark violet at its foot to yellow at its top,
// growing lighter all the way.
TEST_F(FixturePageTest, ColourBarRunsFromDarkVioletToYellow) {
  const std::vector<Box> steps = dsdplot_test::Rects(Group(svg_, "colour-bar"));
  ASSERT_GE(steps.size(), 10u);
  std::vector<Box> upward = steps;
  std::sort(upward.begin(), upward.end(), [](const Box& a, const Box& b) { return a.y > b.y; });
  for (std::size_t i = 1; i < upward.size(); ++i) {
    EXPECT_GE(Brightness(upward[i].fill), Brightness(upward[i - 1].fill)) << i;
  }
  const dsdplot_test::Rgb foot = dsdplot_test::ParseRgb(upward.front().fill);
  EXPECT_GT(foot.r, foot.g) << upward.front().fill;
  EXPECT_GT(foot.b, foot.g) << upward.front().fill;
  EXPECT_LT(foot.r + foot.g + foot.b, 200) << upward.front().fill;
  const dsdplot_test::Rgb top = dsdplot_test::ParseRgb(upward.back().fill);
  EXPECT_GT(top.r, 200) << upward.back().fill;
  EXPECT_GT(top.g, 200) << upward.back().fill;
  EXPECT_LT(top.b, 80) << upward.back().fill;
}

// A cell has the colour that the bar shows at its N(D). The bar's steps are
// small, so the cell differs from the step at its value by a few units.
TEST_F(FixturePageTest, SpectrumCellsTakeTheColourOfTheBarAtTheirValue) {
  const AxisProbe bar_axis(svg_, "axis-colour", true, true);
  ASSERT_TRUE(bar_axis.valid());
  const std::vector<Box> steps = dsdplot_test::Rects(Group(svg_, "colour-bar"));
  const std::vector<Box> cells = dsdplot_test::Rects(Group(svg_, "dsd-cells"));
  const std::vector<double> nd_in_file_order{100.0, 10.0, 1000.0, 1.0, 1.0e4, 50.0};
  ASSERT_EQ(cells.size(), nd_in_file_order.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(nd_in_file_order[i]);
    const double y = bar_axis.Position(nd_in_file_order[i]);
    const auto step = std::min_element(steps.begin(), steps.end(), [y](const Box& a, const Box& b) {
      return std::fabs(a.y + a.height / 2.0 - y) < std::fabs(b.y + b.height / 2.0 - y);
    });
    ASSERT_NE(step, steps.end());
    const dsdplot_test::Rgb want = dsdplot_test::ParseRgb(step->fill);
    const dsdplot_test::Rgb got = dsdplot_test::ParseRgb(cells[i].fill);
    ASSERT_GE(want.r, 0);
    EXPECT_NEAR(got.r, want.r, 4) << cells[i].fill << " vs " << step->fill;
    EXPECT_NEAR(got.g, want.g, 4) << cells[i].fill << " vs " << step->fill;
    EXPECT_NEAR(got.b, want.b, 4) << cells[i].fill << " vs " << step->fill;
  }
}

// A label with this text at this point.
bool HasLabelAt(const std::string& svg, const std::string& text, double x, double y) {
  const std::vector<dsdplot_test::Label> labels = dsdplot_test::Labels(svg);
  return std::any_of(labels.begin(), labels.end(), [&](const dsdplot_test::Label& l) {
    return l.text == text && std::fabs(l.x - x) < kTolerance && std::fabs(l.y - y) < kTolerance;
  });
}

// A vertical title beside its frame, halfway up, on the side of its axis.
bool HasTitleBeside(const std::string& svg, const std::string& text, const Box& frame, bool left) {
  const std::vector<dsdplot_test::Label> labels = dsdplot_test::Labels(svg);
  return std::any_of(labels.begin(), labels.end(), [&](const dsdplot_test::Label& l) {
    return l.text == text && std::fabs(l.y - (frame.y + frame.height / 2.0)) < kTolerance &&
           (left ? l.x < frame.x : l.x > frame.x + frame.width);
  });
}

// Guards against axis titles placed off the middle of their axes.
TEST_F(FixturePageTest, AxisTitlesAreCentredOnTheirAxes) {
  const Box dsd = dsdplot_test::Frame(svg_, "frame-dsd");
  const Box zr = dsdplot_test::Frame(svg_, "frame-zr");
  const std::vector<dsdplot_test::Label> time = dsdplot_test::Labels(Group(svg_, "time-axis"));
  ASSERT_FALSE(time.empty());
  const double time_middle = (time.front().x + time.back().x) / 2.0;
  EXPECT_NEAR(time_middle, dsd.x + dsd.width / 2.0, kTolerance);
  const std::vector<dsdplot_test::Label> all = dsdplot_test::Labels(svg_);
  auto below = [&](const std::string& text, double x, const Box& frame) {
    return std::any_of(all.begin(), all.end(), [&](const dsdplot_test::Label& l) {
      return l.text == text && std::fabs(l.x - x) < kTolerance && l.y > frame.y + frame.height;
    });
  };
  EXPECT_TRUE(below("Time of day (h)", time_middle, dsd));
  EXPECT_TRUE(below("Rain rate R (mm/h)", zr.x + zr.width / 2.0, zr));

  const Box rain = dsdplot_test::Frame(svg_, "frame-rain");
  const Box reflectivity = dsdplot_test::Frame(svg_, "frame-reflectivity");
  const Box bar = dsdplot_test::Frame(svg_, "frame-colour-bar");
  EXPECT_TRUE(HasTitleBeside(svg_, "Rain rate (mm/h)", rain, true));
  EXPECT_TRUE(HasTitleBeside(svg_, "Running sum (mm)", rain, false));
  EXPECT_TRUE(HasTitleBeside(svg_, "Reflectivity (dBZ)", reflectivity, true));
  EXPECT_TRUE(HasTitleBeside(svg_, "D_0 (mm)", reflectivity, false));
  EXPECT_TRUE(HasTitleBeside(svg_, "Diameter (mm)", dsd, true));
  EXPECT_TRUE(HasTitleBeside(svg_, "N(D) (m\u207b\u00b3 mm\u207b\u00b9)", bar, false));
  EXPECT_TRUE(HasTitleBeside(svg_, "Reflectivity (dBZ)", zr, true));
}

// The page's own symbols reach the document as the characters they are.
TEST_F(FixturePageTest, LabelsKeepTheirSymbols) {
  const std::vector<LegendEntry> zr = dsdplot_test::Legend(svg_, "zr-legend");
  ASSERT_FALSE(zr.empty());
  EXPECT_EQ(zr.front().label, "intervals with R \u2265 1 mm/h (3)");
  EXPECT_EQ(dsdplot_test::Count(svg_, ">N(D) (m\u207b\u00b3 mm\u207b\u00b9)</text>"), 1);
  for (const dsdplot_test::Label& label : dsdplot_test::Labels(svg_)) {
    EXPECT_EQ(label.text.find('?'), std::string::npos) << label.text;
  }
}

// Guards against ticks and labels turned into the frames, grid lines at the
// minor ticks and side titles lying flat, on the page of a day with records,
// of one without, and of one whose Z-R rate axis spans three decades (150
// mm/h at 06:01), so that it has labels and grid lines inside the frame.
TEST(SvgPageTest, ReaderSeesAxesOutsideGridAtLabelsAndUprightTitles) {
  dsdtest::TempDir dir;
  const std::string wide = dsdplot_test::CopyPass(dir, "fixture_c.01");
  dsdplot_test::ReplaceColumns(wide, 3, 36, " 150.00");
  for (const std::string& pass : {DataFile("fixture_c.01t"), DataFile("empty_c.05t"), wide}) {
    SCOPED_TRACE(pass);
    const std::string svg = DrawFile(pass);
    EXPECT_EQ(dsdplot_test::FrameIds(svg).size(), 5u);  // four panels and the colour bar
    dsdplot_test::ExpectReadablePage(svg);
  }
}

// Nothing is placed beyond the page, for a day with records and without.
TEST(SvgPageTest, EverythingLiesOnThePage) {
  for (const char* pass : {"fixture_c.01t", "empty_c.05t"}) {
    SCOPED_TRACE(pass);
    const std::string svg = DrawFile(DataFile(pass));
    const Box page = dsdplot_test::Page(svg);
    ASSERT_GT(page.width, 0.0);
    const std::vector<XY> anchors = dsdplot_test::Anchors(svg);
    ASSERT_GT(anchors.size(), 100u);
    for (const XY& p : anchors) {
      EXPECT_TRUE(p.x >= 0.0 && p.x <= page.width && p.y >= 0.0 && p.y <= page.height)
          << p.x << ", " << p.y;
    }
  }
}

// Guards against a panel's note drawn elsewhere than in its middle.
TEST(SvgPageTest, NotesStandInTheMiddleOfTheirPanels) {
  const std::string svg = DrawFile(DataFile("empty_c.05t"));
  for (const char* id : {"frame-rain", "frame-reflectivity", "frame-dsd", "frame-zr"}) {
    const Box frame = dsdplot_test::Frame(svg, id);
    EXPECT_TRUE(HasLabelAt(svg, "no precipitation", frame.x + frame.width / 2.0,
                           frame.y + frame.height / 2.0))
        << id;
  }
}

}  // namespace
}  // namespace dsdplot
