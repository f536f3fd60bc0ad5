#include "report/fixed_fields.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/internal_error.h"
#include "tables/arithmetic.h"

namespace dsdeval {

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1u,
                                          10u,
                                          100u,
                                          1000u,
                                          10000u,
                                          100000u,
                                          1000000u,
                                          10000000u,
                                          100000000u,
                                          1000000000u,
                                          10000000000u,
                                          100000000000u,
                                          1000000000000u,
                                          10000000000000u,
                                          100000000000000u,
                                          1000000000000000u,
                                          10000000000000000u,
                                          100000000000000000u,
                                          1000000000000000000u,
                                          10000000000000000000u};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Fixed-point values are rounded by integer arithmetic; the layouts have at
// most kFastDecimals decimals and nine columns, which no magnitude of 2^30
// or more (a biased exponent of kFastExponentLimit or more) fits.
constexpr int kFastDecimals = 4;
constexpr std::uint32_t kFastExponentLimit = 127 + 30;

// Number of decimal digits of q; 1 for 0.
int DigitCount(std::uint64_t q) {
  int n = 1;
  while (n < 20 && q >= kPowersOfTen[n]) ++n;
  return n;
}

// Writes the last `count` decimal digits of q so that the last one lands
// just before `end`.
void PutDigits(char* end, std::uint64_t q, int count) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(q % 100u);
    q /= 100u;
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
  }
  if (count == 1) end[-1] = static_cast<char>('0' + q % 10u);
}

char* PutAsterisks(char* out, int width) {
  std::memset(out, '*', static_cast<std::size_t>(width));
  return out + width;
}

// Blanks up to the text of `length` bytes that ends the field; returns the
// end of the field. Fields are narrow: up to eight blanks are written as two
// overlapping runs of four (or two, or one).
char* PutPadding(char* out, int width, int length) {
  const auto blanks = static_cast<std::size_t>(width - length);
  if (blanks >= 4 && blanks <= 8) {
    std::memcpy(out, "    ", 4);
    std::memcpy(out + blanks - 4, "    ", 4);
  } else if (blanks >= 2 && blanks < 4) {
    std::memcpy(out, "  ", 2);
    std::memcpy(out + blanks - 2, "  ", 2);
  } else if (blanks == 1) {
    *out = ' ';
  } else if (blanks > 8) {
    std::memset(out, ' ', blanks);
  }
  return out + width;
}

// The magnitude of the float with the given biased exponent and fraction
// bits, times 10^decimals, rounded to an integer with exact halves to even.
// Requires decimals <= kFastDecimals and exponent < kFastExponentLimit: the
// significand times 10^decimals is then below 2^38, and the result below 2^45.
std::uint64_t ScaledMagnitude(std::uint32_t exponent, std::uint32_t fraction, int decimals) {
  const std::uint64_t significand = exponent == 0 ? fraction : (fraction | 0x800000u);
  const int power_of_two = (exponent == 0 ? 1 : static_cast<int>(exponent)) - 150;
  const std::uint64_t n = significand * kPowersOfTen[decimals];
  if (power_of_two >= 0) return n << power_of_two;
  const int shift = -power_of_two;
  if (shift > 38) return 0;  // n / 2^shift lies below one half
  // n / 2^shift rounded: adding one half less one, and one more when the
  // quotient is odd, carries exactly the parts above one half and the odd
  // halves over into the quotient.
  const std::uint64_t below_half = (std::uint64_t{1} << (shift - 1)) - 1u;
  return (n + below_half + ((n >> shift) & 1u)) >> shift;
}

// The two digits of v < 100.
const char* DigitPair(std::uint32_t v) { return kDigitPairs + 2 * std::size_t{v}; }

// Writes the decimal digits of v (at least one) so that the last one lands
// just before `end`; returns the first.
char* PutDigitsBefore(char* end, std::uint32_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, DigitPair(v % 100u), 2);
    v /= 100u;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, DigitPair(v), 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

}  // namespace

char* PutRightAligned(char* out, std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return PutAsterisks(out, width);
  std::memset(out, ' ', w - text.size());
  std::memcpy(out + (w - text.size()), text.data(), text.size());
  return out + width;
}

char* PutInteger(char* out, std::int32_t value, int width) {
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int digits = DigitCount(magnitude);
  const int length = digits + (negative ? 1 : 0);
  if (length > width) return PutAsterisks(out, width);
  char* end = PutPadding(out, width, length);
  PutDigits(end, magnitude, digits);
  if (negative) end[-length] = '-';
  return end;
}

char* PutTwoDigit(char* out, std::int32_t value) {
  if (value < 0 || value > 99) return PutAsterisks(out, 2);
  PutDigits(out + 2, static_cast<std::uint64_t>(value), 2);
  return out + 2;
}

