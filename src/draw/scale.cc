/*
 * Turns data values into page coordinates and picks the round ranges and ticks of an axis. A range
 * helper chooses the data range, and a Scale built on it keeps that range, the two pixel ends and
 * the log flag; ticks are worked out afresh at each call. Comparisons and roundings carry small
 * tolerances, because a computed value may miss its round number by a binary rounding error.
 */
#include "draw/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace dsdplot {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string FormatFixed(double value, std::int32_t decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), value);
  std::string label(text);
  // -0.001 with two decimals prints as "-0.00" and loses its minus; "-0.10" holds another digit
  // and keeps it.
  if (label.find_first_not_of("-0.") == std::string::npos && label.front() == '-') {
    label.erase(0, 1);  // no "-0"
  }
  return label;
}

std::string DecadeLabel(std::int32_t exponent) {
  return FormatFixed(std::pow(10.0, exponent), exponent < 0 ? -exponent : 0);
}

std::vector<Tick> LinearTicks(Range data) {
  const double step = NiceStep(data.hi - data.lo);
  // A step of 0.05 gives 1.3, so two decimals. The 1e-9 keeps a step of 0.01 at two when its
  // logarithm comes out a hair off.
  const std::int32_t decimals =
      step >= 1.0 ? 0 : static_cast<std::int32_t>(std::ceil(-std::log10(step) - 1e-9));
  const double slack = step * 1e-9;
  std::vector<Tick> ticks;
  // The ranges of the page give about five to ten ticks; the bound only
  // guards against a range that no step fits.
  constexpr std::size_t kMaxTicks = 100;
  const double first = std::ceil((data.lo - slack) / step);
  for (std::size_t i = 0; ticks.size() < kMaxTicks; ++i) {
    // Counted from the first tick rather than added up, so rounding errors do not grow along the
    // axis.
    const double value = (first + static_cast<double>(i)) * step;
    if (value > data.hi + slack) break;
    ticks.push_back({value, FormatFixed(value, decimals)});
  }
  return ticks;
}

std::vector<Tick> LogTicks(Range data) {
  const auto first = static_cast<std::int32_t>(std::floor(std::log10(data.lo) + 1e-9));
  const auto last = static_cast<std::int32_t>(std::ceil(std::log10(data.hi) - 1e-9));
  std::vector<Tick> ticks;
  for (std::int32_t exponent = first; exponent <= last; ++exponent) {
    const double decade = std::pow(10.0, exponent);
    for (std::int32_t m = 1; m <= 9; ++m) {
      const double value = decade * static_cast<double>(m);
      // The loop covers whole decades, so multiples beyond the data range are dropped here. The
      // tolerance is relative because the values span many magnitudes.
      if (value < data.lo * (1 - 1e-9) || value > data.hi * (1 + 1e-9)) continue;
      const bool at_end =
          std::fabs(value - data.lo) <= 1e-9 * value || std::fabs(value - data.hi) <= 1e-9 * value;
      std::string label;
      if (m == 1) {
        label = DecadeLabel(exponent);
      } else if (at_end && (m == 2 || m == 5)) {
        label = FormatFixed(value, exponent < 0 ? -exponent : 0);
      }
      ticks.push_back({value, label});
    }
  }
  return ticks;
}

std::vector<double> Finite(const std::vector<double>& values, bool positive_only) {
  std::vector<double> kept;
  for (const double v : values) {
    if (std::isfinite(v) && (!positive_only || v > 0.0)) kept.push_back(v);
  }
  return kept;
}

}  // namespace

Scale::Scale(Range data, double pixel_lo, double pixel_hi, bool log)
    : data_(data), pixel_lo_(pixel_lo), pixel_hi_(pixel_hi), log_(log) {}

Scale Scale::Linear(Range data, double pixel_lo, double pixel_hi) {
  return Scale(data, pixel_lo, pixel_hi, false);
}

Scale Scale::Log(Range data, double pixel_lo, double pixel_hi) {
  return Scale(data, pixel_lo, pixel_hi, true);
}

