// The shared parts of a panel (value axes, grid lines, axis titles) drawn
// around one frame, read back as a reader would see them.
#include "draw/page_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "draw/scale.h"
#include "draw/svg_document.h"
#include "page_checks.h"
#include "svg_probe.h"

namespace dsdplot {
namespace {

constexpr Frame kFrame{100.0, 50.0, 400.0, 300.0};

// One panel with every kind of axis, grid and title around kFrame: a
// logarithmic axis on the left and at the bottom (minor ticks between the
// decades), a linear one on the right.
std::string Panel() {
  SvgDocument doc(600.0, 450.0);
  const Scale rate = Scale::Log({0.1, 100.0}, kFrame.bottom(), kFrame.y);
  const Scale sum = Scale::Linear({0.0, 30.0}, kFrame.bottom(), kFrame.y);
  const Scale diameter = Scale::Log({1.0, 1000.0}, kFrame.x, kFrame.right());
  DrawValueGrid(doc, kFrame, rate);
  DrawBottomGrid(doc, kFrame, diameter);
  DrawBorder(doc, kFrame, "frame-test");
  DrawValueAxis(doc, kFrame, rate, Side::kLeft, "axis-left");
  DrawValueAxis(doc, kFrame, sum, Side::kRight, "axis-right");
  DrawBottomAxis(doc, kFrame, diameter, "axis-bottom");
  DrawAxisTitle(doc, {kFrame.x - 60.0, kFrame.centre().y}, "Rain rate (mm/h)", true);
  DrawAxisTitle(doc, {kFrame.right() + 50.0, kFrame.centre().y}, "Running sum (mm)", true);
  DrawAxisTitle(doc, {kFrame.centre().x, kFrame.bottom() + 42.0}, "Diameter (mm)", false);
  return doc.Finish();
}

// Guards against ticks and labels turned into the frame, over the data.
TEST(PagePartsTest, AxesStayOutsideTheFrame) {
  const std::string svg = Panel();
  ASSERT_EQ(dsdplot_test::AxisIds(svg).size(), 3u);
  dsdplot_test::ExpectAxesOutsideTheFrames(svg);
  // The left axis's labels stand left of the frame, the right one's right of
  // it, the bottom one's under it.
  for (const auto& label : dsdplot_test::Labels(dsdplot_test::Group(svg, "axis-left"))) {
    EXPECT_LT(label.x, kFrame.x) << label.text;
  }
  for (const auto& label : dsdplot_test::Labels(dsdplot_test::Group(svg, "axis-right"))) {
    EXPECT_GT(label.x, kFrame.right()) << label.text;
  }
  for (const auto& label : dsdplot_test::Labels(dsdplot_test::Group(svg, "axis-bottom"))) {
    EXPECT_GT(label.y, kFrame.bottom()) << label.text;
  }
}

// Guards against grid lines at the minor ticks: the logarithmic scales have
// eight of them in every decade, the grid only the four decades of each
// (0.1 to 100 up, 1 to 1000 across; the outer two on the frame's edges).
TEST(PagePartsTest, GridLinesRunOnlyAtTheLabelledTicks) {
  const std::string svg = Panel();
  dsdplot_test::ExpectGridLinesOnlyAtLabels(svg);
  EXPECT_EQ(dsdplot_test::Count(svg, "stroke=\"#e4e4e4\""), 4 + 4);
}

// Guards against vertical axis titles drawn lying flat.
TEST(PagePartsTest, TitlesBesideTheFrameReadUpwards) {
  const std::string svg = Panel();
  dsdplot_test::ExpectSideTitlesUpright(svg);
  for (const auto& label : dsdplot_test::Labels(svg)) {
    if (label.text == "Rain rate (mm/h)" || label.text == "Running sum (mm)") {
      EXPECT_TRUE(label.upright) << label.text;
    }
    if (label.text == "Diameter (mm)") {
      EXPECT_FALSE(label.upright);
    }
  }
}

}  // namespace
}  // namespace dsdplot
