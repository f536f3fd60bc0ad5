#include "physics/tmatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

#include "physics/mie.h"
#include "physics/polarimetry.h"
#include "physics/radar.h"
#include "physics/water_permittivity.h"

namespace dsdeval::physics {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

// The horizontal beam along x and the way back; on both theta_hat is the
// downward vertical (v), phi_hat horizontal (h).
const Vector3 kForward = {1.0, 0.0, 0.0};
const Vector3 kBack = {-1.0, 0.0, 0.0};
const Vector3 kVertical = {0.0, 0.0, 1.0};

// sigma = 4 pi |S|^2 of the back direction in the backscatter alignment
// (S_hh = -S_phi_phi, S_vv = S_theta_theta).
struct Back {
  double sigma_hh, sigma_vv, delta_deg;
};
Back BackOf(const AmplitudeMatrix& s) {
  const Complex hh = -s.s[1][1];
  const Complex vv = s.s[0][0];
  return {4.0 * kPi * std::norm(hh), 4.0 * kPi * std::norm(vv),
          std::arg(hh * std::conj(vv)) / kDegree};
}

// Guards against any fault in the wave functions, the surface integrals
// or the amplitude matrix that a sphere shows: its T-matrix must be Mie's,
// so sigma_hh = sigma_vv = the Mie backscattering cross section and
// sigma_ext = 2 lambda Im S(0) the Mie extinction, for size parameters up
// to 10 and water's index in every band. Expected: the project's Mie code
// (physics/mie.h, itself checked against Bohren and Huffman's tables).
TEST(TMatrixTest, SphereReproducesMie) {
  const double wavelength = 10.0;
  for (const RadarBand& band : kRadarBands) {
    const Complex m = WaterRefractiveIndex(band.frequency_ghz, 10.0);
    for (const double x : {0.05, 0.5, 1.0, 2.5, 5.0, 7.5, 10.0}) {
      const double d = x * wavelength / kPi;
      const std::optional<TMatrix> t = TMatrix::Compute({d, 1.0}, wavelength, m);
      ASSERT_TRUE(t.has_value()) << band.name << " x " << x;
      const MieEfficiencies q = SphereEfficiencies(x, m);
      const double area = kPi * d * d / 4.0;
      const Back back = BackOf(t->Oriented(kVertical, kForward, kBack));
      const AmplitudeMatrix forward = t->Oriented(kVertical, kForward, kForward);
      const double mie_back = q.backscatter * area;
      const double mie_ext = q.extinction * area;
      EXPECT_NEAR(back.sigma_hh / mie_back, 1.0, 1e-8) << band.name << " x " << x;
      EXPECT_NEAR(back.sigma_vv / mie_back, 1.0, 1e-8) << band.name << " x " << x;
      for (std::size_t p = 0; p < 2; ++p) {
        EXPECT_NEAR(2.0 * wavelength * forward.s[p][p].imag() / mie_ext, 1.0, 1e-8)
            << band.name << " x " << x;
      }
      EXPECT_NEAR(t->ExtinctionCrossSection() / mie_ext, 1.0, 1e-8) << band.name << " x " << x;
      EXPECT_NEAR(t->ScatteringCrossSection() / (q.scattering * area), 1.0, 1e-8)
          << band.name << " x " << x;
    }
  }
}

// Guards against faults in the terms of the surface integrals that only a
// non-spherical surface has (the derivative of r(theta)). A spheroid much
// smaller than the wavelength scatters as a dipole with the polarizabilities
// alpha_j = V/(4 pi) (eps - 1) / (1 + L_j (eps - 1)) and S = k^2 alpha, the
// depolarisation factors of an oblate spheroid (Bringi and Chandrasekar
// 2001, section 2.3, eq. 2.54): f^2 = 1/r^2 - 1,
// L_z = (1 + f^2)/f^2 (1 - arctan(f)/f), L_x = (1 - L_z)/2. So
// Z_DR = |alpha_x / alpha_z|^2 and Re(S_hh(0) - S_vv(0)) = k^2 Re(alpha_x -
// alpha_z); a 0.5 mm drop of r = 0.8 at S band is small enough for both to
// hold within 2e-3 (its finite size leaves about 1e-3).
TEST(TMatrixTest, SmallSpheroidFollowsTheRayleighLimit) {
  const double f = 2.8;
  const double wavelength = WavelengthMm(f);
  const double d = 0.5;
  const double r = 0.8;
  const Complex m = WaterRefractiveIndex(f, 10.0);
  const Complex eps = m * m;
  const std::optional<TMatrix> t = TMatrix::Compute({d, r}, wavelength, m);
  ASSERT_TRUE(t.has_value());
  const Back back = BackOf(t->Oriented(kVertical, kForward, kBack));
  const AmplitudeMatrix forward = t->Oriented(kVertical, kForward, kForward);

  const double ff = std::sqrt(1.0 / (r * r) - 1.0);
  const double lz = (1.0 + ff * ff) / (ff * ff) * (1.0 - std::atan(ff) / ff);
  const double lx = (1.0 - lz) / 2.0;
  const double volume = kPi * d * d * d / 6.0;
  const Complex ax = volume / (4.0 * kPi) * (eps - 1.0) / (1.0 + lx * (eps - 1.0));
  const Complex az = volume / (4.0 * kPi) * (eps - 1.0) / (1.0 + lz * (eps - 1.0));
  const double k = 2.0 * kPi / wavelength;
  const double zdr = 10.0 * std::log10(std::norm(ax) / std::norm(az));
  const double phase = (k * k * (ax - az)).real();

  EXPECT_NEAR(10.0 * std::log10(back.sigma_hh / back.sigma_vv) / zdr, 1.0, 2e-3);
  EXPECT_NEAR((forward.s[1][1] - forward.s[0][0]).real() / phase, 1.0, 2e-3);
}

// Independently computed values of one drop: D = 5.0 mm, r = 0.72290625
// (the shape of DropAxisRatio()), water at 10 C with m = sqrt(eps) of the
// Liebe et al. (1991) formula, symmetry axis vertical, beam horizontal,
// from a reference T-matrix computation given with the requirement for
// this feature. Each is held to 1e-5 of itself, but the backscatter
// differential phase, which the reference gives to four and five digits
// only (0.1401 and -2.9806 deg): it is held to 1e-4 deg. This code gives
// 0.140084 and -2.980651 deg, the second 5.1e-5 deg from the reference, a
// hair beyond half a unit of its last digit. (Both computations stop at
// the same five terms; with ten the phases are 0.140080 and -2.98108 deg.)
// Guards against any fault of shape, size, index, wave functions,
// amplitude matrix or the backscatter alignment.
TEST(TMatrixTest, OneOblateDropMatchesTheReferenceValues) {
  struct Case {
    double frequency_ghz;
    double sigma_hh, sigma_vv, delta_deg;
    Complex forward_hh, forward_vv;
  };
  const Case cases[] = {
      {2.8, 0.03921256, 0.01850232, 0.1401, {0.06519422, 0.00184021}, {0.04470818, 0.00106979}},
      {5.6, 0.5966984, 0.2164074, -2.9806, {0.3149961, 0.1229468}, {0.2219833, 0.0648134}},
  };
  EXPECT_NEAR(DropAxisRatio(5.0), 0.72290625, 1e-12);
  for (const Case& c : cases) {
    const double wavelength = WavelengthMm(c.frequency_ghz);
    const std::optional<TMatrix> t = TMatrix::Compute({5.0, 0.72290625}, wavelength,
                                                      WaterRefractiveIndex(c.frequency_ghz, 10.0));
    ASSERT_TRUE(t.has_value());
    const Back back = BackOf(t->Oriented(kVertical, kForward, kBack));
    const AmplitudeMatrix forward = t->Oriented(kVertical, kForward, kForward);
    EXPECT_NEAR(back.sigma_hh, c.sigma_hh, 1e-5 * c.sigma_hh) << c.frequency_ghz;
    EXPECT_NEAR(back.sigma_vv, c.sigma_vv, 1e-5 * c.sigma_vv) << c.frequency_ghz;
    EXPECT_NEAR(back.delta_deg, c.delta_deg, 1e-4) << c.frequency_ghz;
    const Complex hh = forward.s[1][1];
    const Complex vv = forward.s[0][0];
    EXPECT_NEAR(hh.real(), c.forward_hh.real(), 1e-5 * c.forward_hh.real()) << c.frequency_ghz;
    EXPECT_NEAR(hh.imag(), c.forward_hh.imag(), 1e-5 * c.forward_hh.imag()) << c.frequency_ghz;
    EXPECT_NEAR(vv.real(), c.forward_vv.real(), 1e-5 * c.forward_vv.real()) << c.frequency_ghz;
    EXPECT_NEAR(vv.imag(), c.forward_vv.imag(), 1e-5 * c.forward_vv.imag()) << c.frequency_ghz;
  }
}

// The same reference computation, canted drops (sigma 7 deg): Z_DR,
// rho_hv and LDR of the drop, held to 1e-5 of themselves; the LDR values
// are given to five digits, which bounds them to half a unit of the last
// (this code: -28.67383 and -26.52732 dB). Guards against faults of the
// orientation average: the density, the frame of a canted drop, the
// cross-polar terms.
TEST(TMatrixTest, OneCantedDropMatchesTheReferenceValues) {
  struct Case {
    double frequency_ghz, zdr_db, rho_hv, ldr_db;
  };
  const Case cases[] = {{2.8, 3.10567, 0.9998375, -28.674}, {5.6, 4.19117, 0.9996928, -26.527}};
  for (const Case& c : cases) {
    const std::optional<TMatrix> t =
        TMatrix::Compute({5.0, 0.72290625}, WavelengthMm(c.frequency_ghz),
                         WaterRefractiveIndex(c.frequency_ghz, 10.0));
    ASSERT_TRUE(t.has_value());
    const DropScattering d = AverageOverOrientations(*t, Canting{});
    EXPECT_NEAR(10.0 * std::log10(d.sigma_hh / d.sigma_vv), c.zdr_db, 1e-5 * c.zdr_db);
    const double rho = std::abs(d.hh_vv) / std::sqrt(d.sigma_hh * d.sigma_vv) * 4.0 * kPi;
    EXPECT_NEAR(rho, c.rho_hv, 1e-5 * c.rho_hv);
    const double ldr = 10.0 * std::log10(d.vh / (d.sigma_hh / (4.0 * kPi)));
    EXPECT_NEAR(ldr, c.ldr_db, std::max(1e-5 * std::fabs(c.ldr_db), 5e-4));
  }
}

// Guards against a wrong sign or transposition in the frame rotations or
// the blocks coupling M and N waves. For the vertical axis and horizontal
// incidence nothing depolarises (S_hv = S_vh = 0); for any orientation the
// amplitude matrix is reciprocal (Mishchenko, Travis and Lacis 2002,
// eq. 5.32): S(-n_i, -n_s) = [[S11, -S21], [-S12, S22]](n_s, n_i), which
// back to the radar in the backscatter alignment reads S_hv = S_vh. For
// directions other than back the T-matrix of a finite number of terms is
// reciprocal only to its convergence (here some 3e-6 of S); back to the
// radar exactly.
TEST(TMatrixTest, AmplitudesAreReciprocalAndTheVerticalDropDoesNotDepolarise) {
  const std::optional<TMatrix> t = TMatrix::Compute({4.0, DropAxisRatio(4.0)}, WavelengthMm(9.4),
                                                    WaterRefractiveIndex(9.4, 10.0));
  ASSERT_TRUE(t.has_value());
  for (const Vector3& direction : {kBack, kForward}) {
    const AmplitudeMatrix s = t->Oriented(kVertical, kForward, direction);
    const double scale = std::abs(s.s[0][0]);
    EXPECT_LT(std::abs(s.s[0][1]), 1e-12 * scale);
    EXPECT_LT(std::abs(s.s[1][0]), 1e-12 * scale);
  }
  const double beta = 30.0 * kDegree;
  const double alpha = 40.0 * kDegree;
  const Vector3 axis = {std::sin(beta) * std::cos(alpha), std::sin(beta) * std::sin(alpha),
                        std::cos(beta)};
  const AmplitudeMatrix back = t->Oriented(axis, kForward, kBack);
  EXPECT_GT(std::abs(back.s[0][1]), 1e-3 * std::abs(back.s[0][0]));  // canted: it depolarises
  EXPECT_NEAR(std::abs(back.s[0][1] + back.s[1][0]), 0.0, 1e-10 * std::abs(back.s[0][0]));

  auto unit = [](double theta, double phi) {
    return Vector3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                   std::cos(theta)};
  };
  const Vector3 in = unit(1.1, 0.3);
  const Vector3 out = unit(2.0, 2.4);
  const Vector3 minus_in = {-in[0], -in[1], -in[2]};
  const Vector3 minus_out = {-out[0], -out[1], -out[2]};
  const AmplitudeMatrix s = t->Oriented(axis, in, out);
  const AmplitudeMatrix r = t->Oriented(axis, minus_out, minus_in);
  const double scale = std::abs(s.s[0][0]) + std::abs(s.s[1][1]);
  EXPECT_LT(std::abs(r.s[0][0] - s.s[0][0]), 2e-5 * scale);
  EXPECT_LT(std::abs(r.s[1][1] - s.s[1][1]), 2e-5 * scale);
  EXPECT_LT(std::abs(r.s[0][1] + s.s[1][0]), 2e-5 * scale);
  EXPECT_LT(std::abs(r.s[1][0] + s.s[0][1]), 2e-5 * scale);
}

