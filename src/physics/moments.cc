#include "physics/moments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsdeval::physics {
namespace {

std::size_t Paired(std::span<const SizeClass> classes, std::span<const double> concentration) {
  return std::min(classes.size(), concentration.size());
}

// The mass-spectrum weights N(D_i) D_i^3 dD_i, summed to M_3 on the way.
double MassWeight(const SizeClass& c, double n) {
  return n * c.diameter_mm * c.diameter_mm * c.diameter_mm * c.width_mm;
}

// Where the running sum of the mass weights reaches half of M_3, linear
// inside the class that crosses it, from its lower to its upper boundary.
double MedianVolumeDiameter(std::span<const SizeClass> classes,
                            std::span<const double> concentration, double m3) {
  const std::size_t count = Paired(classes, concentration);
  const double half = 0.5 * m3;
  double below = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double weight = MassWeight(classes[i], concentration[i]);
    if (weight > 0.0 && below + weight >= half) {
      const double fraction = std::clamp((half - below) / weight, 0.0, 1.0);
      return classes[i].lower_mm + fraction * (classes[i].upper_mm - classes[i].lower_mm);
    }
    below += weight;
  }
  // Rounding left the sum a hair below half: the last class with drops.
  for (std::size_t i = count; i-- > 0;) {
    if (MassWeight(classes[i], concentration[i]) > 0.0) return classes[i].upper_mm;
  }
  return 0.0;
}

// Energy of the drops of one class passing a square metre in an hour:
// number flux N dD v (m-2 s-1) times (1/2) m v^2, m = rho_w pi D^3 / 6.
double KineticEnergyFlux(const SizeClass& c, double n) {
  const double d_m = c.diameter_mm * 1e-3;
  const double mass_kg = kWaterDensity * std::numbers::pi * d_m * d_m * d_m / 6.0;
  const double v = c.fall_speed_m_s;
  return n * c.width_mm * v * 0.5 * mass_kg * v * v * 3600.0;
}

}  // namespace

double Moment(std::span<const SizeClass> classes, std::span<const double> concentration, int n) {
  double sum = 0.0;
  for (std::size_t i = 0; i < Paired(classes, concentration); ++i) {
    sum += concentration[i] * std::pow(classes[i].diameter_mm, n) * classes[i].width_mm;
  }
  return sum;
}

DsdParameters ComputeDsdParameters(std::span<const SizeClass> classes,
                                   std::span<const double> concentration) {
  DsdParameters p;
  const std::size_t count = Paired(classes, concentration);
  // One pass for the moments, the energy and the largest drop; the powers
  // by multiplication, as the sums need no more.
  double m3 = 0.0;
  double m4 = 0.0;
  int classes_with_drops = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double n = concentration[i];
    if (n == 0.0) continue;
    const SizeClass& c = classes[i];
    const double d3 = c.diameter_mm * c.diameter_mm * c.diameter_mm;
    p.nt += n * c.width_mm;
    m3 += n * d3 * c.width_mm;
    m4 += n * d3 * c.diameter_mm * c.width_mm;
    p.kinetic_energy_flux += KineticEnergyFlux(c, n);
    if (n > 0.0) p.dmax = c.upper_mm;
    if (n * d3 * c.width_mm > 0.0) ++classes_with_drops;
  }
  if (!(m3 > 0.0) || !(m4 > 0.0)) return p;

  const double dm = m4 / m3;
  p.dm = dm;
  // 4^4/6 M_3^5 / M_4^4 written as M_3 / Dm^4, which cannot overflow.
  p.nw = 256.0 / 6.0 * m3 / (dm * dm * dm * dm);
  // Drops of one class have no spread at all; the rounding of Dm must not
  // make one up (it would turn mu into a huge number).
  double sigma_m = 0.0;
  if (classes_with_drops > 1) {
    double spread = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double deviation = classes[i].diameter_mm - dm;
      spread += MassWeight(classes[i], concentration[i]) * deviation * deviation;
    }
    sigma_m = std::sqrt(spread / m3);
  }
  p.sigma_m = sigma_m;
  if (sigma_m > 0.0) {
    const double ratio = dm / sigma_m;
    p.mu = ratio * ratio - 4.0;
    p.lambda = (4.0 + *p.mu) / dm;
  }
  p.d50 = MedianVolumeDiameter(classes, concentration, m3);
  return p;
}

std::optional<double> KineticEnergyPerMm(double kinetic_energy_flux, double rain_rate_mm_h) {
  if (!(rain_rate_mm_h > 0.0)) return std::nullopt;
  return kinetic_energy_flux / rain_rate_mm_h;
}

}  // namespace dsdeval::physics
