/*
 * Draws whole pages from result files and measures the resulting SVG text. DrawFile runs ReadPass
 * and DrawPassPage; the tests then cut groups out of the page by id and compare the drawn
 * coordinates with what AxisProbe derives from the page's own tick labels. No pixel position is
 * therefore fixed here, and the layout may move as long as marks and labels move together. The
 * fixture tests share one input pass, while tests that need other contents edit a scratch copy
 * first and draw it afterwards, because the page reflects the files as they are when DrawFile
 * reads them.
 */
#include "plot/svg_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/result_reader.h"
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

// Fractional hours are the unit of the time axis labels, so 12:30 becomes 12.5.
double Hour(std::int32_t h, std::int32_t m) {
  return static_cast<double>(h) + static_cast<double>(m) / 60.0;
}

// One point in axis units, not page units: hours since midnight and the number as the value axis
// labels it.
struct Expected {
  double hour;
  double value;
};

// Checks that the group draws exactly these points, in time order, where
// the time axis and the value axis labels put them.
void ExpectSeries(const std::string& svg, const std::string& group, const std::string& axis,
                  bool log, const std::vector<Expected>& expected) {
  SCOPED_TRACE(group);
  // Both probes read the labels of the page under test, so a curve and its axis are checked
  // against each other.
  const AxisProbe time(svg, "time-axis", false, false);
  const AxisProbe value(svg, axis, true, log);
  ASSERT_TRUE(time.valid());
  ASSERT_TRUE(value.valid());
  const std::vector<XY> points = Points(Group(svg, group));
  // Stops here on a different count, since the loop indexes both lists together. The count is also
  // what shows that a missing value was left out.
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
  return DrawPassPage(pass.value());
}

// The page is drawn again before each test, so svg_ belongs to one test alone.
class FixturePageTest : public testing::Test {
 protected:
  void SetUp() override { svg_ = DrawFile(DataFile("fixture_c.01t")); }
  std::string svg_;
};

TEST_F(FixturePageTest, TitleHoldsDateAndAveragingLength) {
  // Labels keeps document order, so this relies on the title being the first text element written
  // to the page.
  const std::string title = dsdplot_test::Labels(svg_).front().text;
  EXPECT_NE(title.find("2024-06-17"), std::string::npos) << title;
  EXPECT_NE(title.find("1-minute"), std::string::npos) << title;
}

TEST_F(FixturePageTest, TimeAxisRunsOverTheWholeDay) {
  const std::vector<dsdplot_test::Label> labels = dsdplot_test::Labels(Group(svg_, "time-axis"));
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front().text, "0");
  EXPECT_EQ(labels.back().text, "24");
  const Box frame = dsdplot_test::Frame(svg_, "frame-dsd");
  // Hour 0 has to sit on the left edge of the frame and hour 24 on the right one, with no margin
  // between the day and the panel.
  EXPECT_NEAR(labels.front().x, frame.x, kTolerance);
  EXPECT_NEAR(labels.back().x, frame.x + frame.width, kTolerance);
  // All time panels share the axis.
  for (const char* id : {"frame-rain", "frame-reflectivity"}) {
    // Compared without the rounding tolerance: the panels must be written with the same
    // coordinates, or a time in one would not line up with the next.
    const Box other = dsdplot_test::Frame(svg_, id);
    EXPECT_DOUBLE_EQ(other.x, frame.x) << id;
    EXPECT_DOUBLE_EQ(other.width, frame.width) << id;
  }
}

// The asterisks of 06:02 and the ombrometer's 0.00 and Inf are left out.
TEST_F(FixturePageTest, RainRatesSitOnTheLogAxis) {
  // Four of the five records remain. A log axis has no place for zero, so the ombrometer's 0.00
  // has to be dropped and not moved to the bottom edge.
  ExpectSeries(svg_, "series-rain-drops", "axis-rain-rate", true,
               {{Hour(6, 0), 2.0}, {Hour(6, 1), 10.0}, {Hour(12, 30), 0.5}, {Hour(18, 0), 1.0}});
  ExpectSeries(svg_, "series-rain-ombrometer", "axis-rain-rate", true,
               {{Hour(6, 0), 1.5}, {Hour(6, 1), 8.0}, {Hour(12, 30), 0.1}});
}

