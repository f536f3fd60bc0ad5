// The kernels of ClassPolarimetry::Compute(): the variables against their
// formulas evaluated directly, and the AVX2 kernel against its portable twin
// bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "physics/polarimetry.h"
#include "physics/radar.h"

namespace dsdeval::physics {
namespace {

// The instrument's 20 classes by their nominal bounds (mm).
std::vector<SizeClass> InstrumentClasses() {
  const double bounds[] = {0.313, 0.405, 0.505, 0.596, 0.715, 0.827, 0.999,
                           1.232, 1.429, 1.582, 1.748, 2.077, 2.441, 2.727,
                           3.011, 3.385, 3.704, 4.127, 4.573, 5.145, 5.5};
  std::vector<SizeClass> classes;
  for (int i = 0; i < 20; ++i) {
    const double lower = bounds[i];
    const double upper = bounds[i + 1];
    classes.push_back({lower, upper, 0.5 * (lower + upper), upper - lower, 0.0});
  }
  return classes;
}

std::array<std::optional<double>, 8> Values(const Polarimetry& p) {
  return {p.reflectivity_h,
          p.differential_reflectivity,
          p.specific_differential_phase,
          p.specific_attenuation_h,
          p.specific_differential_attenuation,
          p.copolar_correlation,
          p.backscatter_differential_phase,
          p.linear_depolarization_ratio};
}

// The variables of one band by their formulas (physics/polarimetry.h), from
// the sums over the classes of the drops' averages, with the C library's
// decimal logarithm, square root and atan2.
Polarimetry ByTheFormulas(const ClassPolarimetry& polarimetry, std::span<const SizeClass> classes,
                          std::size_t band, std::span<const double> n) {
  double hh = 0.0;
  double vv = 0.0;
  double vh = 0.0;
  std::complex<double> hh_vv;
  std::complex<double> forward_hh;
  std::complex<double> forward_vv;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const double w = n[i] * classes[i].width_mm;
    const DropScattering& d = polarimetry.Drop(band, i);
    hh += d.sigma_hh * w;
    vv += d.sigma_vv * w;
    vh += d.vh * w;
    hh_vv += d.hh_vv * w;
    forward_hh += d.forward_hh * w;
    forward_vv += d.forward_vv * w;
  }
  const double pi = std::numbers::pi;
  const double lambda = WavelengthMm(kRadarBands[band].frequency_ghz);
  const double k2 = kRadarBands[band].k_squared;
  Polarimetry p;
  if (hh > 0.0)
    p.reflectivity_h = 10.0 * std::log10(std::pow(lambda, 4) / (std::pow(pi, 5) * k2) * hh);
  if (hh > 0.0 && vv > 0.0) {
    p.differential_reflectivity = 10.0 * std::log10(hh / vv);
    p.copolar_correlation = std::abs(hh_vv) / std::sqrt(hh * vv / (16.0 * pi * pi));
  }
  p.specific_differential_phase = 1e-3 * 180.0 / pi * lambda * (forward_hh - forward_vv).real();
  p.specific_attenuation_h =
      10.0 * std::log10(std::numbers::e) * 1e-3 * 2.0 * lambda * forward_hh.imag();
  p.specific_differential_attenuation =
      10.0 * std::log10(std::numbers::e) * 1e-3 * 2.0 * lambda * (forward_hh - forward_vv).imag();
  if (hh_vv != 0.0) p.backscatter_differential_phase = std::arg(hh_vv) * 180.0 / pi;
  if (vh > 0.0 && hh > 0.0)
    p.linear_depolarization_ratio = 10.0 * std::log10(vh / (hh / (4.0 * pi)));
  return p;
}

class PolarimetryKernelsTest : public ::testing::Test {
 protected:
  const std::vector<SizeClass> classes_ = InstrumentClasses();
  const ClassPolarimetry polarimetry_{classes_, 10.0};
};

// Guards against a value taken from the wrong term, band or factor in the
// lanes (each is its own lane of a run), a lane left out of a sum, and a
// variable defined where its formula is not: in every band the variables of
// rain spectra (exponential from drizzle to a downpour, each class alone, a
// spectrum with a negative count, which leaves Z_H, Z_DR, rho_hv and LDR
// undefined where the sums of sigma are not positive) agree with the
// formulas evaluated directly to 1e-12 of themselves, and are defined where
// they are.
TEST_F(PolarimetryKernelsTest, TheVariablesAreTheirFormulas) {
  std::vector<std::vector<double>> spectra;
  for (const double lambda : {4.0, 2.5, 1.5}) {
    std::vector<double> n;
    for (const SizeClass& c : classes_) n.push_back(8000.0 * std::exp(-lambda * c.diameter_mm));
    spectra.push_back(n);
  }
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    std::vector<double> n(classes_.size(), 0.0);
    n[i] = 50.0;
    spectra.push_back(n);
  }
  std::vector<double> negative(classes_.size(), 0.0);
  negative[3] = -10.0;
  negative[12] = 1.0;
  spectra.push_back(negative);
  for (const std::vector<double>& n : spectra) {
    const std::array<Polarimetry, kRadarBandCount> computed = polarimetry_.Compute(n);
    for (std::size_t band = 0; band < kRadarBandCount; ++band) {
      const auto expected = Values(ByTheFormulas(polarimetry_, classes_, band, n));
      const auto got = Values(computed[band]);
      for (std::size_t v = 0; v < got.size(); ++v) {
        ASSERT_EQ(got[v].has_value(), expected[v].has_value()) << band << " " << v;
        if (!got[v]) continue;
        EXPECT_NEAR(*got[v], *expected[v], 1e-12 * std::fabs(*expected[v]) + 1e-300)
            << band << " " << v;
      }
    }
  }
}

