#include "physics/polarimetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

#include "physics/quadrature.h"
#include "physics/radar.h"
#include "physics/water_permittivity.h"

namespace dsdeval::physics {
namespace {

SizeClass Class(double lower, double upper) {
  return {lower, upper, 0.5 * (lower + upper), upper - lower, 0.0};
}

// The drop shape of Thurai et al. (2007) at the ends of its three pieces,
// evaluated by hand: 1 below 0.7 mm; at 0.7 mm 1.173 - 0.36155 + 0.230202
// - 0.0451731 - 0.00204085 = 0.99443805; at 1.0 mm 1.173 - 0.5165 + 0.4698
// - 0.1317 - 0.0085 = 0.9861; at 1.5 mm 1.065 - 0.09375 - 0.0089775 +
// 0.00258525 - 0.000207309 = 0.964650441. Guards against a piece used on
// the wrong side of its bound or a coefficient slipped.
TEST(DropAxisRatioTest, FollowsTheThreePiecesOfTheShape) {
  const struct {
    double d, r;
  } cases[] = {{0.3, 1.0}, {0.6999, 1.0}, {0.7, 0.99443805}, {1.0, 0.9861}, {1.5, 0.964650441}};
  for (const auto& c : cases) EXPECT_NEAR(DropAxisRatio(c.d), c.r, 1e-9) << c.d;
}

class ClassPolarimetryTest : public ::testing::Test {
 protected:
  // Spheres only (below 0.7 mm) and then large oblate drops.
  const std::vector<SizeClass> classes_ = {Class(0.3, 0.45), Class(0.45, 0.6), Class(2.0, 2.5),
                                           Class(4.0, 5.0)};
  const ClassPolarimetry polarimetry_{classes_, 10.0};
  const ClassScattering spheres_{classes_, 10.0};
};

// Guards against a fault of scale or unit in the sums (lambda^4 / (pi^5
// K^2), the 1e-3 of mm2 m-3 to km-1, 10 log10(e)) and against anything a
// sphere should not show: drops below 0.7 mm are spheres, so Z_H and A_H
// are the Mie reflectivity and attenuation of the sphere variables
// (physics/radar.h) and the drops give Z_DR = 0, K_DP = A_DP = 0,
// rho_hv = 1, delta = 0 and an LDR at the floor of the rounding.
TEST_F(ClassPolarimetryTest, SpheresAreTheSphereVariablesWithoutPolarisation) {
  const std::vector<double> n = {1000.0, 300.0, 0.0, 0.0};
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const Polarimetry p = polarimetry_.Compute(band, n);
    ASSERT_TRUE(p.reflectivity_h && p.differential_reflectivity && p.specific_differential_phase &&
                p.specific_attenuation_h && p.copolar_correlation &&
                p.backscatter_differential_phase);
    EXPECT_NEAR(*p.reflectivity_h, *spheres_.Reflectivity(band, n), 1e-7);
    const double attenuation = spheres_.SpecificAttenuation(band, n);
    EXPECT_NEAR(*p.specific_attenuation_h / attenuation, 1.0, 1e-8);
    EXPECT_NEAR(*p.differential_reflectivity, 0.0, 1e-9);
    EXPECT_NEAR(*p.specific_differential_phase, 0.0, 1e-9 * attenuation);
    EXPECT_NEAR(*p.specific_differential_attenuation, 0.0, 1e-9 * attenuation);
    EXPECT_NEAR(*p.copolar_correlation, 1.0, 1e-12);
    EXPECT_NEAR(*p.backscatter_differential_phase, 0.0, 1e-9);
    if (p.linear_depolarization_ratio) {
      EXPECT_LT(*p.linear_depolarization_ratio, -200.0);
    }
  }
}

// Guards against values for an interval without drops, which has none.
TEST_F(ClassPolarimetryTest, NoDropsDefineNothing) {
  const std::vector<double> none(classes_.size(), 0.0);
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const Polarimetry p = polarimetry_.Compute(band, none);
    for (const std::optional<double>& v :
         {p.reflectivity_h, p.differential_reflectivity, p.specific_differential_phase,
          p.specific_attenuation_h, p.specific_differential_attenuation, p.copolar_correlation,
          p.backscatter_differential_phase, p.linear_depolarization_ratio}) {
      EXPECT_FALSE(v.has_value()) << band;
    }
  }
}

