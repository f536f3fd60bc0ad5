#include "physics/tmatrix.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>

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
constexpr int kMostGaussPoints = 400;
constexpr double kLargestSizeParameter = 30.0;

// Gauss-Legendre nodes and weights of 2n points on [-1, 1]: the n positive
// nodes, in decreasing order, with their weights.
void GaussLegendreHalf(int n, std::vector<double>& nodes, std::vector<double>& weights) {
  const int points = 2 * n;
  nodes.assign(static_cast<std::size_t>(n), 0.0);
  weights.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double x = std::cos(kPi * (i + 0.75) / (points + 0.5));
    double derivative = 1.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1.0;
      double p1 = x;
      for (int k = 2; k <= points; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      derivative = points * (x * p1 - p0) / (x * x - 1.0);
      const double step = p1 / derivative;
      x -= step;
      if (std::fabs(step) < 1e-16) break;
    }
    nodes[static_cast<std::size_t>(i)] = x;
    weights[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - x * x) * derivative * derivative);
  }
}

// Spherical Bessel functions j_n(z), n = 0 .. last, of a complex argument:
// the ratios j_n / j_{n-1} by the downward recurrence from well above the
// last order, scaled by the larger of j_0 and j_1 (never both near a zero).
void BesselJ(Complex z, int last, std::vector<Complex>& j) {
  j.assign(static_cast<std::size_t>(last) + 1, Complex(0.0, 0.0));
  const int start = last + 20 + static_cast<int>(std::abs(z));
  std::vector<Complex> ratio(static_cast<std::size_t>(std::max(last, 1)) + 1);
  Complex r = z / (2.0 * start + 1.0);
  for (int n = start; n >= 1; --n) {
    r = z / (2.0 * n + 1.0 - z * r);
    if (n <= std::max(last, 1)) ratio[static_cast<std::size_t>(n)] = r;
  }
  const Complex j0 = std::sin(z) / z;
  const Complex j1 = (j0 - std::cos(z)) / z;
  if (std::abs(j0) >= std::abs(j1)) {
    j[0] = j0;
    for (int n = 1; n <= last; ++n) {
      j[static_cast<std::size_t>(n)] =
          ratio[static_cast<std::size_t>(n)] * j[static_cast<std::size_t>(n) - 1];
    }
  } else {
    j[0] = j1 / ratio[1];
    if (last >= 1) j[1] = j1;
    for (int n = 2; n <= last; ++n) {
      j[static_cast<std::size_t>(n)] =
          ratio[static_cast<std::size_t>(n)] * j[static_cast<std::size_t>(n) - 1];
    }
  }
}

// y_n(x), n = 0 .. last, of a real argument, upward (where it is stable).
void BesselY(double x, int last, std::vector<double>& y) {
  y.assign(static_cast<std::size_t>(last) + 1, 0.0);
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
  std::vector<double> d, pi, tau;
};

