/*
 * Writes the parts that panels share as SVG: titles, borders, grids, axes, notes and the colour
 * bar. Grids and axes both walk Scale::Ticks() and place each tick with Scale::Map(), so grid
 * lines meet their ticks when both are given the same scale. A tick with an empty label is a minor
 * one: it gets a short mark, but neither text nor a grid line.
 */
#include "draw/page_parts.h"

#include "draw/colour_map.h"

namespace dsdplot {

// Adds no space around the pair, so whatever is appended to it has to start with one.
std::string Attr(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + std::string(value) + "\"";
}

void DrawPageTitle(SvgDocument& doc, double x, std::string_view title, std::string_view subtitle) {
  doc.Text({x, 38.0}, title, R"(id="title" font-size="22" font-weight="bold")");
  doc.Text({x, 62.0}, subtitle, Attr("fill", kSubtitleColour));
}

void DrawHeading(SvgDocument& doc, const Frame& frame, std::string_view text) {
  doc.Text({frame.x, frame.y - 12.0}, text, R"(font-size="15" font-weight="bold")");
}

void DrawAxisTitle(SvgDocument& doc, Point at, std::string_view text, bool vertical) {
  std::string attributes = R"(font-size="14" text-anchor="middle")";
  // Turned about its own anchor point, so the text stays centred on `at` and reads upwards.
  if (vertical) {
    attributes +=
        " transform=\"rotate(-90 " + FormatCoordinate(at.x) + " " + FormatCoordinate(at.y) + ")\"";
  }
  doc.Text(at, text, attributes);
}

void DrawBorder(SvgDocument& doc, const Frame& frame, std::string_view id) {
  doc.Rect(frame.x, frame.y, frame.width, frame.height,
           Attr("id", id) + R"( fill="none" stroke="#000000" stroke-width="1")");
}

// The white stroke is painted before the fill, so it forms a halo that sets the text off from what
// lies behind without eating into the letters.
void DrawNote(SvgDocument& doc, const Frame& frame, std::string_view text) {
  doc.Text(frame.centre(), text,
           R"(class="note" font-size="16" fill="#666666" text-anchor="middle" )"
           R"(stroke="#ffffff" stroke-width="5" paint-order="stroke")");
}

void DrawValueGrid(SvgDocument& doc, const Frame& frame, const Scale& scale) {
  for (const Tick& tick : scale.Ticks()) {
    if (tick.label.empty()) continue;
    const double y = scale.Map(tick.value);
    doc.Line({frame.x, y}, {frame.right(), y}, Attr("stroke", kGridColour));
  }
}

void DrawBottomGrid(SvgDocument& doc, const Frame& frame, const Scale& scale) {
  for (const Tick& tick : scale.Ticks()) {
    if (tick.label.empty()) continue;
    const double x = scale.Map(tick.value);
    doc.Line({x, frame.y}, {x, frame.bottom()}, Attr("stroke", kGridColour));
  }
}

void DrawBottomAxis(SvgDocument& doc, const Frame& frame, const Scale& scale, std::string_view id) {
  // The tick lines pass no style of their own and take the group's black stroke; the labels must
  // set stroke to none, or they would inherit it and look bold.
  doc.BeginGroup(Attr("id", id) + R"( stroke="#000000")");
  for (const Tick& tick : scale.Ticks()) {
    const double x = scale.Map(tick.value);
    doc.Line({x, frame.bottom()}, {x, frame.bottom() + (tick.label.empty() ? 3.0 : 6.0)}, "");
    if (!tick.label.empty()) {
      doc.Text({x, frame.bottom() + 21.0}, tick.label, R"(stroke="none" text-anchor="middle")");
    }
  }
  doc.EndGroup();
}

void DrawValueAxis(SvgDocument& doc, const Frame& frame, const Scale& scale, Side side,
                   std::string_view id) {
  const double edge = side == Side::kLeft ? frame.x : frame.right();
  // The sign carries marks and labels away from the frame: on the left a labelled tick runs from
  // edge to edge - 6 and its text ends at edge - 9.
  const double outward = side == Side::kLeft ? -1.0 : 1.0;
  const std::string anchor = side == Side::kLeft ? "end" : "start";
  doc.BeginGroup(Attr("id", id) + R"( stroke="#000000")");
  for (const Tick& tick : scale.Ticks()) {
    const double y = scale.Map(tick.value);
    const double length = tick.label.empty() ? 3.0 : 6.0;
    doc.Line({edge, y}, {edge + outward * length, y}, "");
    if (!tick.label.empty()) {
      doc.Text({edge + outward * 9.0, y}, tick.label,
               R"(stroke="none" dy="0.35em" text-anchor=")" + anchor + "\"");
    }
  }
  doc.EndGroup();
}

void DrawColourBar(SvgDocument& doc, const Frame& frame, const Scale& colour,
                   const ColourBarLabels& labels) {
  const Frame bar{frame.right() + 14.0, frame.y, 18.0, frame.height};
  constexpr std::int32_t kSteps = 100;
  doc.BeginGroup(Attr("id", labels.id) + R"( shape-rendering="crispEdges")");
  for (std::int32_t i = 0; i < kSteps; ++i) {
    const double step = bar.height / kSteps;
    // Each step takes the colour at its middle, from 0.005 at the bottom to 0.995 at the top.
    const double fraction = (static_cast<double>(i) + 0.5) / kSteps;
    doc.Rect(bar.x, bar.bottom() - step * (i + 1), bar.width, step,
             Attr("fill", ImageColour(fraction)));
  }
  doc.EndGroup();
  DrawBorder(doc, bar, labels.frame_id);
  // The axis is logarithmic whatever `colour` is, so `colour` must be a logarithmic scale for the
  // labels to stand beside the colours of their counts. The bottom is given before the top because
  // page y grows downwards and low values belong below.
  const Scale axis = Scale::Log(colour.data(), bar.bottom(), bar.y);
  DrawValueAxis(doc, bar, axis, Side::kRight, labels.axis_id);
  DrawAxisTitle(doc, {bar.right() + labels.title_offset, frame.centre().y}, labels.title, true);
}

}  // namespace dsdplot