TEST_F(FixturePageTest, RunningSumsSitOnTheSecondAxis) {
  // The sums keep all five records, 06:02 included, where the drop rate is missing. The axis is
  // linear, so the starting sum of 0.0 is a regular point.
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
  // Each series drops its own gaps: 12:30 is absent here but present for D0 below, because a bad
  // value in one column must not remove the record from the other.
  ExpectSeries(svg_, "series-reflectivity", "axis-reflectivity", false,
               {{Hour(6, 0), 30.0}, {Hour(6, 1), 40.0}, {Hour(18, 0), 23.0}});
  ExpectSeries(svg_, "series-d0", "axis-d0", false,
               {{Hour(6, 0), 1.0}, {Hour(6, 1), 1.5}, {Hour(12, 30), 2.0}, {Hour(18, 0), 0.8}});
}

// Neighbouring intervals are joined; a missing value or a stretch without
// records breaks the line.
TEST_F(FixturePageTest, LinesBreakAtGapsAndMissingValues) {
  // Points would return the same four positions however they were joined, so the elements
  // themselves are counted: one polyline for the pair, one circle for each lone interval.
  const std::string drops = Group(svg_, "series-rain-drops");
  EXPECT_EQ(dsdplot_test::Count(drops, "<polyline"), 1);  // 06:00-06:01
  EXPECT_EQ(dsdplot_test::Count(drops, "<circle"), 2);    // 12:30 and 18:00 alone
}

// A cell expected to be filled. The start is a minute of the day, so 360 is 06:00 and 1080 is
// 18:00, and the class counts from 1.
struct Cell {
  std::int32_t start_minute;
  std::int32_t cls;  // 1..20
  double nd;
};

TEST_F(FixturePageTest, SpectrumCellsCoverTheirIntervalAndClass) {
  const AxisProbe time(svg_, "time-axis", false, false);
  const AxisProbe diameter(svg_, "axis-diameter", true, false);
  ASSERT_TRUE(diameter.valid());
  // Class limits halfway between the mean diameters of the spectrum file.
  const std::array<double, 20> dm{0.30, 0.38, 0.46, 0.55, 0.65, 0.77, 0.94, 1.12, 1.27, 1.40,
                                  1.61, 1.90, 2.17, 2.41, 2.69, 2.98, 3.29, 3.65, 4.08, 4.51};
  // Class 3 starts at (0.38 + 0.46) / 2 = 0.42. Class 1 has no smaller neighbour, so half the gap
  // to class 2 is taken off: 0.30 - 0.04 = 0.26.
  auto lower = [&](std::int32_t cls) {
    const auto i = static_cast<std::size_t>(cls - 1);
    return i == 0 ? dm[0] - (dm[1] - dm[0]) / 2.0 : (dm[i - 1] + dm[i]) / 2.0;
  };
  // Mirrors lower, so the upper limit of one class is the lower limit of the next. Class 20
  // extends by half of its last gap: 4.51 + 0.215 = 4.725.
  auto upper = [&](std::int32_t cls) {
    const auto i = static_cast<std::size_t>(cls - 1);
    return i == 19 ? dm[19] + (dm[19] - dm[18]) / 2.0 : (dm[i] + dm[i + 1]) / 2.0;
  };
  // Zero, NaN and asterisk values leave their cells blank.
  const std::vector<Cell> expected{{360, 3, 100.0}, {360, 5, 10.0},   {361, 3, 1000.0},
                                   {362, 5, 1.0},   {750, 10, 1.0e4}, {1080, 2, 50.0}};
  const std::vector<Box> rects = dsdplot_test::Rects(Group(svg_, "dsd-cells"));
  // Equal counts together with a match for each expected cell show that no blank value was drawn
  // as an extra cell.
  ASSERT_EQ(rects.size(), expected.size());
  for (const Cell& cell : expected) {
    SCOPED_TRACE(std::to_string(cell.start_minute) + " class " + std::to_string(cell.cls));
    const double x0 = time.Position(static_cast<double>(cell.start_minute) / 60.0);
    const double x1 = time.Position(static_cast<double>(cell.start_minute + 1) / 60.0);
    // Cells are looked up by their top left corner, so their order does not matter here. Page y
    // grows downwards, which puts the upper diameter limit at the rectangle's y.
    const auto found = std::find_if(rects.begin(), rects.end(), [&](const Box& b) {
      return std::fabs(b.x - x0) < kTolerance &&
             std::fabs(b.y - diameter.Position(upper(cell.cls))) < kTolerance;
    });
    // Has to be fatal, because the next checks dereference the iterator.
    ASSERT_NE(found, rects.end());
    EXPECT_NEAR(found->width, x1 - x0, kTolerance);
    EXPECT_NEAR(found->y + found->height, diameter.Position(lower(cell.cls)), kTolerance);
  }
}

