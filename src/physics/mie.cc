#include "physics/mie.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace dsdeval::physics {
namespace {

using Complex = std::complex<double>;

// Beyond this size parameter the series would need more terms than any
// radar or disdrometer question asks for; such spheres get no result.
constexpr double kLargestSizeParameter = 1e5;
// The same bound on |m x|, which sets where the downward recurrence starts.
constexpr double kLargestInnerSizeParameter = 1e6;

// The logarithmic derivative D_n(y) = psi_n'(y)/psi_n(y) for n = 0 .. last,
// by the downward recurrence D_{n-1} = n/y - 1/(D_n + n/y) from D = 0 at a
// start well above last, where its error has died out by the time it
// reaches the terms used.
std::vector<Complex> LogarithmicDerivatives(Complex y, int last) {
  const int start = std::max(last, static_cast<int>(std::ceil(std::abs(y)))) + 16;
  std::vector<Complex> d(static_cast<std::size_t>(start) + 1, Complex(0.0, 0.0));
  for (int n = start; n > 0; --n) {
    const Complex n_over_y = static_cast<double>(n) / y;
    d[static_cast<std::size_t>(n) - 1] =
        n_over_y - 1.0 / (d[static_cast<std::size_t>(n)] + n_over_y);
  }
  d.resize(static_cast<std::size_t>(last) + 1);
  return d;
}

}  // namespace

MieEfficiencies SphereEfficiencies(double x, Complex m) {
  if (!(x > 0.0) || !(x <= kLargestSizeParameter) || !std::isfinite(m.real()) ||
      !std::isfinite(m.imag()) || m == Complex(0.0, 0.0) ||
      !(std::abs(m * x) <= kLargestInnerSizeParameter)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  const int terms = static_cast<int>(x + 4.0 * std::cbrt(x) + 2.0);
  const std::vector<Complex> d = LogarithmicDerivatives(m * x, terms);

  // Riccati-Bessel psi_n(x) = x j_n(x) and chi_n(x) = -x y_n(x), upward
  // from n = -1 and 0; xi_n = psi_n - i chi_n.
  double psi_previous = std::cos(x);
  double psi_current = std::sin(x);
  double chi_previous = -std::sin(x);
  double chi_current = std::cos(x);
  Complex xi_current(psi_current, -chi_current);

  double extinction = 0.0;
  double scattering = 0.0;
  Complex back(0.0, 0.0);
  double sign = -1.0;
  for (int n = 1; n <= terms; ++n) {
    const double dn = static_cast<double>(n);
    const double psi = (2.0 * dn - 1.0) * psi_current / x - psi_previous;
    const double chi = (2.0 * dn - 1.0) * chi_current / x - chi_previous;
    const Complex xi(psi, -chi);
    const Complex dn_y = d[static_cast<std::size_t>(n)];
    const Complex ta = dn_y / m + dn / x;
    const Complex tb = m * dn_y + dn / x;
    const Complex a = (ta * psi - psi_current) / (ta * xi - xi_current);
    const Complex b = (tb * psi - psi_current) / (tb * xi - xi_current);
    const double weight = 2.0 * dn + 1.0;
    scattering += weight * (std::norm(a) + std::norm(b));
    extinction += weight * (a + b).real();
    back += weight * sign * (a - b);
    sign = -sign;
    psi_previous = psi_current;
    psi_current = psi;
    chi_previous = chi_current;
    chi_current = chi;
    xi_current = Complex(psi_current, -chi_current);
  }
  const double x2 = x * x;
  return {2.0 / x2 * extinction, 2.0 / x2 * scattering, std::norm(back) / x2};
}

}  // namespace dsdeval::physics
