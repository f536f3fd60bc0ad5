#include "physics/moments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dsdeval::physics {
namespace {

SizeClass Class(double lower, double upper, double v = 0.0) {
  return {lower, upper, 0.5 * (lower + upper), upper - lower, v};
}

// Drops of a single class: no spread, so mu and Lambda are undefined, and
// every diameter is the class's own.
TEST(DsdParametersTest, OneClassHasNoSpreadAndItsOwnDiameters) {
  // Diameters that are not exact in binary, so that a rounded Dm would show.
  const std::vector<SizeClass> classes = {Class(0.5, 1.0), Class(1.3, 1.9), Class(3.0, 3.5)};
  const std::vector<double> n = {0.0, 37.0, 0.0};
  const DsdParameters p = ComputeDsdParameters(classes, n);
  // Nt = N dD = 37 * 0.6 = 22.2; Dm = D = 1.6; Nw = 4^4/6 (N D^3 dD)^5 / (N D^4 dD)^4
  // = 4^4/6 N dD / D = 256/6 * 22.2 / 1.6 = 592.
  EXPECT_NEAR(p.nt, 22.2, 1e-12);
  ASSERT_TRUE(p.dm && p.sigma_m && p.nw && p.d50 && p.dmax);
  EXPECT_NEAR(*p.dm, 1.6, 1e-12);
  EXPECT_EQ(*p.sigma_m, 0.0);
  EXPECT_FALSE(p.mu.has_value());
  EXPECT_FALSE(p.lambda.has_value());
  EXPECT_NEAR(*p.nw, 592.0, 1e-9);
  EXPECT_NEAR(*p.d50, 1.6, 1e-12);  // half-way through the class
  EXPECT_DOUBLE_EQ(*p.dmax, 1.9);
}

// Two classes, every value by hand: D = 1 (0.75..1.25, N = 100) and
// D = 2 (1.5..2.5, N = 10).
// M0 = 50 + 10 = 60; M3 = 50 + 80 = 130; M4 = 50 + 160 = 210;
// Dm = 21/13; sigma_m^2 = (50 (8/13)^2 + 80 (5/13)^2) / 130 = 40/169;
// mu = (21/13)^2 / (40/169) - 4 = 441/40 - 4 = 7.025; Lambda = 11.025 * 13/21 = 6.825;
// Nw = 256/6 * 130^5 / 210^4 = 814.56978659440597 (evaluated with mpmath);
// D50: the first class holds 50 of the half 65, so 15/80 of the second:
// 1.5 + 0.1875 * 1 = 1.6875 (inside the class, not at its centre).
TEST(DsdParametersTest, TwoClassesMatchTheirClosedForms) {
  const std::vector<SizeClass> classes = {Class(0.75, 1.25), Class(1.25, 1.5), Class(1.5, 2.5)};
  const std::vector<double> n = {100.0, 0.0, 10.0};
  const DsdParameters p = ComputeDsdParameters(classes, n);
  EXPECT_DOUBLE_EQ(p.nt, 60.0);
  EXPECT_DOUBLE_EQ(Moment(classes, n, 3), 130.0);
  EXPECT_DOUBLE_EQ(Moment(classes, n, 4), 210.0);
  ASSERT_TRUE(p.dm && p.sigma_m && p.nw && p.mu && p.lambda && p.d50 && p.dmax);
  EXPECT_NEAR(*p.dm, 21.0 / 13.0, 1e-12);
  EXPECT_NEAR(*p.sigma_m, std::sqrt(40.0) / 13.0, 1e-12);
  EXPECT_NEAR(*p.mu, 7.025, 1e-10);
  EXPECT_NEAR(*p.lambda, 6.825, 1e-10);
  EXPECT_NEAR(*p.nw, 814.56978659440597, 1e-9);
  EXPECT_NEAR(*p.d50, 1.6875, 1e-12);
  EXPECT_DOUBLE_EQ(*p.dmax, 2.5);
}

// Guards against a median test that passes a class whose running mass sum
// reaches half of M3 exactly: D50 is then the upper bound of that class, not
// the lower bound of the next class with drops beyond an empty one.
// D = 1 (0.75..1.25, N = 100): weight 100 * 1 * 0.5 = 50; D = 2 (1.5..2.5,
// N = 6.25): weight 6.25 * 8 * 1 = 50; M3 = 100, so the first class ends
// exactly at the half (all sums exact in binary).
TEST(DsdParametersTest, MedianReachedAtAClassBoundIsThatBound) {
  const std::vector<SizeClass> classes = {Class(0.75, 1.25), Class(1.25, 1.5), Class(1.5, 2.5)};
  const DsdParameters p = ComputeDsdParameters(classes, std::vector<double>{100.0, 0.0, 6.25});
  ASSERT_TRUE(p.d50.has_value());
  EXPECT_EQ(*p.d50, 1.25);
}

// An exponential N0 exp(-Lambda D) on fine classes approaches the integrals:
// Nt = N0/Lambda, Dm = 4/Lambda, sigma_m = 2/Lambda (the mass spectrum is a
// gamma of shape 4), mu = 0, Nw = N0, and D50 = 3.6720607488508961/Lambda
// (the median of a gamma of shape 4, from mpmath's regularized incomplete
// gamma; Ulbrich 1983 gives D0 Lambda = 3.67 for mu = 0).
TEST(DsdParametersTest, FineExponentialMatchesTheIntegrals) {
  const double n0 = 8000.0;
  const double slope = 2.0;
  const double width = 0.001;
  std::vector<SizeClass> classes;
  std::vector<double> n;
  for (int i = 0; i < 15000; ++i) {
    classes.push_back(Class(i * width, (i + 1) * width));
    n.push_back(n0 * std::exp(-slope * classes.back().diameter_mm));
  }
  const DsdParameters p = ComputeDsdParameters(classes, n);
  ASSERT_TRUE(p.dm && p.sigma_m && p.nw && p.mu && p.lambda && p.d50);
  EXPECT_NEAR(p.nt, n0 / slope, 1e-5 * n0 / slope);
  EXPECT_NEAR(*p.dm, 4.0 / slope, 1e-6);
  EXPECT_NEAR(*p.sigma_m, 2.0 / slope, 1e-6);
  EXPECT_NEAR(*p.mu, 0.0, 1e-5);
  EXPECT_NEAR(*p.lambda, slope, 1e-5);
  EXPECT_NEAR(*p.nw, n0, 1e-5 * n0);
  EXPECT_NEAR(*p.d50, 3.6720607488508961 / slope, 1e-6);
}

// Without drops nothing but the concentration and the energy flux (both
// truly 0) is defined.
TEST(DsdParametersTest, NoDropsLeavesEveryDiameterUndefined) {
  const std::vector<SizeClass> classes = {Class(0.5, 1.0), Class(1.0, 2.0)};
  const DsdParameters p = ComputeDsdParameters(classes, std::vector<double>{0.0, 0.0});
  EXPECT_EQ(p.nt, 0.0);
  EXPECT_EQ(p.kinetic_energy_flux, 0.0);
  EXPECT_FALSE(p.dm || p.sigma_m || p.nw || p.mu || p.lambda || p.d50 || p.dmax);
  EXPECT_FALSE(KineticEnergyPerMm(0.0, 0.0).has_value());
}

// The kinetic energy per depth of rain of drops falling at v is that of
// water at v: (1/2) rho_w v^2 per m3, i.e. (1/2) v^2 J m-2 per mm of rain.
// The rain rate here is the volume flux N dD v pi D^3/6, in mm h-1.
TEST(DsdParametersTest, KineticEnergyPerMmIsHalfTheSquaredFallSpeed) {
  const std::vector<SizeClass> classes = {Class(1.0, 1.2, 4.0), Class(2.0, 2.4, 7.0)};
  for (const std::vector<double>& n :
       {std::vector<double>{500.0, 0.0}, std::vector<double>{0.0, 30.0}}) {
    const DsdParameters p = ComputeDsdParameters(classes, n);
    const int c = n[0] > 0.0 ? 0 : 1;
    const double d = classes[c].diameter_mm;
    const double v = classes[c].fall_speed_m_s;
    const double volume_flux =
        n[c] * classes[c].width_mm * v * std::numbers::pi / 6.0 * d * d * d;  // mm3 m-3 m s-1
    const double rain_rate = volume_flux * 1e-9 * 1e3 * 3600.0;               // mm h-1
    const std::optional<double> per_mm = KineticEnergyPerMm(p.kinetic_energy_flux, rain_rate);
    ASSERT_TRUE(per_mm.has_value());
    EXPECT_NEAR(*per_mm, 0.5 * v * v, 1e-9) << "class " << c;
  }
  // The energies of two classes add up.
  const double both =
      ComputeDsdParameters(classes, std::vector<double>{500.0, 30.0}).kinetic_energy_flux;
  const double first =
      ComputeDsdParameters(classes, std::vector<double>{500.0, 0.0}).kinetic_energy_flux;
  const double second =
      ComputeDsdParameters(classes, std::vector<double>{0.0, 30.0}).kinetic_energy_flux;
  EXPECT_GT(first, 0.0);
  EXPECT_NEAR(both, first + second, 1e-12 * both);
}

}  // namespace
}  // namespace dsdeval::physics
