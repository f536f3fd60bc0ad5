#include "physics/quadrature.h"

#include <cmath>
#include <numbers>

namespace dsdeval::physics {

Quadrature GaussLegendre(int n, double a, double b) {
  Quadrature q;
  if (n < 1) return q;
  q.nodes.resize(static_cast<std::size_t>(n));
  q.weights.resize(static_cast<std::size_t>(n));
  const double half = 0.5 * (b - a);
  const double middle = 0.5 * (b + a);
  // The roots of P_n by Newton's method from the usual first guesses; the
  // weights 2 / ((1 - x^2) P_n'(x)^2). Roots come in pairs +-x.
  for (int i = 0; i < (n + 1) / 2; ++i) {
    double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    double derivative = 1.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1.0;
      double p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      derivative = n * (x * p1 - p0) / (x * x - 1.0);
      const double step = p1 / derivative;
      x -= step;
      if (std::fabs(step) < 1e-15) break;
    }
    const double w = 2.0 / ((1.0 - x * x) * derivative * derivative);
    const auto low = static_cast<std::size_t>(i);
    const auto high = static_cast<std::size_t>(n - 1 - i);
    q.nodes[low] = middle - half * x;
    q.nodes[high] = middle + half * x;
    q.weights[low] = half * w;
    q.weights[high] = half * w;
  }
  return q;
}

}  // namespace dsdeval::physics
