/*
 * Reads a drawn SVG page back with regular expressions and the probe's Group, Lines and Labels,
 * and compares the positions of axes, grid lines and titles with those of the plot frames. The
 * checks share no state; each parses the markup anew. Each also demands that it found something to
 * check, because a loop over nothing would pass on an empty page.
 */
#include "page_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace dsdplot_test {

namespace {

// Coordinates carry two decimals; points on an edge count as on it.
constexpr double kEdge = 0.02;

// Collects the first capture group of each match, in page order, so the pattern must have a group.
std::vector<std::string> Matches(const std::string& svg, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// The tolerance shrinks the box here: with a left edge at 100, a point at x = 100.01 is still on
// the edge, one at 100.05 is inside.
bool StrictlyInside(const XY& p, const Box& box) {
  return p.x > box.x + kEdge && p.x < box.x + box.width - kEdge && p.y > box.y + kEdge &&
         p.y < box.y + box.height - kEdge;
}

std::vector<Box> Frames(const std::string& svg) {
  std::vector<Box> frames;
  // Keeps the order of FrameIds(), which lets a failure message name a frame by its index.
  for (const std::string& id : FrameIds(svg)) frames.push_back(Frame(svg, id));
  return frames;
}

std::vector<Label> AxisLabels(const std::string& svg) {
  std::vector<Label> labels;
  for (const std::string& id : AxisIds(svg)) {
    const std::vector<Label> of_axis = Labels(Group(svg, id));
    labels.insert(labels.end(), of_axis.begin(), of_axis.end());
  }
  return labels;
}

}  // namespace

std::vector<std::string> FrameIds(const std::string& svg) {
  // The pattern cannot cross a line break, so a frame's tag must have its id on the same line,
  // with one frame to a line.
  return Matches(svg, std::regex("<rect [^\\n]*id=\"(frame-[^\"]+)\""));
}

std::vector<std::string> AxisIds(const std::string& svg) {
  return Matches(svg, std::regex("<g id=\"(axis-[^\"]+|time-axis|date-axis)\""));
}

// A box is convex, so two ends inside put the whole segment inside. The tolerance widens the box
// here, unlike in StrictlyInside().
bool Within(const Segment& line, const Box& box) {
  for (const XY& p : {line.from, line.to}) {
    if (p.x < box.x - kEdge || p.x > box.x + box.width + kEdge || p.y < box.y - kEdge ||
        p.y > box.y + box.height + kEdge) {
      return false;
    }
  }
  return true;
}

void ExpectAxesOutsideTheFrames(const std::string& svg) {
  const std::vector<Box> frames = Frames(svg);
  ASSERT_FALSE(frames.empty()) << "no plot frame on the page";
  const std::vector<std::string> axes = AxisIds(svg);
  ASSERT_FALSE(axes.empty()) << "no axis on the page";
  for (const std::string& axis : axes) {
    const std::string markup = Group(svg, axis);
    std::vector<XY> anchors;
    for (const Segment& tick : Lines(markup)) {
      anchors.push_back(tick.from);
      anchors.push_back(tick.to);
    }
    // A label counts by its anchor point alone, not by the extent of its text.
    for (const Label& label : Labels(markup)) anchors.push_back({label.x, label.y});
    EXPECT_FALSE(anchors.empty()) << axis << " draws nothing";
    for (const XY& p : anchors) {
      for (std::size_t f = 0; f < frames.size(); ++f) {
        EXPECT_FALSE(StrictlyInside(p, frames[f])) << axis << " has a tick or label at " << p.x
                                                   << ", " << p.y << " inside " << FrameIds(svg)[f];
      }
    }
  }
}

void ExpectGridLinesOnlyAtLabels(const std::string& svg) {
  const std::vector<Label> labels = AxisLabels(svg);
  const std::regex grid_line("<line [^\\n]*stroke=\"#e4e4e4\"[^\\n]*");
  std::int32_t seen = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), grid_line);
       it != std::sregex_iterator(); ++it) {
    const Segment line = Lines(it->str()).front();
    // A line from (80, 150) to (700, 150) is horizontal and needs a label whose y is within 0.02
    // of 150; a vertical line is matched by x. A label of whichever axis will do.
    const bool horizontal = std::fabs(line.from.y - line.to.y) <= kEdge;
    const double at = horizontal ? line.from.y : line.from.x;
    bool labelled = false;
    for (const Label& label : labels) {
      labelled = labelled || std::fabs((horizontal ? label.y : label.x) - at) <= kEdge;
    }
    EXPECT_TRUE(labelled) << (horizontal ? "horizontal" : "vertical") << " grid line at " << at
                          << " has no axis label";
    ++seen;
  }
  EXPECT_GT(seen, 0) << "no grid line on the page";
}

void ExpectSideTitlesUpright(const std::string& svg) {
  const std::vector<Box> frames = Frames(svg);
  const std::regex title("<text [^\\n]*font-size=\"14\"[^\\n]*");
  std::int32_t beside_any = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title); it != std::sregex_iterator();
       ++it) {
    const Label label = Labels(it->str()).front();
    bool beside = false;
    for (const Box& frame : frames) {
      // For a frame from x = 100 to 700, a title at x = 60 within its height has left = 40 and is
      // beside it. A title under the frame is not level, and one 120 or more away does not belong
      // to the frame's side.
      const bool level = label.y > frame.y && label.y < frame.y + frame.height;
      const double left = frame.x - label.x;
      const double right = label.x - (frame.x + frame.width);
      beside =
          beside || (level && ((left > 0.0 && left < 120.0) || (right > 0.0 && right < 120.0)));
    }
    // Equality tests both directions at once: a flat title beside a frame fails, and so does a
    // turned one elsewhere.
    EXPECT_EQ(label.upright, beside)
        << "\"" << label.text << "\" at " << label.x << ", " << label.y
        << (beside ? " lies flat beside its frame" : " is turned under its frame");
    beside_any += beside ? 1 : 0;
  }
  EXPECT_GT(beside_any, 0) << "no axis title beside a frame";
}

void ExpectReadablePage(const std::string& svg) {
  // A fatal assertion in here ends only that check; the other two still run and report.
  ExpectAxesOutsideTheFrames(svg);
  ExpectGridLinesOnlyAtLabels(svg);
  ExpectSideTitlesUpright(svg);
}

}  // namespace dsdplot_test
