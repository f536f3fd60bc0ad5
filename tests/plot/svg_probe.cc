/*
 * Reads a drawn page back into numbers with string searches and regular expressions instead of an
 * XML parser. That works on markup of a fixed shape: one element per line, double-quoted
 * attributes, the id first in a group's tag, and no group inside another. Callers usually cut out
 * a group's body with Group and pass it to Points, Rects, Labels or Lines, which split it into
 * elements and read their attributes. AxisProbe goes the other way and turns tick labels into a
 * mapping from values to page coordinates. Missing numbers come back as NaN and missing texts as
 * empty.
 */
#include "svg_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

namespace dsdplot_test {

namespace {

// The leading whitespace in the pattern keeps a request for x from matching cx, or width from
// matching stroke-width. The closing quote must follow the number, so a value with a unit gives
// NaN, which fails any later comparison for nearness.
double Attribute(const std::string& element, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([-0-9.eE+]+)\"");
  std::smatch match;
  if (!std::regex_search(element, match, pattern)) return std::nan("");
  return std::stod(match[1].str());
}

// A missing attribute and an empty one both give an empty text. Entities are returned as written,
// not decoded.
std::string TextAttribute(const std::string& element, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
}

// Every element <tag .../> or <tag ...>text</tag> of one line each.
std::vector<std::string> Elements(const std::string& markup, const std::string& tag) {
  std::vector<std::string> found;
  // The whitespace after the tag name stops longer names that begin the same way. A match runs to
  // the end of its line, so two elements on one line would come back as one.
  const std::regex pattern("<" + tag + "\\s[^\\n]*");
  // The iterator refers to the pattern and the markup without copying them, so both have to
  // outlive the loop.
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

// Positions closer than this are the same; coordinates have two decimals.
constexpr double kSame = 0.01;

// A NaN on either side is never the same as anything, so elements lacking a coordinate drop out of
// the comparisons.
bool Same(double a, double b) { return std::fabs(a - b) <= kSame; }

// The opening tag <g id="ID" ...>, or an empty text.
std::string GroupTag(const std::string& svg, std::string_view id) {
  // The closing quote is part of the search, so an id that is merely the beginning of a longer one
  // does not match.
  const std::size_t start = svg.find("<g id=\"" + std::string(id) + "\"");
  if (start == std::string::npos) return {};
  return svg.substr(start, svg.find('>', start) + 1 - start);
}

// An attribute of the element, else of the group around it.
std::string Inherited(const std::string& element, const std::string& group,
                      const std::string& name) {
  // Looks one level up only, and an attribute that is present but empty counts as absent.
  const std::string own = TextAttribute(element, name);
  return own.empty() ? TextAttribute(group, name) : own;
}

// The drawn elements of markup in document order, with their tag names.
std::vector<std::pair<std::string, std::string>> Drawn(const std::string& markup) {
  // Searches for all tags in one pass, because separate calls of Elements would lose the order
  // between kinds that Legend depends on.
  std::vector<std::pair<std::string, std::string>> found;
  const std::regex pattern("<(line|polyline|circle|rect|text)\\s[^\\n]*");
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back({(*it)[1].str(), it->str()});
  }
  return found;
}

// Circles and rectangles take their colour from the fill and are never dashed. Lines and polylines
// take it from the stroke, and any non-empty dash pattern, their own or the group's, makes them
// dashed.
Look LookOf(const std::string& tag, const std::string& element, const std::string& group) {
  if (tag == "circle") return {true, Inherited(element, group, "fill"), false};
  if (tag == "rect") return {false, Inherited(element, group, "fill"), false, true};
  return {false, Inherited(element, group, "stroke"),
          !Inherited(element, group, "stroke-dasharray").empty()};
}

}  // namespace

// Returns what lies between the opening tag and the first closing one, so a nested group would cut
// the body short. An unknown id gives an empty text, in which the other readers find nothing.
std::string Group(const std::string& svg, std::string_view id) {
  const std::string open = "<g id=\"" + std::string(id) + "\"";
  const std::size_t start = svg.find(open);
  if (start == std::string::npos) return {};
  const std::size_t body = svg.find('>', start) + 1;
  const std::size_t end = svg.find("</g>", body);
  return svg.substr(body, end - body);
}

// Separates a group that is absent from one that is empty, which Group reports alike.
bool HasGroup(const std::string& svg, std::string_view id) {
  return svg.find("<g id=\"" + std::string(id) + "\"") != std::string::npos;
}

