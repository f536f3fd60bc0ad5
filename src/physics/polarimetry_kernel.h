// The kernels that compute the polarimetric variables of a spectrum in all
// bands (ClassPolarimetry::Compute()), and the tables they read.
//
// Two kernels give the same bytes: the portable one, in two lanes, which
// every target lowers to what it has; and on x86-64 processors with AVX2
// one in four lanes (polarimetry_avx2.cc), built unless DSDEVAL_PORTABLE and
// chosen at run time. Both are the code of polarimetry_lanes.h: the sums over
// the classes with drops, each value of each band on its own in the classes'
// order, then the variables of all bands lane by lane, with the logarithms
// and the arc tangent of lane_math.h, a square root and divisions, all of
// which round every lane as the same operation on one double.
#ifndef DSDEVAL_PHYSICS_POLARIMETRY_KERNEL_H_
#define DSDEVAL_PHYSICS_POLARIMETRY_KERNEL_H_

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "base/instrument.h"

namespace dsdeval::physics {

struct Polarimetry;

namespace polarimetry {

// A drop's values in one band as the sums over the classes take them.
enum Term : std::size_t {
  kHh,             // sigma_hh, mm2
  kVv,             // sigma_vv, mm2
  kVh,             // <|S_vh(back)|^2>, mm2
  kHhVvReal,       // <S_hh S_vv*>(back), mm2
  kHhVvImaginary,  //
  kForwardHhReal,  // <S_hh(0)>, mm
  kForwardHhImaginary,
  kForwardVvReal,  // <S_vv(0)>, mm
  kForwardVvImaginary,
  kTermCount
};

// Bands in lanes: six, padded to eight.
inline constexpr std::size_t kBandLanes = 8;
// One class's values: term t of band b at t kRadarBandCount + b, padded to
// a multiple of 4 lanes that also lets the last term be read in runs of
// kBandLanes.
inline constexpr std::size_t kClassValues = 56;
static_assert(kClassValues >= (kTermCount - 1) * kRadarBandCount + kBandLanes &&
              kClassValues % 4 == 0);

struct alignas(32) ClassValues {
  std::array<double, kClassValues> value{};
};

// Per band, padded with zeros to kBandLanes.
struct BandFactors {
  std::array<double, kBandLanes> reflectivity{};        // lambda^4 / (pi^5 K^2)
  std::array<double, kBandLanes> differential_phase{};  // 1e-3 (180/pi) lambda
  std::array<double, kBandLanes> attenuation{};         // 10 log10(e) 1e-3 2 lambda
};

struct Tables {
  std::vector<double> widths;        // dD_i, mm
  std::vector<ClassValues> classes;  // per class
  BandFactors bands;
};

// Writes the variables of every band into out[0..kRadarBandCount) (all
// empty without drops) from N(D_i) `concentration`, paired with the
// classes of `tables` up to the shorter of the two.
using Kernel = void (*)(const Tables& tables, std::span<const double> concentration,
                        Polarimetry* out);

void ComputePortably(const Tables& tables, std::span<const double> concentration, Polarimetry* out);
void ComputeWithAvx2(const Tables& tables, std::span<const double> concentration, Polarimetry* out);

// The fastest kernel that this build can run on this processor.
Kernel FastestKernel();

}  // namespace polarimetry
}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_POLARIMETRY_KERNEL_H_
