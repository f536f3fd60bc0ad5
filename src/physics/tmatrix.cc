#include "physics/tmatrix.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "physics/quadrature.h"

namespace dsdeval::physics {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr Complex kI(0.0, 1.0);

// Convergence: relative change of both cross sections from one step to
// the next.
constexpr double kConvergence = 1e-4;
// Limits beyond which no drop of a disdrometer goes; a particle that needs
// more is refused rather than computed for long.
constexpr int kMostTerms = 60;
// Coefficients of one order: M and N waves of up to kMostTerms orders.
constexpr std::size_t kMostCoefficients = 2 * static_cast<std::size_t>(kMostTerms);
constexpr int kMostGaussPoints = 400;
constexpr double kLargestSizeParameter = 30.0;

// Values of n = 0 .. kMostTerms.
template <typename Number>
using Orders = std::array<Number, kMostTerms + 1>;

// Spherical Bessel functions j_n(z), n = 0 .. last, of a real or complex
// argument: the ratios j_n / j_{n-1} by the downward recurrence from well
// above the last order, scaled by the larger of j_0 and j_1 (never both
// near a zero).
template <typename Number>
void BesselJ(Number z, int last, Orders<Number>& j) {
  const int start = last + 20 + static_cast<int>(std::abs(z));
  const int kept = std::max(last, 1);
  std::array<Number, kMostTerms + 2> ratio{};
  Number r = z / (2.0 * start + 1.0);
  for (int n = start; n >= 1; --n) {
    r = z / (2.0 * n + 1.0 - z * r);
    if (n <= kept) ratio[static_cast<std::size_t>(n)] = r;
  }
  const Number j0 = std::sin(z) / z;
  const Number j1 = (j0 - std::cos(z)) / z;
  int n = 1;
  if (std::abs(j0) >= std::abs(j1)) {
    j[0] = j0;
  } else {
    j[0] = j1 / ratio[1];
    if (last >= 1) j[1] = j1;
    n = 2;
  }
  for (; n <= last; ++n) {
    j[static_cast<std::size_t>(n)] =
        ratio[static_cast<std::size_t>(n)] * j[static_cast<std::size_t>(n) - 1];
  }
}

// y_n(x), n = 0 .. last, of a real argument, upward (where it is stable).
void BesselY(double x, int last, Orders<double>& y) {
  y[0] = -std::cos(x) / x;
  if (last >= 1) y[1] = (y[0] - std::sin(x)) / x;
  for (int n = 2; n <= last; ++n) {
    y[static_cast<std::size_t>(n)] = (2.0 * n - 1.0) / x * y[static_cast<std::size_t>(n) - 1] -
                                     y[static_cast<std::size_t>(n) - 2];
  }
}

// The Wigner functions d^n_{0m}(theta), pi_mn = m d / sin(theta) and
// tau_mn = d d / d theta of one order m >= 0, for n = 0 .. last (zero
// below n = m). For m >= 1 the recurrence runs on d / sin(theta), so that
// pi and tau stay finite along the axis.
struct Angular {
  std::array<double, kMostTerms + 1> d, pi, tau;
};

// sqrt(n^2 - m^2) for 0 <= m <= n <= kMostTerms + 1, row n, computed once.
constexpr std::size_t kRootColumns = kMostTerms + 2;
const double* RootsOfSquares() {
  static const auto kTable = [] {
    std::vector<double> t(kRootColumns * kRootColumns, 0.0);
    for (std::size_t i = 0; i < kRootColumns; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        t[i * kRootColumns + j] = std::sqrt(static_cast<double>(i) * static_cast<double>(i) -
                                            static_cast<double>(j) * static_cast<double>(j));
      }
    }
    return t;
  }();
  return kTable.data();
}

void AngularFunctions(int m, double cos_theta, double sin_theta, int last, Angular& a) {
  const auto size = static_cast<std::size_t>(last) + 1;
  std::fill_n(a.d.begin(), size, 0.0);
  std::fill_n(a.pi.begin(), size, 0.0);
  std::fill_n(a.tau.begin(), size, 0.0);
  const double x = cos_theta;
  if (m == 0) {
    double p_previous = 1.0;
    double p = x;
    double dp_previous = 0.0;  // P'_{n-1}
    double dp = 1.0;           // P'_n
    a.d[0] = 1.0;
    if (last >= 1) {
      a.d[1] = x;
      a.tau[1] = -sin_theta * dp;
    }
    for (int n = 1; n < last; ++n) {
      const double p_next = ((2.0 * n + 1.0) * x * p - n * p_previous) / (n + 1.0);
      const double dp_next = dp_previous + (2.0 * n + 1.0) * p;
      p_previous = p;
      p = p_next;
      dp_previous = dp;
      dp = dp_next;
      a.d[static_cast<std::size_t>(n) + 1] = p;
      a.tau[static_cast<std::size_t>(n) + 1] = -sin_theta * dp;
    }
    return;
  }
  if (m > last) return;
  // d^m_{0m} / sin = sqrt((2m)!) / (2^m m!) sin^(m-1).
  double e = 1.0;
  for (int k = 1; k <= m; ++k) e *= std::sqrt((2.0 * k - 1.0) / (2.0 * k));
  for (int k = 1; k < m; ++k) e *= sin_theta;
  double e_previous = 0.0;
  const double* roots = RootsOfSquares() + static_cast<std::size_t>(m);
  for (int n = m; n <= last; ++n) {
    const auto i = static_cast<std::size_t>(n);
    const double root = roots[i * kRootColumns];
    a.d[i] = sin_theta * e;
    a.pi[i] = m * e;
    a.tau[i] = n * x * e - root * e_previous;
    const double e_next =
        ((2.0 * n + 1.0) * x * e - root * e_previous) / roots[(i + 1) * kRootColumns];
    e_previous = e;
    e = e_next;
  }
}