void AngularFunctions(int m, double cos_theta, double sin_theta, int last, Angular& a) {
  const auto size = static_cast<std::size_t>(last) + 1;
  a.d.assign(size, 0.0);
  a.pi.assign(size, 0.0);
  a.tau.assign(size, 0.0);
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
  const double mm = static_cast<double>(m) * m;
  for (int n = m; n <= last; ++n) {
    const auto i = static_cast<std::size_t>(n);
    a.d[i] = sin_theta * e;
    a.pi[i] = m * e;
    a.tau[i] = n * x * e - std::sqrt(n * static_cast<double>(n) - mm) * e_previous;
    const double e_next =
        ((2.0 * n + 1.0) * x * e - std::sqrt(n * static_cast<double>(n) - mm) * e_previous) /
        std::sqrt((n + 1.0) * (n + 1.0) - mm);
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
  GaussLegendreHalf(gauss_points, s.cos_theta, s.weight);
  const double radius = 0.5 * p.equal_volume_diameter;
  const double a = radius * std::cbrt(1.0 / p.axis_ratio);  // equatorial
  const double b = a * p.axis_ratio;                         // polar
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

// The radial functions at one node: outgoing h_n(x), regular j_n(x) and
// internal j_n(mx), and the derivatives of x z_n(x) (xi', psi' and psi'
// of mx), for n = 0 .. last.
struct Radial {
  std::vector<Complex> h, dxi, jx, dpsi, js, dpsis;
};

void RadialFunctions(double x, Complex m, int last, Radial& f) {
  std::vector<Complex> j;
  std::vector<double> y;
  BesselJ(Complex(x, 0.0), last, j);
  BesselY(x, last, y);
  const Complex z = m * x;
  BesselJ(z, last, f.js);
  const auto size = static_cast<std::size_t>(last) + 1;
  f.h.assign(size, Complex());
  f.dxi.assign(size, Complex());
  f.jx.assign(size, Complex());
  f.dpsi.assign(size, Complex());
  f.dpsis.assign(size, Complex());
  for (std::size_t n = 0; n < size; ++n) {
    f.jx[n] = j[n];
    f.h[n] = Complex(j[n].real(), y[n]);
  }
  for (std::size_t n = 1; n < size; ++n) {
    const auto dn = static_cast<double>(n);
    f.dxi[n] = x * f.h[n - 1] - dn * f.h[n];
    f.dpsi[n] = x * f.jx[n - 1] - dn * f.jx[n];
    f.dpsis[n] = z * f.js[n - 1] - dn * f.js[n];
  }
}

using Matrix = Eigen::Matrix<Complex, Eigen::Dynamic, Eigen::Dynamic>;

// The T-matrix block of order m from Q and RgQ. With the outgoing
// functions (h, xi') Q, with the regular ones (j, psi') RgQ.
std::vector<Complex> BlockOfOrder(int m, int last, Complex index, const Surface& s,
                                  const std::vector<Radial>& radial,
                                  const std::vector<Angular>& angular) {
  const int first = std::max(1, m);
  const int size = last - first + 1;
  Matrix q = Matrix::Zero(2 * size, 2 * size);
  Matrix rgq = Matrix::Zero(2 * size, 2 * size);
  const Complex inverse_index = 1.0 / index;
  for (std::size_t g = 0; g < s.x.size(); ++g) {
    const double x = s.x[g];
    const double xt = s.x_theta[g];
    const double w = 2.0 * s.weight[g];  // both halves of the polar angle
    const Radial& f = radial[g];
    const Angular& a = angular[g];
    for (int n = first; n <= last; ++n) {
      const auto in = static_cast<std::size_t>(n);
      const double nn = n * (n + 1.0);
      for (int k = first; k <= last; ++k) {
        const auto ik = static_cast<std::size_t>(k);
        const double kk = k * (k + 1.0);
        const int row = n - first;
        const int column = k - first;
        const Complex js = f.js[ik];
        const Complex dpsis = f.dpsis[ik];
        if ((n + k) % 2 == 0) {
          const double same = a.pi[in] * a.pi[ik] + a.tau[in] * a.tau[ik];
          const double cross = nn * a.d[in] * a.tau[ik];
          const double cross_k = kk * a.d[ik] * a.tau[in];
          for (int regular = 0; regular < 2; ++regular) {
            const Complex h = regular ? f.jx[in] : f.h[in];
            const Complex dxi = regular ? f.dpsi[in] : f.dxi[in];
            Matrix& target = regular ? rgq : q;
            const Complex q11 = x * same * (js * dxi - h * dpsis) + xt * (cross - cross_k) * h * js;
            const Complex q22 = x * same * (index * js * dxi - inverse_index * h * dpsis) +
                                xt * (index * cross - inverse_index * cross_k) * h * js;
            target(row, column) += w * q11;
            target(size + row, size + column) += w * q22;
          }
        } else {
          const double k1 = a.pi[in] * a.tau[ik] + a.tau[in] * a.pi[ik];
          const double edge_n = nn * a.pi[ik] * a.d[in];
          const double edge_k = kk * a.pi[in] * a.d[ik];
          for (int regular = 0; regular < 2; ++regular) {
            const Complex h = regular ? f.jx[in] : f.h[in];
            const Complex dxi = regular ? f.dpsi[in] : f.dxi[in];
            Matrix& target = regular ? rgq : q;
            const Complex edge = edge_n * h * dpsis + edge_k * js * dxi;
            const Complex q12 = k1 * (index * x * x * h * js + inverse_index * dpsis * dxi) +
                                xt / (index * x) * edge;
            const Complex q21 = k1 * (x * x * h * js + dpsis * dxi) + xt / x * edge;
            target(row, size + column) += w * q12;
            target(size + row, column) += w * q21;
          }
        }
      }
    }
  }
  // The factors 2 pi c_n c_k and -i (the diagonal blocks) or -1.
  for (int n = first; n <= last; ++n) {
    for (int k = first; k <= last; ++k) {
      const double c = 2.0 * kPi * std::sqrt((2.0 * n + 1.0) / (4.0 * kPi * n * (n + 1.0))) *
                       std::sqrt((2.0 * k + 1.0) / (4.0 * kPi * k * (k + 1.0)));
      const int row = n - first;
      const int column = k - first;
      for (Matrix* target : {&q, &rgq}) {
        (*target)(row, column) *= -kI * c;
        (*target)(size + row, size + column) *= -kI * c;
        (*target)(row, size + column) *= -c;
        (*target)(size + row, column) *= -c;
      }
    }
  }
  // T Q = -RgQ, solved as Q^T T^T = -RgQ^T.
  const Eigen::PartialPivLU<Matrix> lu(q.transpose());
  const Matrix t = -lu.solve(rgq.transpose()).transpose();
  std::vector<Complex> out(static_cast<std::size_t>(4 * size * size));
  for (int r = 0; r < 2 * size; ++r) {
    for (int c = 0; c < 2 * size; ++c) {
      out[static_cast<std::size_t>(r) * static_cast<std::size_t>(2 * size) +
          static_cast<std::size_t>(c)] = t(r, c);
    }
  }
  return out;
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

std::optional<TMatrix> TMatrix::ComputeFixed(const Spheroid& particle, double wavelength,
                                             Complex refractive_index, int terms,
                                             int gauss_points) {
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
  std::vector<Radial> radial(s.x.size());
  for (std::size_t g = 0; g < s.x.size(); ++g) {
    RadialFunctions(s.x[g], refractive_index, terms, radial[g]);
  }
  std::vector<Angular> angular(s.x.size());
  for (int m = 0; m <= terms; ++m) {
    for (std::size_t g = 0; g < s.x.size(); ++g) {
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

std::optional<TMatrix> TMatrix::Compute(const Spheroid& particle, double wavelength,
                                        Complex refractive_index) {
  if (!Usable(particle, wavelength, refractive_index)) return std::nullopt;
  // The Mie series' count for the sphere that circumscribes the particle.
  const double equatorial = 0.5 * particle.equal_volume_diameter / std::cbrt(particle.axis_ratio);
  const double largest = std::max(equatorial, equatorial * particle.axis_ratio);
  const double x = 2.0 * kPi / wavelength * largest;
  int terms = std::max(2, static_cast<int>(x + 4.0 * std::cbrt(x) + 2.0));
  auto points = [](int n) { return std::max(4, 2 * n); };
  std::optional<TMatrix> current =
      ComputeFixed(particle, wavelength, refractive_index, terms, points(terms));
  if (!current) return std::nullopt;
  for (;;) {
    if (terms + 1 > kMostTerms) return std::nullopt;
    std::optional<TMatrix> next =
        ComputeFixed(particle, wavelength, refractive_index, terms + 1, points(terms + 1));
    if (!next) return std::nullopt;
    const bool converged =
        RelativeChange(next->ExtinctionCrossSection(), current->ExtinctionCrossSection()) <
            kConvergence &&
        RelativeChange(next->ScatteringCrossSection(), current->ScatteringCrossSection()) <
            kConvergence;
    if (converged) break;
    ++terms;
    current = std::move(next);
  }
  int gauss = points(terms);
  for (;;) {
    if (gauss + 4 > kMostGaussPoints) return std::nullopt;
    std::optional<TMatrix> next =
        ComputeFixed(particle, wavelength, refractive_index, terms, gauss + 4);
    if (!next) return std::nullopt;
    const bool converged =
        RelativeChange(next->ExtinctionCrossSection(), current->ExtinctionCrossSection()) <
            kConvergence &&
        RelativeChange(next->ScatteringCrossSection(), current->ScatteringCrossSection()) <
            kConvergence;
    current = std::move(next);
    if (converged) break;
    gauss += 4;
  }
  return current;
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

AmplitudeMatrix TMatrix::ParticleFrame(double theta_i, double phi_i, double theta_s,
                                       double phi_s) const {
  AmplitudeMatrix result;
  const int last = terms_;
  Angular at_i;
  Angular at_s;
  std::vector<Complex> v(static_cast<std::size_t>(2 * last));
  std::vector<Complex> u(static_cast<std::size_t>(2 * last));
  // i^n and (-i)^n.
  auto i_power = [](int n) {
    static constexpr std::array<Complex, 4> kPowers = {Complex(1, 0), Complex(0, 1),
                                                       Complex(-1, 0), Complex(0, -1)};
    return kPowers[static_cast<std::size_t>(((n % 4) + 4) % 4)];
  };
  for (int m = 0; m <= last; ++m) {
    const Block& b = blocks_[static_cast<std::size_t>(m)];
    AngularFunctions(m, std::cos(theta_i), std::sin(theta_i), last, at_i);
    AngularFunctions(m, std::cos(theta_s), std::sin(theta_s), last, at_s);
    const int size = b.size;
    for (const int sign : {1, -1}) {
      if (m == 0 && sign < 0) continue;
      // Order -m: pi changes sign, tau does not, and so do the blocks
      // that couple the two types.
      const double sp = sign;
      const Complex phase = std::exp(kI * (sign * m * (phi_s - phi_i)));
      for (int polarization = 0; polarization < 2; ++polarization) {
        // The incident coefficients a (M) and b (N) of unit amplitude
        // along theta_hat or phi_hat, without the factor 4 pi c_n.
        for (int k = 0; k < size; ++k) {
          const int n = b.first + k;
          const auto in = static_cast<std::size_t>(n);
          const double c = std::sqrt((2.0 * n + 1.0) / (4.0 * kPi * n * (n + 1.0)));
          const double pi_i = sp * at_i.pi[in];
          const double tau_i = at_i.tau[in];
          const Complex x_dot = polarization == 0 ? -kI * pi_i : Complex(-tau_i, 0.0);
          const Complex z_dot = polarization == 0 ? Complex(tau_i, 0.0) : -kI * pi_i;
          v[static_cast<std::size_t>(k)] = 4.0 * kPi * c * i_power(n) * x_dot;
          v[static_cast<std::size_t>(size + k)] = 4.0 * kPi * c * i_power(n - 1) * z_dot;
        }
        for (int r = 0; r < 2 * size; ++r) {
          Complex sum(0.0, 0.0);
          for (int k = 0; k < 2 * size; ++k) {
            const bool coupling = (r < size) != (k < size);
            const Complex t = b.at(r, k);
            sum += (coupling ? sp * t : t) * v[static_cast<std::size_t>(k)];
          }
          u[static_cast<std::size_t>(r)] = sum;
        }
        for (int k = 0; k < size; ++k) {
          const int n = b.first + k;
          const auto in = static_cast<std::size_t>(n);
          const double c = std::sqrt((2.0 * n + 1.0) / (4.0 * kPi * n * (n + 1.0)));
          const double pi_s = sp * at_s.pi[in];
          const double tau_s = at_s.tau[in];
          const Complex p = u[static_cast<std::size_t>(k)] * i_power(-(n + 1)) * c;
          const Complex q = u[static_cast<std::size_t>(size + k)] * i_power(-n) * c;
          // theta_hat . X = i pi, phi_hat . X = -tau; theta_hat . Z = tau,
          // phi_hat . Z = i pi.
          result.s[0][static_cast<std::size_t>(polarization)] +=
              phase * (p * kI * pi_s + q * tau_s);
          result.s[1][static_cast<std::size_t>(polarization)] +=
              phase * (-p * tau_s + q * kI * pi_s);
        }
      }
    }
  }
  for (auto& row : result.s) {
    for (Complex& value : row) value /= wavenumber_;
  }
  return result;
}

namespace {

double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit vectors theta_hat and phi_hat of direction d, in the frame
// whose axes are ex, ey, ez, and d's polar and azimuth angles there.
struct Basis {
  double theta, phi;
  Vector3 theta_hat, phi_hat;
};

Basis BasisIn(const Vector3& d, const Vector3& ex, const Vector3& ey, const Vector3& ez) {
  const double x = Dot(d, ex);
  const double y = Dot(d, ey);
  const double z = std::clamp(Dot(d, ez), -1.0, 1.0);
  Basis b;
  b.theta = std::acos(z);
  b.phi = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
  const double ct = std::cos(b.theta);
  const double st = std::sin(b.theta);
  const double cp = std::cos(b.phi);
  const double sp = std::sin(b.phi);
  for (std::size_t i = 0; i < 3; ++i) {
    b.theta_hat[i] = ct * cp * ex[i] + ct * sp * ey[i] - st * ez[i];
    b.phi_hat[i] = -sp * ex[i] + cp * ey[i];
  }
  return b;
}

}  // namespace

AmplitudeMatrix TMatrix::Oriented(const Vector3& axis, const Vector3& incident,
                                  const Vector3& scattered) const {
  const Vector3 lab_x = {1.0, 0.0, 0.0};
  const Vector3 lab_y = {0.0, 1.0, 0.0};
  const Vector3 lab_z = {0.0, 0.0, 1.0};
  // The particle's frame: z along the axis, x in the plane of the axis
  // and the lab's z (any choice does for a body of revolution).
  const double beta = std::acos(std::clamp(axis[2], -1.0, 1.0));
  const double alpha =
      (axis[0] == 0.0 && axis[1] == 0.0) ? 0.0 : std::atan2(axis[1], axis[0]);
  const Vector3 pz = axis;
  const Vector3 px = {std::cos(beta) * std::cos(alpha), std::cos(beta) * std::sin(alpha),
                      -std::sin(beta)};
  const Vector3 py = {-std::sin(alpha), std::cos(alpha), 0.0};
  const Basis lab_i = BasisIn(incident, lab_x, lab_y, lab_z);
  const Basis lab_s = BasisIn(scattered, lab_x, lab_y, lab_z);
  const Basis particle_i = BasisIn(incident, px, py, pz);
  const Basis particle_s = BasisIn(scattered, px, py, pz);
  const AmplitudeMatrix sp =
      ParticleFrame(particle_i.theta, particle_i.phi, particle_s.theta, particle_s.phi);
  // e_particle = A e_lab; S_lab = A_s^T S_particle A_i.
  auto rotation = [](const Basis& particle, const Basis& lab) {
    std::array<std::array<double, 2>, 2> a{};
    a[0][0] = Dot(particle.theta_hat, lab.theta_hat);
    a[0][1] = Dot(particle.theta_hat, lab.phi_hat);
    a[1][0] = Dot(particle.phi_hat, lab.theta_hat);
    a[1][1] = Dot(particle.phi_hat, lab.phi_hat);
    return a;
  };
  const auto ai = rotation(particle_i, lab_i);
  const auto as = rotation(particle_s, lab_s);
  AmplitudeMatrix out;
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t c = 0; c < 2; ++c) {
      Complex sum(0.0, 0.0);
      for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t q = 0; q < 2; ++q) sum += as[p][r] * sp.s[p][q] * ai[q][c];
      }
      out.s[r][c] = sum;
    }
  }
  return out;
}

}  // namespace dsdeval::physics
