// The one legend of all pages: every kind of swatch before its label.
#include "draw/legend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/svg_document.h"
#include "svg_probe.h"

namespace dsdplot {
namespace {

constexpr Frame kFrame{100.0, 80.0, 700.0, 200.0};

const std::vector<LegendEntry> kEntries{{"R drops", "#1f5fbf", Swatch::kLine},
                                        {"R_sum", "#1f5fbf", Swatch::kDashed},
                                        {"intervals (3)", "#d62728", Swatch::kDot},
                                        {"accepted", "#2a8a3a", Swatch::kBox}};

// A reader pairs a sample with the label right after it: on the label's
// line, ending before the label and close to it.
void ExpectSamplesBeforeTheirLabels(const std::vector<dsdplot_test::LegendEntry>& entries) {
  ASSERT_EQ(entries.size(), kEntries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const dsdplot_test::LegendEntry& e = entries[i];
    SCOPED_TRACE(e.label);
    EXPECT_EQ(e.label, kEntries[i].label);
    EXPECT_NEAR(e.sample_y, e.label_y, 0.02);
    EXPECT_LT(e.sample_right, e.label_x);
    EXPECT_LT(e.label_x - e.sample_left, 35.0);
    if (i > 0 && entries[i - 1].label_y == e.label_y) {
      EXPECT_GT(e.sample_left, entries[i - 1].label_x);
    }
  }
}

// Guards against swatches that do not show what their series looks like
// (a dot for a line, a box for a dot), and the drift of two legend codes.
TEST(LegendTest, EachSwatchShowsItsKind) {
  SvgDocument doc(900.0, 400.0);
  DrawLegendRow(doc, kFrame, kEntries, "legend-row");
  const std::vector<dsdplot_test::LegendEntry> row =
      dsdplot_test::Legend(doc.Finish(), "legend-row");
  ExpectSamplesBeforeTheirLabels(row);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0].look, (dsdplot_test::Look{false, "#1f5fbf", false, false}));
  EXPECT_EQ(row[1].look, (dsdplot_test::Look{false, "#1f5fbf", true, false}));
  EXPECT_EQ(row[2].look, (dsdplot_test::Look{true, "#d62728", false, false}));
  EXPECT_EQ(row[3].look, (dsdplot_test::Look{false, "#2a8a3a", false, true}));
  // The row stands above the frame and ends within its width.
  for (const dsdplot_test::LegendEntry& e : row) {
    EXPECT_LT(e.label_y, kFrame.y);
    EXPECT_GE(e.sample_left, kFrame.x);
    EXPECT_LT(e.label_x, kFrame.right());
  }
}

// Guards against a legend box inside a panel that does not hold its entries.
TEST(LegendTest, BoxedColumnHoldsItsEntries) {
  SvgDocument doc(900.0, 400.0);
  DrawLegendColumn(doc, {kFrame.x + 8.0, kFrame.y + 8.0}, kEntries, true, "legend-box");
  const std::string svg = doc.Finish();
  const std::vector<dsdplot_test::LegendEntry> column = dsdplot_test::Legend(svg, "legend-box");
  ExpectSamplesBeforeTheirLabels(column);
  const std::vector<dsdplot_test::Box> rects =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "legend-box"));
  ASSERT_FALSE(rects.empty());
  const dsdplot_test::Box& box = rects.front();  // drawn first, behind the entries
  EXPECT_EQ(box.fill, "#ffffff");
  for (std::size_t i = 0; i < column.size(); ++i) {
    const dsdplot_test::LegendEntry& e = column[i];
    SCOPED_TRACE(e.label);
    EXPECT_GT(e.sample_left, box.x);
    EXPECT_GT(e.label_y, box.y);
    EXPECT_LT(e.label_y, box.y + box.height);
    // Entries one under the other, in order.
    if (i > 0) {
      EXPECT_GT(e.label_y, column[i - 1].label_y);
    }
  }
}

