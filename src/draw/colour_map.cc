/*
 * Turns a fraction into a hex colour by linear interpolation between nine evenly spaced RGB stops;
 * density cells and the colour bar both take their fills from here, so the two agree.
 */
#include "draw/colour_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace dsdplot {

std::string ImageColour(double fraction) {
  static constexpr std::array<std::array<double, 3>, 9> kStops{{{68, 1, 84},
                                                                {71, 45, 123},
                                                                {59, 82, 139},
                                                                {44, 114, 142},
                                                                {33, 145, 140},
                                                                {40, 174, 128},
                                                                {94, 201, 98},
                                                                {173, 220, 48},
                                                                {253, 231, 37}}};
  // NaN has to be replaced before the cast below, which is undefined for it; std::clamp would let
  // it through.
  const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  const double f = clamped * static_cast<double>(kStops.size() - 1);
  // The cap keeps low + 1 inside the table: fraction 1 gives f = 8, low = 7 and t = 1, the last
  // stop; 0.5 gives f = 4 and t = 0, hence #21918c.
  const auto low = std::min(static_cast<std::size_t>(f), kStops.size() - 2);
  const double t = f - static_cast<double>(low);
  char text[8];
  std::array<unsigned, 3> rgb{};
  for (std::size_t c = 0; c < 3; ++c) {
    const double value = kStops[low][c] + t * (kStops[low + 1][c] - kStops[low][c]);
    rgb[c] = static_cast<unsigned>(std::lround(value));
  }
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

}  // namespace dsdplot