// Guards against an orientation quadrature too coarse for the values the
// files store: with twice the points in polar angle and in azimuth, no
// variable of a rain spectrum (exponential, N0 = 8000 m-3 mm-1, Lambda =
// 2 mm-1, on the instrument's 20 classes 16% below their nominal bounds)
// changes by more than one part in 1e5 in any band; and oblate drops do
// polarise (at S, C and X band Z_DR, K_DP, A_DP > 0, rho_hv < 1).
TEST(ClassPolarimetryQuadratureTest, DoublingThePointsChangesNoValue) {
  const double nominal[] = {0.0,  0.4, 0.56, 0.72, 0.8,  0.9,  0.97, 1.11, 1.31, 1.5,  1.67,
                            1.81, 2.1, 2.42, 2.68, 3.03, 3.28, 3.69, 4.11, 4.47, 4.92, 5.52};
  std::vector<SizeClass> classes;
  std::vector<double> n;
  for (int i = 1; i <= 20; ++i) {
    const double upper = i == 20 ? 5.52 : 0.84 * nominal[i + 1];
    classes.push_back(Class(0.84 * nominal[i], upper));
    n.push_back(8000.0 * std::exp(-2.0 * classes.back().diameter_mm));
  }
  Canting doubled;
  doubled.polar_points *= 2;
  doubled.azimuth_points *= 2;
  const ClassPolarimetry coarse(classes, 10.0);
  const ClassPolarimetry fine(classes, 10.0, doubled);
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const Polarimetry a = coarse.Compute(band, n);
    const Polarimetry b = fine.Compute(band, n);
    const std::optional<double> values_a[] = {a.reflectivity_h,
                                              a.differential_reflectivity,
                                              a.specific_differential_phase,
                                              a.specific_attenuation_h,
                                              a.specific_differential_attenuation,
                                              a.copolar_correlation,
                                              a.backscatter_differential_phase,
                                              a.linear_depolarization_ratio};
    const std::optional<double> values_b[] = {b.reflectivity_h,
                                              b.differential_reflectivity,
                                              b.specific_differential_phase,
                                              b.specific_attenuation_h,
                                              b.specific_differential_attenuation,
                                              b.copolar_correlation,
                                              b.backscatter_differential_phase,
                                              b.linear_depolarization_ratio};
    for (std::size_t v = 0; v < std::size(values_a); ++v) {
      ASSERT_TRUE(values_a[v] && values_b[v]) << band << " " << v;
      EXPECT_NEAR(*values_a[v], *values_b[v], 1e-5 * std::fabs(*values_b[v])) << band << " " << v;
    }
    if (band > 2) continue;
    EXPECT_GT(*a.differential_reflectivity, 0.1) << band;
    EXPECT_GT(*a.specific_differential_phase, 0.0) << band;
    EXPECT_GT(*a.specific_differential_attenuation, 0.0) << band;
    EXPECT_LT(*a.copolar_correlation, 1.0) << band;
  }
}

// Guards against a canting average whose quadrature is not the density's
// (a wrong weight in the rule of the polar angle, weights that do not sum
// to one, too few points for a resonant drop): the average of the largest
// drop at W band, where its amplitudes vary fastest with the orientation,
// against the same average computed here by brute force, 64 Gauss-Legendre
// points in beta over [0, 8 sigma] weighted by the density and 24 azimuths
// over the full circle, without folding mirror images. The co-polar values
// and the forward amplitudes agree to 1e-8, the cross-polar power, which
// the 12 azimuths resolve to about 1.3e-7 of itself, to 1e-6.
TEST(ClassPolarimetryQuadratureTest, AverageMatchesABruteForceQuadrature) {
  using Complex = std::complex<double>;
  const double pi = std::numbers::pi;
  const double f = 94.0;
  const std::optional<TMatrix> t =
      TMatrix::Compute({5.5, DropAxisRatio(5.5)}, WavelengthMm(f), WaterRefractiveIndex(f, 10.0));
  ASSERT_TRUE(t.has_value());
  const double sigma = 7.0 * pi / 180.0;
  const Quadrature polar = GaussLegendre(64, 0.0, 8.0 * sigma);
  const int azimuths = 24;
  const Vector3 incident = {1.0, 0.0, 0.0};
  const std::vector<Vector3> directions = {{-1.0, 0.0, 0.0}, incident};
  double total = 0.0;
  double hh = 0.0;
  double vv = 0.0;
  double vh = 0.0;
  Complex hh_vv;
  Complex forward_hh;
  Complex forward_vv;
  for (std::size_t j = 0; j < polar.nodes.size(); ++j) {
    const double beta = polar.nodes[j];
    const double density =
        polar.weights[j] * std::exp(-beta * beta / (2.0 * sigma * sigma)) * std::sin(beta);
    for (int k = 0; k < azimuths; ++k) {
      const double alpha = 2.0 * pi * k / azimuths;
      const Vector3 axis = {std::sin(beta) * std::cos(alpha), std::sin(beta) * std::sin(alpha),
                            std::cos(beta)};
      std::vector<AmplitudeMatrix> s(2);
      t->Oriented(axis, incident, directions, s);
      // Back in the backscatter alignment: S_hh = -S_phi_phi, S_vv =
      // S_theta_theta, S_vh = S_theta_phi; forward S_hh = S_phi_phi.
      const Complex s_hh = -s[0].s[1][1];
      const Complex s_vv = s[0].s[0][0];
      total += density;
      hh += density * std::norm(s_hh);
      vv += density * std::norm(s_vv);
      vh += density * std::norm(s[0].s[0][1]);
      hh_vv += density * s_hh * std::conj(s_vv);
      forward_hh += density * s[1].s[1][1];
      forward_vv += density * s[1].s[0][0];
    }
  }
  const DropScattering d = AverageOverOrientations(*t, Canting{});
  EXPECT_NEAR(d.sigma_hh / (4.0 * pi * hh / total), 1.0, 1e-8);
  EXPECT_NEAR(d.sigma_vv / (4.0 * pi * vv / total), 1.0, 1e-8);
  EXPECT_LT(std::abs(d.hh_vv - hh_vv / total), 1e-8 * std::abs(hh_vv / total));
  EXPECT_LT(std::abs(d.forward_hh - forward_hh / total), 1e-8 * std::abs(forward_hh / total));
  EXPECT_LT(std::abs(d.forward_vv - forward_vv / total), 1e-8 * std::abs(forward_vv / total));
  EXPECT_NEAR(d.vh / (vh / total), 1.0, 1e-6);
}

}  // namespace
}  // namespace dsdeval::physics
