#include "campaign/campaign_table.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace dsdplot {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kAccepted = static_cast<std::size_t>(MinuteStatus::kAccepted);
constexpr auto kNoLine = static_cast<std::size_t>(MinuteStatus::kNoLine);

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0.0 ? "Inf" : "-Inf";
}

std::string Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Row(const std::string& date, double drops, double ombrometer, std::int64_t accepted,
                std::int64_t missing, std::int64_t intervals, const Relation& fit) {
  return date + "\t" + Fixed(drops, 1) + "\t" + Fixed(ombrometer, 1) + "\t" +
         std::to_string(accepted) + "\t" + std::to_string(missing) + "\t" +
         std::to_string(intervals) + "\t" + CoefficientField(fit.a) + "\t" + ExponentField(fit.b) +
         "\n";
}

}  // namespace

std::string CoefficientField(double a) {
  if (!std::isfinite(a)) return NonFinite(a);
  return Fixed(std::round(a), 0);
}

std::string ExponentField(double b) { return Fixed(b, 2); }

std::string CampaignTable(const Campaign& campaign) {
  std::string text =
      "date\train_drops_mm\train_ombrometer_mm\taccepted_minutes\tmissing_minutes\tintervals\ta\tb"
      "\n";
  for (const CampaignDay& day : campaign.days()) {
    const NcPassSummary& s = day.summary;
    const Relation fit = s.zr_intervals > 0
                             ? Relation{static_cast<double>(s.zr_a), static_cast<double>(s.zr_b)}
                             : Relation{kNaN, kNaN};
    text += Row(FormatDate(day.date), static_cast<double>(day.rain_drops),
                static_cast<double>(day.rain_ombrometer), day.minutes[kAccepted],
                day.minutes[kNoLine], s.zr_intervals, fit);
  }
  const StatusMinutes& minutes = campaign.minutes_by_status();
  text += Row("pooled", campaign.rain_drops(), campaign.rain_ombrometer(), minutes[kAccepted],
              minutes[kNoLine], campaign.pooled().n, FitRelation(campaign.pooled()));
  return text;
}

}  // namespace dsdplot
