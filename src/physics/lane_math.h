// Doubles side by side in lanes, and the natural logarithm and the arc
// tangent of a quotient computed lane by lane.
//
// Lane arithmetic rounds every lane exactly like the same operation on a
// single double, and the functions here are the same sequence of IEEE
// operations in every lane, so that code written on lanes gives the same
// bytes at every width: two lanes (what every target has, down to one double
// at a time) or four (AVX2). Lanes are passed by reference, never by value:
// a 32-byte vector passed by value outside AVX code would change the calling
// convention. Everything is inlined into the code that uses it, so that it
// is compiled for the processor that code is meant for.
//
// Log(): log x to within a few units in the last place of a double of the C
// library's log: the exponent and mantissa x = 2^e m with m in [sqrt(1/2),
// sqrt(2)) from the bits, then log m = 2 atanh(s), s = (m - 1) / (m + 1), by
// its series to s^23, whose first omitted term is below 1e-18 of log m.
// Lanes that are not positive normal numbers (0, subnormals, infinities,
// NaN) take the C library's value.
//
// ArcTangent(): atan2(y, x) to within a few units in the last place of a
// double of the C library's atan2: t = min(|x|, |y|) / max(|x|, |y|) in [0,
// 1], then atan t = atan c + atan u, u = (t - c) / (1 + t c), with c the
// nearest of 0, 1/4, 1/2, 3/4 and 1, so that |u| <= 1/8 and the series of
// atan u to u^17 leaves less than 3e-18 of it; the octant and the quadrant
// from the comparison of |x| and |y| and the signs of x and y. Lanes where
// x or y is not finite or both are zero take the C library's value.
#ifndef DSDEVAL_PHYSICS_LANE_MATH_H_
#define DSDEVAL_PHYSICS_LANE_MATH_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace dsdeval::physics::lanes {

template <int kWidth>
struct LaneTypes;
template <>
struct LaneTypes<2> {
  using Doubles = double __attribute__((vector_size(16)));
  using Bits = std::uint64_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
  using Doubles = double __attribute__((vector_size(32)));
  using Bits = std::uint64_t __attribute__((vector_size(32)));
};

// A comparison of lanes gives all ones in the lanes where it holds, zeros
// elsewhere; as Bits, a mask.
template <typename Doubles, typename Bits>
[[gnu::always_inline]] inline void AsBits(const Doubles& x, Bits& out) {
  out = __builtin_bit_cast(Bits, x);
}

template <typename Doubles>
[[gnu::always_inline]] inline void Load(const double* p, Doubles& out) {
  std::memcpy(&out, p, sizeof out);
}

template <typename Lanes, typename T>
[[gnu::always_inline]] inline void Store(const Lanes& x, T* p) {
  std::memcpy(p, &x, sizeof x);
}

// out = mask ? a : b, lane by lane.
template <typename Doubles, typename Bits>
[[gnu::always_inline]] inline void Select(const Bits& mask, const Doubles& a, const Doubles& b,
                                          Doubles& out) {
  out = __builtin_bit_cast(
      Doubles, (mask & __builtin_bit_cast(Bits, a)) | (~mask & __builtin_bit_cast(Bits, b)));
}

// Whether every lane of a mask is set.
template <typename Bits>
[[gnu::always_inline]] inline bool All(const Bits& mask) {
  std::uint64_t all = ~std::uint64_t{0};
  for (std::size_t k = 0; k < sizeof mask / sizeof all; ++k) all &= mask[k];
  return all != 0;
}

inline constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

