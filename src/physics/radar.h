// Radar reflectivity and specific attenuation of rain at the usual
// weather radar bands, from the drop size distribution and Mie scattering.
//
// ClassScattering computes, once for a set of size classes and a drop
// temperature, the backscattering and extinction cross sections of a water
// sphere of each class's mean diameter in every band; then, per spectrum,
//   Z_e = lambda^4 / (pi^5 K^2) * sum sigma_b(D_i) N(D_i) dD_i   (mm6 m-3, shown in dBZ)
//   A   = 10 log10(e) * 10^3 * sum sigma_ext(D_i) N(D_i) dD_i    (dB km-1)
// with sigma in m2 for A and K^2 the band's conventional value, so that Z_e
// equals the Rayleigh reflectivity sum N D^6 dD for small drops. Drops are
// spheres: no oblateness, hence no differential reflectivity or phase.
#ifndef DSDEVAL_PHYSICS_RADAR_H_
#define DSDEVAL_PHYSICS_RADAR_H_

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/instrument.h"
#include "physics/size_class.h"

namespace dsdeval::physics {

struct RadarBand {
  std::string_view name;
  double frequency_ghz;
  // |K|^2 as radars of the band conventionally assume it for water.
  double k_squared;
};

inline constexpr std::array<RadarBand, kRadarBandCount> kRadarBands = {{
    {"S", 2.8, 0.93},
    {"C", 5.6, 0.93},
    {"X", 9.4, 0.93},
    {"Ku", 13.6, 0.93},
    {"Ka", 35.5, 0.92},
    {"W", 94.0, 0.75},
}};

// The speed of light in vacuum, m s-1.
inline constexpr double kSpeedOfLight = 299792458.0;

// The wavelength in vacuum, mm.
double WavelengthMm(double frequency_ghz);

class ClassScattering {
 public:
  // Cross sections of every class of `classes` in every band of kRadarBands
  // for water drops at temperature_c.
  ClassScattering(std::span<const SizeClass> classes, double temperature_c);

  // Backscattering and extinction cross sections, mm2.
  double Backscatter(std::size_t band, std::size_t size_class) const;
  double Extinction(std::size_t band, std::size_t size_class) const;

  // Equivalent reflectivity in dBZ; empty without drops (no finite dBZ).
  // `concentration` is N(D_i) in m-3 mm-1, paired with the classes up to the
  // shorter of the two.
  std::optional<double> Reflectivity(std::size_t band, std::span<const double> concentration) const;
  // Specific attenuation in dB km-1; 0 without drops.
  double SpecificAttenuation(std::size_t band, std::span<const double> concentration) const;

 private:
  std::size_t Index(std::size_t band, std::size_t size_class) const {
    return band * widths_.size() + size_class;
  }

  std::vector<double> widths_;       // dD_i, mm
  std::vector<double> backscatter_;  // per band and class, mm2
  std::vector<double> extinction_;   // per band and class, mm2
};

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_RADAR_H_
