/*
 * Passes a span of doubles through the two-lane logarithm by way of a two-element buffer.
 */
#include "physics/logarithm.h"

#include <algorithm>
#include <cstddef>

#include "physics/lane_math.h"

namespace dsdeval::physics {

void NaturalLogarithms(std::span<const double> x, std::span<double> out) {
  using Doubles = lanes::LaneTypes<2>::Doubles;
  for (std::size_t k = 0; k < x.size(); k += 2) {
    // A last odd element in a pair with 1.
    double pair[2] = {1.0, 1.0};
    // With three elements the second round has k = 2 and count = 1, so the filler's logarithm is
    // not copied to `out`.
    const std::size_t count = std::min<std::size_t>(2, x.size() - k);
    std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(k), count, pair);
    Doubles v;
    lanes::Load(pair, v);
    lanes::Log<2>(v, v);
    lanes::Store(v, pair);
    std::copy_n(pair, count, out.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

}  // namespace dsdeval::physics
