/*
 * Reduces each day's intervals to one row of sums and two density grids, then pools the rows into
 * campaign figures. Campaign::Add() checks a day against the first, after which RowOf() walks its
 * intervals, filling the row and counting into the campaign's histograms on the way. Finish() runs
 * once after the last Add(): it sorts the rows, refuses a repeated date and forms the totals.
 * Means are kept as sum and count until then, so that days weigh by their intervals.
 */
#include "campaign/campaign.h"

#include <algorithm>
#include <cmath>

#include "base/file_error.h"
#include "base/printable.h"
#include "physics/moments.h"

namespace dsdplot {

using dsdeval::Status;
using dsdeval::physics::ZrRelation;

namespace {

using dsdeval::dayfile::Quantity;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value of a day file as the float it was stored as.
float Stored(double value) { return static_cast<float>(value); }

// The first kSizeClasses values of a quantity. Missing values stay 0 and surplus ones are ignored,
// so the table has a fixed size that CheckAgainstFirst() can compare whole.
std::array<float, dsdeval::kSizeClasses> ClassTable(const NcDay& day, Quantity quantity) {
  std::array<float, dsdeval::kSizeClasses> table{};
  const std::vector<double>& values = day[quantity];
  for (std::size_t c = 0; c < table.size() && c < values.size(); ++c) table[c] = Stored(values[c]);
  return table;
}

// The bin of width `step`, counted from `lo`, clamped to [0, bins - 1]. With lo -10, step 1 and
// 100 bins, 35.7 gives 45, -12 gives 0 and 95 gives 99. The value must not be NaN: it would pass
// both comparisons and reach the integer cast, which is undefined for it.
std::int32_t Bin(double value, double lo, double step, std::int32_t bins) {
  const double index = std::floor((value - lo) / step);
  if (index < 0.0) return 0;
  if (index >= static_cast<double>(bins)) return bins - 1;
  return static_cast<std::int32_t>(index);
}

std::string LengthText(std::int32_t k) { return std::to_string(k) + "-minute"; }

bool AllFinite(const double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// The classes as the physics reads them: the stored centres and bounds,
// the widths as dsdnc forms them (upper - lower in single precision).
std::vector<dsdeval::physics::SizeClass> SizeClasses(const NcDay& day) {
  const std::array<float, dsdeval::kSizeClasses> lower = ClassTable(day, Quantity::kDiameterLower);
  const std::array<float, dsdeval::kSizeClasses> upper = ClassTable(day, Quantity::kDiameterUpper);
  const std::array<float, dsdeval::kSizeClasses> center =
      ClassTable(day, Quantity::kDiameterCenter);
  std::vector<dsdeval::physics::SizeClass> classes(dsdeval::kSizeClasses);
  for (std::size_t c = 0; c < classes.size(); ++c) {
    classes[c].lower_mm = static_cast<double>(lower[c]);
    classes[c].upper_mm = static_cast<double>(upper[c]);
    classes[c].diameter_mm = static_cast<double>(center[c]);
    // Subtracted as floats and widened afterwards; widening first could change the last digits of
    // the width.
    classes[c].width_mm = static_cast<double>(upper[c] - lower[c]);
  }
  return classes;
}

// Adds the interval's D_m and log10 N_w, where its N(D) defines them.
void AddNormalizedGamma(const std::vector<dsdeval::physics::SizeClass>& classes, const double* nd,
                        CampaignDay* row, NwDmHistogram* histogram) {
  std::array<double, dsdeval::kSizeClasses> n{};
  for (std::size_t c = 0; c < n.size(); ++c) {
    // Written as a negation so that NaN is refused along with negative densities. One such class
    // drops the whole interval from the D_m figures, though it stays in the Z-R fit.
    if (!(nd[c] >= 0.0)) return;
    n[c] = nd[c];
  }
  const dsdeval::physics::DsdParameters p = dsdeval::physics::ComputeDsdParameters(classes, n);
  // N_w must be positive because its logarithm is taken below.
  if (!p.dm || !p.nw || !std::isfinite(*p.dm) || !std::isfinite(*p.nw) || !(*p.nw > 0.0)) return;
  row->dm_sum += *p.dm;
  ++row->dm_intervals;
  histogram->Add(*p.dm, std::log10(*p.nw));
}

// Whether the observed minutes of an interval fill its length: with length 5, three accepted and
// two dry minutes pass, while four observed and one missing do not. The index into `minutes` is
// the numeric value of MinuteStatus.
bool EveryMinuteObserved(const StatusMinutes& minutes, std::int32_t length) {
  std::int32_t observed = 0;
  for (std::size_t s = 0; s < minutes.size(); ++s) {
    if (dsdeval::Observed(static_cast<MinuteStatus>(s))) observed += minutes[s];
  }
  return observed == length;
}

// The day's row: its totals, its minutes by status and the sums of the
// pooled fit and the mean N(D) over its intervals, in time order.
CampaignDay RowOf(const NcDay& day, const std::vector<dsdeval::physics::SizeClass>& classes,
                  ZrHistogram* histogram, NwDmHistogram* nw_dm) {
  CampaignDay row;
  row.file = day.file;
  row.date = day.date;
  row.summary = SummaryOf(day);
  row.rain_drops = row.summary.precipitation_amount;
  const std::vector<double>& ombrometer = day[Quantity::kOmbrometerAmount];
  // The last value is the day's final amount; a day without ombrometer values counts as 0.
  row.rain_ombrometer = ombrometer.empty() ? 0.0f : Stored(ombrometer.back());
  const auto n = static_cast<std::size_t>(day.intervals);
  // Minutes are counted over all intervals, including the dry and incomplete ones that the next
  // loop skips.
  for (std::size_t i = 0; i < n; ++i) {
    const StatusMinutes interval = day.MinutesIn(i);
    for (std::size_t s = 0; s < interval.size(); ++s) row.minutes[s] += interval[s];
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!day.WithDrops(i)) continue;
    if (!EveryMinuteObserved(day.MinutesIn(i), day.minutes)) {
      ++row.left_out;
      continue;
    }
    const double rate = day[Quantity::kRainRate][i];
    const double dbz = day[Quantity::kReflectivity][i];
    const double* nd = day.NdOf(i).data();
    if (rate >= 1.0 && std::isfinite(rate) && std::isfinite(dbz)) {
      // dBZ / 10 is log10 Z, so 10 mm/h at 40 dBZ enters the fit as the point (1, 4).
      row.fit.Add(std::log10(rate), dbz / 10.0);
      histogram->Add(rate, dbz);
      if (AllFinite(nd, dsdeval::kSizeClasses)) AddNormalizedGamma(classes, nd, &row, nw_dm);
    }
    // Stands outside the test above on purpose of range: an interval of 0.5 mm/h is too weak for
    // the fit but still counts in the mean N(D) of class 0.
    const std::int32_t cls = RateClass(rate);
    if (cls < 0 || !AllFinite(nd, dsdeval::kSizeClasses)) continue;
    auto& sum = row.nd_sum[static_cast<std::size_t>(cls)];
    for (std::size_t c = 0; c < sum.size(); ++c) sum[c] += nd[c];
    ++row.nd_intervals[static_cast<std::size_t>(cls)];
  }
  return row;
}

}  // namespace

NcPassSummary SummaryOf(const NcDay& day) {
  NcPassSummary s;
  s.zr_a = Stored(day.OfDay(Quantity::kZrA));
  s.zr_b = Stored(day.OfDay(Quantity::kZrB));
  s.zr_intervals = dsdeval::dayfile::CountOf(day.OfDay(Quantity::kZrIntervals));
  s.precipitation_intervals =
      dsdeval::dayfile::CountOf(day.OfDay(Quantity::kPrecipitationIntervals));
  s.precipitation_amount = Stored(day.OfDay(Quantity::kPrecipitationAmount));
  s.max_rain_rate = Stored(day.OfDay(Quantity::kMaxRainRate));
  return s;
}

double CampaignDay::MeanDm() const {
  return dm_intervals > 0 ? dm_sum / static_cast<double>(dm_intervals) : kNaN;
}

// Searches from the highest class down, so the first lower bound reached decides and a rate on a
// bound belongs to the class above it: 5.0 gives 2, 0.05 gives -1.
std::int32_t RateClass(double r) {
  if (!std::isfinite(r)) return -1;
  for (std::int32_t c = kRateClassCount - 1; c >= 0; --c) {
    if (r >= kRateClassBounds[static_cast<std::size_t>(c)]) return c;
  }
  return -1;
}

void FitSums::Add(double x, double y) {
  ++n;
  sx += x;
  sy += y;
  sxx += x * x;
  sxy += x * y;
}

// Adding the sums gives the same fit data as adding the points, which lets days be pooled without
// keeping their intervals.
void FitSums::Add(const FitSums& other) {
  n += other.n;
  sx += other.sx;
  sy += other.sy;
  sxx += other.sxx;
  sxy += other.sxy;
}

// Solves the normal equations. For the points (0, 2.3) and (1, 3.8) the sums are n = 2, sx = 1, sy
// = 6.1, sxx = 1 and sxy = 3.8, so the denominator is 1, the slope 1.5, the intercept 2.3 and a
// about 199.5.
ZrRelation FitRelation(const FitSums& sums) {
  if (sums.n < 2) return {kNaN, kNaN};
  const auto n = static_cast<double>(sums.n);
  const double denominator = n * sums.sxx - sums.sx * sums.sx;
  // Zero when all x are equal; the negated test also catches NaN.
  if (!(denominator > 0.0)) return {kNaN, kNaN};
  const double slope = (n * sums.sxy - sums.sx * sums.sy) / denominator;
  const double intercept = sums.sy / n - slope * sums.sx / n;
  return {std::pow(10.0, intercept), slope};
}

// Expects a positive rate and a finite dBZ, which RowOf() has checked. A rate of 10 mm/h falls in
// column 20.
void ZrHistogram::Add(double rate, double dbz) {
  const std::int32_t x = Bin(std::log10(rate), kLogRateLo, kLogRateStep, kRateBins);
  const std::int32_t y = Bin(dbz, kDbzLo, kDbzStep, kDbzBins);
  Count(x, y);
}

void NwDmHistogram::Add(double dm, double log_nw) {
  const std::int32_t x = Bin(dm, kDmLo, kDmStep, kDmBins);
  const std::int32_t y = Bin(log_nw, kLogNwLo, kLogNwStep, kNwBins);
  Count(x, y);
}

Status Campaign::CheckAgainstFirst(const NcDay& day) const {
  // Escaped here because FileError() escapes only the name of the refused day, not the reason.
  const std::string first = dsdeval::Printable(days_.front().file);
  const auto refuse = [&day](const std::string& reason) {
    return dsdeval::FileError("add", day.file, reason);
  };
  if (day.minutes != minutes_) {
    return refuse(LengthText(day.minutes) + " intervals, but " + first + " has " +
                  LengthText(minutes_) + " intervals; a campaign takes one averaging length");
  }
  if (day.station != station_) {
    auto shown = [](const std::string& s) {
      return s.empty() ? std::string("none") : dsdeval::Printable(s);
    };
    return refuse("another station than " + first + " (" + shown(day.station) + " against " +
                  shown(station_) + ")");
  }
  // Exact comparison is meant: the mean N(D) adds densities class by class, which needs identical
  // classes.
  if (ClassTable(day, Quantity::kDiameterCenter) != center_ ||
      ClassTable(day, Quantity::kDiameterLower) != lower_ ||
      ClassTable(day, Quantity::kDiameterUpper) != upper_) {
    return refuse("other diameter classes than " + first);
  }
  return Status::Ok();
}

// The first day sets the reference for the later ones. The check comes before RowOf(), which
// counts into the shared histograms, so a refused day leaves no trace in them.
Status Campaign::Add(const NcDay& day) {
  if (days_.empty()) {
    minutes_ = day.minutes;
    station_ = day.station;
    center_ = ClassTable(day, Quantity::kDiameterCenter);
    lower_ = ClassTable(day, Quantity::kDiameterLower);
    upper_ = ClassTable(day, Quantity::kDiameterUpper);
    classes_ = SizeClasses(day);
  } else if (Status s = CheckAgainstFirst(day); !s.ok()) {
    return s;
  }
  days_.push_back(RowOf(day, classes_, &histogram_, &nw_dm_));
  return Status::Ok();
}

Status Campaign::Finish() {
  // Sorting makes equal dates neighbours, so comparing each day with the one before finds every
  // repeat.
  std::stable_sort(days_.begin(), days_.end(),
                   [](const CampaignDay& a, const CampaignDay& b) { return a.date < b.date; });
  for (std::size_t i = 1; i < days_.size(); ++i) {
    if (days_[i].date == days_[i - 1].date) {
      return dsdeval::FileError("add", days_[i].file,
                                "the day " + dsdeval::IsoDate(days_[i].date) +
                                    " is given twice (also as " +
                                    dsdeval::Printable(days_[i - 1].file) + ")");
    }
  }
  std::array<std::array<double, dsdeval::kSizeClasses>, kRateClassCount> nd_sum{};
  if (!days_.empty()) {
    // Both ends count: the 3rd to the 7th of a month is 5 days.
    period_days_ =
        dsdeval::DaysFromCivil(days_.back().date) - dsdeval::DaysFromCivil(days_.front().date) + 1;
  }
  double dm_sum = 0.0;
  std::int64_t dm_intervals = 0;
  // These totals are added to without a reset, so a second Finish() would count the days twice.
  for (const CampaignDay& day : days_) {
    pooled_.Add(day.fit);
    left_out_ += day.left_out;
    dm_sum += day.dm_sum;
    dm_intervals += day.dm_intervals;
    rain_drops_ += static_cast<double>(day.rain_drops);
    rain_ombrometer_ += static_cast<double>(day.rain_ombrometer);
    for (std::size_t s = 0; s < day.minutes.size(); ++s) minutes_by_status_[s] += day.minutes[s];
    for (std::size_t c = 0; c < nd_sum.size(); ++c) {
      for (std::size_t i = 0; i < nd_sum[c].size(); ++i) nd_sum[c][i] += day.nd_sum[c][i];
      nd_intervals_[c] += day.nd_intervals[c];
    }
  }
  // Weighted by intervals: sums of 3.0 over 2 and 16.0 over 8 give 1.9, not 1.75, the mean of the
  // daily means.
  mean_dm_ = dm_intervals > 0 ? dm_sum / static_cast<double>(dm_intervals) : kNaN;
  for (std::size_t c = 0; c < nd_sum.size(); ++c) {
    for (std::size_t i = 0; i < nd_sum[c].size(); ++i) {
      mean_nd_[c][i] =
          nd_intervals_[c] > 0 ? nd_sum[c][i] / static_cast<double>(nd_intervals_[c]) : kNaN;
    }
  }
  return Status::Ok();
}

}  // namespace dsdplot