bool SameBits(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

// Spectra for the comparison of the kernels, on `classes` classes: none,
// each class alone, all classes, random ones (random classes empty, counts
// over 18 decades, now and then negative), huge counts whose sums overflow
// (inf, and inf - inf = NaN in the differences), tiny ones whose weights
// N dD are subnormal or round to zero, a NaN, and spans shorter and longer
// than the classes.
std::vector<std::vector<double>> TwinSpectra(std::size_t classes) {
  constexpr double kMax = std::numeric_limits<double>::max();
  std::vector<std::vector<double>> spectra;
  spectra.emplace_back(classes, 0.0);
  for (std::size_t i = 0; i < classes; ++i) {
    spectra.emplace_back(classes, 0.0);
    spectra.back()[i] = 123.456;
  }
  spectra.emplace_back(classes, 1.0);
  std::mt19937_64 random(28);
  std::uniform_real_distribution<double> decade(-6.0, 12.0);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int k = 0; k < 300; ++k) {
    std::vector<double> n(classes);
    for (double& v : n) {
      const int c = kind(random);
      v = c < 4 ? 0.0 : std::pow(10.0, decade(random)) * (c == 9 ? -1.0 : 1.0);
    }
    spectra.push_back(n);
  }
  for (const double v : {1e300, kMax, 1e-300, 1e-310, std::numeric_limits<double>::denorm_min()}) {
    spectra.emplace_back(classes, v);
    std::vector<double> mixed(classes, 0.0);
    for (std::size_t i = 0; i < classes; i += 3) mixed[i] = v;
    mixed[classes / 2] = 1.0;
    spectra.push_back(mixed);
  }
  std::vector<double> with_nan(classes, 2.0);
  with_nan[7] = std::numeric_limits<double>::quiet_NaN();
  spectra.push_back(with_nan);
  std::vector<double> with_inf(classes, 0.0);
  with_inf[10] = std::numeric_limits<double>::infinity();
  spectra.push_back(with_inf);
  spectra.emplace_back(classes / 3, 40.0);
  spectra.emplace_back(classes + 5, 40.0);
  return spectra;
}

// Guards against the AVX2 kernel and its portable twin drifting apart (an
// operation changed in one of them, a sum in another order, a lane that
// takes another branch): on the instrument's classes and on 45 classes
// (sums over two blocks of classes), every variable of every band of every
// spectrum of TwinSpectra() has the same bits in both, and both leave the
// same variables empty.
TEST_F(PolarimetryKernelsTest, TheTwinsGiveTheSameBits) {
  if (!ClassPolarimetry::FastestIsNotPortable()) {
    GTEST_SKIP() << "this build or processor has no AVX2 kernel: only the portable one ran";
  }
  std::vector<SizeClass> many;
  for (int k = 0; k < 3; ++k) {
    for (const SizeClass& c : classes_) {
      if (many.size() < 45) many.push_back(c);
    }
  }
  const ClassPolarimetry polarimetry_of_many(many, 25.0);
  for (const ClassPolarimetry* p : {&polarimetry_, &polarimetry_of_many}) {
    const std::size_t classes = p == &polarimetry_ ? classes_.size() : many.size();
    int compared = 0;
    for (const std::vector<double>& n : TwinSpectra(classes)) {
      const auto fast = p->Compute(n, ClassPolarimetry::Path::kFastest);
      const auto portable = p->Compute(n, ClassPolarimetry::Path::kPortable);
      for (std::size_t band = 0; band < kRadarBandCount; ++band) {
        const auto a = Values(fast[band]);
        const auto b = Values(portable[band]);
        for (std::size_t v = 0; v < a.size(); ++v) {
          ASSERT_TRUE(SameBits(a[v], b[v]))
              << classes << " classes, spectrum " << compared << ", band " << band << ", variable "
              << v << ": " << a[v].value_or(-1.0) << " " << b[v].value_or(-1.0);
        }
      }
      ++compared;
    }
  }
}

}  // namespace
}  // namespace dsdeval::physics