// The surface r(theta) of the spheroid and its derivative, in units of
// 1/k, at the quadrature nodes cos(theta) > 0.
struct Surface {
  std::vector<double> cos_theta, sin_theta, weight, x, x_theta;
};

Surface SpheroidSurface(const Spheroid& p, double wavenumber, int gauss_points) {
  Surface s;
  // The nodes of 2n points on [-1, 1] that lie on the upper half.
  const Quadrature q = GaussLegendre(2 * gauss_points, -1.0, 1.0);
  s.cos_theta.assign(q.nodes.begin() + gauss_points, q.nodes.end());
  s.weight.assign(q.weights.begin() + gauss_points, q.weights.end());
  const double radius = 0.5 * p.equal_volume_diameter;
  const double a = radius * std::cbrt(1.0 / p.axis_ratio);  // equatorial
  const double b = a * p.axis_ratio;                        // polar
  for (const double c : s.cos_theta) {
    const double sn = std::sqrt(1.0 - c * c);
    s.sin_theta.push_back(sn);
    const double inverse_square = sn * sn / (a * a) + c * c / (b * b);
    const double r = 1.0 / std::sqrt(inverse_square);
    s.x.push_back(wavenumber * r);
    s.x_theta.push_back(-wavenumber * r * r * r * sn * c * (1.0 / (a * a) - 1.0 / (b * b)));
  }
  return s;
}

// The radial functions at one node, for n = 0 .. last: of the surface's
// x = k r the regular j_n(x) and irregular y_n(x), whose sum j + i y is
// the outgoing h_n(x), and the derivatives psi' and chi' of x j_n(x) and
// x y_n(x), all real; of m x inside the particle j_n(mx) and psi'(mx).
struct Radial {
  Orders<double> j, y, dpsi, dchi;
  Orders<Complex> js, dpsis;
};

void RadialFunctions(double x, Complex m, int last, Radial& f) {
  BesselJ(x, last, f.j);
  BesselY(x, last, f.y);
  const Complex z = m * x;
  BesselJ(z, last, f.js);
  for (std::size_t n = 1; n <= static_cast<std::size_t>(last); ++n) {
    const auto dn = static_cast<double>(n);
    f.dpsi[n] = x * f.j[n - 1] - dn * f.j[n];
    f.dchi[n] = x * f.y[n - 1] - dn * f.y[n];
    f.dpsis[n] = z * f.js[n - 1] - dn * f.js[n];
  }
}

using Matrix = Eigen::Matrix<Complex, Eigen::Dynamic, Eigen::Dynamic>;
using RealMatrix = Eigen::MatrixXd;

// A complex matrix as its real and imaginary parts, so that the products
// with the real functions of the outer orders are real products.
struct Parts {
  RealMatrix re, im;
};

// The T-matrix block of order m from Q and RgQ. With the outgoing
// functions (h, xi') Q, with the regular ones (j, psi') RgQ. Each element
// is a sum over the nodes of products of a function of the row's n and one
// of the column's k, so the sums are products of matrices over the nodes:
//   P1 = sum x (pi_n pi_k + tau_n tau_k) xi'_n j_k(mx)
//   P2 = sum x (pi_n pi_k + tau_n tau_k) h_n psi'_k(mx)
//   P3 = sum x_theta n(n+1) d_n tau_k h_n j_k(mx)
//   P4 = sum x_theta k(k+1) d_k tau_n h_n j_k(mx)
//   P5 = sum x^2 (pi_n tau_k + tau_n pi_k) h_n j_k(mx)
//   P6 = sum (pi_n tau_k + tau_n pi_k) xi'_n psi'_k(mx)
//   P7 = sum x_theta / x n(n+1) d_n pi_k h_n psi'_k(mx)
//   P8 = sum x_theta / x k(k+1) d_k pi_n xi'_n j_k(mx)
// and with c = 2 pi c_n c_k, for n + k even
//   Q11 = -i c (P1 - P2 + P3 - P4),  Q22 = -i c (m P1 - P2/m + m P3 - P4/m),
// for n + k odd
//   Q12 = -c (m P5 + (P6 + P7 + P8)/m),  Q21 = -c (P5 + P6 + P7 + P8);
// the other elements vanish by the mirror symmetry of the surface, which
// is why the nodes cover one half of the polar angle, counted twice.
// With h = j + i y and xi' = psi' + i chi' each sum of Q is that of RgQ
// plus i times the same sum of the real (y, chi'): the outer functions are
// real, and both matrices come from the same products.
// The orders n = first + i of a block in the order i = 0, 2, 4, ..., 1, 3,
// ...: the first `even` of them, then the rest, are of one parity each,
// so that each sum is two products of the parts it needs.
struct Layout {
  int first = 1;
  Eigen::Index size = 0;
  Eigen::Index even = 0;
  Eigen::Index odd = 0;
  std::vector<int> order;
  // c_n = sqrt((2n + 1) / (4 pi n (n + 1))), which makes the angular parts
  // orthonormal.
  std::array<double, kMostTerms + 1> norm{};
};

