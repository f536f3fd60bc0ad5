// The parts that dsdplot's pages share: panel frames, attributes, headings,
// axis titles, borders, notes, the value axes with their grid lines and the
// colour bar. Each draws into an SvgDocument at the coordinates it is given.
// Axes are drawn outside the frame (ticks and labels point away from the
// data); grid lines run only at labelled ticks.
#ifndef DSDEVAL_DRAW_PAGE_PARTS_H_
#define DSDEVAL_DRAW_PAGE_PARTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "draw/palette.h"
#include "draw/scale.h"
#include "draw/svg_document.h"

namespace dsdplot {

// A panel's plot area, in page coordinates.
struct Frame {
  double x;
  double y;
  double width;
  double height;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  Point centre() const { return {x + width / 2.0, y + height / 2.0}; }
};

enum class Side { kLeft, kRight };

// name="value".
std::string Attr(std::string_view name, std::string_view value);

// The page's title and the grey line under it, from the left edge `x`.
void DrawPageTitle(SvgDocument& doc, double x, std::string_view title, std::string_view subtitle);

// The panel's heading, above its top left corner.
void DrawHeading(SvgDocument& doc, const Frame& frame, std::string_view text);

// An axis title centred at `at`, turned upright when `vertical`.
void DrawAxisTitle(SvgDocument& doc, Point at, std::string_view text, bool vertical);

void DrawBorder(SvgDocument& doc, const Frame& frame, std::string_view id);

// A grey note in the middle of the panel ("no precipitation").
void DrawNote(SvgDocument& doc, const Frame& frame, std::string_view text);

// Horizontal grid lines at the labelled ticks of a value scale.
void DrawValueGrid(SvgDocument& doc, const Frame& frame, const Scale& scale);

// Vertical grid lines at the labelled ticks of a scale across the frame.
void DrawBottomGrid(SvgDocument& doc, const Frame& frame, const Scale& scale);

// Ticks and labels of a horizontal value axis under the frame: long ticks
// at the labels, short ones between.
void DrawBottomAxis(SvgDocument& doc, const Frame& frame, const Scale& scale, std::string_view id);

// Ticks and labels of a vertical value axis on one side of the frame:
// long ticks at the labels, short ones between.
void DrawValueAxis(SvgDocument& doc, const Frame& frame, const Scale& scale, Side side,
                   std::string_view id);

// The ids and the title of a colour bar.
struct ColourBarLabels {
  std::string_view id;
  std::string_view frame_id;
  std::string_view axis_id;
  std::string_view title;
  double title_offset;  // from the bar's right edge to the title's centre
};

// The colour ramp of ImageColour() as a bar right of the frame, with the
// logarithmic axis of the values the colours stand for.
void DrawColourBar(SvgDocument& doc, const Frame& frame, const Scale& colour,
                   const ColourBarLabels& labels);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_PAGE_PARTS_H_
