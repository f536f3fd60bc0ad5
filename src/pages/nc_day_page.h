// What a day read from its netCDF file tells the day page beyond its
// values, which the page takes from the day model itself.
//
// MissingOfNcDay() gives the minutes that
// were not observed (no line, ombrometer only, test signal) as spans with
// their reason; in a 5-minute file an interval counts only when none of its
// minutes was observed, with the reason of most of them.
#ifndef DSDEVAL_PAGES_NC_DAY_PAGE_H_
#define DSDEVAL_PAGES_NC_DAY_PAGE_H_

#include "dayread/nc_reader.h"
#include "pages/day_coverage.h"

namespace dsdplot {

DayCoverage MissingOfNcDay(const NcDay& day);

}  // namespace dsdplot

#endif  // DSDEVAL_PAGES_NC_DAY_PAGE_H_