Layout LayoutOf(int m, int last) {
  Layout l;
  l.first = std::max(1, m);
  const int size = last - l.first + 1;
  l.size = size;
  for (int i = 0; i < size; i += 2) l.order.push_back(i);
  l.even = static_cast<Eigen::Index>(l.order.size());
  for (int i = 1; i < size; i += 2) l.order.push_back(i);
  l.odd = l.size - l.even;
  for (int n = l.first; n <= last; ++n) {
    l.norm[static_cast<std::size_t>(n)] = std::sqrt((2.0 * n + 1.0) / (4.0 * kPi * n * (n + 1.0)));
  }
  return l;
}

// The order n of the block's row or column `at` (in the order of Layout).
std::size_t OrderAt(const Layout& l, Eigen::Index at) {
  return static_cast<std::size_t>(l.first) +
         static_cast<std::size_t>(l.order[static_cast<std::size_t>(at)]);
}

// The functions of the column's k (internal field), stacked as the sums
// take them, nodes x k each.
struct Internal {
  Parts same_a;   // (pi j; tau j)
  Parts same_b;   // (pi psi'; tau psi'; k(k+1) d j)
  Parts cross_a;  // (tau psi'; pi psi'; k(k+1) d j)
  Parts cross_b;  // (tau j; pi j)
};

Internal InternalFunctions(const Layout& l, std::span<const Radial> radial,
                           std::span<const Angular> angular) {
  const auto nodes = static_cast<Eigen::Index>(radial.size());
  Internal in;
  for (Parts* p : {&in.same_a, &in.cross_b}) {
    p->re.resize(2 * nodes, l.size);
    p->im.resize(2 * nodes, l.size);
  }
  for (Parts* p : {&in.same_b, &in.cross_a}) {
    p->re.resize(3 * nodes, l.size);
    p->im.resize(3 * nodes, l.size);
  }
  auto put = [](Parts& p, Eigen::Index row, Eigen::Index column, Complex v) {
    p.re(row, column) = v.real();
    p.im(row, column) = v.imag();
  };
  for (Eigen::Index g = 0; g < nodes; ++g) {
    const Radial& f = radial[static_cast<std::size_t>(g)];
    const Angular& a = angular[static_cast<std::size_t>(g)];
    for (Eigen::Index c = 0; c < l.size; ++c) {
      const std::size_t k = OrderAt(l, c);
      const auto dk = static_cast<double>(k);
      const Complex pi_js = a.pi[k] * f.js[k];
      const Complex tau_js = a.tau[k] * f.js[k];
      const Complex pi_dpsis = a.pi[k] * f.dpsis[k];
      const Complex tau_dpsis = a.tau[k] * f.dpsis[k];
      const Complex d_js = dk * (dk + 1.0) * a.d[k] * f.js[k];
      put(in.same_a, g, c, pi_js);
      put(in.same_a, nodes + g, c, tau_js);
      put(in.same_b, g, c, pi_dpsis);
      put(in.same_b, nodes + g, c, tau_dpsis);
      put(in.same_b, 2 * nodes + g, c, d_js);
      put(in.cross_a, g, c, tau_dpsis);
      put(in.cross_a, nodes + g, c, pi_dpsis);
      put(in.cross_a, 2 * nodes + g, c, d_js);
      put(in.cross_b, g, c, tau_js);
      put(in.cross_b, nodes + g, c, pi_js);
    }
  }
  return in;
}

// The functions of the row's n with the weights, k x nodes each, to pair
// with Internal's: regular (j, psi') or irregular (y, chi').
// Row-major, so that each element of a sum is the product of two
// contiguous vectors.
using OuterMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
struct Outer {
  OuterMatrix same_a, same_b, cross_a, cross_b;
};

Outer OuterFunctions(const Layout& l, const Surface& s, std::span<const Radial> radial,
                     std::span<const Angular> angular, bool regular) {
  const auto nodes = static_cast<Eigen::Index>(radial.size());
  Outer o;
  o.same_a.resize(l.size, 2 * nodes);
  o.same_b.resize(l.size, 3 * nodes);
  o.cross_a.resize(l.size, 3 * nodes);
  o.cross_b.resize(l.size, 2 * nodes);
  for (Eigen::Index g = 0; g < nodes; ++g) {
    const auto node = static_cast<std::size_t>(g);
    const Radial& f = radial[node];
    const Angular& a = angular[node];
    const double w = 2.0 * s.weight[node];
    const double x = s.x[node];
    const double xt = s.x_theta[node];
    for (Eigen::Index r = 0; r < l.size; ++r) {
      const std::size_t n = OrderAt(l, r);
      const double h = regular ? f.j[n] : f.y[n];
      const double dxi = regular ? f.dpsi[n] : f.dchi[n];
      const auto dn = static_cast<double>(n);
      const double nn = dn * (dn + 1.0);
      // P1 + P3 against (pi j, tau j); P2 + P4 against (pi psi',
      // tau psi', k(k+1) d j).
      o.same_a(r, g) = w * x * a.pi[n] * dxi;
      o.same_a(r, nodes + g) = w * (x * a.tau[n] * dxi + xt * nn * a.d[n] * h);
      o.same_b(r, g) = w * x * a.pi[n] * h;
      o.same_b(r, nodes + g) = w * x * a.tau[n] * h;
      o.same_b(r, 2 * nodes + g) = w * xt * a.tau[n] * h;
      // P6 + P7 + P8 against (tau psi', pi psi', k(k+1) d j); P5 against
      // (tau j, pi j).
      o.cross_a(r, g) = w * a.pi[n] * dxi;
      o.cross_a(r, nodes + g) = w * (a.tau[n] * dxi + xt / x * nn * a.d[n] * h);
      o.cross_a(r, 2 * nodes + g) = w * xt / x * a.pi[n] * dxi;
      o.cross_b(r, g) = w * x * x * a.pi[n] * h;
      o.cross_b(r, nodes + g) = w * x * x * a.tau[n] * h;
    }
  }
  return o;
}

