#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "physics/mie.h"
#include "physics/radar.h"
#include "physics/water_permittivity.h"

namespace dsdeval::physics {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Bohren and Huffman (1983), Appendix A: the sphere of radius 0.525 um in
// light of 0.6328 um (x = 2 pi 0.525 / 0.6328 = 5.213), m = 1.55, gives
// Q_ext = Q_sca = 3.10543 and Q_back = 2.92534; the same sphere absorbing,
// m = 1.55 + 0.1i, gives Q_ext = 2.86165188243, Q_sca = 1.66424911991 and
// Q_back = 0.20599534080.
TEST(MieTest, MatchesTheBookExampleSpheres) {
  const double x = 2.0 * kPi * 0.525 / 0.6328;
  const MieEfficiencies clear = SphereEfficiencies(x, Complex(1.55, 0.0));
  EXPECT_NEAR(clear.extinction, 3.10543, 5e-6);
  EXPECT_NEAR(clear.scattering, 3.10543, 5e-6);
  EXPECT_NEAR(clear.backscatter, 2.92534, 5e-6);
  const MieEfficiencies absorbing = SphereEfficiencies(x, Complex(1.55, 0.1));
  EXPECT_NEAR(absorbing.extinction, 2.86165188243, 1e-10);
  EXPECT_NEAR(absorbing.scattering, 1.66424911991, 1e-10);
  EXPECT_NEAR(absorbing.backscatter, 0.20599534080, 1e-10);
}

// Large and strongly refracting spheres, where too few terms or a downward
// recurrence started too low show first. The expected efficiencies are the
// series summed with 40 terms more than used here, every a_n and b_n from
// mpmath's Bessel functions of half-integer order at 40 digits (no
// recurrence at all).
TEST(MieTest, HoldsToOneInAMillionUpToSizeParameterHundred) {
  struct Case {
    double x;
    Complex m;
    double extinction, scattering, backscatter;
  };
  const Case cases[] = {
      {100.0, {1.33, 0.01}, 2.0922667530596, 1.13560511979091, 0.0354471693869443},
      {100.0, {1.5, 0.5}, 2.08861247954058, 1.17897656233713, 0.0769257400367932},
      {5.5, {3.5, 2.0}, 2.55809838225071, 1.63192833811113, 0.477459605853689},
      {0.3, {8.5, 1.5}, 0.5142727785755, 0.0275541797985467, 0.0210065275837688},
  };
  for (const Case& c : cases) {
    const MieEfficiencies q = SphereEfficiencies(c.x, c.m);
    EXPECT_NEAR(q.extinction, c.extinction, 1e-6) << "x " << c.x << " m " << c.m;
    EXPECT_NEAR(q.scattering, c.scattering, 1e-6) << "x " << c.x << " m " << c.m;
    EXPECT_NEAR(q.backscatter, c.backscatter, 1e-6) << "x " << c.x << " m " << c.m;
  }
}

// A small sphere backscatters as a dipole (Rayleigh):
// sigma_b = pi^5 |K|^2 D^6 / lambda^4, i.e. Q_back = 4 x^4 |K|^2.
TEST(MieTest, SmallSpheresBackscatterAsRayleighSays) {
  const double x = 0.01;
  for (const Complex m : {Complex(1.55, 0.0), Complex(1.33, 0.01)}) {
    const double wavelength = 2.0 * kPi;  // so that D = 2 x
    const double d = 2.0 * x;
    const double rayleigh = std::pow(kPi, 5) * std::norm(DielectricFactor(m)) * std::pow(d, 6) /
                            std::pow(wavelength, 4);
    const double sigma_b = SphereEfficiencies(x, m).backscatter * kPi * d * d / 4.0;
    EXPECT_NEAR(sigma_b / rayleigh, 1.0, 1e-4) << m;
  }
}

// Guards against a size parameter or refractive index outside the series'
// range giving a number instead of NaN.
TEST(MieTest, RefusesSpheresItCannotSum) {
  for (const double x : {0.0, -1.0, 1e9, std::nan("")}) {
    EXPECT_TRUE(std::isnan(SphereEfficiencies(x, Complex(1.33, 0.0)).extinction)) << x;
  }
  EXPECT_TRUE(std::isnan(SphereEfficiencies(1.0, Complex(1e9, 0.0)).backscatter));
}

// Static permittivity of water: 87.9 at 0 C and 80.1 at 20 C (CRC Handbook
// of Chemistry and Physics; Kaatze 1989). The model's high-frequency limit
// is its eps2 = 3.52.
TEST(WaterPermittivityTest, LimitsMatchWater) {
  EXPECT_NEAR(WaterPermittivity(1e-9, 0.0).real(), 87.9, 0.3);
  EXPECT_NEAR(WaterPermittivity(1e-9, 20.0).real(), 80.1, 0.3);
  EXPECT_NEAR(WaterPermittivity(1e9, 20.0).real(), 3.52, 1e-3);
  EXPECT_NEAR(WaterPermittivity(1e9, 20.0).imag(), 0.0, 1e-3);
}

// The formula evaluated by hand at 10 GHz and 20 C, in real arithmetic:
// theta = 300/293.15 - 1 = 0.0233669; eps0 = 80.07380, eps1 = 5.372952,
// gamma1 = 16.95163 GHz, gamma2 = 674.6748 GHz; with
// a/(f + i g) = a (f - i g)/(f^2 + g^2):
// Re = eps0 - f^2 [(eps0-eps1)/(f^2+g1^2) + (eps1-eps2)/(f^2+g2^2)] = 60.7887,
// Im = f [(eps0-eps1) g1/(f^2+g1^2) + (eps1-eps2) g2/(f^2+g2^2)] = 32.7182;
// its square root is 8.056768 + 2.030479i.
TEST(WaterPermittivityTest, MatchesAHandEvaluationAtTenGigahertz) {
  const Complex eps = WaterPermittivity(10.0, 20.0);
  EXPECT_NEAR(eps.real(), 60.79, 0.01);
  EXPECT_NEAR(eps.imag(), 32.72, 0.01);
  const Complex m = WaterRefractiveIndex(10.0, 20.0);
  EXPECT_NEAR(m.real(), 8.056768, 1e-5);
  EXPECT_NEAR(m.imag(), 2.030479, 1e-5);
}

// |K|^2 of water at centimetre wavelengths is 0.93 (Battan 1973, Table 4.1;
// Doviak and Zrnic 1993), the value S to Ku band radars assume.
TEST(WaterPermittivityTest, DielectricFactorIsTheConventionalOne) {
  for (const RadarBand& band : kRadarBands) {
    if (band.frequency_ghz > 14.0) continue;
    const double k2 = std::norm(DielectricFactor(WaterRefractiveIndex(band.frequency_ghz, 10.0)));
    EXPECT_NEAR(k2, 0.93, 0.005) << band.name;
  }
}

class ClassScatteringTest : public ::testing::Test {
 protected:
  static SizeClass Class(double lower, double upper) {
    return {lower, upper, 0.5 * (lower + upper), upper - lower, 0.0};
  }
  const std::vector<SizeClass> classes_ = {Class(0.2, 0.4), Class(0.4, 0.6), Class(2.0, 2.5),
                                           Class(4.5, 5.5)};
  const ClassScattering scattering_{classes_, 10.0};
};

// Small drops at S band are Rayleigh scatterers, so the reflectivity is the
// sixth moment scaled by |K_w|^2 / K^2; their loss is absorption,
// sigma_ext = pi^2 D^3 Im(K) / lambda (Bohren and Huffman 1983, eq. 5.11).
// Both limits are off by terms of order |m x|^2, about 0.1% (0.004 dB) and
// 1.4% here for water's m of about 9; a fault of scale or unit is orders
// of magnitude.
TEST_F(ClassScatteringTest, SmallDropsAtSBandAreRayleighScatterers) {
  const std::vector<double> n = {1000.0, 500.0, 0.0, 0.0};
  const double wavelength = 299.792458 / 2.8;
  const Complex k = DielectricFactor(WaterRefractiveIndex(2.8, 10.0));
  double z = 0.0;
  double extinction = 0.0;  // m-1
  for (std::size_t i = 0; i < 2; ++i) {
    const double d = classes_[i].diameter_mm;
    z += n[i] * std::pow(d, 6) * classes_[i].width_mm;
    extinction +=
        kPi * kPi * std::pow(d, 3) * k.imag() / wavelength * 1e-6 * n[i] * classes_[i].width_mm;
  }
  const std::optional<double> dbz = scattering_.Reflectivity(0, n);
  ASSERT_TRUE(dbz.has_value());
  EXPECT_NEAR(*dbz, 10.0 * std::log10(z * std::norm(k) / 0.93), 0.01);
  EXPECT_NEAR(scattering_.SpecificAttenuation(0, n), 10.0 / std::log(10.0) * 1e3 * extinction,
              0.02 * scattering_.SpecificAttenuation(0, n));
}

// A 5 mm drop at W band and 10 C is far from Rayleigh: 4.71308 dBZ for one
// drop per m3 and mm against 41.94 for D^6. Expected: m = 3.1359117 +
// 1.7030379i from the permittivity formula, x = pi 5 / (299.792458/94),
// Q_back = 0.33443927 and Q_ext = 2.6104972 from the series of mpmath's
// Bessel functions (as above), so sigma_b = 6.5666996 mm2 and
// sigma_ext = 51.256993 mm2.
TEST_F(ClassScatteringTest, LargeDropsAtWBandFollowTheFullSeries) {
  const std::vector<double> n = {0.0, 0.0, 0.0, 1.0};
  const std::optional<double> w = scattering_.Reflectivity(5, n);
  ASSERT_TRUE(w.has_value());
  EXPECT_NEAR(*w, 4.71308, 1e-4);
  EXPECT_NEAR(scattering_.Backscatter(5, 3), 6.5666996, 1e-5);
  EXPECT_NEAR(scattering_.Extinction(5, 3), 51.256993, 1e-4);
  // 10 log10(e) 10^3 * 51.256993e-6 m2 * 1 m-3 = 0.222605 dB km-1.
  EXPECT_NEAR(scattering_.SpecificAttenuation(5, n), 0.222605, 1e-5);
}

// Guards against a dry interval getting a reflectivity (log of zero) or a
// nonzero attenuation.
TEST_F(ClassScatteringTest, NoDropsHaveNoReflectivityAndNoAttenuation) {
  const std::vector<double> none(classes_.size(), 0.0);
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    EXPECT_FALSE(scattering_.Reflectivity(band, none).has_value());
    EXPECT_EQ(scattering_.SpecificAttenuation(band, none), 0.0);
  }
}

}  // namespace
}  // namespace dsdeval::physics