double Scale::Map(double value) const {
  if (!std::isfinite(value) || (log_ && !(value > 0.0))) return kNaN;
  // Log 1 to 100 onto pixels 0 to 200 puts 10 at 100. The fraction is not clamped, so a value
  // outside the range lands beyond the pixel ends. pixel_lo may be the larger one, which turns the
  // axis round.
  const double fraction = log_ ? (std::log10(value) - std::log10(data_.lo)) /
                                     (std::log10(data_.hi) - std::log10(data_.lo))
                               : (value - data_.lo) / (data_.hi - data_.lo);
  return pixel_lo_ + fraction * (pixel_hi_ - pixel_lo_);
}

bool Scale::Contains(double value) const {
  if (!std::isfinite(value)) return false;
  const double slack = log_ ? 1e-9 * data_.hi : 1e-9 * (data_.hi - data_.lo);
  return value >= data_.lo - slack && value <= data_.hi + slack && (!log_ || value > 0.0);
}

std::vector<Tick> Scale::Ticks() const { return log_ ? LogTicks(data_) : LinearTicks(data_); }

double NiceStep(double span) {
  // The negated comparison also catches NaN.
  if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
  const double raw = span / 5.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / magnitude;
  // Span 60: raw 12, magnitude 10, ratio 1.2, so the step is 10. Span 40: raw 8, magnitude 1,
  // ratio 8, so the step is 10 again.
  const double factor = r < 1.5 ? 1.0 : r < 3.5 ? 2.0 : r < 7.5 ? 5.0 : 10.0;
  return factor * magnitude;
}

Range NiceRange(const std::vector<double>& values, bool from_zero, Range fallback) {
  const std::vector<double> kept = Finite(values, false);
  if (kept.empty()) return fallback;
  double lo = *std::min_element(kept.begin(), kept.end());
  double hi = *std::max_element(kept.begin(), kept.end());
  if (from_zero) {
    // Zero is brought in from either side: values that are all negative get a range ending at 0.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  if (!(hi - lo > 0.0)) {
    // One value: room around it, in proportion to it where 1 would be
    // lost in its rounding (a range of no width maps every value to NaN).
    const double pad = std::max(1.0, std::fabs(lo) * 0.5);
    lo -= pad;
    hi += pad;
  }
  const double step = NiceStep(hi - lo);
  // Values 3 to 47 give a step of 10 and the range 0 to 50.
  Range range{std::floor(lo / step) * step, std::ceil(hi / step) * step};
  if (range.hi <= range.lo) range.hi = range.lo + step;
  // Huge values can overflow the width or swallow the step; such a range could not be mapped.
  if (!(range.hi > range.lo) || !std::isfinite(range.hi - range.lo)) return fallback;
  return range;
}

Range DecadeRange(const std::vector<double>& values, std::int32_t max_decades, Range fallback) {
  const std::vector<double> kept = Finite(values, true);
  if (kept.empty()) return fallback;
  const double lo = *std::min_element(kept.begin(), kept.end());
  const double hi = *std::max_element(kept.begin(), kept.end());
  double top = std::ceil(std::log10(hi) - 1e-12);
  double bottom = std::floor(std::log10(lo) + 1e-12);
  // Values that are all 10 give top and bottom 1; the extra decade makes it 10 to 100.
  if (top <= bottom) top = bottom + 1.0;
  // Values 0.001 to 50 with max_decades 3: top 2, bottom raised from -3 to -1, so 0.1 to 100, and
  // smaller values fall off the axis. max_decades must be at least 1, or the range has no width.
  bottom = std::max(bottom, top - static_cast<double>(max_decades));
  return {std::pow(10.0, bottom), std::pow(10.0, top)};
}

Range RoundLogRange(const std::vector<double>& values, Range fallback) {
  const std::vector<double> kept = Finite(values, true);
  if (kept.empty()) return fallback;
  const double lo = *std::min_element(kept.begin(), kept.end());
  const double hi = *std::max_element(kept.begin(), kept.end());
  const double bottom = std::pow(10.0, std::floor(std::log10(lo) + 1e-12));
  const double decade = std::pow(10.0, std::floor(std::log10(hi) - 1e-12));
  // Stands when 5 times the decade is still too small: a largest value of 34 ends at 50, one of 70
  // at 100.
  double top = 10.0 * decade;
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * decade >= hi * (1.0 - 1e-12)) {
      top = m * decade;
      break;
    }
  }
  // A single value of 10 gives 10 for both ends and is widened to 10 to 20.
  if (top <= bottom) top = 2.0 * bottom;
  return {bottom, top};
}

}  // namespace dsdplot
