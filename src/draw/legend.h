// The legends of dsdplot's pages: a sample of how a series is drawn (its
// swatch) before its label, in a row above a panel or in a column.
//
// Every legend of every page is drawn here, with one swatch per kind and one
// spacing, so that a series looks in its legend as it looks in its panel.
#ifndef DSDEVAL_DRAW_LEGEND_H_
#define DSDEVAL_DRAW_LEGEND_H_

#include <string>
#include <string_view>
#include <vector>

#include "draw/page_parts.h"
#include "draw/svg_document.h"

namespace dsdplot {

// A solid line, a dashed line, a dot (points of a scatter) or a filled box
// (bars, shares).
enum class Swatch { kLine, kDashed, kDot, kBox };

struct LegendEntry {
  std::string label;
  std::string_view colour;
  Swatch swatch;
};

// Where the label starts, right of the swatch at the entry's left edge.
inline constexpr double kLegendLabelOffset = 30.0;

// The width an entry takes in a row or a column, label and gap included.
double LegendEntryWidth(const LegendEntry& entry);

// The swatch of an entry, its left edge at `at.x`, centred on `at.y`.
void DrawSwatch(SvgDocument& doc, Point at, const LegendEntry& entry);

// One row of entries just above the frame, ending at its right edge.
void DrawLegendRow(SvgDocument& doc, const Frame& frame, const std::vector<LegendEntry>& entries,
                   std::string_view id);

// A column of entries from `at` (top left) downwards; with `boxed`, on a
// white box that lets the data show through a little, for a legend inside
// a panel.
void DrawLegendColumn(SvgDocument& doc, Point at, const std::vector<LegendEntry>& entries,
                      bool boxed, std::string_view id);

// The height DrawLegendColumn() takes for `entries` with a box.
double LegendBoxHeight(std::size_t entries);

// The width of a column of entries with a box.
double LegendBoxWidth(const std::vector<LegendEntry>& entries);

// What a panel has drawn, for keeping a legend off it: line segments and
// boxes, in page coordinates.
class DrawnParts {
 public:
  void AddSegment(Point from, Point to);
  void AddPolyline(const std::vector<Point>& points);
  void AddBox(double x, double y, double width, double height);
  // Whether anything drawn touches the box.
  bool Touches(double x, double y, double width, double height) const;

 private:
  struct Segment {
    Point from;
    Point to;
  };
  std::vector<Segment> segments_;
  std::vector<Segment> boxes_;  // top left and bottom right
};

enum class Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

// The top left of a box of the given size in the first corner of the frame,
// in the order given and `margin` inside the frame, that touches nothing
// drawn; false when every corner is taken.
bool FreeCorner(const Frame& frame, double width, double height, double margin,
                const std::vector<Corner>& order, const DrawnParts& drawn, Point* at);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_LEGEND_H_