// The sum over the nodes of `outer` x `inner` where the row's and the
// column's parity agree (same) or differ, in the order of Layout.
Parts Sums(const Layout& l, const OuterMatrix& outer, const Parts& inner, bool same) {
  Parts out{RealMatrix::Zero(l.size, l.size), RealMatrix::Zero(l.size, l.size)};
  const Eigen::Index even = l.even;
  const Eigen::Index odd = l.odd;
  for (auto [part, of] : {std::pair{&out.re, &inner.re}, std::pair{&out.im, &inner.im}}) {
    if (same) {
      part->topLeftCorner(even, even).noalias() =
          outer.topRows(even).lazyProduct(of->leftCols(even));
      if (odd > 0) {
        part->bottomRightCorner(odd, odd).noalias() =
            outer.bottomRows(odd).lazyProduct(of->rightCols(odd));
      }
    } else if (odd > 0) {
      part->topRightCorner(even, odd).noalias() =
          outer.topRows(even).lazyProduct(of->rightCols(odd));
      part->bottomLeftCorner(odd, even).noalias() =
          outer.bottomRows(odd).lazyProduct(of->leftCols(even));
    }
  }
  return out;
}

// The four sums the elements of Q or RgQ are made of.
struct SurfaceSums {
  Parts x;   // P1 + P3
  Parts y;   // P2 + P4
  Parts p5;  // P5
  Parts w;   // P6 + P7 + P8
};

SurfaceSums SumsOf(const Layout& l, const Internal& in, const Outer& o) {
  return {Sums(l, o.same_a, in.same_a, true), Sums(l, o.same_b, in.same_b, true),
          Sums(l, o.cross_b, in.cross_b, false), Sums(l, o.cross_a, in.cross_a, false)};
}

// The sums of Q from those of RgQ and of the irregular functions: the
// regular plus i times the irregular.
SurfaceSums Outgoing(const SurfaceSums& regular, SurfaceSums irregular) {
  for (auto [sum, of] :
       {std::pair{&irregular.x, &regular.x}, std::pair{&irregular.y, &regular.y},
        std::pair{&irregular.p5, &regular.p5}, std::pair{&irregular.w, &regular.w}}) {
    // re + i im  <-  of + i (re + i im) = (of.re - im) + i (of.im + re)
    RealMatrix re = of->re - sum->im;
    sum->im = of->im + sum->re;
    sum->re = std::move(re);
  }
  return irregular;
}

// Q (or RgQ) from the sums, rows and columns in the order of n and k:
// M-type, then N-type.
Matrix Assemble(const Layout& l, const SurfaceSums& sums, Complex index) {
  const Complex inverse = 1.0 / index;
  const Eigen::Index size = l.size;
  auto at = [](const Parts& p, Eigen::Index r, Eigen::Index c) {
    return Complex(p.re(r, c), p.im(r, c));
  };
  Matrix q = Matrix::Zero(2 * size, 2 * size);
  for (Eigen::Index r = 0; r < size; ++r) {
    const auto rn = static_cast<Eigen::Index>(l.order[static_cast<std::size_t>(r)]);
    const std::size_t n = OrderAt(l, r);
    for (Eigen::Index c = 0; c < size; ++c) {
      const auto ck = static_cast<Eigen::Index>(l.order[static_cast<std::size_t>(c)]);
      const std::size_t k = OrderAt(l, c);
      const double factor = 2.0 * kPi * l.norm[n] * l.norm[k];
      if ((n + k) % 2 == 0) {
        const Complex x = at(sums.x, r, c);
        const Complex y = at(sums.y, r, c);
        q(rn, ck) = -kI * factor * (x - y);
        q(size + rn, size + ck) = -kI * factor * (index * x - inverse * y);
      } else {
        const Complex p5 = at(sums.p5, r, c);
        const Complex w = at(sums.w, r, c);
        q(rn, size + ck) = -factor * (index * p5 + inverse * w);
        q(size + rn, ck) = -factor * (p5 + w);
      }
    }
  }
  return q;
}

// T = -RgQ Q^-1. M waves of one parity of n - first couple only to each
// other and to N waves of the other parity: T is two independent systems,
// each solved as T Q = -RgQ, i.e. Q^T T^T = -RgQ^T. Row-major, 2N x 2N.
std::vector<Complex> Solve(const Matrix& q, const Matrix& rgq, Eigen::Index size) {
  const auto width = static_cast<std::size_t>(2 * size);
  std::vector<Complex> out(width * width, Complex(0.0, 0.0));
  for (Eigen::Index parity = 0; parity < 2; ++parity) {
    std::vector<Eigen::Index> members;
    for (Eigen::Index i = parity; i < size; i += 2) members.push_back(i);
    for (Eigen::Index i = 1 - parity; i < size; i += 2) members.push_back(size + i);
    const auto count = static_cast<Eigen::Index>(members.size());
    Matrix q_part(count, count);
    Matrix rgq_part(count, count);
    for (Eigen::Index r = 0; r < count; ++r) {
      const Eigen::Index row = members[static_cast<std::size_t>(r)];
      for (Eigen::Index c = 0; c < count; ++c) {
        const Eigen::Index column = members[static_cast<std::size_t>(c)];
        q_part(r, c) = q(row, column);
        rgq_part(r, c) = rgq(row, column);
      }
    }
    const Eigen::PartialPivLU<Matrix> lu(q_part.transpose());
    const Matrix t = -lu.solve(rgq_part.transpose()).transpose();
    for (Eigen::Index r = 0; r < count; ++r) {
      const auto row = static_cast<std::size_t>(members[static_cast<std::size_t>(r)]);
      for (Eigen::Index c = 0; c < count; ++c) {
        const auto column = static_cast<std::size_t>(members[static_cast<std::size_t>(c)]);
        out[row * width + column] = t(r, c);
      }
    }
  }
  return out;
}

