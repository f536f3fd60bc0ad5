#include "campaign/campaign_table.h"

#include <limits>

#include "draw/formatters.h"

namespace dsdplot {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kAccepted = static_cast<std::size_t>(MinuteStatus::kAccepted);
constexpr auto kNoLine = static_cast<std::size_t>(MinuteStatus::kNoLine);

std::string Row(const std::string& date, double drops, double ombrometer, std::int64_t accepted,
                std::int64_t missing, std::int64_t intervals, const Relation& fit, double dm) {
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
  for (const CampaignDay& day : campaign.days()) {
    const NcPassSummary& s = day.summary;
    const Relation fit = s.zr_intervals > 0
                             ? Relation{static_cast<double>(s.zr_a), static_cast<double>(s.zr_b)}
                             : Relation{kNaN, kNaN};
    text += Row(dsdeval::IsoDate(day.date), static_cast<double>(day.rain_drops),
                static_cast<double>(day.rain_ombrometer), day.minutes[kAccepted],
                day.minutes[kNoLine], s.zr_intervals, fit, day.MeanDm());
  }
  const StatusMinutes& minutes = campaign.minutes_by_status();
  text += Row("pooled", campaign.rain_drops(), campaign.rain_ombrometer(), minutes[kAccepted],
              minutes[kNoLine], campaign.pooled().n, FitRelation(campaign.pooled()),
              campaign.mean_dm());
  return text;
}

}  // namespace dsdplot
