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
constexpr std::size_t kLanes = 4;
constexpr std::size_t kRuns = kClasses / kLanes;

Lanes LoadLanes(const float* p) {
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
[[gnu::always_inline]] inline void WeighColumn(const ClassTables& t, const FieldBuffer& iread,
                                               int j, Floats& s0, Floats& s1, Floats& s2,
                                               Floats& s3, Floats& s4) {
  const std::int32_t n = iread[kFirstCount + j];
  if (n == 0) return;
  const float f = static_cast<float>(n);
  Floats drops;
  if constexpr (kWidth == 4) {
    drops = Floats{f, f, f, f};
  } else {
    drops = Floats{f, f, f, f, f, f, f, f};
  }
  const float* weights = std::assume_aligned<32>(t.smkcol[j].weight.data());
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
    const ClassTables& t, const FieldBuffer& iread, Floats& s0, Floats& s1, Floats& s2, Floats& s3,
    Floats& s4, std::integer_sequence<int, kOffset...> /*columns*/) {
  (WeighColumn<kWidth, kUsed>(t, iread, kFirst + kOffset, s0, s1, s2, s3, s4), ...);
}

// The columns of group kGroup of `kLast`, which need kGroup runs.
template <int kWidth, const auto& kLast, int kGroup, typename Floats>
[[gnu::always_inline]] inline void WeighGroup(const ClassTables& t, const FieldBuffer& iread,
                                              Floats& s0, Floats& s1, Floats& s2, Floats& s3,
                                              Floats& s4) {
  if constexpr (kGroup < static_cast<int>(kLast.size())) {
    constexpr int kFirst = kLast[kGroup - 1] + 1;
    WeighColumns<kWidth, kGroup, kFirst>(
        t, iread, s0, s1, s2, s3, s4,
        std::make_integer_sequence<int, kLast[kGroup] - kFirst + 1>{});
  }
}

// The dead-time sums of all classes into tkorr[0..kClasses), from the
// columns grouped by `kLast`, in runs of kWidth classes.
template <int kWidth, const auto& kLast>
[[gnu::always_inline]] inline void FormDeadTimeSums(const ClassTables& t, const FieldBuffer& iread,
                                                    float* tkorr) {
  using Floats = typename SumLanes<kWidth>::Floats;
  constexpr int kAll = static_cast<int>(kLast.size()) - 1;
  static_assert(kAll <= 5 && kAll * kWidth <= kDeadTimeRows);
  Floats s0{};
  Floats s1{};
  Floats s2{};
  Floats s3{};
  Floats s4{};
  WeighGroup<kWidth, kLast, 1>(t, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 2>(t, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 3>(t, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 4>(t, iread, s0, s1, s2, s3, s4);
  WeighGroup<kWidth, kLast, 5>(t, iread, s0, s1, s2, s3, s4);
  constexpr std::ptrdiff_t kRun = kWidth;
  std::memcpy(tkorr, &s0, sizeof s0);
  if constexpr (kAll >= 2) std::memcpy(tkorr + kRun, &s1, sizeof s1);
  if constexpr (kAll >= 3) std::memcpy(tkorr + 2 * kRun, &s2, sizeof s2);
  if constexpr (kAll >= 4) std::memcpy(tkorr + 3 * kRun, &s3, sizeof s3);
  if constexpr (kAll >= 5) std::memcpy(tkorr + 4 * kRun, &s4, sizeof s4);
}

void FormDeadTimeSumsBy4(const ClassTables& t, const FieldBuffer& iread, float* tkorr) {
  FormDeadTimeSums<4, kDeadTimeLastColumnBy4>(t, iread, tkorr);
}

#if defined(__x86_64__)
// Eight classes to a run where the processor has 32-byte lanes.
[[gnu::target("avx2")]] void FormDeadTimeSumsBy8(const ClassTables& t, const FieldBuffer& iread,
                                                 float* tkorr) {
  FormDeadTimeSums<8, kDeadTimeLastColumnBy8>(t, iread, tkorr);
}
#endif

// Bit i - 1 set for each class i with two or more drops.
std::uint32_t CorrectedClasses(const FieldBuffer& iread) {
  std::uint32_t classes = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi32(1);
  for (std::size_t r = 0; r < kRuns; ++r) {
    const __m128i n =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&iread[kFirstCount + 1 + r * kLanes]));
    const int above = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(n, one)));
    classes |= static_cast<std::uint32_t>(above) << (r * kLanes);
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
[[gnu::noinline]] std::int32_t CorrectDeadTime(internal::SumWidth width, const ClassTables& t,
                                               const FieldBuffer& iread, float aktiv,
                                               ClassArray& spekt) {
  alignas(32) std::array<float, kDeadTimeRows> tkorr;
#if defined(__x86_64__)
  if (width == internal::SumWidth::kEight) {
    FormDeadTimeSumsBy8(t, iread, tkorr.data());
  } else {
    FormDeadTimeSumsBy4(t, iread, tkorr.data());
  }
#else
  static_cast<void>(width);
  FormDeadTimeSumsBy4(t, iread, tkorr.data());
#endif

  const float rate = 0.035f / t.tint;
  const Lanes rates = {rate, rate, rate, rate};
  alignas(16) std::array<float, kClasses> exponent;
  for (std::size_t r = 0; r < kRuns; ++r) {
    const Lanes lanes = rates * LoadLanes(tkorr.data() + r * kLanes);
    std::memcpy(exponent.data() + r * kLanes, &lanes, sizeof lanes);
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
  for (std::size_t r = 0; r < kRuns; ++r) {
    const std::size_t first = 1 + r * kLanes;
    IntLanes n;
    std::memcpy(&n, &iread[kFirstCount + first], sizeof n);
    const IntLanes corrected = n > 1;
    const Lanes raised = __builtin_convertvector(n, Lanes) * LoadLanes(factor.data() + r * kLanes);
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

float ActivityFactor(std::int32_t field) { return -(static_cast<float>(field) * 0.01f); }

MinuteResult CorrectMinute(const ClassTables& tables, const FieldBuffer& iread, std::int32_t nr,
                           std::int32_t izeit, DayGrid& grid) {
  static const internal::SumWidth width = internal::WidestSums();
  return internal::CorrectMinute(width, tables, iread, nr, izeit, grid);
}

namespace internal {

SumWidth WidestSums() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (static_cast<bool>(__builtin_cpu_supports("avx2"))) return SumWidth::kEight;
#endif
  return SumWidth::kFour;
}

MinuteResult CorrectMinute(SumWidth width, const ClassTables& tables, const FieldBuffer& iread,
                           std::int32_t nr, std::int32_t izeit, DayGrid& grid) {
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

  const float aktiv = ActivityFactor(iread[6]);
  slot.nktropf = CorrectDeadTime(width, tables, iread, aktiv, slot.spekt);
  slot.ntropf = result.ntot;
  result.outcome = MinuteOutcome::kAccepted;
  return result;
}

}  // namespace internal

}  // namespace dsdeval
