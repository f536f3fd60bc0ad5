/*
 * Draws legends as swatches followed by labels, and finds a corner of a panel where a legend
 * covers nothing recorded as drawn. Row and column share LegendEntryWidth() and DrawSwatch(), so
 * both use one spacing. DrawnParts collects segments and boxes in page coordinates, and
 * FreeCorner() tests each candidate corner against them, so they must be added before it is asked.
 */
#include "draw/legend.h"

#include <algorithm>
#include <cmath>

namespace dsdplot {

namespace {

// Rough width of a 13 px label character.
constexpr double kCharWidth = 7.4;
// Between the end of one label and the next entry.
constexpr double kEntryGap = 18.0;
constexpr double kRowHeight = 22.0;
constexpr double kBoxPadding = 8.0;

}  // namespace

// An estimate, as no font is measured: a label of 10 characters gives 30 + 74 + 18 = 122. size()
// counts bytes, so multi-byte UTF-8 characters make the entry wider.
double LegendEntryWidth(const LegendEntry& entry) {
  return kLegendLabelOffset + kCharWidth * static_cast<double>(entry.label.size()) + kEntryGap;
}

void DrawSwatch(SvgDocument& doc, Point at, const LegendEntry& entry) {
  const std::string colour(entry.colour);
  switch (entry.swatch) {
    case Swatch::kDot:
      // Dot and box are centred at 11, the middle of the 22 wide line sample, so mixed swatches
      // line up in a column.
      doc.Circle({at.x + 11.0, at.y}, 3.5, Attr("fill", colour));
      return;
    case Swatch::kBox:
      doc.Rect(at.x + 4.0, at.y - 6.0, 14.0, 12.0, Attr("fill", colour));
      return;
    case Swatch::kLine:
    case Swatch::kDashed: {
      std::string style = Attr("stroke", colour) + R"( stroke-width="2")";
      if (entry.swatch == Swatch::kDashed) style += R"( stroke-dasharray="6 3")";
      doc.Line({at.x, at.y}, {at.x + 22.0, at.y}, style);
      return;
    }
  }
}

void DrawLegendRow(SvgDocument& doc, const Frame& frame, const std::vector<LegendEntry>& entries,
                   std::string_view id) {
  double width = 0.0;
  for (const LegendEntry& entry : entries) width += LegendEntryWidth(entry);
  double x = frame.right() - width;
  const double y = frame.y - 16.0;
  doc.BeginGroup(Attr("id", id));
  for (const LegendEntry& entry : entries) {
    DrawSwatch(doc, {x, y}, entry);
    doc.Text({x + kLegendLabelOffset, y}, entry.label, R"(dy="0.35em")");
    x += LegendEntryWidth(entry);
  }
  doc.EndGroup();
}

double LegendBoxHeight(std::size_t entries) {
  return kRowHeight * static_cast<double>(entries) + kBoxPadding;
}

double LegendBoxWidth(const std::vector<LegendEntry>& entries) {
  double width = 0.0;
  for (const LegendEntry& entry : entries) width = std::max(width, LegendEntryWidth(entry));
  return width;
}

void DrawLegendColumn(SvgDocument& doc, Point at, const std::vector<LegendEntry>& entries,
                      bool boxed, std::string_view id) {
  doc.BeginGroup(Attr("id", id));
  double x = at.x;
  double y = at.y;
  if (boxed) {
    doc.Rect(at.x, at.y, LegendBoxWidth(entries), LegendBoxHeight(entries.size()),
             R"(fill="#ffffff" fill-opacity="0.85" stroke="#bbbbbb")");
    x += 6.0;
    // Half the padding plus half a row (4 + 11), which centres the rows in a box of
    // LegendBoxHeight(): three entries take 3 * 22 + 8 = 74.
    y += 15.0;
  }
  for (const LegendEntry& entry : entries) {
    DrawSwatch(doc, {x, y}, entry);
    doc.Text({x + kLegendLabelOffset, y}, entry.label, R"(dy="0.35em")");
    y += kRowHeight;
  }
  doc.EndGroup();
}

// A segment with an end that is not finite is dropped, so a NaN point inside a polyline removes
// both segments that meet there.
void DrawnParts::AddSegment(Point from, Point to) {
  if (std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) &&
      std::isfinite(to.y)) {
    segments_.push_back({from, to});
  }
}

void DrawnParts::AddPolyline(const std::vector<Point>& points) {
  for (std::size_t i = 1; i < points.size(); ++i) AddSegment(points[i - 1], points[i]);
}

void DrawnParts::AddBox(double x, double y, double width, double height) {
  boxes_.push_back({{x, y}, {x + width, y + height}});
}

bool DrawnParts::Touches(double x, double y, double width, double height) const {
  const double x1 = x + width;
  const double y1 = y + height;
  // The comparisons are strict: boxes that merely share an edge do not touch, whereas a segment
  // lying on the edge does, further down.
  for (const Segment& b : boxes_) {
    if (b.from.x < x1 && b.to.x > x && b.from.y < y1 && b.to.y > y) return true;
  }
  // A segment touches the box when the part of it between the box's left
  // and right edges reaches between its top and bottom (Liang-Barsky).
  for (const Segment& s : segments_) {
    // t0 to t1 is the stretch of the segment still inside, cut by one box edge per k. For a 10 by
    // 10 box at the origin and a segment from (-10, 5) to (10, 5), the left edge raises t0 to 0.5
    // and the right leaves t1 at 1, so it touches.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = s.to.x - s.from.x;
    const double dy = s.to.y - s.from.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {s.from.x - x, x1 - s.from.x, s.from.y - y, y1 - s.from.y};
    bool outside = false;
    for (int k = 0; k < 4 && !outside; ++k) {
      // Parallel to this edge, so there is no crossing to divide for: the segment lies wholly
      // beyond the edge or is not cut by it.
      if (p[k] == 0.0) {
        outside = q[k] < 0.0;
      } else if (p[k] < 0.0) {
        t0 = std::max(t0, q[k] / p[k]);
      } else {
        t1 = std::min(t1, q[k] / p[k]);
      }
    }
    if (!outside && t0 <= t1) return true;
  }
  return false;
}

bool FreeCorner(const Frame& frame, double width, double height, double margin,
                const std::vector<Corner>& order, const DrawnParts& drawn, Point* at) {
  const auto place = [&](Corner corner) {
    const bool left = corner == Corner::kTopLeft || corner == Corner::kBottomLeft;
    const bool top = corner == Corner::kTopLeft || corner == Corner::kTopRight;
    return Point{left ? frame.x + margin : frame.right() - margin - width,
                 top ? frame.y + margin : frame.bottom() - margin - height};
  };
  const auto free = std::find_if(order.begin(), order.end(), [&](Corner corner) {
    const Point candidate = place(corner);
    return !drawn.Touches(candidate.x, candidate.y, width, height);
  });
  // `*at` keeps its old value on failure.
  if (free == order.end()) return false;
  *at = place(*free);
  return true;
}

}  // namespace dsdplot
