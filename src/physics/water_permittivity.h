// The complex relative permittivity and refractive index of liquid water at
// microwave frequencies.
//
// The double-Debye model of Liebe, Hufford and Manabe (1991): with
// theta = 300/T - 1 (T in K), the static permittivity
// eps0 = 77.66 + 103.3 theta, eps1 = 0.0671 eps0, eps2 = 3.52, and the
// relaxation frequencies gamma1 = 20.20 - 146.4 theta + 316 theta^2 GHz and
// gamma2 = 39.8 gamma1,
//   eps(f) = eps0 - f [ (eps0 - eps1)/(f + i gamma1) + (eps1 - eps2)/(f + i gamma2) ].
// The imaginary part (the loss) is positive. The model is fitted for
// frequencies up to 1 THz and temperatures of liquid water, about -20 to 60 C.
#ifndef DSDEVAL_PHYSICS_WATER_PERMITTIVITY_H_
#define DSDEVAL_PHYSICS_WATER_PERMITTIVITY_H_

#include <complex>

namespace dsdeval::physics {

// 0 C in kelvin.
inline constexpr double kZeroCelsius = 273.15;

std::complex<double> WaterPermittivity(double frequency_ghz, double temperature_c);

// The square root of the permittivity with positive imaginary part.
std::complex<double> WaterRefractiveIndex(double frequency_ghz, double temperature_c);

// The dielectric factor K = (m^2 - 1)/(m^2 + 2) of a refractive index m;
// |K|^2 is what radar reflectivity is scaled by.
std::complex<double> DielectricFactor(std::complex<double> refractive_index);

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_WATER_PERMITTIVITY_H_
