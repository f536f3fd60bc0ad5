// Polarimetric radar variables of rain from the drop size distribution, by
// T-matrix scattering of oblate, canted drops.
//
// Drops are oblate spheroids of water whose equal-volume diameter is the
// class's mean diameter, with the axis ratio of Thurai et al. (2007,
// J. Atmos. Oceanic Technol. 24, 1019) (DropAxisRatio()). Their symmetry
// axis leans from the vertical by a polar angle beta of density
// proportional to exp(-beta^2 / (2 sigma^2)) sin(beta) on [0, 180 deg],
// sigma = 7 degrees (Huang et al. 2008), with a uniform azimuth; the radar
// beam is horizontal. The averages over orientations are quadratures: in
// beta the Gauss rule of the density itself on [0, 8 sigma] (the density
// beyond is below 1e-14 of its peak), whose six points leave less than
// 1e-8 of any average, equally spaced points in azimuth.
//
// ClassPolarimetry computes once, for the size classes and a drop
// temperature, each class's T-matrix (TMatrix::Compute()) and orientation
// averages in each band of kRadarBands, with water's refractive index of
// Liebe et al. (1991). Then per spectrum, with N_i dD_i in m-3, lambda and
// S in mm, h and v the horizontal and vertical polarisations, (back) the
// direction back to the radar in the backscatter alignment convention (a
// sphere has S_hh = S_vv) and (0) the forward direction:
//   Z_H   = 10 log10( lambda^4 / (pi^5 K^2) sum sigma_hh N dD ), sigma = 4 pi <|S(back)|^2>
//   Z_DR  = 10 log10( sum sigma_hh N dD / sum sigma_vv N dD )
//   K_DP  = 1e-3 (180/pi) lambda sum Re<S_hh(0) - S_vv(0)> N dD         (deg km-1)
//   A_H   = 4.343e-3 2 lambda sum Im<S_hh(0)> N dD                      (dB km-1)
//   A_DP  = 4.343e-3 2 lambda sum Im<S_hh(0) - S_vv(0)> N dD            (dB km-1)
//   rho_hv = |sum <S_hh S_vv*> N dD| / sqrt(sum <|S_hh|^2> N dD sum <|S_vv|^2> N dD)
//   delta = arg(sum <S_hh S_vv*> N dD)                                  (degree)
//   LDR   = 10 log10( sum <|S_vh|^2> N dD / sum <|S_hh|^2> N dD )
// all of the back direction but K_DP, A_H and A_DP.
//
// Compute() runs one of two kernels that give the same bytes
// (physics/polarimetry_kernel.h): on x86-64 processors with AVX2 one in four
// lanes of doubles, chosen at run time, elsewhere the portable one in two.
// The sums are those of a scalar loop over the classes, the logarithms and
// the arc tangent series of physics/lane_math.h within a few units in the
// last place of a double of the C library's.
#ifndef DSDEVAL_PHYSICS_POLARIMETRY_H_
#define DSDEVAL_PHYSICS_POLARIMETRY_H_

#include <array>
#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/instrument.h"
#include "physics/polarimetry_kernel.h"
#include "physics/size_class.h"
#include "physics/tmatrix.h"

namespace dsdeval::physics {

// Vertical over horizontal axis of a drop of equal-volume diameter D (mm).
double DropAxisRatio(double diameter_mm);

// The distribution of the drops' orientations and the quadrature of its
// averages.
struct Canting {
  double sigma_deg = 7.0;
  int polar_points = 6;
  int azimuth_points = 12;
  // The azimuth points sit at (k + azimuth_offset) 360 / azimuth_points deg.
  double azimuth_offset = 0.0;
};

// One drop's scattering averaged over its orientations, lengths in mm.
struct DropScattering {
  double sigma_hh = 0.0;  // 4 pi <|S_hh(back)|^2>, mm2
  double sigma_vv = 0.0;
  std::complex<double> hh_vv;       // <S_hh S_vv*>(back), mm2
  double vh = 0.0;                  // <|S_vh(back)|^2>, mm2
  std::complex<double> forward_hh;  // <S_hh(0)>, mm
  std::complex<double> forward_vv;
};

DropScattering AverageOverOrientations(const TMatrix& t, const Canting& canting);

// The variables of one spectrum in one band; each empty where the spectrum
// does not define it (no drops, a ratio of zeros, a logarithm of zero).
struct Polarimetry {
  std::optional<double> reflectivity_h;                     // dBZ
  std::optional<double> differential_reflectivity;          // dB
  std::optional<double> specific_differential_phase;        // deg km-1
  std::optional<double> specific_attenuation_h;             // dB km-1
  std::optional<double> specific_differential_attenuation;  // dB km-1
  std::optional<double> copolar_correlation;                // 1
  std::optional<double> backscatter_differential_phase;     // degree
  std::optional<double> linear_depolarization_ratio;        // dB
};

class ClassPolarimetry {
 public:
  // Which kernel computes the variables: the fastest this build can run on
  // this processor, or the portable one; both give the same bytes.
  enum class Path { kFastest, kPortable };

  // The orientation averages of every class of `classes` in every band of
  // kRadarBands for water drops at temperature_c. A class whose T-matrix
  // cannot be computed (a diameter that is not positive) scatters nothing.
  ClassPolarimetry(std::span<const SizeClass> classes, double temperature_c,
                   const Canting& canting = {});

  const DropScattering& Drop(std::size_t band, std::size_t size_class) const {
    return drops_[Index(band, size_class)];
  }

  // The variables of every band of kRadarBands, from sums over the
  // classes of all bands in one pass. `concentration` is N(D_i) in m-3
  // mm-1, paired with the classes up to the shorter of the two; all empty
  // without drops.
  std::array<Polarimetry, kRadarBandCount> Compute(std::span<const double> concentration,
                                                   Path path = Path::kFastest) const;
  // The same in one band.
  Polarimetry Compute(std::size_t band, std::span<const double> concentration) const {
    return Compute(concentration)[band];
  }

  // Whether Path::kFastest is another kernel than Path::kPortable (the AVX2
  // one, on an x86-64 processor with AVX2 and a build with it).
  static bool FastestIsNotPortable();

 private:
  std::size_t Index(std::size_t band, std::size_t size_class) const {
    return band * tables_.widths.size() + size_class;
  }

  std::vector<DropScattering> drops_;  // per band and class
  // The drops' values in the order the sums take them, the widths and the
  // bands' factors.
  polarimetry::Tables tables_;
  polarimetry::Kernel fastest_;
};

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_POLARIMETRY_H_
