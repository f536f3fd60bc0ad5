// A small writer of SVG text.
//
// Elements are appended one per line in the order they are drawn; later
// elements paint over earlier ones. Coordinates are written with two
// decimals; an element with a coordinate that is no finite number (a value
// a scale cannot place) is left out, as is a polyline's such point, so the
// page never holds "nan" or "inf". Attribute texts passed in (style, id, class) are written as
// given; Text() escapes its content for XML and keeps only printable ASCII
// and the well-formed UTF-8 of characters that XML allows, writing one '?'
// for every other byte, so any file name can be shown.
#ifndef DSDEVAL_DRAW_SVG_DOCUMENT_H_
#define DSDEVAL_DRAW_SVG_DOCUMENT_H_

#include <string>
#include <string_view>
#include <vector>

namespace dsdplot {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

class SvgDocument {
 public:
  SvgDocument(double width, double height);

  // attributes: extra attribute text for the element, e.g. `id="x" fill="red"`.
  void BeginGroup(std::string_view attributes);
  void EndGroup();
  void Line(Point from, Point to, std::string_view attributes);
  void Rect(double x, double y, double width, double height, std::string_view attributes);
  void Circle(Point centre, double radius, std::string_view attributes);
  // Needs at least two points with finite coordinates.
  void Polyline(const std::vector<Point>& points, std::string_view attributes);
  void Text(Point at, std::string_view text, std::string_view attributes);
  // Raw markup, for definitions such as clip paths.
  void Raw(std::string_view markup);

  // The complete document; call once, after the last element.
  std::string Finish();

 private:
  std::string out_;
};

// A coordinate as written into the document.
std::string FormatCoordinate(double value);

// text made safe as XML character data.
std::string EscapeText(std::string_view text);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_SVG_DOCUMENT_H_
