// The weights by column, the portable kernel, and the choice of kernel.
//
// The portable kernel uses the compiler's generic vectors only, which every
// target lowers to what it has (down to one float at a time).
#include "input/dead_time_correction.h"

#include <cstdint>
#include <cstring>

#include "base/internal_error.h"
#include "base/processor.h"
#include "input/dead_time_lanes.h"

namespace dsdeval {

namespace dead_time {
namespace {

// True when every nonzero weight of the columns lies in the runs of `lanes`
// rows that `last` gives its column.
template <std::size_t kGroups>
bool WeightsFitTheirRuns(const DeadTimeColumns& columns, int lanes,
                         const std::array<int, kGroups>& last) {
  if (last.back() != kSizeClasses) return false;
  for (std::size_t runs = 1; runs < kGroups; ++runs) {
    for (int j = last[runs - 1] + 1; j <= last[runs]; ++j) {
      for (int row = static_cast<int>(runs) * lanes; row < kDeadTimeRows; ++row) {
        if (columns.weights(j)[row] != 0.0f) return false;
      }
    }
  }
  return true;
}

struct PortableOps {
  static std::uint32_t CorrectedClasses(const FieldBuffer& iread) {
    // Each run of four classes marks its bits at once.
    const IntLanes bits = {1, 2, 4, 8};
    std::uint32_t classes = 0;
    for (std::size_t r = 0; r < kRuns; ++r) {
      IntLanes n;
      std::memcpy(&n, &iread[kFieldsBeforeCounts + 1 + r * kLanes], sizeof n);
      const IntLanes marked = (n > 1) & bits;
      const auto run = static_cast<std::uint32_t>(marked[0] | marked[1] | marked[2] | marked[3]);
      classes |= run << (r * kLanes);
    }
    return classes;
  }

  static IntLanes SaturatingTrunc(Lanes x) {
    // Only lanes inside the range are converted; the others are cut as
    // zero, then given the bound they lie beyond (NaN lies beyond none).
    const IntLanes inside = (x >= -2147483648.0f) & (x < 2147483648.0f);
    const Lanes safe = (Lanes)((IntLanes)x & inside);  // NOLINT(google-readability-casting)
    const IntLanes cut = __builtin_convertvector(safe, IntLanes);
    const IntLanes above = x >= 2147483648.0f;
    const IntLanes below = x < -2147483648.0f;
    return cut | (above & INT32_MAX) | (below & INT32_MIN);
  }
};

}  // namespace
}  // namespace dead_time

DeadTimeColumns::DeadTimeColumns(const ClassTables& tables) {
  for (int i = 1; i <= kSizeClasses; ++i) {
    for (int j = 1; j <= kSizeClasses; ++j) columns_[j].weight[i - 1] = tables.smk[i][j];
  }
  if (!dead_time::WeightsFitTheirRuns(*this, 4, dead_time::kLastColumnBy4) ||
      !dead_time::WeightsFitTheirRuns(*this, 8, dead_time::kLastColumnBy8)) {
    InternalError("dead-time weights outside their runs");
  }
}

std::int32_t CorrectDeadTimePortably(const DeadTimeColumns& columns, const ClassTables& tables,
                                     const FieldBuffer& iread, float aktiv, ClassArray& spekt) {
  alignas(32) dead_time::Sums tkorr;
  dead_time::FormSums<4, dead_time::kLastColumnBy4>(columns, iread, tkorr.data());
  return dead_time::CorrectCounts<dead_time::PortableOps>(tkorr.data(), tables, iread, aktiv,
                                                          spekt);
}

DeadTimeKernel FastestDeadTimeKernel() {
#if defined(DSDEVAL_AVX2)
  if (ProcessorHasAvx2()) return &dead_time::CorrectDeadTimeWithAvx2;
#endif
  return &CorrectDeadTimePortably;
}

bool Avx2PathsBuilt() {
#if defined(DSDEVAL_AVX2)
  return true;
#else
  return false;
#endif
}

}  // namespace dsdeval