std::vector<Complex> BlockOfOrder(int m, int last, Complex index, const Surface& s,
                                  std::span<const Radial> radial,
                                  std::span<const Angular> angular) {
  const Layout l = LayoutOf(m, last);
  const Internal in = InternalFunctions(l, radial, angular);
  const SurfaceSums regular = SumsOf(l, in, OuterFunctions(l, s, radial, angular, true));
  const SurfaceSums outgoing =
      Outgoing(regular, SumsOf(l, in, OuterFunctions(l, s, radial, angular, false)));
  return Solve(Assemble(l, outgoing, index), Assemble(l, regular, index), l.size);
}

bool Usable(const Spheroid& p, double wavelength, Complex m) {
  return std::isfinite(p.equal_volume_diameter) && p.equal_volume_diameter > 0.0 &&
         std::isfinite(p.axis_ratio) && p.axis_ratio > 0.1 && p.axis_ratio < 10.0 &&
         std::isfinite(wavelength) && wavelength > 0.0 && std::isfinite(m.real()) &&
         std::isfinite(m.imag()) && m.real() > 0.0 && m.imag() >= 0.0 &&
         kPi * p.equal_volume_diameter / wavelength <= kLargestSizeParameter &&
         std::abs(m) * kPi * p.equal_volume_diameter / wavelength <= 10.0 * kLargestSizeParameter;
}

double RelativeChange(double now, double before) {
  return std::fabs(now - before) / std::max(std::fabs(now), 1e-300);
}

}  // namespace

std::optional<TMatrix> TMatrix::Build(const Spheroid& particle, double wavelength,
                                      Complex refractive_index, int terms, int gauss_points) {
  if (!Usable(particle, wavelength, refractive_index) || terms < 1 || terms > kMostTerms ||
      gauss_points < 1 || gauss_points > kMostGaussPoints) {
    return std::nullopt;
  }
  TMatrix t;
  t.wavelength_ = wavelength;
  t.wavenumber_ = 2.0 * kPi / wavelength;
  t.terms_ = terms;
  t.gauss_points_ = gauss_points;
  const Surface s = SpheroidSurface(particle, t.wavenumber_, gauss_points);
  // Every value that is read is written first: no need to clear them.
  const std::size_t nodes = s.x.size();
  const auto radial_values = std::make_unique_for_overwrite<Radial[]>(nodes);
  const auto angular_values = std::make_unique_for_overwrite<Angular[]>(nodes);
  const std::span<Radial> radial(radial_values.get(), nodes);
  const std::span<Angular> angular(angular_values.get(), nodes);
  for (std::size_t g = 0; g < nodes; ++g) {
    RadialFunctions(s.x[g], refractive_index, terms, radial[g]);
  }
  for (int m = 0; m <= terms; ++m) {
    for (std::size_t g = 0; g < nodes; ++g) {
      AngularFunctions(m, s.cos_theta[g], s.sin_theta[g], terms, angular[g]);
    }
    Block block;
    block.first = std::max(1, m);
    block.size = terms - block.first + 1;
    block.t = BlockOfOrder(m, terms, refractive_index, s, radial, angular);
    for (const Complex& v : block.t) {
      if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return std::nullopt;
    }
    t.blocks_.push_back(std::move(block));
  }
  return t;
}

std::optional<TMatrix> TMatrix::ComputeFixed(const Spheroid& particle, double wavelength,
                                             Complex refractive_index, int terms,
                                             int gauss_points) {
  std::optional<TMatrix> t = Build(particle, wavelength, refractive_index, terms, gauss_points);
  if (t) t->ScaleBlocks();
  return t;
}

std::optional<TMatrix> TMatrix::Compute(const Spheroid& particle, double wavelength,
                                        Complex refractive_index) {
  if (!Usable(particle, wavelength, refractive_index)) return std::nullopt;
  // The Mie series' count for the sphere that circumscribes the particle.
  const double equatorial = 0.5 * particle.equal_volume_diameter / std::cbrt(particle.axis_ratio);
  const double largest = std::max(equatorial, equatorial * particle.axis_ratio);
  const double x = 2.0 * kPi / wavelength * largest;
  int terms = std::max(2, static_cast<int>(x + 4.0 * std::cbrt(x) + 2.0));
  // Terms and quadrature points rise together, by one and by four: the
  // T-matrix stands once one with more of both changes neither cross
  // section by as much as kConvergence of itself.
  int gauss = std::max(4, terms + 2);
  std::optional<TMatrix> current = Build(particle, wavelength, refractive_index, terms, gauss);
  if (!current) return std::nullopt;
  for (;;) {
    if (terms + 1 > kMostTerms || gauss + 4 > kMostGaussPoints) return std::nullopt;
    std::optional<TMatrix> next =
        Build(particle, wavelength, refractive_index, terms + 1, gauss + 4);
    if (!next) return std::nullopt;
    const bool converged = RelativeChange(next->ExtinctionCrossSection(),
                                          current->ExtinctionCrossSection()) < kConvergence &&
                           RelativeChange(next->ScatteringCrossSection(),
                                          current->ScatteringCrossSection()) < kConvergence;
    if (converged) break;
    ++terms;
    gauss += 4;
    current = std::move(next);
  }
  current->ScaleBlocks();
  return current;
}

