// A campaign: many days of one station, gathered one day at a time.
//
// Campaign::Add() takes each day's netCDF contents as it is read and keeps
// only what the campaign page and table need: a row of figures per day
// (rain amounts, minutes of each status, the day's own Z-R fit, the sums of
// the pooled fit and of the mean N(D) of the day's intervals) and one
// fixed-size Z-R histogram. Memory thus grows by about a kilobyte per day,
// whatever the days hold. All days must share the averaging length, the
// station and the diameter classes of the first, and no date may come
// twice; the failures name both files.
//
// Finish() puts the days in time order and sums them in that order, so
// the figures do not depend on the order in which the days were given.
//
// The pooled fit is the least-squares line of log10 Z (= dBZ / 10) on
// log10 R over all intervals with R >= 1 mm/h and finite R and Z, summed in
// double precision; a = 10^intercept, b = slope. The same intervals give the
// density of the normalized gamma intercept N_w against the mass-weighted
// mean diameter D_m and the mean D_m of each day and of the campaign, both
// computed from the interval's N(D) and the diameter classes as dsdnc
// computes its Dm and Nw.
//
// The fit, its histogram, the mean N(D) and the D_m figures pool only
// intervals whose every minute was observed (accepted, dry or too few
// drops): an interval with a gap holds the mean over all its minutes, the
// unobserved ones counted as no rain, and would bias them. Such intervals
// are counted as left out.
//
// The days without a file between the first and the last are counted, so
// that the shares of the minutes can be given over the whole period.
#ifndef DSDEVAL_CAMPAIGN_CAMPAIGN_H_
#define DSDEVAL_CAMPAIGN_CAMPAIGN_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/instrument.h"
#include "base/status.h"
#include "dayread/nc_reader.h"
#include "physics/size_class.h"
#include "physics/zr_relation.h"

namespace dsdplot {

// Rain-rate classes of the mean N(D), mm/h: [0.1, 1), [1, 5), [5, 20), >= 20.
inline constexpr std::int32_t kRateClassCount = 4;
inline constexpr std::array<double, kRateClassCount + 1> kRateClassBounds{
    0.1, 1.0, 5.0, 20.0, std::numeric_limits<double>::infinity()};

// The class of rain rate r, or -1 below the first class or not finite.
std::int32_t RateClass(double r);

// Sums of a least-squares fit of y on x.
struct FitSums {
  std::int64_t n = 0;
  double sx = 0.0;
  double sy = 0.0;
  double sxx = 0.0;
  double sxy = 0.0;
  void Add(double x, double y);
  void Add(const FitSums& other);
};

// Z = a R^b from fit sums of x = log10 R, y = dBZ / 10; NaN a and b when
// the sums hold fewer than two intervals or no spread in R.
dsdeval::physics::ZrRelation FitRelation(const FitSums& sums);

// The day's values of a pass.
struct NcPassSummary {
  float zr_a = 0.0f;  // a of Z = a R^b, the day's own fit; NaN without one
  float zr_b = 0.0f;
  std::int32_t zr_intervals = 0;             // intervals in that fit
  std::int32_t precipitation_intervals = 0;  // intervals with drops
  float precipitation_amount = 0.0f;         // mm, from the drops
  float max_rain_rate = 0.0f;                // mm/h
};

// The day's values of a day read from its file, its single-precision
// values as they are.
NcPassSummary SummaryOf(const NcDay& day);

struct CampaignDay {
  std::string file;
  dsdeval::CalendarDate date;
  float rain_drops = 0.0f;       // precipitation_amount, mm
  float rain_ombrometer = 0.0f;  // final ombrometer_amount, mm
  StatusMinutes minutes{};       // minutes of the day in each status
  NcPassSummary summary;         // the day's own fit among it
  FitSums fit;                   // intervals of the pooled fit
  std::int32_t left_out = 0;     // intervals with drops and a minute not observed
  std::array<std::array<double, dsdeval::kSizeClasses>, kRateClassCount> nd_sum{};
  std::array<std::int32_t, kRateClassCount> nd_intervals{};
  double dm_sum = 0.0;  // D_m over the intervals of the pooled fit, mm
  std::int32_t dm_intervals = 0;
  // The mean D_m of those intervals; NaN without any.
  double MeanDm() const;
};

// Counts of intervals in the cells of a grid of kColumns x kRows, with the
// largest count of a cell and the total kept as the intervals are counted.
template <std::int32_t Columns, std::int32_t Rows>
class CountGrid {
 public:
  static constexpr std::int32_t kColumns = Columns;
  static constexpr std::int32_t kRows = Rows;

  std::int32_t count(std::int32_t column, std::int32_t row) const {
    return counts_[Index(column, row)];
  }
  std::int32_t max_count() const { return max_count_; }
  std::int64_t total() const { return total_; }