// Vertices and circle centres are merged in document order, so a series with a joined pair
// followed by two lone points yields four points in the order drawn.
std::vector<XY> Points(const std::string& markup) {
  std::vector<XY> points;
  const std::regex element("<(polyline|circle)\\s[^\\n]*");
  const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string text = it->str();
    if ((*it)[1] == "circle") {
      points.push_back({Attribute(text, "cx"), Attribute(text, "cy")});
      continue;
    }
    // Kept in a named variable because the iterator below points into it.
    const std::string list = TextAttribute(text, "points");
    for (auto p = std::sregex_iterator(list.begin(), list.end(), pair); p != std::sregex_iterator();
         ++p) {
      points.push_back({std::stod((*p)[1].str()), std::stod((*p)[2].str())});
    }
  }
  return points;
}

// Takes the fill from the rectangle itself and not from its group, so an inherited colour appears
// as an empty text.
std::vector<Box> Rects(const std::string& markup) {
  std::vector<Box> boxes;
  for (const std::string& e : Elements(markup, "rect")) {
    boxes.push_back({Attribute(e, "x"), Attribute(e, "y"), Attribute(e, "width"),
                     Attribute(e, "height"), TextAttribute(e, "fill")});
  }
  return boxes;
}

std::vector<Label> Labels(const std::string& markup) {
  std::vector<Label> labels;
  // Captures text that directly precedes the closing tag. If there is none, the match is empty and
  // the label keeps its position with an empty text.
  const std::regex content(">([^<]*)</text>");
  for (const std::string& e : Elements(markup, "text")) {
    std::smatch match;
    std::regex_search(e, match, content);
    Label label{Attribute(e, "x"), Attribute(e, "y"), match[1].str()};
    const std::string transform = TextAttribute(e, "transform");
    const std::regex rotate("^rotate\\((-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)\\)$");
    std::smatch turn;
    if (std::regex_match(transform, turn, rotate)) {
      // Upright means a quarter turn about the label's own anchor, as in rotate(-90 20 300) for a
      // text at 20, 300. Turning about another point would move the text away from its x and y, so
      // that does not count.
      label.upright = std::stod(turn[1].str()) == -90.0 &&
                      Same(std::stod(turn[2].str()), label.x) &&
                      Same(std::stod(turn[3].str()), label.y);
    }
    labels.push_back(label);
  }
  return labels;
}

// The ends stay in the order written, so callers that need left and right must compare them or
// rely on that order.
std::vector<Segment> Lines(const std::string& markup) {
  std::vector<Segment> lines;
  for (const std::string& e : Elements(markup, "line")) {
    lines.push_back(
        {{Attribute(e, "x1"), Attribute(e, "y1")}, {Attribute(e, "x2"), Attribute(e, "y2")}});
  }
  return lines;
}

// Frames are rectangles with an id of their own, not groups, so all rectangles of the page are
// searched. An unknown id gives a box of NaN, which no coordinate matches.
Box Frame(const std::string& svg, std::string_view id) {
  const std::string key = "id=\"" + std::string(id) + "\"";
  for (const std::string& e : Elements(svg, "rect")) {
    if (e.find(key) != std::string::npos) {
      return {Attribute(e, "x"), Attribute(e, "y"), Attribute(e, "width"), Attribute(e, "height"),
              TextAttribute(e, "fill")};
    }
  }
  return {std::nan(""), std::nan(""), std::nan(""), std::nan(""), ""};
}

std::int32_t Count(const std::string& svg, std::string_view text) {
  std::int32_t n = 0;
  // Moves on by one character, not by the length of the text, so overlapping occurrences count
  // too: "aa" is found twice in "aaa".
  for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) {
    ++n;
  }
  return n;
}

// The opening tag is fetched separately because Group leaves it out, and it may carry the colour
// and dashes the elements inherit.
std::vector<Look> Looks(const std::string& svg, std::string_view group_id) {
  const std::string group = GroupTag(svg, group_id);
  std::vector<Look> looks;
  for (const auto& [tag, element] : Drawn(Group(svg, group_id))) {
    if (tag == "line" || tag == "polyline" || tag == "circle") {
      looks.push_back(LookOf(tag, element, group));
    }
  }
  return looks;
}