// The sum of the three channels, from 0 for black to 765 for white, is enough to order the colours
// of the scale.
unsigned Brightness(const std::string& fill) {
  unsigned r = 0, g = 0, b = 0;
  EXPECT_EQ(std::sscanf(fill.c_str(), "#%2x%2x%2x", &r, &g, &b), 3) << fill;
  return r + g + b;
}

// The colour scale runs from dark to light with N(D), over the decades of
// the values drawn.
TEST_F(FixturePageTest, SpectrumColoursFollowTheColourBar) {
  std::vector<Box> rects = dsdplot_test::Rects(Group(svg_, "dsd-cells"));
  // Unlike the lookup by corner above, this pairs values and rectangles by index. It depends on
  // cells being written record by record, and by rising class within a record.
  const std::vector<double> nd_in_file_order{100.0, 10.0, 1000.0, 1.0, 1.0e4, 50.0};
  ASSERT_EQ(rects.size(), nd_in_file_order.size());
  std::vector<std::pair<double, unsigned>> by_value;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    by_value.push_back({nd_in_file_order[i], Brightness(rects[i].fill)});
  }
  // Sorted by value, the list runs 1, 10, 50, 100, 1000, 10000. With no two values equal, each
  // step must be strictly brighter than the one before.
  std::sort(by_value.begin(), by_value.end());
  for (std::size_t i = 1; i < by_value.size(); ++i) {
    EXPECT_GT(by_value[i].second, by_value[i - 1].second) << by_value[i].first;
  }
  // The smallest and largest values drawn are 1 and 10000, both whole decades, so the bar has to
  // begin and end exactly there.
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

// Checks one straight line in the panel of log rate against dBZ. There Z = a R^b is linear, so two
// correct ends prove the whole line. For a = 200 and b = 1.6, rate 1 gives about 23.0 dBZ and rate
// 10 gives 16 more.
void ExpectRelation(const std::string& svg, const std::string& group, double a, double b) {
  SCOPED_TRACE(group);
  const AxisProbe rate(svg, "axis-zr-rate", false, true);
  const AxisProbe dbz(svg, "axis-zr-dbz", true, false);
  const std::vector<dsdplot_test::Segment> lines = dsdplot_test::Lines(Group(svg, group));
  ASSERT_EQ(lines.size(), 1u);
  const Box frame = dsdplot_test::Frame(svg, "frame-zr");
  // The line spans the panel and lies on the relation at both ends.
  EXPECT_NEAR(lines[0].from.x, frame.x, kTolerance);
  // The order of the ends counts: the line must be written from left to right.
  EXPECT_NEAR(lines[0].to.x, frame.x + frame.width, kTolerance);
  for (const XY& end : {lines[0].from, lines[0].to}) {
    // Rate at this x from the labels 1 and 10 a decade apart.
    const double decades =
        (end.x - rate.Position(1.0)) / (rate.Position(10.0) - rate.Position(1.0));
    // Turns x back into a rate: 0 decades is 1 mm/h and 1 decade is 10 mm/h. The rounding of x
    // carries over into the expected y, hence the wider tolerance.
    EXPECT_NEAR(end.y, dbz.Position(Dbz(a, b, std::pow(10.0, decades))), 0.05);
  }
}

