// The T-matrix of a homogeneous spheroid, and its amplitude matrix for any
// directions of incidence and scattering and any orientation.
//
// The particle is a spheroid of revolution about its symmetry axis z, of
// equal-volume diameter D and axis ratio r = polar / equatorial semi-axis
// (r < 1 oblate, r = 1 a sphere), of relative refractive index m
// (imaginary part >= 0 for an absorbing particle, time dependence
// exp(-i omega t)). Its T-matrix relates the coefficients of the incident
// field in regular vector spherical wave functions to those of the scattered
// field in outgoing ones; it is computed by the extended boundary condition
// method (Waterman 1971) in the form for rotationally symmetric particles of
// Mishchenko and Travis (1994) and Mishchenko, Travis and Mackowski (1996):
// for each azimuthal order m the matrices Q and RgQ from surface integrals
// over the polar angle by Gauss-Legendre quadrature, T = -RgQ Q^-1 by LU
// factorisation. The wave functions have orthonormal angular parts, so that
// the T-matrix of a sphere is -b_n and -a_n of Mie theory.
//
// Compute() starts from the Mie series' count of terms n_max for the
// circumscribing sphere and n_max + 2 quadrature points, and raises both
// together (by one and by four) until the orientation-averaged extinction
// and scattering cross sections change by less than 1e-4 of themselves
// from one step to the next; the T-matrix is that of the step before.
//
// The amplitude matrix follows Mishchenko (2000): E_s = exp(ikr)/r S E_i,
// with the field components on the unit vectors (theta_hat, phi_hat) of
// each direction, computed in the particle's frame and turned into the
// frame the caller's vectors are in. Everything is double precision; S is
// in the length unit of the wavelength.
#ifndef DSDEVAL_PHYSICS_TMATRIX_H_
#define DSDEVAL_PHYSICS_TMATRIX_H_

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <vector>

namespace dsdeval::physics {

using Vector3 = std::array<double, 3>;

struct Spheroid {
  double equal_volume_diameter = 0.0;
  double axis_ratio = 1.0;  // polar over equatorial semi-axis
};

// s[a][b]: scattered component a from incident component b, 0 = theta, 1 = phi.
struct AmplitudeMatrix {
  std::array<std::array<std::complex<double>, 2>, 2> s{};
};

class TMatrix {
 public:
  // The converged T-matrix; empty when the particle or the medium is not
  // one the method can handle (a size, axis ratio or index that is not
  // finite and positive, or convergence not reached within the limits).
  static std::optional<TMatrix> Compute(const Spheroid& particle, double wavelength,
                                        std::complex<double> refractive_index);
  // The T-matrix with `terms` terms and `gauss_points` quadrature points on
  // half of the polar angle, without convergence; empty as above.
  static std::optional<TMatrix> ComputeFixed(const Spheroid& particle, double wavelength,
                                             std::complex<double> refractive_index, int terms,
                                             int gauss_points);

  int terms() const { return terms_; }
  int gauss_points() const { return gauss_points_; }
  double wavelength() const { return wavelength_; }

  // Cross sections averaged over random orientations (the trace and the
  // norm of the T-matrix); for a sphere the Mie cross sections.
  double ExtinctionCrossSection() const;
  double ScatteringCrossSection() const;

  // The amplitude matrix in the particle's frame, for the directions given
  // by their polar and azimuth angles there.
  AmplitudeMatrix ParticleFrame(double theta_incident, double phi_incident, double theta_scattered,
                                double phi_scattered) const;

  // The amplitude matrix for the particle's symmetry axis `axis` and the
  // unit vectors of the directions of incidence and scattering, all in one
  // frame (z up), on that frame's (theta_hat, phi_hat) of each direction.
  AmplitudeMatrix Oriented(const Vector3& axis, const Vector3& incident,
                           const Vector3& scattered) const;
  // The same for up to four directions of scattering at once (the
  // incident field's expansion is shared); out[d] for scattered[d].
  void Oriented(const Vector3& axis, const Vector3& incident, std::span<const Vector3> scattered,
                std::span<AmplitudeMatrix> out) const;

 private:
  TMatrix() = default;
  static std::optional<TMatrix> Build(const Spheroid& particle, double wavelength,
                                      std::complex<double> refractive_index, int terms,
                                      int gauss_points);
  // Fills each block's `scaled` from its `t`.
  void ScaleBlocks();
  // A direction in the particle's frame.
  struct Direction {
    double cos_theta, sin_theta, phi;
  };
  void Amplitudes(const Direction& incident, std::span<const Direction> scattered,
                  std::span<AmplitudeMatrix> out) const;

  // The block of azimuthal order m >= 0: 2N x 2N, row-major, rows and
  // columns (M-type n = n_min .. terms, then N-type), n_min = max(1, m).
  struct Block {
    int first = 1;
    int size = 0;  // N
    std::vector<std::complex<double>> t;
    // c_n (-i)^n T_nk 4 pi c_k i^(k-1), what the amplitude matrix sums.
    std::vector<std::complex<double>> scaled;
    std::complex<double> at(int row, int column) const {
      return t[static_cast<std::size_t>(row) * static_cast<std::size_t>(2 * size) +
               static_cast<std::size_t>(column)];
    }
  };

  double wavelength_ = 0.0;
  double wavenumber_ = 0.0;
  int terms_ = 0;
  int gauss_points_ = 0;
  std::vector<Block> blocks_;  // m = 0 .. terms_
};

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_TMATRIX_H_
