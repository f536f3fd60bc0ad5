#include "physics/water_permittivity.h"

namespace dsdeval::physics {

std::complex<double> WaterPermittivity(double frequency_ghz, double temperature_c) {
  const double theta = 300.0 / (temperature_c + kZeroCelsius) - 1.0;
  const double eps0 = 77.66 + 103.3 * theta;
  const double eps1 = 0.0671 * eps0;
  const double eps2 = 3.52;
  const double gamma1 = 20.20 - 146.4 * theta + 316.0 * theta * theta;
  const double gamma2 = 39.8 * gamma1;
  const std::complex<double> f(frequency_ghz, 0.0);
  const std::complex<double> first = (eps0 - eps1) / (f + std::complex<double>(0.0, gamma1));
  const std::complex<double> second = (eps1 - eps2) / (f + std::complex<double>(0.0, gamma2));
  return eps0 - f * (first + second);
}

std::complex<double> WaterRefractiveIndex(double frequency_ghz, double temperature_c) {
  // The principal root has a non-negative real part and the sign of the
  // imaginary part of its argument, which is positive here.
  return std::sqrt(WaterPermittivity(frequency_ghz, temperature_c));
}

std::complex<double> DielectricFactor(std::complex<double> refractive_index) {
  const std::complex<double> m2 = refractive_index * refractive_index;
  return (m2 - 1.0) / (m2 + 2.0);
}

}  // namespace dsdeval::physics
