// Integer rules shared by the whole run.
//
// Sums and products of counts and minutes wrap modulo 2^32 like two's
// complement hardware would, instead of being undefined; a real turned into
// an integer saturates at the 32-bit bounds, and NaN turns into 0.
#ifndef DSDEVAL_TABLES_ARITHMETIC_H_
#define DSDEVAL_TABLES_ARITHMETIC_H_

#include <cmath>
#include <cstdint>

namespace dsdeval {

inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t WrappingMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Cuts toward zero.
inline std::int32_t SaturatingTrunc(float x) {
  // Inside the 32-bit range (which NaN is not) the conversion itself cuts.
  if (x >= -2147483648.0f && x < 2147483648.0f) return static_cast<std::int32_t>(x);
  if (std::isnan(x)) return 0;
  return x > 0.0f ? INT32_MAX : INT32_MIN;
}

// Rounds to the nearest integer, halves away from zero.
inline std::int32_t SaturatingRound(float x) {
  if (x > -2147483648.0f && x < 2147483648.0f) {
    // The cut-off part x - cut is exact: x and cut lie within a factor of
    // two of each other, or cut is 0.
    const std::int32_t cut = static_cast<std::int32_t>(x);
    const float rest = x - static_cast<float>(cut);
    if (rest >= 0.5f) return cut + 1;
    if (rest <= -0.5f) return cut - 1;
    return cut;
  }
  return SaturatingTrunc(std::round(x));
}

}  // namespace dsdeval

#endif  // DSDEVAL_TABLES_ARITHMETIC_H_
