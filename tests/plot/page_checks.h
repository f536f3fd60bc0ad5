// What every page of dsdplot must show a reader, whatever its data: checks
// that read the drawn page back (through svg_probe) and report each breach
// as a test failure naming the element.
//
// The checks know the page only by its conventions: plot frames are rects
// with ids "frame-...", axes are groups "axis-...", "time-axis" or
// "date-axis", grid lines are drawn in the grid colour and axis titles in
// the 14 px font.
#ifndef DSDEVAL_TESTS_PLOT_PAGE_CHECKS_H_
#define DSDEVAL_TESTS_PLOT_PAGE_CHECKS_H_

#include <string>
#include <vector>

#include "svg_probe.h"

namespace dsdplot_test {

// The ids of the plot frames and of the axis groups of the page.
std::vector<std::string> FrameIds(const std::string& svg);
std::vector<std::string> AxisIds(const std::string& svg);

// No tick or label of an axis lies inside a plot frame, over the data.
void ExpectAxesOutsideTheFrames(const std::string& svg);

// Every grid line runs at a labelled tick of an axis, none at the minor
// ticks between the labels.
void ExpectGridLinesOnlyAtLabels(const std::string& svg);

// An axis title beside a frame (left or right of it, within its height)
// reads upwards; one under a frame lies flat.
void ExpectSideTitlesUpright(const std::string& svg);

// All of the above.
void ExpectReadablePage(const std::string& svg);

// Whether the segment lies inside the box (its edges included).
bool Within(const Segment& line, const Box& box);

}  // namespace dsdplot_test

#endif  // DSDEVAL_TESTS_PLOT_PAGE_CHECKS_H_
