// Reading back what dsdplot drew, for the tests.
//
// The page writes one element per line and gives its data groups and plot
// frames ids; these helpers pick those out with plain text matching. Axis
// positions are taken from the tick labels a reader sees, so a test can ask
// where a value should sit without repeating the page's own arithmetic.
// Legend entries, the look of drawn series, ticks and grid lines are read
// the same way, so that a test can hold what is drawn against what the
// legends and axes promise.
#ifndef DSDEVAL_TESTS_PLOT_SVG_PROBE_H_
#define DSDEVAL_TESTS_PLOT_SVG_PROBE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dsdplot_test {

struct XY {
  double x = 0.0;
  double y = 0.0;
};

struct Box {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  std::string fill;
};

struct Label {
  double x = 0.0;
  double y = 0.0;
  std::string text;
  // Turned a quarter turn about its own anchor, to read upwards.
  bool upright = false;
};

struct Segment {
  XY from;
  XY to;
};

// The markup inside <g id="ID" ...> ... </g>; empty when there is no such
// group. Data and axis groups hold no nested groups.
std::string Group(const std::string& svg, std::string_view id);
bool HasGroup(const std::string& svg, std::string_view id);

// Vertices of all polylines and centres of all circles, in document order.
std::vector<XY> Points(const std::string& markup);
std::vector<Box> Rects(const std::string& markup);
std::vector<Label> Labels(const std::string& markup);
std::vector<Segment> Lines(const std::string& markup);

// The <rect id="ID" .../> of a plot frame.
Box Frame(const std::string& svg, std::string_view id);

// Number of occurrences of text in svg.
std::int32_t Count(const std::string& svg, std::string_view text);

// How a line, polyline or dot is drawn, as a legend shows it. The attributes
// of the enclosing group count for the elements in it.
struct Look {
  bool dot = false;    // a circle
  std::string colour;  // stroke of a line, fill of a dot or a box
  bool dashed = false;
  bool box = false;  // a filled rect (bars, shares)
  bool operator==(const Look&) const = default;
};

// The look of every line, polyline and circle of the group, in order.
std::vector<Look> Looks(const std::string& svg, std::string_view group_id);

// One entry of a legend group: a sample (line, dot or box) followed by its
// label; the last sample before a label is its own (a box behind a whole
// legend is not).
struct LegendEntry {
  std::string label;
  Look look;
  double sample_left = 0.0;  // horizontal extent of the sample
  double sample_right = 0.0;
  double sample_y = 0.0;
  double label_x = 0.0;  // where the label text starts
  double label_y = 0.0;
};
std::vector<LegendEntry> Legend(const std::string& svg, std::string_view id);

enum class Edge { kTop, kBottom, kLeft, kRight };

struct TickMark {
  double at = 0.0;      // position along the edge
  double length = 0.0;  // how far it reaches across the edge
};

// Short lines standing on one edge of the frame and pointing into it: the
// ticks drawn inside a plot frame. Lines that cross half the frame or more
// (grid lines) are not ticks.
// lines: Lines() of the page.
std::vector<TickMark> InnerTicks(const std::vector<Segment>& lines, const Box& frame, Edge edge);

// The ticks of an axis group: position along the axis and length.
std::vector<TickMark> AxisTicks(const std::string& svg, std::string_view axis_id, bool vertical);

// True when a line runs across the whole frame at position at: from the left
// to the right edge at y = at (horizontal), or from the top to the bottom
// edge at x = at. lines: Lines() of the page.
bool HasLineAcross(const std::vector<Segment>& lines, const Box& frame, bool horizontal, double at);

// The page as its width and height attributes give it, at 0, 0.
Box Page(const std::string& svg);

// Every point that places something on the page: line ends, the corners of
// rects, circle centres, polyline vertices and the anchors of texts.
std::vector<XY> Anchors(const std::string& svg);

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};
// "#rrggbb"; all -1 for anything else.
Rgb ParseRgb(const std::string& colour);

// Where a value sits along an axis, interpolated between the first and the
// last numeric tick label of the axis group (linearly, or linearly in log10).
class AxisProbe {
 public:
  AxisProbe(const std::string& svg, std::string_view axis_id, bool vertical, bool log);
  double Position(double value) const;
  bool valid() const { return valid_; }

 private:
  bool log_;
  bool valid_ = false;
  double v1_ = 0.0, p1_ = 0.0, v2_ = 0.0, p2_ = 0.0;
};

}  // namespace dsdplot_test

#endif  // DSDEVAL_TESTS_PLOT_SVG_PROBE_H_
