#include "input/minute_correction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "tables/arithmetic.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsdeval {

namespace {

constexpr int kFirstCount = 6;  // iread[kFirstCount + i] is the count of class i

// The reading per minute tied to a drop count by the root of a quadratic.
float OmbrometerDrops(float v) {
  const float q = v / 60.0f;
  const float c = 0.0171f - q;
  const float d = 1.8456e-05f - c * 1.7712e-05f;
  const float r = std::sqrt(d) - 0.004296f;
  const float x = r / 8.856e-06f;
  return static_cast<float>(SaturatingRound(x));
}

std::int32_t SumOfCounts(const FieldBuffer& iread, int first_class, int last_class) {
  std::int32_t sum = 0;
  for (int i = first_class; i <= last_class; ++i) sum = WrappingAdd(sum, iread[kFirstCount + i]);
  return sum;
}

// Four classes side by side. Lane arithmetic rounds every lane exactly like
// the same operation on a single float.
using Lanes = float __attribute__((vector_size(16)));
using IntLanes = std::int32_t __attribute__((vector_size(16)));
using CountLanes = std::uint32_t __attribute__((vector_size(16)));
static_assert(sizeof(Lanes) == kDeadTimeLanes * sizeof(float));

// The dead-time sums of all classes, kDeadTimeLanes classes to a run.
struct DeadTimeSums {
  std::array<Lanes, kDeadTimeRuns> run{};
};

Lanes LoadLanes(const float* p) {
  Lanes lanes;
  std::memcpy(&lanes, p, sizeof lanes);
  return lanes;
}

// Weighs the drops of column j into the first kRuns runs of sums. The drops
// of a column go into every sum before those of the next column, each
// product formed first, so each class still adds its terms in ascending
// column order. The runs left out hold only zero weights for this column,
// and a column without drops adds only zeros (every weight is finite); a sum
// that starts at +0 is never -0, so neither changes a sum and both are
// skipped.
template <int kRuns>
[[gnu::always_inline]] inline void WeighColumn(const ClassTables& t, const FieldBuffer& iread,
                                               int j, DeadTimeSums& sums) {
  const std::int32_t n = iread[kFirstCount + j];
  if (n == 0) return;
  const float f = static_cast<float>(n);
  const Lanes drops = {f, f, f, f};
  const float* weights = std::assume_aligned<16>(t.smkcol[j].weight.data());
  for (int r = 0; r < kRuns; ++r) {
    sums.run[r] = sums.run[r] + drops * LoadLanes(weights + r * kDeadTimeLanes);
  }
}

// Columns kDeadTimeLastColumn[kRuns - 1] + 1 .. kDeadTimeLastColumn[kRuns] in
// ascending order, unrolled.
template <int kRuns>
[[gnu::always_inline]] inline void WeighGroup(const ClassTables& t, const FieldBuffer& iread,
                                              DeadTimeSums& sums) {
  constexpr int kFirst = kDeadTimeLastColumn[kRuns - 1] + 1;
  constexpr int kCount = kDeadTimeLastColumn[kRuns] - kFirst + 1;
  [&]<int... kOffset>(std::integer_sequence<int, kOffset...>) {
    (WeighColumn<kRuns>(t, iread, kFirst + kOffset, sums), ...);
  }
  (std::make_integer_sequence<int, kCount>{});
}

// Bit i - 1 set for each class i with two or more drops.
std::uint32_t CorrectedClasses(const FieldBuffer& iread) {
  std::uint32_t classes = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi32(1);
  for (int r = 0; r < kDeadTimeRuns; ++r) {
    const __m128i n = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(&iread[kFirstCount + 1 + r * kDeadTimeLanes]));
    const int above = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(n, one)));
    classes |= static_cast<std::uint32_t>(above) << (r * kDeadTimeLanes);
  }
#else
  for (int i = 0; i < kClasses; ++i) {
    if (iread[kFirstCount + 1 + i] > 1) classes |= std::uint32_t{1} << i;
  }
#endif
  return classes;
}

// Each lane cut toward zero; beyond the 32-bit range it saturates and NaN
// gives 0, as SaturatingTrunc() does for one value.
IntLanes SaturatingTruncLanes(Lanes x) {
#if defined(__SSE2__)
  // The processor's cut gives INT32_MIN for every lane it cannot convert;
  // the lanes at or above 2^31 are turned into INT32_MAX, NaN into 0.
  const __m128 lanes = (__m128)x;  // NOLINT(google-readability-casting)
  const __m128i cut = _mm_cvttps_epi32(lanes);
  const __m128i above = _mm_castps_si128(_mm_cmpge_ps(lanes, _mm_set1_ps(2147483648.0f)));
  const __m128i number = _mm_castps_si128(_mm_cmpord_ps(lanes, lanes));
  return (IntLanes)_mm_and_si128(_mm_xor_si128(cut, above),
                                 number);  // NOLINT(google-readability-casting)
#else
  const IntLanes inside = (x >= -2147483648.0f) & (x < 2147483648.0f);
  const Lanes safe = (Lanes)((IntLanes)x & inside);  // NOLINT(google-readability-casting)
  const IntLanes cut = __builtin_convertvector(safe, IntLanes);
  const IntLanes above = x >= 2147483648.0f;
  const IntLanes below = x < -2147483648.0f;
  return (cut & inside) | (above & INT32_MAX) | (below & INT32_MIN);
#endif
}

