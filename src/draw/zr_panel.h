// The parts of a Z-R panel that the day page and the campaign page share:
// the scales in the frame, the grid, the relation lines and the axes.
//
// A panel is drawn as: DrawZrGrid(), the data, the relation lines, then
// DrawZrAxes() on top. Relation lines are cut to the frame here, so a steep
// or shallow fit never runs out of the panel over its axes and labels
// (whatever the viewer does with clip paths).
#ifndef DSDEVAL_DRAW_ZR_PANEL_H_
#define DSDEVAL_DRAW_ZR_PANEL_H_

#include <optional>
#include <string_view>

#include "draw/page_parts.h"
#include "draw/scale.h"
#include "draw/svg_document.h"
#include "draw/zr_axes.h"

namespace dsdplot {

// Rain rate (logarithmic) across, reflectivity up.
struct ZrScales {
  Scale rate;
  Scale dbz;
};

ZrScales ZrPanelScales(const Frame& frame, const ZrAxes& axes);

// Grid lines at the labelled ticks of both axes.
void DrawZrGrid(SvgDocument& doc, const Frame& frame, const ZrScales& scales);

// The part of the relation's line across the rate axis that lies inside the
// frame, or nothing when it misses the frame (or the relation cannot be
// drawn: a not positive or a not finite).
struct Segment {
  Point from;
  Point to;
};
std::optional<Segment> RelationSegment(const Frame& frame, const ZrScales& scales,
                                       const dsdeval::physics::ZrRelation& relation);

// The relation as a line inside the frame; `attributes` style the line.
// Returns false when nothing of it lies in the frame.
bool DrawRelationLine(SvgDocument& doc, const Frame& frame, const ZrScales& scales,
                      const dsdeval::physics::ZrRelation& relation, std::string_view attributes);

// The border, the rate axis under the frame and the reflectivity axis on its
// left, with their titles.
void DrawZrAxes(SvgDocument& doc, const Frame& frame, const ZrScales& scales);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_ZR_PANEL_H_
