// The bulk parameters of a drop size distribution N(D), in double precision.
//
// N(D_i) is a concentration per class in m-3 mm-1, one value per SizeClass,
// finite and not negative. The moments are sums over the classes,
// M_n = sum N(D_i) D_i^n dD_i, and every parameter follows from them and the
// class geometry: the total concentration, the mass-weighted mean diameter
// and the width of the mass spectrum, the normalized gamma intercept N_w and
// shape mu, the median volume diameter, the largest drop, and the kinetic
// energy of the rain. Drops are spheres at their class's mean diameter.
//
// A parameter that the distribution does not define (any diameter without
// drops, mu of a spectrum of one class) is empty; what is truly zero without
// drops (the concentration, the energy flux) is 0.
#ifndef DSDEVAL_PHYSICS_MOMENTS_H_
#define DSDEVAL_PHYSICS_MOMENTS_H_

#include <optional>
#include <span>

#include "physics/size_class.h"

namespace dsdeval::physics {

// The density of liquid water, kg m-3.
inline constexpr double kWaterDensity = 1000.0;

struct DsdParameters {
  double nt = 0.0;                   // M_0, m-3
  std::optional<double> dm;          // M_4 / M_3, mm
  std::optional<double> sigma_m;     // width of the mass spectrum about Dm, mm
  std::optional<double> nw;          // 4^4/6 M_3^5 / M_4^4, m-3 mm-1
  std::optional<double> mu;          // (Dm/sigma_m)^2 - 4; empty when sigma_m is 0
  std::optional<double> lambda;      // (4 + mu) / Dm, mm-1
  std::optional<double> d50;         // median volume diameter, mm
  std::optional<double> dmax;        // upper boundary of the largest class with drops, mm
  double kinetic_energy_flux = 0.0;  // J m-2 h-1
};

// M_n of the distribution. Classes and concentration are paired up to the
// shorter of the two.
double Moment(std::span<const SizeClass> classes, std::span<const double> concentration, int n);

DsdParameters ComputeDsdParameters(std::span<const SizeClass> classes,
                                   std::span<const double> concentration);

// The kinetic energy per mm of rain, J m-2 mm-1, from the flux (J m-2 h-1)
// and the rain rate (mm h-1); empty when the rain rate is not positive.
std::optional<double> KineticEnergyPerMm(double kinetic_energy_flux, double rain_rate_mm_h);

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_MOMENTS_H_
