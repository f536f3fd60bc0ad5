/*
 * Turns a drop spectrum into radar reflectivity and attenuation, treating drops as spheres. The
 * constructor does the costly Mie calculation once per band and size class and stores cross
 * sections in mm2. The per-spectrum methods then only form weighted sums over the classes, so one
 * object serves many spectra at the same temperature.
 */
#include "physics/radar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "physics/mie.h"
#include "physics/water_permittivity.h"

namespace dsdeval::physics {

// Metres to mm is 1e3 and GHz to Hz is 1e9, hence 1e-6; 10 GHz gives about 30 mm.
double WavelengthMm(double frequency_ghz) { return kSpeedOfLight * 1e-6 / frequency_ghz; }

ClassScattering::ClassScattering(std::span<const SizeClass> classes, double temperature_c) {
  widths_.reserve(classes.size());
  for (const SizeClass& c : classes) widths_.push_back(c.width_mm);
  backscatter_.resize(kRadarBands.size() * classes.size());
  extinction_.resize(kRadarBands.size() * classes.size());
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const double f = kRadarBands[band].frequency_ghz;
    const double wavelength = WavelengthMm(f);
    const std::complex<double> m = WaterRefractiveIndex(f, temperature_c);
    for (std::size_t i = 0; i < classes.size(); ++i) {
      const double d = classes[i].diameter_mm;
      const double area = std::numbers::pi * d * d / 4.0;
      // Efficiencies are relative to the geometric cross section, so multiplying by area yields
      // mm2.
      const MieEfficiencies q = SphereEfficiencies(std::numbers::pi * d / wavelength, m);
      backscatter_[Index(band, i)] = q.backscatter * area;
      extinction_[Index(band, i)] = q.extinction * area;
    }
  }
}

double ClassScattering::Backscatter(std::size_t band, std::size_t size_class) const {
  return backscatter_[Index(band, size_class)];
}

double ClassScattering::Extinction(std::size_t band, std::size_t size_class) const {
  return extinction_[Index(band, size_class)];
}

std::optional<double> ClassScattering::Reflectivity(std::size_t band,
                                                    std::span<const double> concentration) const {
  // Surplus entries in the longer of the two are ignored.
  const std::size_t count = std::min(widths_.size(), concentration.size());
  double sum = 0.0;  // mm2 m-3
  for (std::size_t i = 0; i < count; ++i) {
    sum += Backscatter(band, i) * concentration[i] * widths_[i];
  }
  // Without drops the logarithm is undefined; NaN sums also end here.
  if (!(sum > 0.0)) return std::nullopt;
  const double wavelength = WavelengthMm(kRadarBands[band].frequency_ghz);
  const double pi = std::numbers::pi;
  const double z = std::pow(wavelength, 4) / (std::pow(pi, 5) * kRadarBands[band].k_squared) * sum;
  return 10.0 * std::log10(z);
}

// Unlike Reflectivity(), no drops give a plain 0, since the result is linear in the sum. The 1e-6
// turns mm2 into m2 and the 1e3 turns m-1 into km-1: a sum of 0.001 m-1 gives about 4.34 dB km-1.
double ClassScattering::SpecificAttenuation(std::size_t band,
                                            std::span<const double> concentration) const {
  const std::size_t count = std::min(widths_.size(), concentration.size());
  double sum = 0.0;  // m2 m-3 = m-1
  for (std::size_t i = 0; i < count; ++i) {
    sum += Extinction(band, i) * 1e-6 * concentration[i] * widths_[i];
  }
  return 10.0 * std::log10(std::numbers::e) * 1e3 * sum;
}

}  // namespace dsdeval::physics
