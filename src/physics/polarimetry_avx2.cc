// The polarimetry kernel for x86-64 processors with AVX2: the sums and the
// variables in four lanes of doubles, the square root by the processor's
// four-lane instruction. Built only on x86-64 and not with DSDEVAL_PORTABLE;
// the portable kernel is its twin.
#include <immintrin.h>

#include "physics/polarimetry_lanes.h"

namespace dsdeval::physics::polarimetry {
namespace {

struct Avx2Ops {
  using Doubles = lanes::LaneTypes<4>::Doubles;
  [[gnu::target("avx2")]] static void Sqrt(const Doubles& x, Doubles& out) {
    out = _mm256_sqrt_pd(x);
  }
};

}  // namespace

[[gnu::target("avx2")]] void ComputeWithAvx2(const Tables& tables,
                                             std::span<const double> concentration,
                                             Polarimetry* out) {
  Compute<4, Avx2Ops>(tables, concentration, out);
}

}  // namespace dsdeval::physics::polarimetry