namespace logarithm {
inline constexpr std::uint64_t kMantissaBits = (std::uint64_t{1} << 52) - 1;
inline constexpr std::uint64_t kExponentOfOne = std::uint64_t{1023} << 52;
// 2^52 + 2^51 as a double: its low mantissa bits hold an integer added to
// it, so that subtracting it again converts that integer to a double.
inline constexpr std::uint64_t kMagicBits = 0x4338000000000000;
inline constexpr double kMagic = 6755399441055744.0;
// ln 2 in two parts, the first with trailing zero bits so that e * kLn2High
// is exact for every exponent e of a double.
inline constexpr double kLn2High = 6.93147180369123816490e-01;
inline constexpr double kLn2Low = 1.90821492927058770002e-10;
// 2^52 less the mantissa bits of the smallest double above sqrt 2.
inline constexpr std::uint64_t kSqrt2Distance = (std::uint64_t{1} << 52) - 0x6a09e667f3bcd;
}  // namespace logarithm

// out = log x, lane by lane.
template <int kWidth>
[[gnu::always_inline]] inline void Log(const typename LaneTypes<kWidth>::Doubles& argument,
                                       typename LaneTypes<kWidth>::Doubles& out) {
  using Doubles = typename LaneTypes<kWidth>::Doubles;
  using Bits = typename LaneTypes<kWidth>::Bits;
  using namespace logarithm;
  const Doubles x = argument;  // `out` may be `argument`
  Bits bits;
  AsBits(x, bits);
  // m in [1, 2), halved above sqrt 2 so that |s| stays below 0.172: the
  // carry out of the mantissa plus its distance from sqrt 2's says whether
  // it lies above.
  const Bits mantissa = bits & kMantissaBits;
  const Bits above = ((mantissa + kSqrt2Distance) >> 52) & 1;
  const Bits m_bits = mantissa | (kExponentOfOne - (above << 52));
  const Bits e_bits = kMagicBits | ((bits >> 52) + above);
  const Doubles m = __builtin_bit_cast(Doubles, m_bits);
  // The exponent as a double, through the magic number.
  const Doubles e = __builtin_bit_cast(Doubles, e_bits) - kMagic - 1023.0;
  const Doubles s = (m - 1.0) / (m + 1.0);
  const Doubles z = s * s;
  // 2 (1 + z/3 + z^2/5 + ... + z^11/23), by Horner's rule.
  Doubles series = 2.0 / 21.0 + z * (2.0 / 23.0);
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
  const Doubles log_m = 2.0 * s + s * (z * series);
  out = e * kLn2High + (log_m + e * kLn2Low);
  const Bits normal = __builtin_bit_cast(Bits, x >= std::numeric_limits<double>::min()) &
                      __builtin_bit_cast(Bits, x <= std::numeric_limits<double>::max());
  if (!All(normal)) {
    for (int k = 0; k < kWidth; ++k) {
      if (normal[k] == 0) out[k] = std::log(x[k]);
    }
  }
}

namespace arc_tangent {
// atan c for c = 1/4, 1/2, 3/4 and 1, pi / 2 and pi, each in two parts: the
// nearest double and the nearest double to the rest.
inline constexpr double kQuarterHigh = 0.24497866312686414;
inline constexpr double kQuarterLow = 1.0698755618734451e-17;
inline constexpr double kHalfHigh = 0.4636476090008061;
inline constexpr double kHalfLow = 2.2698777452961687e-17;
inline constexpr double kThreeQuartersHigh = 0.6435011087932844;
inline constexpr double kThreeQuartersLow = 1.5834785051444286e-17;
inline constexpr double kOneHigh = 0.7853981633974483;
inline constexpr double kOneLow = 3.061616997868383e-17;
inline constexpr double kHalfPiHigh = 1.5707963267948966;
inline constexpr double kHalfPiLow = 6.123233995736766e-17;
inline constexpr double kPiHigh = 3.141592653589793;
inline constexpr double kPiLow = 1.2246467991473532e-16;
}  // namespace arc_tangent

