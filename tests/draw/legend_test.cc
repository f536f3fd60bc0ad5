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

}  // namespace
}  // namespace dsdplot
