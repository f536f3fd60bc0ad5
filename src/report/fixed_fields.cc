#include "report/fixed_fields.h"

#include <charconv>
#include <cmath>

#include "tables/arithmetic.h"

namespace dsdeval {

void AppendRightAligned(std::string& out, std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) {
    out.append(w, '*');
    return;
  }
  out.append(w - text.size(), ' ');
  out.append(text);
}

void AppendInteger(std::string& out, std::int32_t value, int width) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  AppendRightAligned(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)),
                     width);
}

void AppendTwoDigit(std::string& out, std::int32_t value) {
  if (value < 0 || value > 99) {
    out.append("**");
    return;
  }
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

void AppendFixed(std::string& out, float value, int width, int decimals) {
  if (std::isnan(value)) return AppendRightAligned(out, "NaN", width);
  if (std::isinf(value)) return AppendRightAligned(out, value > 0.0f ? "Inf" : "-Inf", width);
  // The largest float has 39 integer digits; with sign, point and four
  // decimals the text always fits.
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  std::size_t length = static_cast<std::size_t>(result.ptr - text);
  if (decimals == 0) text[length++] = '.';
  AppendRightAligned(out, std::string_view(text, length), width);
}

void AppendCoefficient(std::string& out, float coefficient) {
  if (std::isnan(coefficient)) return AppendRightAligned(out, "NaN", 4);
  if (std::isinf(coefficient))
    return AppendRightAligned(out, coefficient > 0.0f ? "Inf" : "-Inf", 4);
  AppendInteger(out, SaturatingRound(coefficient), 4);
}

}  // namespace dsdeval
