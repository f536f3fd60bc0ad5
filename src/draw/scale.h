// Axis scales: mapping data values to page coordinates, and their ticks.
//
// A Scale maps the closed data range [lo, hi] linearly, or linearly in the
// decimal logarithm, onto a pixel range. Values it cannot place (not finite,
// or not positive on a logarithmic scale) map to NaN, so callers leave them
// out instead of drawing them at some edge. The range helpers choose round
// ranges: multiples of 1, 2 or 5 times a power of ten, or whole decades.
#ifndef DSDEVAL_DRAW_SCALE_H_
#define DSDEVAL_DRAW_SCALE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace dsdplot {

struct Tick {
  double value = 0.0;
  std::string label;  // empty for minor ticks
};

struct Range {
  double lo = 0.0;
  double hi = 1.0;
};

class Scale {
 public:
  static Scale Linear(Range data, double pixel_lo, double pixel_hi);
  // Precondition: 0 < data.lo < data.hi.
  static Scale Log(Range data, double pixel_lo, double pixel_hi);

  // The page coordinate of value, or NaN when the scale cannot show it.
  double Map(double value) const;
  // True for a finite value inside the data range (with a little slack).
  bool Contains(double value) const;
  // Labelled ticks at round values; for a logarithmic scale one per decade,
  // with unlabelled ticks at 2..9 times each decade, and a label at an end
  // of the range that is 2 or 5 times a decade.
  std::vector<Tick> Ticks() const;

  Range data() const { return data_; }

 private:
  Scale(Range data, double pixel_lo, double pixel_hi, bool log);

  Range data_;
  double pixel_lo_;
  double pixel_hi_;
  bool log_;
};

// The tick spacing used by Scale::Linear for a range: 1, 2 or 5 times a
// power of ten, giving about four to eight intervals.
double NiceStep(double span);

// A range of whole tick steps around [min, max]; from_zero starts it at 0
// when all values are positive. Without finite values, fallback is used.
Range NiceRange(const std::vector<double>& values, bool from_zero, Range fallback);

// Whole decades around the positive finite values, at most max_decades wide
// (counting down from the top). Without such values, fallback is used.
Range DecadeRange(const std::vector<double>& values, std::int32_t max_decades, Range fallback);

// From the whole decade at or below the smallest positive finite value to
// the first of 1, 2 or 5 times a power of ten at or above the largest: a
// logarithmic axis that ends where the data end. Without such values,
// fallback is used.
Range RoundLogRange(const std::vector<double>& values, Range fallback);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_SCALE_H_
