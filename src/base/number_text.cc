/*
 * Formats doubles for display, with non-finite values sent to NonFiniteText() before any
 * formatting.
 */
#include "base/number_text.h"

#include <cmath>
#include <cstdio>

namespace dsdeval {

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0.0 ? "Inf" : "-Inf";
}

std::string Fixed(double value, std::int32_t decimals) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), value);
  return text;
}

std::string Rounded(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  // Rounding first settles the halves: 2.5 gives 3, where printf's %.0f alone would give 2.
  return Fixed(std::round(value), 0);
}

}  // namespace dsdeval