// Dead-time correction of every class, with N(D) of the corrected counts
// (activity factor `aktiv`) into `spekt`; returns the corrected total of the
// classes with two or more drops, whose counts are raised by the factor
// exp(0.035 / tint * sum). Kept out of line: its loop around exp() then has
// registers to spare.
[[gnu::noinline]] std::int32_t CorrectDeadTime(const ClassTables& t, const FieldBuffer& iread,
                                               float aktiv, ClassArray& spekt) {
  DeadTimeSums sums;
  WeighGroup<1>(t, iread, sums);
  WeighGroup<2>(t, iread, sums);
  WeighGroup<3>(t, iread, sums);
  WeighGroup<4>(t, iread, sums);
  WeighGroup<5>(t, iread, sums);

  const float rate = 0.035f / t.tint;
  const Lanes rates = {rate, rate, rate, rate};
  alignas(16) std::array<float, kClasses> exponent;
  for (int r = 0; r < kDeadTimeRuns; ++r) {
    const Lanes lanes = rates * sums.run[r];
    std::memcpy(exponent.data() + r * kDeadTimeLanes, &lanes, sizeof lanes);
  }
  // Only classes with two or more drops are corrected; the others keep
  // their count and stay out of the total.
  alignas(16) std::array<float, kClasses> factor{};
  for (std::uint32_t left = CorrectedClasses(iread); left != 0; left &= left - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(left));
    factor[i] = std::exp(exponent[i]);
  }
  CountLanes total{};
  const Lanes activity = {aktiv, aktiv, aktiv, aktiv};
  for (int r = 0; r < kDeadTimeRuns; ++r) {
    const int first = 1 + r * kDeadTimeLanes;
    IntLanes n;
    std::memcpy(&n, &iread[kFirstCount + first], sizeof n);
    const IntLanes corrected = n > 1;
    const Lanes raised =
        __builtin_convertvector(n, Lanes) * LoadLanes(factor.data() + r * kDeadTimeLanes);
    const IntLanes nk = SaturatingTruncLanes(raised);
    const IntLanes nkspek = (nk & corrected) | (n & ~corrected);
    const Lanes nd =
        (activity * __builtin_convertvector(nkspek, Lanes)) * LoadLanes(&t.rdwvel[first]);
    std::memcpy(&spekt[first], &nd, sizeof nd);
    // Unsigned lanes: the total wraps like WrappingAdd().
    total += (CountLanes)(nk & corrected);  // NOLINT(google-readability-casting)
  }
  return static_cast<std::int32_t>(total[0] + total[1] + total[2] + total[3]);
}

}  // namespace

float OmbrometerValue(std::int32_t reading) {
  const float v = static_cast<float>(reading) * 0.1f;
  if (!(v > 0.0f && v < 9.0f)) return v;
  // The larger of 0 and the drops; they are a whole number, never NaN or -0,
  // so this is what fmax gives.
  return std::max(0.0f, OmbrometerDrops(v)) * 0.3f;
}

MinuteResult CorrectMinute(const ClassTables& tables, const FieldBuffer& iread, std::int32_t nr,
                           std::int32_t izeit, DayGrid& grid) {
  MinuteSlot& slot = grid.slot(izeit);
  slot.ombro = OmbrometerValue(iread[5]);
  MinuteResult result;
  if (nr < 7) return result;

  result.ntot = SumOfCounts(iread, 1, kClasses);
  if (result.ntot < 10) {
    result.outcome = MinuteOutcome::kTooFewDrops;
    return result;
  }
  result.itest = SumOfCounts(iread, 6, 8);
  if (static_cast<float>(result.itest) > static_cast<float>(result.ntot) * 0.7f) {
    result.outcome = MinuteOutcome::kTestSignal;
    return result;
  }

  const float aktiv = -(static_cast<float>(iread[6]) * 0.01f);
  slot.nktropf = CorrectDeadTime(tables, iread, aktiv, slot.spekt);
  slot.ntropf = result.ntot;
  result.outcome = MinuteOutcome::kAccepted;
  return result;
}

}  // namespace dsdeval
