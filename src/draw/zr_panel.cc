/*
 * Lays a Z-R panel into its frame. The two scales from ZrPanelScales() are passed to the grid, the
 * relation lines and the axes, which therefore line up. RelationSegment() does the cutting, and
 * DrawRelationLine() draws what is left.
 */
#include "draw/zr_panel.h"

#include <algorithm>
#include <cmath>

#include "draw/palette.h"

namespace dsdplot {

using dsdeval::physics::ZrDbz;
using dsdeval::physics::ZrRelation;

ZrScales ZrPanelScales(const Frame& frame, const ZrAxes& axes) {
  // Reflectivity starts at the frame's bottom, so larger values stand higher on the page.
  return {Scale::Log(axes.rate, frame.x, frame.right()),
          Scale::Linear(axes.dbz, frame.bottom(), frame.y)};
}

void DrawZrGrid(SvgDocument& doc, const Frame& frame, const ZrScales& scales) {
  DrawValueGrid(doc, frame, scales.dbz);
  DrawBottomGrid(doc, frame, scales.rate);
}

std::optional<Segment> RelationSegment(const Frame& frame, const ZrScales& scales,
                                       const ZrRelation& relation) {
  if (!std::isfinite(relation.a) || !(relation.a > 0.0) || !std::isfinite(relation.b)) {
    return std::nullopt;
  }
  const Range r = scales.rate.data();
  const Point from{scales.rate.Map(r.lo), scales.dbz.Map(ZrDbz(relation, r.lo))};
  const Point to{scales.rate.Map(r.hi), scales.dbz.Map(ZrDbz(relation, r.hi))};
  if (!std::isfinite(from.y) || !std::isfinite(to.y)) return std::nullopt;
  // The line runs across the whole width; keep the part between the top and
  // the bottom of the frame (y grows downwards).
  double t0 = 0.0;
  double t1 = 1.0;
  const double dy = to.y - from.y;
  // A level line is tested by itself, as the divisions below would be by zero.
  if (dy == 0.0) {
    if (from.y < frame.y || from.y > frame.bottom()) return std::nullopt;
  } else {
    // Fractions of the way along the line where it meets the frame's top and bottom. With the
    // frame from 100 to 300 and a line from 400 to 200, ta is 1.5 and tb 0.5, so the right half
    // stays.
    const double ta = (frame.y - from.y) / dy;
    const double tb = (frame.bottom() - from.y) / dy;
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
    if (t0 >= t1) return std::nullopt;
  }
  // The clamp takes off rounding errors that would put an end just outside the frame.
  auto at = [&](double t) {
    return Point{from.x + t * (to.x - from.x),
                 std::clamp(from.y + t * dy, frame.y, frame.bottom())};
  };
  return Segment{at(t0), at(t1)};
}

bool DrawRelationLine(SvgDocument& doc, const Frame& frame, const ZrScales& scales,
                      const ZrRelation& relation, std::string_view attributes) {
  const std::optional<Segment> segment = RelationSegment(frame, scales, relation);
  if (!segment) return false;
  doc.Line(segment->from, segment->to, attributes);
  return true;
}

void DrawZrAxes(SvgDocument& doc, const Frame& frame, const ZrScales& scales) {
  DrawBorder(doc, frame, "frame-zr");
  DrawBottomAxis(doc, frame, scales.rate, "axis-zr-rate");
  DrawValueAxis(doc, frame, scales.dbz, Side::kLeft, "axis-zr-dbz");
  // The page must leave room for the titles, centred 42 below and 60 left of the frame.
  DrawAxisTitle(doc, {frame.centre().x, frame.bottom() + 42.0}, "Rain rate R (mm/h)", false);
  DrawAxisTitle(doc, {frame.x - 60.0, frame.centre().y}, "Reflectivity (dBZ)", true);
}

}  // namespace dsdplot
