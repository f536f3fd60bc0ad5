// Scattering of a plane wave by a homogeneous sphere (Mie theory).
//
// The efficiencies (cross sections over the geometric cross section pi r^2)
// of a sphere of size parameter x = 2 pi r / lambda and relative refractive
// index m (imaginary part >= 0 for an absorbing sphere), from the series of
// the coefficients a_n and b_n as Bohren and Huffman (1983, Appendix A)
// compute them: the Riccati-Bessel functions of x upward, the logarithmic
// derivative of m x downward from well above the last term. The series is
// summed to n = x + 4 x^(1/3) + 2 terms, which holds the efficiencies to
// better than 1e-6 for size parameters up to 100 and beyond.
//
// Q_back is the radar convention, |sum (2n+1) (-1)^n (a_n - b_n)|^2 / x^2,
// so that the backscattering cross section Q_back pi r^2 tends to
// pi^5 |K|^2 D^6 / lambda^4 for small spheres.
#ifndef DSDEVAL_PHYSICS_MIE_H_
#define DSDEVAL_PHYSICS_MIE_H_

#include <complex>

namespace dsdeval::physics {

struct MieEfficiencies {
  double extinction = 0.0;
  double scattering = 0.0;
  double backscatter = 0.0;
};

// Precondition: size_parameter > 0; all zero otherwise.
MieEfficiencies SphereEfficiencies(double size_parameter, std::complex<double> refractive_index);

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_MIE_H_
