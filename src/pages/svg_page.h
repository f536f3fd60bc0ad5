// Drawing one evaluation pass as one SVG page, from the day model
// (dayfile/day_model.h) that either reader fills.
//
// The page shows, over one time axis of the day from 0 to 24 h, the rain
// rate from the drops and from the ombrometer (logarithmic) with the running
// sums on a second axis, the reflectivity and D_0, and the drop size
// distribution as a time by diameter image; below them the Z-R scatter of
// the intervals with a rain rate of at least 1 mm/h, with the fitted
// relation of the summary and Z = 200 R^1.6 for comparison, on axes that
// follow the data (zr_axes.h).
//
// A coverage with unobserved spans shades them on the three time panels,
// behind the data, one shade per reason: no line in grey (groups
// missing-rain, missing-reflectivity, missing-dsd), ombrometer only
// (ombrometer-only-*) and test signal (test-signal-*), with an entry for
// each reason the day has in legend-missing; a dry spell stays white.
//
// A pass without records is titled with a date in the file's name
// (YYYY-MM-DD or YYYYMMDD, a real date not inside a longer number), as the
// result files of a dry day hold no date; without one, of unknown date.
//
// Values that are not finite (overflowed fields, NaN, infinities) are left
// out, as are zero or negative values on a logarithmic axis. A pass without
// records gives the same panels with their axes and a note.
//
// Every legend sample stands just before its label and looks like what it
// labels (colour, solid or dashed, line or dot). On every axis the labelled
// ticks are the long ones, and grid lines run across the rain, reflectivity
// and Z-R panels at the labelled ticks. The colour bar of the N(D) image runs
// from dark violet (lowest decade) to yellow (highest), growing lighter.
// Axis titles stand halfway along their axes, notes in the middle of their
// panel.
//
// Data elements carry ids so that their positions can be checked against the
// tick labels of their axes: series-*, dsd-cells, zr-points, zr-fit,
// zr-reference; axes time-axis, axis-*; plot frames frame-*.
#ifndef DSDEVAL_PAGES_SVG_PAGE_H_
#define DSDEVAL_PAGES_SVG_PAGE_H_

#include <string>

#include "dayfile/day_model.h"
#include "pages/day_coverage.h"

namespace dsdplot {

// The complete SVG document for pass.
std::string DrawPassPage(const dsdeval::dayfile::DayModel& day);
std::string DrawPassPage(const dsdeval::dayfile::DayModel& day, const DayCoverage& coverage);

}  // namespace dsdplot

#endif  // DSDEVAL_PAGES_SVG_PAGE_H_
