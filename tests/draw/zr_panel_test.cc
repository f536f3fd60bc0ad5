// The relation lines of a Z-R panel: cut to the frame where they leave it.
#include "draw/zr_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "draw/svg_document.h"
#include "page_checks.h"
#include "svg_probe.h"

namespace dsdplot {
namespace {

// Rain rate 1..100 mm/h across x 100..500, 10..60 dBZ up y 350..50.
constexpr Frame kFrame{100.0, 50.0, 400.0, 300.0};
const ZrAxes kAxes{{1.0, 100.0}, {10.0, 60.0}};

double XOfLogRate(double log_rate) { return 100.0 + log_rate / 2.0 * 400.0; }
double YOfDbz(double dbz) { return 350.0 - (dbz - 10.0) / 50.0 * 300.0; }

struct SegmentCase {
  const char* name;
  dsdeval::physics::ZrRelation relation;
  // The expected ends as log10 R and dBZ, worked out from
  // dBZ = 10 log10 a + 10 b log10 R by hand; nullopt when nothing is drawn.
  std::optional<std::array<double, 4>> ends;
};

// Guards against fit lines that run out of the Z-R panel over its axes, or
// that are drawn along its edge when they miss it.
TEST(ZrPanelTest, RelationIsCutToTheFrame) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double log_a200 = std::log10(200.0);
  const std::vector<SegmentCase> cases{
      // 23.0 dBZ at 1 mm/h, 55.0 at 100: inside all the way.
      {"inside", {200.0, 1.6}, {{0.0, 10.0 * log_a200, 2.0, 10.0 * log_a200 + 32.0}}},
      // 10 dBZ at 1 mm/h, rises 40 dB a decade: leaves the top (60) at 10^1.25.
      {"leaves_the_top", {10.0, 4.0}, {{0.0, 10.0, 1.25, 60.0}}},
      // -10 dBZ at 1 mm/h, 60 dB a decade: enters at 10 dBZ (10^(1/3)),
      // leaves at 60 dBZ (10^(7/6)).
      {"crosses_the_panel", {0.1, 6.0}, {{1.0 / 3.0, 10.0, 7.0 / 6.0, 60.0}}},
      // 0 to 4 dBZ: under the panel.
      {"below", {1.0, 0.2}, std::nullopt},
      // Flat relations (b = 0): 30 dBZ across the panel; 0 dBZ under it and
      // 70 dBZ over it are not drawn (not along the frame's edge).
      {"flat_inside", {1000.0, 0.0}, {{0.0, 30.0, 2.0, 30.0}}},
      {"flat_below", {1.0, 0.0}, std::nullopt},
      {"flat_above", {1.0e7, 0.0}, std::nullopt},
      {"a_not_a_number", {kNaN, 1.6}, std::nullopt},
      {"a_zero", {0.0, 1.6}, std::nullopt},
      {"b_infinite", {200.0, std::numeric_limits<double>::infinity()}, std::nullopt},
  };
  const ZrScales scales = ZrPanelScales(kFrame, kAxes);
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Segment> segment = RelationSegment(kFrame, scales, c.relation);
    SvgDocument doc(600.0, 400.0);
    EXPECT_EQ(DrawRelationLine(doc, kFrame, scales, c.relation, ""), c.ends.has_value());
    const std::vector<dsdplot_test::Segment> drawn = dsdplot_test::Lines(doc.Finish());
    if (!c.ends) {
      EXPECT_FALSE(segment.has_value());
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    ASSERT_TRUE(segment.has_value());
    const std::array<double, 4>& e = *c.ends;
    EXPECT_NEAR(segment->from.x, XOfLogRate(e[0]), 1e-9);
    EXPECT_NEAR(segment->from.y, YOfDbz(e[1]), 1e-9);
    EXPECT_NEAR(segment->to.x, XOfLogRate(e[2]), 1e-9);
    EXPECT_NEAR(segment->to.y, YOfDbz(e[3]), 1e-9);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(
        dsdplot_test::Within(drawn[0], {kFrame.x, kFrame.y, kFrame.width, kFrame.height, ""}));
  }
}

}  // namespace
}  // namespace dsdplot