// Pairs each sample with the text that follows it. The sample fills next, and the text completes
// the entry and stores it. When several samples precede a text the last one wins, and a text
// without a new sample is skipped.
std::vector<LegendEntry> Legend(const std::string& svg, std::string_view id) {
  const std::string group = GroupTag(svg, id);
  std::vector<LegendEntry> entries;
  LegendEntry next;
  bool have_sample = false;
  for (const auto& [tag, element] : Drawn(Group(svg, id))) {
    if (tag == "line") {
      const double x1 = Attribute(element, "x1");
      const double x2 = Attribute(element, "x2");
      // A line may be drawn in either direction, so its ends are sorted. A circle with centre 100
      // and radius 3 likewise spans 97 to 103.
      next.sample_left = std::min(x1, x2);
      next.sample_right = std::max(x1, x2);
      next.sample_y = Attribute(element, "y1");
    } else if (tag == "circle") {
      const double r = Attribute(element, "r");
      next.sample_left = Attribute(element, "cx") - r;
      next.sample_right = Attribute(element, "cx") + r;
      next.sample_y = Attribute(element, "cy");
    } else if (tag == "rect") {
      next.sample_left = Attribute(element, "x");
      next.sample_right = next.sample_left + Attribute(element, "width");
      next.sample_y = Attribute(element, "y") + Attribute(element, "height") / 2.0;
    } else if (tag == "text" && have_sample) {
      const Label label = Labels(element).front();
      next.label = label.text;
      next.label_x = label.x;
      next.label_y = label.y;
      entries.push_back(next);
      // Clearing the flag keeps a second line of text from becoming an entry with the previous
      // sample.
      have_sample = false;
      continue;
    } else {
      continue;
    }
    // Reached by line, circle and rect samples alone; the text and other branches have already
    // continued.
    next.look = LookOf(tag, element, group);
    have_sample = true;
  }
  return entries;
}

// Picks from loose lines those that start on the given edge, stand at right angles to it and point
// into the frame. The result is sorted along the edge, whatever the drawing order.
std::vector<TickMark> InnerTicks(const std::vector<Segment>& lines, const Box& frame, Edge edge) {
  const bool on_horizontal_edge = edge == Edge::kTop || edge == Edge::kBottom;
  const double edge_at = edge == Edge::kTop      ? frame.y
                         : edge == Edge::kBottom ? frame.y + frame.height
                         : edge == Edge::kLeft   ? frame.x
                                                 : frame.x + frame.width;
  // Into the frame is down from the top edge, up from the bottom one, ...
  const double inward = edge == Edge::kTop || edge == Edge::kLeft ? 1.0 : -1.0;
  const double across = on_horizontal_edge ? frame.height : frame.width;
  std::vector<TickMark> ticks;
  for (const Segment& line : lines) {
    // Along: the coordinate along the edge; depth: across it.
    const double along1 = on_horizontal_edge ? line.from.x : line.from.y;
    const double along2 = on_horizontal_edge ? line.to.x : line.to.y;
    const double depth1 = on_horizontal_edge ? line.from.y : line.from.x;
    const double depth2 = on_horizontal_edge ? line.to.y : line.to.x;
    // A tick keeps its coordinate along the edge. This drops slanted lines and those running
    // parallel to the edge.
    if (!Same(along1, along2)) continue;
    const double lo = on_horizontal_edge ? frame.x : frame.y;
    if (along1 < lo - kSame ||
        along1 > lo + (on_horizontal_edge ? frame.width : frame.height) + kSame) {
      continue;
    }
    double other = 0.0;
    // Either end may be the one on the edge, so the other gives the depth.
    if (Same(depth1, edge_at)) {
      other = depth2;
    } else if (Same(depth2, edge_at)) {
      other = depth1;
    } else {
      continue;
    }
    // The sign makes inward positive: from a bottom edge at 500 up to 494 gives 6. Outward ticks
    // turn negative and are dropped below, as are grid lines, which reach half the frame or more.
    const double length = (other - edge_at) * inward;
    if (length > kSame && length < across / 2.0) ticks.push_back({along1, length});
  }
  std::sort(ticks.begin(), ticks.end(),
            [](const TickMark& a, const TickMark& b) { return a.at < b.at; });
  return ticks;
}

// Takes the lines of the axis group as they come, unsorted and with no check against a frame.
// Ticks of a vertical axis are horizontal, so their position is y and their length is measured in
// x.
std::vector<TickMark> AxisTicks(const std::string& svg, std::string_view axis_id, bool vertical) {
  std::vector<TickMark> ticks;
  for (const Segment& line : Lines(Group(svg, axis_id))) {
    ticks.push_back(vertical ? TickMark{line.from.y, std::fabs(line.to.x - line.from.x)}
                             : TickMark{line.from.x, std::fabs(line.to.y - line.from.y)});
  }
  return ticks;
}

