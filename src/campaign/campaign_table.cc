/*
 * Lays out a finished campaign as tab-separated text: header, days in order, pooled row.
 * CampaignTable() walks the days by day number, so a gap between two files shows as skipped
 * numbers and is filled with NaN rows. Day, gap and pooled rows share one formatter, which keeps
 * their columns alike.
 */
#include "campaign/campaign_table.h"

#include <limits>

#include "base/calendar.h"
#include "base/number_text.h"

namespace dsdplot {

using dsdeval::Fixed;
using dsdeval::Rounded;
using dsdeval::physics::ZrRelation;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kAccepted = static_cast<std::size_t>(MinuteStatus::kAccepted);
constexpr auto kNoLine = static_cast<std::size_t>(MinuteStatus::kNoLine);

// The field order must match the header line in CampaignTable(). The three counts share one type,
// so swapped arguments would still compile.
std::string Row(const std::string& date, double drops, double ombrometer, std::int64_t accepted,
                std::int64_t missing, std::int64_t intervals, const ZrRelation& fit, double dm) {
  return date + "\t" + Fixed(drops, 1) + "\t" + Fixed(ombrometer, 1) + "\t" +
         std::to_string(accepted) + "\t" + std::to_string(missing) + "\t" +
         std::to_string(intervals) + "\t" + CoefficientField(fit.a) + "\t" + ExponentField(fit.b) +
         "\t" + Fixed(dm, 2) + "\n";
}

}  // namespace

std::string CoefficientField(double a) { return Rounded(a); }

std::string ExponentField(double b) { return Fixed(b, 2); }

std::string CampaignTable(const Campaign& campaign) {
  std::string text =
      "date\train_drops_mm\train_ombrometer_mm\taccepted_minutes\tmissing_minutes\tintervals\ta\tb"
      "\tdm_mm\n";
  std::int32_t next = 0;  // the day number the next row is of
  for (const CampaignDay& day : campaign.days()) {
    const std::int32_t number = dsdeval::DaysFromCivil(day.date);
    // A day of the period without a file: nothing known but that none of
    // its minutes has a line.
    for (; &day != &campaign.days().front() && next < number; ++next) {
      text += Row(dsdeval::IsoDate(dsdeval::CivilFromDays(next)), kNaN, kNaN, 0,
                  dsdeval::kMinutesPerDay, 0, ZrRelation{kNaN, kNaN}, kNaN);
    }
    // After day number 100 the next expected is 101; if the following file is of day 103, the loop
    // above first writes rows for 101 and 102. The first day skips that loop, as next is still 0
    // then.
    next = number + 1;
    const NcPassSummary& s = day.summary;
    const ZrRelation fit =
        s.zr_intervals >= kNcFitIntervals
            ? ZrRelation{static_cast<double>(s.zr_a), static_cast<double>(s.zr_b)}
            : ZrRelation{kNaN, kNaN};
    text += Row(dsdeval::IsoDate(day.date), static_cast<double>(day.rain_drops),
                static_cast<double>(day.rain_ombrometer), day.minutes[kAccepted],
                day.minutes[kNoLine], s.zr_intervals, fit, day.MeanDm());
  }
  const StatusMinutes& minutes = campaign.minutes_by_status();
  // Adds the minutes shown in the gap rows to the pooled count, multiplied in 64 bits: 2 such days
  // give 2880.
  const std::int64_t without_file =
      std::int64_t{campaign.days_without_file()} * dsdeval::kMinutesPerDay;
  text += Row("pooled", campaign.rain_drops(), campaign.rain_ombrometer(), minutes[kAccepted],
              minutes[kNoLine] + without_file, campaign.pooled().n, FitRelation(campaign.pooled()),
              campaign.mean_dm());
  return text;
}

}  // namespace dsdplot
