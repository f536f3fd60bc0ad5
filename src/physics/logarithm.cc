#include "physics/logarithm.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dsdeval::physics {
namespace {

constexpr std::uint64_t kMantissaBits = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kExponentOfOne = std::uint64_t{1023} << 52;
// 2^52 + 2^51 as a double: its low mantissa bits hold an integer added to
// it, so that subtracting it again converts that integer to a double.
constexpr std::uint64_t kMagicBits = 0x4338000000000000;
constexpr double kMagic = 6755399441055744.0;
// ln 2 in two parts, the first with trailing zero bits so that e * kLn2High
// is exact for every exponent e of a double.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
// 2^52 less the mantissa bits of the smallest double above sqrt 2.
constexpr std::uint64_t kSqrt2Distance = (std::uint64_t{1} << 52) - 0x6a09e667f3bcd;

double Logarithm(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // m in [1, 2), halved above sqrt 2 so that |s| stays below 0.172: the
  // carry out of the mantissa plus its distance from sqrt 2's says whether
  // it lies above (integer operations only, which vectorise).
  const std::uint64_t mantissa = bits & kMantissaBits;
  const std::uint64_t above = ((mantissa + kSqrt2Distance) >> 52) & 1;
  const double m = std::bit_cast<double>(mantissa | (kExponentOfOne - (above << 52)));
  // The exponent as a double, through the magic number.
  const double e = std::bit_cast<double>(kMagicBits | ((bits >> 52) + above)) - kMagic - 1023.0;
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  // 2 (1 + z/3 + z^2/5 + ... + z^11/23), by Horner's rule.
  double series = 2.0 / 23.0;
  series = 2.0 / 21.0 + z * series;
  series = 2.0 / 19.0 + z * series;
  series = 2.0 / 17.0 + z * series;
  series = 2.0 / 15.0 + z * series;
  series = 2.0 / 13.0 + z * series;
  series = 2.0 / 11.0 + z * series;
  series = 2.0 / 9.0 + z * series;
  series = 2.0 / 7.0 + z * series;
  series = 2.0 / 5.0 + z * series;
  series = 2.0 / 3.0 + z * series;
  // log m = 2 s + s z series', the leading 2 s added last for accuracy.
  const double log_m = 2.0 * s + s * (z * series);
  return e * kLn2High + (log_m + e * kLn2Low);
}

}  // namespace

void NaturalLogarithms(std::span<const double> x, std::span<double> out) {
  for (std::size_t k = 0; k < x.size(); ++k) out[k] = Logarithm(x[k]);
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (!(x[k] >= std::numeric_limits<double>::min() &&
          x[k] <= std::numeric_limits<double>::max())) {
      out[k] = std::log(x[k]);
    }
  }
}

}  // namespace dsdeval::physics