namespace {

// A field of at most nine columns for a value of magnitude 2^30 or more,
// which needs at least ten integer digits and the point, or for one that is
// not finite.
char* PutHugeOrNotFinite(char* out, std::uint32_t bits, int width) {
  if (((bits >> 23) & 0xffu) == 0xffu) {
    if ((bits & 0x7fffffu) != 0) return PutRightAligned(out, "NaN", width);
    return PutRightAligned(out, (bits >> 31) != 0 ? "-Inf" : "Inf", width);
  }
  return PutAsterisks(out, width);
}

// A fixed-point field of a layout fixed when compiling: the text is built in
// a blank-filled buffer and copied whole.
template <int kWidth, int kDecimals>
char* PutFixedLayout(char* out, float value) {
  static_assert(kWidth >= 1 && kWidth <= 9 && kDecimals >= 0 && kDecimals <= kFastDecimals);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponent = (bits >> 23) & 0xffu;
  if (exponent >= kFastExponentLimit) return PutHugeOrNotFinite(out, bits, kWidth);
  const std::uint64_t q = ScaledMagnitude(exponent, bits & 0x7fffffu, kDecimals);
  // The text holds every digit of q and the point.
  if (q >= kPowersOfTen[kWidth - 1]) return PutAsterisks(out, kWidth);
  constexpr auto kScale = static_cast<std::uint32_t>(kPowersOfTen[kDecimals]);
  const auto scaled = static_cast<std::uint32_t>(q);
  std::uint32_t part = scaled % kScale;
  char text[16];
  std::memcpy(text, "                ", sizeof text);
  char* const end = text + sizeof text;
  char* p = end;
  for (int i = 0; i + 2 <= kDecimals; i += 2) {
    p -= 2;
    std::memcpy(p, DigitPair(part % 100u), 2);
    part /= 100u;
  }
  if (kDecimals % 2 == 1) *--p = static_cast<char>('0' + part);
  *--p = '.';
  p = PutDigitsBefore(p, scaled / kScale);
  if ((bits >> 31) != 0) *--p = '-';
  if (end - p > kWidth) return PutAsterisks(out, kWidth);
  std::memcpy(out, end - kWidth, kWidth);
  return out + kWidth;
}

constexpr int Layout(int width, int decimals) { return width * 8 + decimals; }

// The layouts are those of the result files, fixed when the program is
// written; another one is a fault of the program.
[[noreturn]] void NoSuchLayout(int width, int decimals) {
  char what[64];
  static_cast<void>(
      std::snprintf(what, sizeof what, "no fixed-point layout %d.%d", width, decimals));
  InternalError(what);
}

}  // namespace

char* PutFixedFields(char* out, const float* values, int count, int width, int decimals) {
  if (width == 8 && decimals == 1) {
    // The fields of the spectrum records.
    for (int i = 0; i < count; ++i) out = PutFixedLayout<8, 1>(out, values[i]);
    return out;
  }
  for (int i = 0; i < count; ++i) out = PutFixed(out, values[i], width, decimals);
  return out;
}

char* PutFixed(char* out, float value, int width, int decimals) {
  const bool known = width >= 1 && width <= 9 && decimals >= 0 && decimals <= kFastDecimals;
  switch (known ? Layout(width, decimals) : -1) {
    case Layout(8, 4):
      return PutFixedLayout<8, 4>(out, value);
    case Layout(8, 1):
      return PutFixedLayout<8, 1>(out, value);
    case Layout(8, 0):
      return PutFixedLayout<8, 0>(out, value);
    case Layout(7, 2):
      return PutFixedLayout<7, 2>(out, value);
    case Layout(7, 1):
      return PutFixedLayout<7, 1>(out, value);
    case Layout(6, 2):
      return PutFixedLayout<6, 2>(out, value);
    case Layout(6, 1):
      return PutFixedLayout<6, 1>(out, value);
    case Layout(5, 2):
      return PutFixedLayout<5, 2>(out, value);
    case Layout(4, 1):
      return PutFixedLayout<4, 1>(out, value);
    default:
      NoSuchLayout(width, decimals);
  }
}

namespace {

// Runs `put` on `width` new bytes at the end of `out`.
template <typename Put>
void AppendField(std::string& out, int width, Put put) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(std::max(width, 0)));
  put(out.data() + at, std::max(width, 0));
}

}  // namespace

void AppendRightAligned(std::string& out, std::string_view text, int width) {
  AppendField(out, width, [&](char* at, int w) { PutRightAligned(at, text, w); });
}

void AppendInteger(std::string& out, std::int32_t value, int width) {
  AppendField(out, width, [&](char* at, int w) { PutInteger(at, value, w); });
}

void AppendTwoDigit(std::string& out, std::int32_t value) {
  AppendField(out, 2, [&](char* at, int) { PutTwoDigit(at, value); });
}

void AppendFixed(std::string& out, float value, int width, int decimals) {
  AppendField(out, width, [&](char* at, int w) { PutFixed(at, value, w, decimals); });
}

void AppendCoefficient(std::string& out, float coefficient) {
  if (std::isnan(coefficient)) return AppendRightAligned(out, "NaN", 4);
  if (std::isinf(coefficient)) {
    return AppendRightAligned(out, coefficient > 0.0f ? "Inf" : "-Inf", 4);
  }
  AppendInteger(out, SaturatingRound(coefficient), 4);
}

}  // namespace dsdeval