// Guards against a collision test that misses what a legend would cover (a
// box overlapping one edge, a line crossing without an end inside, a
// vertical or horizontal line) or sees what it would not (a box or a line
// beside it). The legend's box is 100..200 across, 50..100 down.
TEST(LegendTest, DrawnPartsTouchExactlyWhatOverlapsTheBox) {
  const struct {
    const char* name;
    std::vector<Point> segment;  // two ends, or empty
    std::vector<double> box;     // x, y, width, height, or empty
    bool touches;
  } kCases[] = {
      {"box_over_the_left_edge", {}, {90.0, 60.0, 20.0, 20.0}, true},
      {"box_over_the_bottom_edge", {}, {150.0, 90.0, 10.0, 30.0}, true},
      {"box_around_it", {}, {0.0, 0.0, 400.0, 400.0}, true},
      {"box_left_of_it", {}, {50.0, 60.0, 40.0, 20.0}, false},
      {"box_right_of_it", {}, {210.0, 60.0, 40.0, 20.0}, false},
      {"box_above_it", {}, {120.0, 10.0, 40.0, 30.0}, false},
      {"box_below_it", {}, {120.0, 110.0, 40.0, 30.0}, false},
      {"box_beside_touching_the_edge", {}, {200.0, 60.0, 40.0, 20.0}, false},
      {"line_through_without_an_end_inside", {{50.0, 40.0}, {250.0, 110.0}}, {}, true},
      {"line_ending_inside", {{150.0, 75.0}, {300.0, 300.0}}, {}, true},
      {"vertical_line_through", {{150.0, 0.0}, {150.0, 300.0}}, {}, true},
      {"horizontal_line_through", {{0.0, 75.0}, {300.0, 75.0}}, {}, true},
      {"vertical_line_beside", {{90.0, 0.0}, {90.0, 300.0}}, {}, false},
      {"horizontal_line_above", {{0.0, 40.0}, {300.0, 40.0}}, {}, false},
      {"line_stopping_short", {{0.0, 75.0}, {95.0, 75.0}}, {}, false},
      {"diagonal_passing_the_corner", {{160.0, 0.0}, {260.0, 100.0}}, {}, false},
      {"diagonal_cutting_the_corner", {{150.0, 30.0}, {250.0, 80.0}}, {}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawnParts drawn;
    if (!c.segment.empty()) drawn.AddSegment(c.segment[0], c.segment[1]);
    if (!c.box.empty()) drawn.AddBox(c.box[0], c.box[1], c.box[2], c.box[3]);
    EXPECT_EQ(drawn.Touches(100.0, 50.0, 100.0, 50.0), c.touches);
  }
  EXPECT_FALSE(DrawnParts().Touches(100.0, 50.0, 100.0, 50.0));
}

// Guards against a legend put in a corner that is taken: the first free
// corner in the order given, margin inside the frame; none when all are
// taken. kFrame spans 100..800 across and 80..280 down.
TEST(LegendTest, FreeCornerTakesTheFirstCornerThatNothingTouches) {
  const std::vector<Corner> order{Corner::kTopLeft, Corner::kTopRight, Corner::kBottomRight,
                                  Corner::kBottomLeft};
  DrawnParts drawn;
  drawn.AddBox(110.0, 90.0, 30.0, 30.0);  // in the top left corner
  Point at;
  ASSERT_TRUE(FreeCorner(kFrame, 120.0, 60.0, 8.0, order, drawn, &at));
  EXPECT_DOUBLE_EQ(at.x, 800.0 - 8.0 - 120.0);  // top right
  EXPECT_DOUBLE_EQ(at.y, 80.0 + 8.0);
  drawn.AddSegment({700.0, 100.0}, {790.0, 130.0});  // across the top right
  ASSERT_TRUE(FreeCorner(kFrame, 120.0, 60.0, 8.0, order, drawn, &at));
  EXPECT_DOUBLE_EQ(at.x, 800.0 - 8.0 - 120.0);  // bottom right
  EXPECT_DOUBLE_EQ(at.y, 280.0 - 8.0 - 60.0);
  drawn.AddSegment({650.0, 240.0}, {800.0, 240.0});  // through the bottom right
  ASSERT_TRUE(FreeCorner(kFrame, 120.0, 60.0, 8.0, order, drawn, &at));
  EXPECT_DOUBLE_EQ(at.x, 100.0 + 8.0);  // bottom left
  EXPECT_DOUBLE_EQ(at.y, 280.0 - 8.0 - 60.0);
  drawn.AddSegment({100.0, 240.0}, {300.0, 240.0});  // and the bottom left
  EXPECT_FALSE(FreeCorner(kFrame, 120.0, 60.0, 8.0, order, drawn, &at));
}

}  // namespace
}  // namespace dsdplot