 protected:
  // Precondition: column in [0, kColumns), row in [0, kRows).
  void Count(std::int32_t column, std::int32_t row) {
    std::int32_t& cell = counts_[Index(column, row)];
    ++cell;
    max_count_ = std::max(max_count_, cell);
    ++total_;
  }

 private:
  static std::size_t Index(std::int32_t column, std::int32_t row) {
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(kRows) +
           static_cast<std::size_t>(row);
  }

  std::vector<std::int32_t> counts_ =
      std::vector<std::int32_t>(static_cast<std::size_t>(kColumns) * kRows, 0);
  std::int32_t max_count_ = 0;
  std::int64_t total_ = 0;
};

// Counts of intervals over log10 R in [0, 3) (1 to 1000 mm/h) in steps of
// 0.05 and dBZ in [-10, 90) in steps of 1; values beyond go to the edge bins.
class ZrHistogram : public CountGrid<60, 100> {
 public:
  static constexpr std::int32_t kRateBins = kColumns;
  static constexpr std::int32_t kDbzBins = kRows;
  static constexpr double kLogRateLo = 0.0;
  static constexpr double kLogRateStep = 0.05;
  static constexpr double kDbzLo = -10.0;
  static constexpr double kDbzStep = 1.0;

  void Add(double rate, double dbz);
};

// Counts of intervals over D_m in [0, 6) mm in steps of 0.1 mm and log10 N_w
// (N_w in m-3 mm-1) in [0, 7) in steps of 0.1; values beyond go to the edge
// bins.
class NwDmHistogram : public CountGrid<60, 70> {
 public:
  static constexpr std::int32_t kDmBins = kColumns;
  static constexpr std::int32_t kNwBins = kRows;
  static constexpr double kDmLo = 0.0;
  static constexpr double kDmStep = 0.1;
  static constexpr double kLogNwLo = 0.0;
  static constexpr double kLogNwStep = 0.1;

  // Precondition: both finite.
  void Add(double dm, double log_nw);
};

class Campaign {
 public:
  dsdeval::Status Add(const NcDay& day);
  // After the last Add(): the days in time order, the sums formed.
  dsdeval::Status Finish();

  const std::vector<CampaignDay>& days() const { return days_; }
  std::int32_t minutes() const { return minutes_; }
  const std::string& station() const { return station_; }
  const std::array<float, dsdeval::kSizeClasses>& diameter_lower() const { return lower_; }
  const std::array<float, dsdeval::kSizeClasses>& diameter_upper() const { return upper_; }
  const ZrHistogram& histogram() const { return histogram_; }
  const NwDmHistogram& nw_dm_histogram() const { return nw_dm_; }

  // Formed by Finish().
  const FitSums& pooled() const { return pooled_; }
  double rain_drops() const { return rain_drops_; }
  double rain_ombrometer() const { return rain_ombrometer_; }
  const StatusMinutes& minutes_by_status() const { return minutes_by_status_; }
  // Days from the first to the last, and those of them without a file.
  std::int32_t period_days() const { return period_days_; }
  std::int32_t days_without_file() const {
    return period_days_ - static_cast<std::int32_t>(days_.size());
  }
  // Intervals with drops not pooled because a minute of them was not observed.
  std::int64_t left_out() const { return left_out_; }
  // Mean N(D) per rate class (NaN in a class without intervals) and the
  // number of intervals in it.
  const std::array<std::array<double, dsdeval::kSizeClasses>, kRateClassCount>& mean_nd() const {
    return mean_nd_;
  }
  const std::array<std::int64_t, kRateClassCount>& nd_intervals() const { return nd_intervals_; }
  // The mean D_m over the intervals of the pooled fit (NaN without any).
  double mean_dm() const { return mean_dm_; }

 private:
  dsdeval::Status CheckAgainstFirst(const NcDay& day) const;

  std::vector<CampaignDay> days_;
  std::int32_t minutes_ = 0;
  std::string station_;
  std::array<float, dsdeval::kSizeClasses> center_{};
  std::array<float, dsdeval::kSizeClasses> lower_{};
  std::array<float, dsdeval::kSizeClasses> upper_{};
  ZrHistogram histogram_;
  NwDmHistogram nw_dm_;
  std::vector<dsdeval::physics::SizeClass> classes_;  // of the first day

  FitSums pooled_;
  double rain_drops_ = 0.0;
  double rain_ombrometer_ = 0.0;
  StatusMinutes minutes_by_status_{};
  std::int32_t period_days_ = 0;
  std::int64_t left_out_ = 0;
  std::array<std::array<double, dsdeval::kSizeClasses>, kRateClassCount> mean_nd_{};
  std::array<std::int64_t, kRateClassCount> nd_intervals_{};
  double mean_dm_ = 0.0;
};

}  // namespace dsdplot

#endif  // DSDEVAL_CAMPAIGN_CAMPAIGN_H_
