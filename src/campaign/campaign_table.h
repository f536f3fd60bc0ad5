// The figures of a campaign as tab-separated text, for standard output.
//
// A header line
//   date rain_drops_mm rain_ombrometer_mm accepted_minutes missing_minutes intervals a b dm_mm
// (tabs between), one row per day of the period from the first day to the
// last, in time order, and a last row "pooled"; a day without a file has
// NaN for its amounts, fit and D_m, no accepted minute and 1440 missing:
//   date                YYYY-MM-DD, or "pooled"
//   rain_drops_mm       the day's precipitation_amount (the campaign's sum), 1 decimal
//   rain_ombrometer_mm  the day's final ombrometer_amount (sum), 1 decimal
//   accepted_minutes    minutes accepted (sum)
//   missing_minutes     minutes without a line (sum, with the 1440 of each
//                       day without a file)
//   intervals           intervals of the day's own fit, zr_intervals (of the pooled fit)
//   a, b                Z = a R^b of the day (pooled): a rounded to an integer
//                       (halves away from zero), b with 2 decimals; "NaN" when
//                       the fit has fewer than 2 intervals, "NaN", "Inf" or
//                       "-Inf" for a fit without spread.
//   dm_mm               the mean D_m of the intervals of the day's (the pooled)
//                       fit, mm, 2 decimals; "NaN" without such an interval.
#ifndef DSDEVAL_CAMPAIGN_CAMPAIGN_TABLE_H_
#define DSDEVAL_CAMPAIGN_CAMPAIGN_TABLE_H_

#include <string>

#include "campaign/campaign.h"

namespace dsdplot {

// After Campaign::Finish().
std::string CampaignTable(const Campaign& campaign);

// a and b as the table writes them.
std::string CoefficientField(double a);
std::string ExponentField(double b);

}  // namespace dsdplot

#endif  // DSDEVAL_CAMPAIGN_CAMPAIGN_TABLE_H_