void TMatrix::ScaleBlocks() {
  // i^n for n mod 4.
  static constexpr std::array<Complex, 4> kPowers = {Complex(1, 0), Complex(0, 1), Complex(-1, 0),
                                                     Complex(0, -1)};
  auto i_power = [](int n) { return kPowers[static_cast<std::size_t>(((n % 4) + 4) % 4)]; };
  for (Block& b : blocks_) {
    const int size = b.size;
    std::vector<Complex> row_factor(static_cast<std::size_t>(2 * size));
    std::vector<Complex> column_factor(static_cast<std::size_t>(2 * size));
    for (int k = 0; k < size; ++k) {
      const int n = b.first + k;
      const double c = std::sqrt((2.0 * n + 1.0) / (4.0 * kPi * n * (n + 1.0)));
      for (const int at : {k, size + k}) {
        row_factor[static_cast<std::size_t>(at)] = c * i_power(-n);
        column_factor[static_cast<std::size_t>(at)] = 4.0 * kPi * c * i_power(n - 1);
      }
    }
    b.scaled.resize(b.t.size());
    const std::size_t width = 2 * static_cast<std::size_t>(size);
    for (std::size_t r = 0; r < width; ++r) {
      for (std::size_t k = 0; k < width; ++k) {
        b.scaled[r * width + k] = row_factor[r] * b.t[r * width + k] * column_factor[k];
      }
    }
  }
}

double TMatrix::ExtinctionCrossSection() const {
  double trace = 0.0;
  for (std::size_t m = 0; m < blocks_.size(); ++m) {
    const Block& b = blocks_[m];
    double sum = 0.0;
    for (int i = 0; i < 2 * b.size; ++i) sum += b.at(i, i).real();
    trace += (m == 0 ? 1.0 : 2.0) * sum;
  }
  return -2.0 * kPi / (wavenumber_ * wavenumber_) * trace;
}

double TMatrix::ScatteringCrossSection() const {
  double norm = 0.0;
  for (std::size_t m = 0; m < blocks_.size(); ++m) {
    double sum = 0.0;
    for (const Complex& v : blocks_[m].t) sum += std::norm(v);
    norm += (m == 0 ? 1.0 : 2.0) * sum;
  }
  return 2.0 * kPi / (wavenumber_ * wavenumber_) * norm;
}