// Both ends must touch the frame's opposite sides, so a tick or a partial line does not count,
// while the drawing direction is irrelevant.
bool HasLineAcross(const std::vector<Segment>& lines, const Box& frame, bool horizontal,
                   double at) {
  for (const Segment& line : lines) {
    if (horizontal && Same(line.from.y, at) && Same(line.to.y, at) &&
        Same(std::min(line.from.x, line.to.x), frame.x) &&
        Same(std::max(line.from.x, line.to.x), frame.x + frame.width)) {
      return true;
    }
    if (!horizontal && Same(line.from.x, at) && Same(line.to.x, at) &&
        Same(std::min(line.from.y, line.to.y), frame.y) &&
        Same(std::max(line.from.y, line.to.y), frame.y + frame.height)) {
      return true;
    }
  }
  return false;
}

Box Page(const std::string& svg) {
  const std::vector<std::string> root = Elements(svg, "svg");
  if (root.empty()) return {std::nan(""), std::nan(""), std::nan(""), std::nan(""), ""};
  // The size comes from the first svg element, whose width and height must be plain numbers on the
  // line that opens it.
  return {0.0, 0.0, Attribute(root.front(), "width"), Attribute(root.front(), "height"), ""};
}

// Collects the positions that fix where things are drawn: both ends of a line, two opposite
// corners of a rectangle, vertices and circle centres. Texts give just their anchor and circles
// ignore their radius, so the true extent can be larger.
std::vector<XY> Anchors(const std::string& svg) {
  std::vector<XY> anchors;
  for (const auto& [tag, e] : Drawn(svg)) {
    if (tag == "line") {
      anchors.push_back({Attribute(e, "x1"), Attribute(e, "y1")});
      anchors.push_back({Attribute(e, "x2"), Attribute(e, "y2")});
    } else if (tag == "rect") {
      const double x = Attribute(e, "x");
      const double y = Attribute(e, "y");
      anchors.push_back({x, y});
      anchors.push_back({x + Attribute(e, "width"), y + Attribute(e, "height")});
    } else if (tag == "text") {
      anchors.push_back({Attribute(e, "x"), Attribute(e, "y")});
    } else {
      const std::vector<XY> points = Points(e);
      anchors.insert(anchors.end(), points.begin(), points.end());
    }
  }
  return anchors;
}

Rgb ParseRgb(const std::string& colour) {
  unsigned r = 0, g = 0, b = 0;
  char end = 0;
  // The extra character catches a bad last digit: "#12345g" has the right length and yields three
  // numbers, but the g is read as a fourth item. The result of -1 cannot be a real channel.
  if (colour.size() != 7 || std::sscanf(colour.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &end) != 3) {
    return {-1, -1, -1};
  }
  return {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
}

AxisProbe::AxisProbe(const std::string& svg, std::string_view axis_id, bool vertical, bool log)
    : log_(log) {
  std::vector<std::pair<double, double>> ticks;
  for (const Label& label : Labels(Group(svg, axis_id))) {
    // Each text in the axis group has to begin with a number, since std::stod throws otherwise.
    ticks.push_back({std::stod(label.text), vertical ? label.y : label.x});
  }
  if (ticks.size() < 2) return;
  // The first and last labels lie farthest apart on an ordered axis, which keeps the effect of
  // coordinate rounding small.
  v1_ = ticks.front().first;
  p1_ = ticks.front().second;
  v2_ = ticks.back().first;
  p2_ = ticks.back().second;
  if (log_) {
    v1_ = std::log10(v1_);
    v2_ = std::log10(v2_);
  }
  // Two equal values would make Position divide by zero, so such an axis is not valid.
  valid_ = v2_ != v1_;
}

// Interpolates between the two labels and extends the same line beyond them. On a log axis with 1
// at 0 and 100 at 200, the value 10 lands at 100. Call it only when valid() holds, and with
// positive values on a log axis.
double AxisProbe::Position(double value) const {
  const double v = log_ ? std::log10(value) : value;
  return p1_ + (p2_ - p1_) * (v - v1_) / (v2_ - v1_);
}

}  // namespace dsdplot_test
