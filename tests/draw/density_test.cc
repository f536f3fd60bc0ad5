// The cells of a density panel.
#include "draw/density.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg_probe.h"

namespace dsdplot {
namespace {

int Brightness(const std::string& colour) {
  const dsdplot_test::Rgb rgb = dsdplot_test::ParseRgb(colour);
  return rgb.r + rgb.g + rgb.b;
}

// Guards against cells drawn without height or width (an empty-looking
// panel), cells away from their column and row, and empty cells drawn.
// Rows run upwards on the page, as a value axis does.
TEST(DensityTest, EachOccupiedCellCoversItsColumnAndRow) {
  const std::vector<double> x_edges{100.0, 110.0, 130.0, 160.0};
  const std::vector<double> y_edges{300.0, 280.0, 250.0};
  const std::vector<std::vector<std::int32_t>> counts{{0, 1}, {5, 0}, {0, 40}};
  SvgDocument doc(400.0, 400.0);
  DrawDensityCells(
      doc, "density", x_edges, y_edges,
      [&](std::int32_t i, std::int32_t j) {
        return counts[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      },
      Scale::Log({1.0, 100.0}, 0.0, 1.0));
  const std::vector<dsdplot_test::Box> cells =
      dsdplot_test::Rects(dsdplot_test::Group(doc.Finish(), "density"));
  // Column 0 row 1, column 1 row 0, column 2 row 1, in that order.
  const std::vector<dsdplot_test::Box> expected{{100.0, 250.0, 10.0, 30.0, ""},
                                                {110.0, 280.0, 20.0, 20.0, ""},
                                                {130.0, 250.0, 30.0, 30.0, ""}};
  ASSERT_EQ(cells.size(), expected.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(cells[k].x, expected[k].x);
    EXPECT_DOUBLE_EQ(cells[k].y, expected[k].y);
    EXPECT_DOUBLE_EQ(cells[k].width, expected[k].width);
    EXPECT_DOUBLE_EQ(cells[k].height, expected[k].height);
  }
  // More intervals, a lighter cell, as the colour bar runs.
  EXPECT_LT(Brightness(cells[0].fill), Brightness(cells[1].fill));
  EXPECT_LT(Brightness(cells[1].fill), Brightness(cells[2].fill));
}

}  // namespace
}  // namespace dsdplot
