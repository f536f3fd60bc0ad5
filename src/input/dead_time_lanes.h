// The lane code that both dead-time kernels (input/dead_time_correction.h)
// are built from: the dead-time sums in runs of four or eight classes, and
// the correction of the counts in runs of four, given the two operations
// whose fast form depends on the processor.
//
// Everything here is inlined into the kernel that uses it, so that each
// kernel is compiled for the processor it is meant for.
#ifndef DSDEVAL_INPUT_DEAD_TIME_LANES_H_
#define DSDEVAL_INPUT_DEAD_TIME_LANES_H_

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "input/dead_time_correction.h"
#include "input/line_splitter.h"
#include "tables/class_tables.h"

namespace dsdeval::dead_time {

// The columns grouped by the leading runs of rows that hold their nonzero
// weights, for runs of four and of eight rows: columns 1..last[1] need only
// the first run, the columns after them up to last[2] the first two, and so
// on. Every row past a column's runs is zero; DeadTimeColumns checks this.
inline constexpr std::array<int, 6> kLastColumnBy4 = {0, 3, 7, 11, 15, 20};
inline constexpr std::array<int, 4> kLastColumnBy8 = {0, 7, 15, 20};

// Classes side by side, four or eight to a run. Lane arithmetic rounds every
// lane exactly like the same operation on a single float.
template <int kWidth>
struct SumLanes;
template <>
struct SumLanes<4> {
  using Floats = float __attribute__((vector_size(16)));
};
template <>
struct SumLanes<8> {
  using Floats = float __attribute__((vector_size(32)));
};

// Everything after the sums works on runs of four.
using Lanes = SumLanes<4>::Floats;
using IntLanes = std::int32_t __attribute__((vector_size(16)));
using CountLanes = std::uint32_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLanes = 4;
inline constexpr std::size_t kRuns = kSizeClasses / kLanes;

// The dead-time sums of classes 1..20 in entries 0..19.
using Sums = std::array<float, kDeadTimeRows>;

[[gnu::always_inline]] inline Lanes LoadLanes(const float* p) {
  Lanes lanes;
  std::memcpy(&lanes, p, sizeof lanes);
  return lanes;
}

// sum += drops * the run of weights at `run`.
template <typename Floats>
[[gnu::always_inline]] inline void AddRun(Floats& sum, const Floats& drops, const float* run) {
  Floats w;
  std::memcpy(&w, run, sizeof w);
  sum = sum + drops * w;
}

// Weighs the drops of column j into the first kUsed runs of sums. The drops
// of a column go into every sum before those of the next column, each
// product formed first, so each class still adds its terms in ascending
// column order. The runs left out hold only zero weights for this column,
// and a column without drops adds only zeros (every weight is finite); a sum
// that starts at +0 is never -0, so neither changes a sum and both are
// skipped. Each run is a variable of its own, so that the sums stay in
// registers.
template <int kWidth, int kUsed, typename Floats>
[[gnu::always_inline]] inline void WeighColumn(const DeadTimeColumns& columns,
                                               const FieldBuffer& iread, int j, Floats& s0,
                                               Floats& s1, Floats& s2, Floats& s3, Floats& s4) {
  const std::int32_t n = iread[kFieldsBeforeCounts + j];
  if (n == 0) return;
  const float f = static_cast<float>(n);
  Floats drops;
  if constexpr (kWidth == 4) {
    drops = Floats{f, f, f, f};
  } else {
    drops = Floats{f, f, f, f, f, f, f, f};
  }
  const float* weights = std::assume_aligned<32>(columns.weights(j));
  constexpr std::ptrdiff_t kRun = kWidth;
  AddRun(s0, drops, weights);
  if constexpr (kUsed >= 2) AddRun(s1, drops, weights + kRun);
  if constexpr (kUsed >= 3) AddRun(s2, drops, weights + 2 * kRun);
  if constexpr (kUsed >= 4) AddRun(s3, drops, weights + 3 * kRun);
  if constexpr (kUsed >= 5) AddRun(s4, drops, weights + 4 * kRun);
}

// Columns kFirst + kOffset... in ascending order, each into kUsed runs.
template <int kWidth, int kUsed, int kFirst, typename Floats, int... kOffset>
[[gnu::always_inline]] inline void WeighColumns(
    const DeadTimeColumns& columns, const FieldBuffer& iread, Floats& s0, Floats& s1, Floats& s2,
    Floats& s3, Floats& s4, std::integer_sequence<int, kOffset...> /*columns*/) {
  (WeighColumn<kWidth, kUsed>(columns, iread, kFirst + kOffset, s0, s1, s2, s3, s4), ...);
}

// The columns of group kGroup of `kLast`, which need kGroup runs.
template <int kWidth, const auto& kLast, int kGroup, typename Floats>
[[gnu::always_inline]] inline void WeighGroup(const DeadTimeColumns& columns,
                                              const FieldBuffer& iread, Floats& s0, Floats& s1,
                                              Floats& s2, Floats& s3, Floats& s4) {
  if constexpr (kGroup < static_cast<int>(kLast.size())) {
    constexpr int kFirst = kLast[kGroup - 1] + 1;
    WeighColumns<kWidth, kGroup, kFirst>(
        columns, iread, s0, s1, s2, s3, s4,
        std::make_integer_sequence<int, kLast[kGroup] - kFirst + 1>{});
  }
}

// The dead-time sums of all classes into tkorr[0..kSizeClasses), from the
// columns grouped by `kLast`, in runs of kWidth classes.
template <int kWidth, const auto& kLast>
[[gnu::always_inline]] inline void FormSums(const DeadTimeColumns& columns,
                                            const FieldBuffer& iread, float* tkorr) {
  using Floats = typename SumLanes<kWidth>::Floats;
  constexpr int kAll = static_cast<int>(kLast.size()) - 1;
  static_assert(kAll <= 5 && kAll * kWidth <= kDeadTimeRows);
  Floats s0{};
  Floats s1{};
  Floats s2{};
  Floats s3{};
  Floats s4{};
  WeighGroup<kWidth, kLast, 1>(columns, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 2>(columns, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 3>(columns, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 4>(columns, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 5>(columns, iread, s0, s1, s2, s3, s4);
  constexpr std::ptrdiff_t kRun = kWidth;
  std::memcpy(tkorr, &s0, sizeof s0);
  if constexpr (kAll >= 2) std::memcpy(tkorr + kRun, &s1, sizeof s1);
  if constexpr (kAll >= 3) std::memcpy(tkorr + 2 * kRun, &s2, sizeof s2);
  if constexpr (kAll >= 4) std::memcpy(tkorr + 3 * kRun, &s3, sizeof s3);
  if constexpr (kAll >= 5) std::memcpy(tkorr + 4 * kRun, &s4, sizeof s4);
}

// Raises the counts by the dead-time factors of the sums `tkorr` and writes
// N(D); returns the corrected total. `Ops` supplies, as static functions,
//   std::uint32_t CorrectedClasses(const FieldBuffer& iread):
//     bit i - 1 set for each class i with two or more drops;
//   IntLanes SaturatingTrunc(Lanes x):
//     each lane cut toward zero; beyond the 32-bit range it saturates and
//     NaN gives 0, as SaturatingTrunc() does for one value.
template <typename Ops>
[[gnu::always_inline]] inline std::int32_t CorrectCounts(const float* tkorr, const ClassTables& t,
                                                         const FieldBuffer& iread, float aktiv,
                                                         ClassArray& spekt) {
  const float rate = 0.035f / t.tint;
  const Lanes rates = {rate, rate, rate, rate};
  alignas(16) std::array<float, kSizeClasses> exponent;
  for (std::size_t r = 0; r < kRuns; ++r) {
    const Lanes lanes = rates * LoadLanes(tkorr + r * kLanes);
    std::memcpy(exponent.data() + r * kLanes, &lanes, sizeof lanes);
  }
  // Only classes with two or more drops are corrected; the others keep
  // their count and stay out of the total.
  alignas(16) std::array<float, kSizeClasses> factor{};
  for (std::uint32_t left = Ops::CorrectedClasses(iread); left != 0; left &= left - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(left));
    factor[i] = std::exp(exponent[i]);
  }
  CountLanes total{};
  const Lanes activity = {aktiv, aktiv, aktiv, aktiv};
  for (std::size_t r = 0; r < kRuns; ++r) {
    const std::size_t first = 1 + r * kLanes;
    IntLanes n;
    std::memcpy(&n, &iread[kFieldsBeforeCounts + first], sizeof n);
    const IntLanes corrected = n > 1;
    const Lanes raised = __builtin_convertvector(n, Lanes) * LoadLanes(factor.data() + r * kLanes);
    const IntLanes nk = Ops::SaturatingTrunc(raised);
    const IntLanes nkspek = (nk & corrected) | (n & ~corrected);
    const Lanes nd =
        (activity * __builtin_convertvector(nkspek, Lanes)) * LoadLanes(&t.rdwvel[first]);
    std::memcpy(&spekt[first], &nd, sizeof nd);
    // Unsigned lanes: the total wraps like WrappingAdd().
    total += (CountLanes)(nk & corrected);  // NOLINT(google-readability-casting)
  }
  return static_cast<std::int32_t>(total[0] + total[1] + total[2] + total[3]);
}

// The kernel of input/dead_time_correction_avx2.cc: the sums eight classes
// at a time. Only where the processor has AVX2.
std::int32_t CorrectDeadTimeWithAvx2(const DeadTimeColumns& columns, const ClassTables& tables,
                                     const FieldBuffer& iread, float aktiv, ClassArray& spekt);

}  // namespace dsdeval::dead_time

#endif  // DSDEVAL_INPUT_DEAD_TIME_LANES_H_
