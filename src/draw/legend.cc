#include "draw/legend.h"

#include <algorithm>

namespace dsdplot {

namespace {

// Rough width of a 13 px label character.
constexpr double kCharWidth = 7.4;
// Between the end of one label and the next entry.
constexpr double kEntryGap = 18.0;
constexpr double kRowHeight = 22.0;
constexpr double kBoxPadding = 8.0;

}  // namespace

double LegendEntryWidth(const LegendEntry& entry) {
  return kLegendLabelOffset + kCharWidth * static_cast<double>(entry.label.size()) + kEntryGap;
}

void DrawSwatch(SvgDocument& doc, Point at, const LegendEntry& entry) {
  const std::string colour(entry.colour);
  switch (entry.swatch) {
    case Swatch::kDot:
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

void DrawLegendColumn(SvgDocument& doc, Point at, const std::vector<LegendEntry>& entries,
                      bool boxed, std::string_view id) {
  doc.BeginGroup(Attr("id", id));
  double x = at.x;
  double y = at.y;
  if (boxed) {
    double width = 0.0;
    for (const LegendEntry& entry : entries) width = std::max(width, LegendEntryWidth(entry));
    doc.Rect(at.x, at.y, width, LegendBoxHeight(entries.size()),
             R"(fill="#ffffff" fill-opacity="0.85" stroke="#bbbbbb")");
    x += 6.0;
    y += 15.0;
  }
  for (const LegendEntry& entry : entries) {
    DrawSwatch(doc, {x, y}, entry);
    doc.Text({x + kLegendLabelOffset, y}, entry.label, R"(dy="0.35em")");
    y += kRowHeight;
  }
  doc.EndGroup();
}

}  // namespace dsdplot