namespace {

// How the angular functions of a scattered direction follow from those of
// the incident one: computed anew, the same, or the mirror image through
// the equator, pi_n(-x) = (-1)^(n+m) pi_n(x), tau_n(-x) = (-1)^(n+m+1)
// tau_n(x).
enum class Relation : std::uint8_t { kOwn, kSame, kMirror };

// The incident field of unit amplitude along theta_hat has the
// coefficients a_n = 4 pi i^n c_n X*.theta_hat = 4 pi i^n c_n (-i pi_n) of
// M waves and b_n = 4 pi i^(n-1) c_n Z*.theta_hat = 4 pi i^(n-1) c_n tau_n
// of N waves, the one along phi_hat a_n = 4 pi i^n c_n (-tau_n) and
// b_n = 4 pi i^(n-1) c_n (-i pi_n) (times exp(-i m phi_i)). The scattered
// coefficients p_n (M) and q_n (N) radiate (-i)^(n+1) c_n p_n X + (-i)^n
// c_n q_n Z, with theta_hat.X = i pi, phi_hat.X = -tau, theta_hat.Z = tau,
// phi_hat.Z = i pi. With the scaled block (factors c_n (-i)^n on the rows,
// 4 pi c_k i^(k-1) on the columns) the powers of i cancel into: u = T' (pi;
// tau) for the theta_hat field and u = -i T' (tau; pi) for the phi_hat
// field, and the far field theta_hat.(...) = sum u_M pi + u_N tau,
// phi_hat.(...) = i sum u_M tau + u_N pi.
struct Coefficients {
  std::array<Complex, kMostCoefficients> theta;  // of the field along theta_hat
  std::array<Complex, kMostCoefficients> phi;
};

// u = T' v for both incident fields. By the mirror symmetry of the body T
// couples M to M and N to N only for n + k even, M to N only for n + k
// odd: every other element is zero and skipped.
void Scatter(const std::vector<Complex>& scaled, int size, int first, const Angular& incident,
             Coefficients& u) {
  std::array<double, kMostCoefficients> v_theta{};
  std::array<double, kMostCoefficients> v_phi{};
  const auto half = static_cast<std::size_t>(size);
  for (std::size_t k = 0; k < half; ++k) {
    const std::size_t n = static_cast<std::size_t>(first) + k;
    v_theta[k] = incident.pi[n];
    v_theta[half + k] = incident.tau[n];
    v_phi[k] = incident.tau[n];
    v_phi[half + k] = incident.pi[n];
  }
  const std::size_t width = 2 * half;
  for (std::size_t r = 0; r < width; ++r) {
    const Complex* row = scaled.data() + r * width;
    // The row's n - first, and where its nonzero columns start in the M
    // half (same parity for an M row) and in the N half.
    const bool m_row = r < half;
    const std::size_t n = m_row ? r : r - half;
    const std::size_t start_m = m_row ? n % 2 : (n + 1) % 2;
    const std::size_t start_n = half + (m_row ? (n + 1) % 2 : n % 2);
    // In real arithmetic: the products need no care for infinities.
    double theta_re = 0.0;
    double theta_im = 0.0;
    double phi_re = 0.0;
    double phi_im = 0.0;
    auto add = [&](std::size_t k) {
      theta_re += row[k].real() * v_theta[k];
      theta_im += row[k].imag() * v_theta[k];
      phi_re += row[k].real() * v_phi[k];
      phi_im += row[k].imag() * v_phi[k];
    };
    for (std::size_t k = start_m; k < half; k += 2) add(k);
    for (std::size_t k = start_n; k < width; k += 2) add(k);
    u.theta[r] = Complex(theta_re, theta_im);
    u.phi[r] = Complex(phi_im, -phi_re);  // times -i
  }
}

// The far field of the order m's coefficients in one direction: the
// theta and phi components for the incident theta field (0) and phi
// field (1), the phi ones still without their factor i.
struct FarField {
  Complex theta_of_theta, phi_of_theta, theta_of_phi, phi_of_phi;
};

FarField Radiate(const Coefficients& u, int size, int first, int m, const Angular& own,
                 bool mirror) {
  FarField f{};
  // The sign of pi for the first order, alternating with n when mirrored.
  double pi_sign = (!mirror || (first + m) % 2 == 0) ? 1.0 : -1.0;
  const auto half = static_cast<std::size_t>(size);
  for (std::size_t k = 0; k < half; ++k) {
    const std::size_t n = static_cast<std::size_t>(first) + k;
    const double pi = pi_sign * own.pi[n];
    const double tau = (mirror ? -pi_sign : 1.0) * own.tau[n];
    if (mirror) pi_sign = -pi_sign;
    f.theta_of_theta += u.theta[k] * pi + u.theta[half + k] * tau;
    f.phi_of_theta += u.theta[k] * tau + u.theta[half + k] * pi;
    f.theta_of_phi += u.phi[k] * pi + u.phi[half + k] * tau;
    f.phi_of_phi += u.phi[k] * tau + u.phi[half + k] * pi;
  }
  return f;
}

// Adds order m (and -m) to s. Order -m gives the same sums with pi of the
// other sign and the blocks coupling M and N of the other sign (mirror
// symmetry of the body of revolution); with exp(+-i m (phi_s - phi_i))
// together: 2 cos for the co-polar terms, 2 i sin for the cross-polar.
void AddOrder(int m, const FarField& f, Complex phase, AmplitudeMatrix& s) {
  const Complex phi_of_theta = kI * f.phi_of_theta;
  const Complex phi_of_phi = kI * f.phi_of_phi;
  if (m == 0) {
    s.s[0][0] += f.theta_of_theta;
    s.s[1][0] += phi_of_theta;
    s.s[0][1] += f.theta_of_phi;
    s.s[1][1] += phi_of_phi;
    return;
  }
  const double twice_cos = 2.0 * phase.real();
  const Complex twice_i_sin(0.0, 2.0 * phase.imag());
  s.s[0][0] += twice_cos * f.theta_of_theta;
  s.s[1][0] += twice_i_sin * phi_of_theta;
  s.s[0][1] += twice_i_sin * f.theta_of_phi;
  s.s[1][1] += twice_cos * phi_of_phi;
}

}  // namespace

void TMatrix::Amplitudes(const Direction& incident, std::span<const Direction> scattered,
                         std::span<AmplitudeMatrix> out) const {
  constexpr std::size_t kMostDirections = 4;
  const std::size_t directions = std::min({scattered.size(), out.size(), kMostDirections});
  // exp(i (phi_s - phi_i)) and its powers exp(i m (phi_s - phi_i)).
  std::array<Complex, kMostDirections> turn{};
  std::array<Complex, kMostDirections> phase{};
  std::array<Relation, kMostDirections> relation{};
  for (std::size_t d = 0; d < directions; ++d) {
    out[d] = AmplitudeMatrix();
    turn[d] = std::polar(1.0, scattered[d].phi - incident.phi);
    phase[d] = Complex(1.0, 0.0);
    const bool same_sine = scattered[d].sin_theta == incident.sin_theta;
    relation[d] = Relation::kOwn;
    if (same_sine && scattered[d].cos_theta == incident.cos_theta) relation[d] = Relation::kSame;
    if (same_sine && scattered[d].cos_theta == -incident.cos_theta) {
      relation[d] = Relation::kMirror;
    }
  }
  Angular at_i;
  Angular at_s;
  Coefficients u;
  for (int m = 0; m <= terms_; ++m) {
    const Block& b = blocks_[static_cast<std::size_t>(m)];
    AngularFunctions(m, incident.cos_theta, incident.sin_theta, terms_, at_i);
    Scatter(b.scaled, b.size, b.first, at_i, u);
    for (std::size_t d = 0; d < directions; ++d) {
      const Angular* own = &at_i;
      if (relation[d] == Relation::kOwn) {
        AngularFunctions(m, scattered[d].cos_theta, scattered[d].sin_theta, terms_, at_s);
        own = &at_s;
      }
      const FarField f = Radiate(u, b.size, b.first, m, *own, relation[d] == Relation::kMirror);
      if (m > 0) phase[d] *= turn[d];
      AddOrder(m, f, phase[d], out[d]);
    }
  }
  for (std::size_t d = 0; d < directions; ++d) {
    for (auto& row : out[d].s) {
      for (Complex& value : row) value /= wavenumber_;
    }
  }
}

