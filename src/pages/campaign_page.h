// Drawing a campaign as one SVG page.
//
// Over one date axis from the first to the last day: the daily rain amounts
// from the drops and the ombrometer side by side (bars-rain-drops,
// bars-rain-ombrometer on axis-daily-rain, with the campaign totals in the
// legend), and the data availability as bars of the share of each minute
// status per day, stacked from accepted at the bottom to no line at the top
// (availability-accepted, -dry, -too-few-drops, -test-signal,
// -ombrometer-only, -no-line on axis-availability, in per cent). Below: the
// pooled Z-R relation as a density of all intervals with R >= 1 mm/h
// (zr-density, a logarithmic colour scale on axis-zr-count) with the pooled
// fit (zr-pooled-fit), each day's own fit thin (zr-day-fits) and
// Z = 200 R^1.6 (zr-reference) on axis-zr-rate and axis-zr-dbz; beside it
// the mean N(D) of the campaign in the rain-rate classes as steps over the
// diameter classes (nd-rate-class-1..4 on axis-nd-diameter and axis-nd,
// logarithmic, the class bounds marked in nd-class-bounds). Under them the
// normalized gamma intercept log10 N_w against D_m of the same intervals as
// the Z-R density (nwdm-density, colours on axis-nwdm-count) on axis-nwdm-dm
// and axis-nwdm-nw, with N_w = 8000 m-3 mm-1 dashed (nwdm-reference). Last,
// a text block: days, period, intervals, the pooled relation and totals per
// month.
#ifndef DSDEVAL_PAGES_CAMPAIGN_PAGE_H_
#define DSDEVAL_PAGES_CAMPAIGN_PAGE_H_

#include <string>

#include "campaign/campaign.h"

namespace dsdplot {

// After Campaign::Finish(), with at least one day.
// The fewest fit intervals from which a day's own Z-R fit is drawn.
inline constexpr std::int32_t kDefaultMinFitIntervals = 10;

// A day's own fit is drawn only from `min_fit_intervals` intervals, a
// number the legend gives; the pooled fit takes every interval.
std::string DrawCampaignPage(const Campaign& campaign,
                             std::int32_t min_fit_intervals = kDefaultMinFitIntervals);

}  // namespace dsdplot

#endif  // DSDEVAL_PAGES_CAMPAIGN_PAGE_H_