// The lower limit is inclusive: 18:00 with exactly 1.00 is plotted, 12:30 with 0.50 is not.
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
  // The fit belongs to this pass, while the reference line has the same coefficients in any pass
  // that shows it here.
  ExpectRelation(svg_, "zr-fit", 150.0, 1.7);
  ExpectRelation(svg_, "zr-reference", 200.0, 1.6);
  const std::string legend = Group(svg_, "zr-legend");
  EXPECT_NE(legend.find("Z = 150 R^1.7"), std::string::npos);
  EXPECT_NE(legend.find("Z = 200 R^1.6"), std::string::npos);
  EXPECT_NE(legend.find("(3)"), std::string::npos);  // three points
}

// The summary of a scratch copy is overwritten, so the shared fixture stays intact. The legend
// must still show the coefficients as read, and the reference line must not disappear along with
// the fit.
TEST(SvgPageTest, FitThatIsNotFiniteIsNamedButNotDrawn) {
  dsdplot_test::ScratchDir dir;
  const std::string t = dir.CopyPass("fixture_c.01");
  dsdplot_test::ReplaceColumns(dir.File("fixture_c.01s"), 4, 21, " Inf R^ NaN");
  const std::string svg = DrawFile(t);
  EXPECT_FALSE(dsdplot_test::HasGroup(svg, "zr-fit"));
  EXPECT_TRUE(dsdplot_test::HasGroup(svg, "zr-reference"));
  EXPECT_NE(Group(svg, "zr-legend").find("Z = Inf R^NaN (not drawn)"), std::string::npos);
}

TEST(SvgPageTest, DayWithoutPrecipitationGivesAxesAndNotes) {
  const std::string svg = DrawFile(DataFile("empty_c.05t"));
  // The enclosing > and </text> match only text elements that consist of the note alone, not a
  // longer sentence containing it.
  EXPECT_EQ(dsdplot_test::Count(svg, ">no precipitation</text>"), 4);
  EXPECT_EQ(dsdplot_test::Labels(Group(svg, "time-axis")).size(), 13u);  // 0, 2, ..., 24
  for (const char* axis : {"axis-rain-rate", "axis-rain-sum", "axis-reflectivity", "axis-d0",
                           "axis-diameter", "axis-colour", "axis-zr-rate", "axis-zr-dbz"}) {
    // Validity needs just two labels with different numbers, so the direction and the linear
    // reading passed here do not matter, even for the log axes.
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

// A 5-minute record stands for the five minutes that end at its stamp, so
// the one stamped 24:00 ends at the right edge of the day.
TEST(SvgPageTest, FiveMinuteCellsEndAtTheirStamp) {
  dsdplot_test::ScratchDir dir;
  const std::string t = dir.CopyPass("empty_c.05");
  std::string spectrum = " 20240617 24:00 24.0000";
  // One filled class and zeros in all the others, so exactly one cell should appear.
  for (std::int32_t i = 0; i < kClassCount; ++i) spectrum += i == 0 ? "    12.5" : "     0.0";
  dsdplot_test::WriteText(
      t, dsdplot_test::ReadText(t) +
             " 20240617 24:00 24.0000   150   160   2.00  30.0  120.0   8000.  1.00   0.2   "
             "1.50   0.1\n");
  const std::string d = dir.File("empty_c.05d");
  dsdplot_test::WriteText(d, dsdplot_test::ReadText(d) + spectrum + "\n");
  // The spectrum and the interval record are appended under the same stamp, and the summary is
  // changed to go with them before the page is drawn.
  dsdplot_test::ReplaceColumns(dir.File("empty_c.05s"), 1, 31, "    1");
  const std::string svg = DrawFile(t);
  const AxisProbe time(svg, "time-axis", false, false);
  const std::vector<Box> rects = dsdplot_test::Rects(Group(svg, "dsd-cells"));
  ASSERT_EQ(rects.size(), 1u);
  // The stamp marks the end, so 24:00 less five minutes gives a left edge at 23:55.
  EXPECT_NEAR(rects[0].x, time.Position(Hour(23, 55)), kTolerance);
  // The right edge adds two separately rounded numbers, x and width, so the tolerance is doubled.
  EXPECT_NEAR(rects[0].x + rects[0].width, time.Position(24.0), 2 * kTolerance);
  // A single record with values is enough to remove the note from all panels.
  EXPECT_EQ(dsdplot_test::Count(svg, ">no precipitation</text>"), 0);
}

}  // namespace
}  // namespace dsdplot
