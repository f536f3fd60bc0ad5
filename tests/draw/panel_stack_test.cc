// The one layout of dsdplot's pages: panels stacked in their bands.
#include "draw/panel_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/page_parts.h"
#include "svg_probe.h"

namespace dsdplot {
namespace {

// A panel that marks its band with a box of its full height, in a group of
// its own.
Panel Marked(double height, const std::string& id) {
  return {height, [height, id](SvgDocument& doc, double top) {
            doc.BeginGroup(Attr("id", id));
            doc.Rect(10.0, top, 50.0, height, "");
            doc.EndGroup();
          }};
}

// Guards against bands that overlap or leave gaps (a panel placed by its
// own height rather than under the one before), a page higher or lower
// than its bands together, and panels drawn out of their order (a later
// panel must lie over an earlier one's overflow).
TEST(PanelStackTest, PanelsStandOneUnderTheOtherInTheirOrder) {
  const std::vector<Panel> panels{
      Marked(100.0, "a"), Marked(285.5, "b"), {40.0, nullptr}, Marked(0.0, "d"), Marked(70.0, "e")};
  // 0, 100, 100 + 285.5, + 40, + 0, + 70.
  EXPECT_EQ(PanelTops(panels), (std::vector<double>{0.0, 100.0, 385.5, 425.5, 425.5, 495.5}));

  const std::string svg = DrawPanelPage(300.0, panels);
  EXPECT_NE(svg.find(R"(width="300.00" height="495.50")"), std::string::npos) << svg;
  const std::vector<dsdplot_test::Box> background = dsdplot_test::Rects(svg.substr(0, 400));
  ASSERT_FALSE(background.empty());
  EXPECT_EQ(background.front().fill, "#ffffff");
  EXPECT_DOUBLE_EQ(background.front().height, 495.5);

  const struct {
    const char* id;
    double top;
    double height;
  } expected[] = {{"a", 0.0, 100.0}, {"b", 100.0, 285.5}, {"d", 425.5, 0.0}, {"e", 425.5, 70.0}};
  std::size_t previous = 0;
  for (const auto& band : expected) {
    SCOPED_TRACE(band.id);
    const std::vector<dsdplot_test::Box> boxes =
        dsdplot_test::Rects(dsdplot_test::Group(svg, band.id));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(boxes[0].y, band.top);
    EXPECT_DOUBLE_EQ(boxes[0].height, band.height);
    const std::size_t at = svg.find(std::string("id=\"") + band.id + "\"");
    EXPECT_GT(at, previous);
    previous = at;
  }
}

// Guards against an empty page (no panel) that is not a valid document.
TEST(PanelStackTest, NoPanelGivesAnEmptyPage) {
  EXPECT_EQ(PanelTops({}), std::vector<double>{0.0});
  const std::string svg = DrawPanelPage(120.0, {});
  EXPECT_NE(svg.find(R"(width="120.00" height="0.00")"), std::string::npos) << svg;
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace dsdplot