AmplitudeMatrix TMatrix::ParticleFrame(double theta_i, double phi_i, double theta_s,
                                       double phi_s) const {
  AmplitudeMatrix out;
  const Direction scattered = {std::cos(theta_s), std::sin(theta_s), phi_s};
  Amplitudes({std::cos(theta_i), std::sin(theta_i), phi_i},
             std::span<const Direction>(&scattered, 1), std::span<AmplitudeMatrix>(&out, 1));
  return out;
}

namespace {

double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit vectors theta_hat and phi_hat of direction d, in the frame
// whose axes are ex, ey, ez, and d's polar and azimuth angles there.
struct Basis {
  double cos_theta, sin_theta, phi;
  Vector3 theta_hat, phi_hat;
};

Basis BasisIn(const Vector3& d, const Vector3& ex, const Vector3& ey, const Vector3& ez) {
  const double x = Dot(d, ex);
  const double y = Dot(d, ey);
  const double z = Dot(d, ez);
  const double length = std::sqrt(x * x + y * y + z * z);
  const double across = std::hypot(x, y);
  Basis b;
  // From the components themselves, so that the opposite direction has
  // exactly the opposite cosine.
  b.cos_theta = z / length;
  b.sin_theta = across / length;
  b.phi = across == 0.0 ? 0.0 : std::atan2(y, x);
  const double ct = b.cos_theta;
  const double st = b.sin_theta;
  const double cp = across == 0.0 ? 1.0 : x / across;
  const double sp = across == 0.0 ? 0.0 : y / across;
  for (std::size_t i = 0; i < 3; ++i) {
    b.theta_hat[i] = ct * cp * ex[i] + ct * sp * ey[i] - st * ez[i];
    b.phi_hat[i] = -sp * ex[i] + cp * ey[i];
  }
  return b;
}

// The components on the particle's (theta_hat, phi_hat) of fields given
// on the frame's: e_particle = A e_frame.
std::array<std::array<double, 2>, 2> Rotation(const Basis& particle, const Basis& frame) {
  return {{{Dot(particle.theta_hat, frame.theta_hat), Dot(particle.theta_hat, frame.phi_hat)},
           {Dot(particle.phi_hat, frame.theta_hat), Dot(particle.phi_hat, frame.phi_hat)}}};
}

}  // namespace

void TMatrix::Oriented(const Vector3& axis, const Vector3& incident,
                       std::span<const Vector3> scattered, std::span<AmplitudeMatrix> out) const {
  constexpr std::size_t kMostDirections = 4;
  const std::size_t count = std::min({scattered.size(), out.size(), kMostDirections});
  const Vector3 frame_x = {1.0, 0.0, 0.0};
  const Vector3 frame_y = {0.0, 1.0, 0.0};
  const Vector3 frame_z = {0.0, 0.0, 1.0};
  // The particle's frame: z along the axis, x in the plane of the axis
  // and the frame's z (any choice does for a body of revolution).
  const double beta = std::acos(std::clamp(axis[2], -1.0, 1.0));
  const double alpha = (axis[0] == 0.0 && axis[1] == 0.0) ? 0.0 : std::atan2(axis[1], axis[0]);
  const Vector3 pz = {std::sin(beta) * std::cos(alpha), std::sin(beta) * std::sin(alpha),
                      std::cos(beta)};
  const Vector3 px = {std::cos(beta) * std::cos(alpha), std::cos(beta) * std::sin(alpha),
                      -std::sin(beta)};
  const Vector3 py = {-std::sin(alpha), std::cos(alpha), 0.0};
  const Basis frame_i = BasisIn(incident, frame_x, frame_y, frame_z);
  const Basis particle_i = BasisIn(incident, px, py, pz);
  std::array<Basis, kMostDirections> frame_s{};
  std::array<Basis, kMostDirections> particle_s{};
  std::array<Direction, kMostDirections> directions{};
  for (std::size_t d = 0; d < count; ++d) {
    frame_s[d] = BasisIn(scattered[d], frame_x, frame_y, frame_z);
    particle_s[d] = BasisIn(scattered[d], px, py, pz);
    directions[d] = {particle_s[d].cos_theta, particle_s[d].sin_theta, particle_s[d].phi};
  }
  std::array<AmplitudeMatrix, kMostDirections> in_particle{};
  Amplitudes({particle_i.cos_theta, particle_i.sin_theta, particle_i.phi},
             std::span<const Direction>(directions.data(), count),
             std::span<AmplitudeMatrix>(in_particle.data(), count));
  const auto ai = Rotation(particle_i, frame_i);
  for (std::size_t d = 0; d < count; ++d) {
    // S_frame = A_s^T S_particle A_i.
    const auto as = Rotation(particle_s[d], frame_s[d]);
    for (std::size_t r = 0; r < 2; ++r) {
      for (std::size_t c = 0; c < 2; ++c) {
        Complex sum(0.0, 0.0);
        for (std::size_t p = 0; p < 2; ++p) {
          for (std::size_t q = 0; q < 2; ++q) sum += as[p][r] * in_particle[d].s[p][q] * ai[q][c];
        }
        out[d].s[r][c] = sum;
      }
    }
  }
}

AmplitudeMatrix TMatrix::Oriented(const Vector3& axis, const Vector3& incident,
                                  const Vector3& scattered) const {
  AmplitudeMatrix out;
  Oriented(axis, incident, std::span<const Vector3>(&scattered, 1),
           std::span<AmplitudeMatrix>(&out, 1));
  return out;
}

}  // namespace dsdeval::physics
