// A day read from its netCDF file, as the day page draws it.
//
// PassOfNcDay() gives the pass as the text result files would hold it: one
// record per interval with drops (stamped like dsdeval stamps them: its own
// minute for 1-minute intervals, the minute after its end otherwise), the
// values at full precision, and the summary with a and b as the summary
// file shows them for the legend. MissingOfNcDay() gives the minutes that
// were not observed (no line, ombrometer only, test signal) as spans with
// their reason; in a 5-minute file an interval counts only when none of its
// minutes was observed, with the reason of most of them.
#ifndef DSDEVAL_PAGES_NC_DAY_PAGE_H_
#define DSDEVAL_PAGES_NC_DAY_PAGE_H_

#include "dayread/nc_reader.h"
#include "pages/day_coverage.h"
#include "resultread/result_reader.h"

namespace dsdplot {

PassResults PassOfNcDay(const NcDay& day);
DayCoverage MissingOfNcDay(const NcDay& day);

}  // namespace dsdplot

#endif  // DSDEVAL_PAGES_NC_DAY_PAGE_H_