// Guards against an average that depends on where the azimuth points sit
// (a fault in folding the mirror images together, or too few points): a
// rotated azimuth quadrature, which no longer pairs mirror images, gives
// the same averages.
TEST(TMatrixTest, AveragesDoNotChangeWhenTheAzimuthQuadratureIsRotated) {
  const std::optional<TMatrix> t = TMatrix::Compute({4.5, DropAxisRatio(4.5)}, WavelengthMm(35.5),
                                                    WaterRefractiveIndex(35.5, 10.0));
  ASSERT_TRUE(t.has_value());
  const DropScattering a = AverageOverOrientations(*t, Canting{});
  for (const double offset : {0.5, 0.37}) {
    Canting rotated;
    rotated.azimuth_offset = offset;
    const DropScattering b = AverageOverOrientations(*t, rotated);
    EXPECT_NEAR(b.sigma_hh / a.sigma_hh, 1.0, 1e-7) << offset;
    EXPECT_NEAR(b.sigma_vv / a.sigma_vv, 1.0, 1e-7) << offset;
    EXPECT_NEAR(b.vh / a.vh, 1.0, 1e-7) << offset;
    EXPECT_LT(std::abs(b.hh_vv - a.hh_vv), 1e-7 * std::abs(a.hh_vv)) << offset;
    EXPECT_LT(std::abs(b.forward_hh - a.forward_hh), 1e-7 * std::abs(a.forward_hh)) << offset;
    EXPECT_LT(std::abs(b.forward_vv - a.forward_vv), 1e-7 * std::abs(a.forward_vv)) << offset;
  }
}

// Guards against a particle the method cannot handle giving numbers.
TEST(TMatrixTest, RefusesParticlesItCannotCompute) {
  const Complex m(8.0, 1.0);
  EXPECT_FALSE(TMatrix::Compute({0.0, 1.0}, 10.0, m).has_value());
  EXPECT_FALSE(TMatrix::Compute({1.0, 1.0}, -1.0, m).has_value());
  EXPECT_FALSE(TMatrix::Compute({1.0, std::nan("")}, 10.0, m).has_value());
  EXPECT_FALSE(TMatrix::Compute({1.0, 1.0}, 10.0, Complex(std::nan(""), 0.0)).has_value());
  EXPECT_FALSE(TMatrix::Compute({1000.0, 1.0}, 10.0, m).has_value());
}

}  // namespace
}  // namespace dsdeval::physics