// out = atan2(y, x), lane by lane.
template <int kWidth>
[[gnu::always_inline]] inline void ArcTangent(const typename LaneTypes<kWidth>::Doubles& y_argument,
                                              const typename LaneTypes<kWidth>::Doubles& x_argument,
                                              typename LaneTypes<kWidth>::Doubles& out) {
  using Doubles = typename LaneTypes<kWidth>::Doubles;
  using Bits = typename LaneTypes<kWidth>::Bits;
  using namespace arc_tangent;
  // `out` may be either argument.
  const Doubles y = y_argument;
  const Doubles x = x_argument;
  Bits x_bits;
  Bits y_bits;
  AsBits(x, x_bits);
  AsBits(y, y_bits);
  const Doubles ax = __builtin_bit_cast(Doubles, x_bits & ~kSignBit);
  const Doubles ay = __builtin_bit_cast(Doubles, y_bits & ~kSignBit);
  // Beyond 45 degrees from the x axis, atan(|x| / |y|) from 90 degrees.
  const auto steep = __builtin_bit_cast(Bits, ay > ax);
  Doubles smaller;
  Doubles larger;
  Select(steep, ax, ay, smaller);
  Select(steep, ay, ax, larger);
  const Doubles t = smaller / larger;
  // c and atan c of the nearest of 0, 1/4, 1/2, 3/4 and 1.
  const auto above_1 = __builtin_bit_cast(Bits, t >= 0.125);
  const auto above_2 = __builtin_bit_cast(Bits, t >= 0.375);
  const auto above_3 = __builtin_bit_cast(Bits, t >= 0.625);
  const auto above_4 = __builtin_bit_cast(Bits, t >= 0.875);
  const Doubles zero{};
  Doubles c = zero;
  Doubles high = zero;
  Doubles low = zero;
  const Doubles one = zero + 1.0;
  Select(above_1, zero + 0.25, c, c);
  Select(above_2, zero + 0.5, c, c);
  Select(above_3, zero + 0.75, c, c);
  Select(above_4, one, c, c);
  Select(above_1, zero + kQuarterHigh, high, high);
  Select(above_2, zero + kHalfHigh, high, high);
  Select(above_3, zero + kThreeQuartersHigh, high, high);
  Select(above_4, zero + kOneHigh, high, high);
  Select(above_1, zero + kQuarterLow, low, low);
  Select(above_2, zero + kHalfLow, low, low);
  Select(above_3, zero + kThreeQuartersLow, low, low);
  Select(above_4, zero + kOneLow, low, low);
  // t - c is exact (t lies within a factor 2 of c), so is t c but for c =
  // 3/4.
  const Doubles u = (t - c) / (1.0 + t * c);
  const Doubles z = u * u;
  // -1/3 + z/5 - z^2/7 + ... + z^7/17, by Horner's rule.
  Doubles series = -1.0 / 15.0 + z * (1.0 / 17.0);
  series = 1.0 / 13.0 + z * series;
  series = -1.0 / 11.0 + z * series;
  series = 1.0 / 9.0 + z * series;
  series = -1.0 / 7.0 + z * series;
  series = 1.0 / 5.0 + z * series;
  series = -1.0 / 3.0 + z * series;
  // atan u = u + u z series, the leading u added last for accuracy.
  const Doubles atan_u = u + u * (z * series);
  Doubles angle = high + (atan_u + low);
  Select(steep, (kHalfPiHigh - angle) + kHalfPiLow, angle, angle);
  Select(__builtin_bit_cast(Bits, x < 0.0), (kPiHigh - angle) + kPiLow, angle, angle);
  Bits angle_bits;
  AsBits(angle, angle_bits);
  out = __builtin_bit_cast(Doubles, angle_bits | (y_bits & kSignBit));
  // Both zero or either not finite: the library's value (t is 0 / 0, inf /
  // inf or NaN there).
  const Bits ordinary = __builtin_bit_cast(Bits, ax <= std::numeric_limits<double>::max()) &
                        __builtin_bit_cast(Bits, ay <= std::numeric_limits<double>::max()) &
                        __builtin_bit_cast(Bits, larger != 0.0);
  if (!All(ordinary)) {
    for (int k = 0; k < kWidth; ++k) {
      if (ordinary[k] == 0) out[k] = std::atan2(y[k], x[k]);
    }
  }
}

}  // namespace dsdeval::physics::lanes

#endif  // DSDEVAL_PHYSICS_LANE_MATH_H_
