// Reading back what dsdplot drew, for the tests.
//
// The page writes one element per line and gives its data groups and plot
// frames ids; these helpers pick those out with plain text matching. Axis
// positions are taken from the tick labels a reader sees, so a test can ask
// where a value should sit without repeating the page's own arithmetic.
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
