/*
 * Builds an SVG page as one growing string. The constructor writes the XML header and opens the
 * root element, the drawing calls append to it, and Finish() closes the root and gives the string
 * away. Coordinates go through FormatCoordinate() and shown text through EscapeText(), while
 * attributes and raw markup must already be valid XML. Each BeginGroup() needs its EndGroup()
 * before Finish().
 */
#include "draw/svg_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace dsdplot {

namespace {

// Length of the well-formed UTF-8 sequence at text[i] of a character that
// XML allows, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms, so
  // none of them may lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a text cut inside a
  // character.
  if (i + length > text.size()) return 0;
  for (std::size_t j = 1; j < length; ++j) {
    const auto next = static_cast<unsigned char>(text[i + j]);
    if ((next & 0xC0) != 0x80) return 0;
  }
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second > 0x9F) return 0;  // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second > 0x8F) return 0;  // beyond U+10FFFF
  // U+FFFE and U+FFFF are well-formed but no XML characters.
  if (lead == 0xEF && second == 0xBF && static_cast<unsigned char>(text[i + 2]) >= 0xBE) return 0;
  return length;
}

bool Finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::string FormatCoordinate(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s(text);
  // Small negative values such as -0.004 round to "-0.00".
  if (s == "-0.00") s = "0.00";
  return s;
}

// Quotes pass unchanged, so the result fits between tags but not inside a quoted attribute value.
std::string EscapeText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      // Only this one byte is given up and decoding resumes at the next: 0xC3 followed by 'a'
      // becomes "?a". Control characters, tab and newline included, end here too.
      out += '?';
    }
    ++i;
  }
  return out;
}

SvgDocument::SvgDocument(double width, double height) {
  const std::string w = FormatCoordinate(width);
  const std::string h = FormatCoordinate(height);
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The viewBox repeats the width and height, so one coordinate unit is one unit of the page size.
  out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
          "\" viewBox=\"0 0 " + w + " " + h +
          "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"13\">\n";
}

void SvgDocument::BeginGroup(std::string_view attributes) {
  out_ += "<g ";
  out_ += attributes;
  out_ += ">\n";
}

void SvgDocument::EndGroup() { out_ += "</g>\n"; }

void SvgDocument::Line(Point from, Point to, std::string_view attributes) {
  if (!Finite(from) || !Finite(to)) return;
  out_ += "<line x1=\"" + FormatCoordinate(from.x) + "\" y1=\"" + FormatCoordinate(from.y) +
          "\" x2=\"" + FormatCoordinate(to.x) + "\" y2=\"" + FormatCoordinate(to.y) + "\" ";
  out_ += attributes;
  out_ += "/>\n";
}

void SvgDocument::Rect(double x, double y, double width, double height,
                       std::string_view attributes) {
  if (!Finite({x, y}) || !Finite({width, height})) return;
  out_ += "<rect x=\"" + FormatCoordinate(x) + "\" y=\"" + FormatCoordinate(y) + "\" width=\"" +
          FormatCoordinate(width) + "\" height=\"" + FormatCoordinate(height) + "\" ";
  out_ += attributes;
  out_ += "/>\n";
}

void SvgDocument::Circle(Point centre, double radius, std::string_view attributes) {
  if (!Finite(centre) || !std::isfinite(radius)) return;
  out_ += "<circle cx=\"" + FormatCoordinate(centre.x) + "\" cy=\"" + FormatCoordinate(centre.y) +
          "\" r=\"" + FormatCoordinate(radius) + "\" ";
  out_ += attributes;
  out_ += "/>\n";
}

void SvgDocument::Polyline(const std::vector<Point>& points, std::string_view attributes) {
  // Counted before anything is written, so a line with too few points leaves no half-open element.
  const auto finite = std::count_if(points.begin(), points.end(), Finite);
  if (finite < 2) return;
  out_ += "<polyline points=\"";
  bool first = true;
  for (const Point& p : points) {
    // The neighbours of a skipped point are joined by a straight stroke; a caller who wants a gap
    // must draw separate polylines.
    if (!Finite(p)) continue;
    if (!first) out_ += ' ';
    first = false;
    out_ += FormatCoordinate(p.x) + "," + FormatCoordinate(p.y);
  }
  // Without this SVG would fill the shape with black. The attributes must not hold a second fill,
  // as XML forbids repeating an attribute.
  out_ += "\" fill=\"none\" ";
  out_ += attributes;
  out_ += "/>\n";
}

void SvgDocument::Text(Point at, std::string_view text, std::string_view attributes) {
  if (!Finite(at)) return;
  out_ += "<text x=\"" + FormatCoordinate(at.x) + "\" y=\"" + FormatCoordinate(at.y) + "\" ";
  out_ += attributes;
  out_ += ">" + EscapeText(text) + "</text>\n";
}

void SvgDocument::Raw(std::string_view markup) {
  out_ += markup;
  out_ += '\n';
}

std::string SvgDocument::Finish() {
  out_ += "</svg>\n";
  // A member is not moved by a plain return, so this saves copying the page; out_ holds no usable
  // document afterwards.
  return std::move(out_);
}

}  // namespace dsdplot
