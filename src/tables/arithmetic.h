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
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

// Rounds to the nearest integer, halves away from zero.
inline std::int32_t SaturatingRound(float x) { return SaturatingTrunc(std::round(x)); }

}  // namespace dsdeval

#endif  // DSDEVAL_TABLES_ARITHMETIC_H_
