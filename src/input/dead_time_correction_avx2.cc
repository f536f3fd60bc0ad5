// The dead-time kernel for x86-64 processors with AVX2: the sums formed
// eight classes at a time in 32-byte lanes, the counts corrected four at a
// time with SSE2, which every x86-64 processor has. Built only on x86-64
// and not with DSDEVAL_PORTABLE; the portable kernel is its twin.
#include <emmintrin.h>

#include <cstdint>

#include "input/dead_time_lanes.h"

namespace dsdeval::dead_time {

namespace {

[[gnu::target("avx2")]] void FormSumsBy8(const DeadTimeColumns& columns, const FieldBuffer& iread,
                                         float* tkorr) {
  FormSums<8, kLastColumnBy8>(columns, iread, tkorr);
}

struct Sse2Ops {
  static std::uint32_t CorrectedClasses(const FieldBuffer& iread) {
    std::uint32_t classes = 0;
    const __m128i one = _mm_set1_epi32(1);
    for (std::size_t r = 0; r < kRuns; ++r) {
      const __m128i n = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(&iread[kFieldsBeforeCounts + 1 + r * kLanes]));
      const int above = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(n, one)));
      classes |= static_cast<std::uint32_t>(above) << (r * kLanes);
    }
    return classes;
  }

  static IntLanes SaturatingTrunc(Lanes x) {
    // The processor's cut gives INT32_MIN for every lane it cannot convert;
    // the lanes at or above 2^31 are turned into INT32_MAX, NaN into 0.
    const __m128 lanes = (__m128)x;  // NOLINT(google-readability-casting)
    const __m128i cut = _mm_cvttps_epi32(lanes);
    const __m128i above = _mm_castps_si128(_mm_cmpge_ps(lanes, _mm_set1_ps(2147483648.0f)));
    const __m128i number = _mm_castps_si128(_mm_cmpord_ps(lanes, lanes));
    return (IntLanes)_mm_and_si128(_mm_xor_si128(cut, above),
                                   number);  // NOLINT(google-readability-casting)
  }
};

}  // namespace

std::int32_t CorrectDeadTimeWithAvx2(const DeadTimeColumns& columns, const ClassTables& tables,
                                     const FieldBuffer& iread, float aktiv, ClassArray& spekt) {
  alignas(32) Sums tkorr;
  FormSumsBy8(columns, iread, tkorr.data());
  return CorrectCounts<Sse2Ops>(tkorr.data(), tables, iread, aktiv, spekt);
}

}  // namespace dsdeval::dead_time
