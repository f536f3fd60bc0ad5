// Splitting of a plain minute line 32 bytes at a time, with AVX2. Built
// only on x86-64 and not with DSDEVAL_PORTABLE.
//
// The bytes of all 128 columns are classified at once into bit masks of
// digits, minus signs and plain bytes; the masks show whether the line is
// plain and in which columns its fields end. The four bytes up to the end
// of each field are then fetched eight fields at a time, the bytes that are
// not part of the field's digits are cleared, and the digits are combined
// into the values. The columns of the field ends are kept from one line to
// the next, as the lines of a file mostly share them.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/processor.h"
#include "input/plain_line_splitter.h"

namespace dsdeval::internal {

namespace {

constexpr int kBlocks = static_cast<int>(kReadSpan / 32);
// The first field of each group.
constexpr std::array<int, kFieldGroups> kGroupFirst = {0, 8, 16, 22};

// One bit per column, columns 0-63 in `low` and 64-127 in `high`.
struct Columns {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  Columns operator&(Columns o) const { return {low & o.low, high & o.high}; }
  Columns operator|(Columns o) const { return {low | o.low, high | o.high}; }
  Columns operator~() const { return {~low, ~high}; }
  bool any() const { return (low | high) != 0; }
  // Bit c set where column c + 1 is set.
  Columns Next() const { return {low >> 1 | high << 63, high >> 1}; }
  // Bit c set where column c - k is set, for 0 < k < 64.
  Columns Before(int k) const { return {low << k, high << k | low >> (64 - k)}; }
  bool Has(unsigned c) const {
    if (c >= 128) return false;
    return ((c < 64 ? low >> c : high >> (c - 64)) & 1) != 0;
  }
  // The same without its lowest column.
  Columns WithoutFirst() const {
    return low != 0 ? Columns{low & (low - 1), high} : Columns{0, high & (high - 1)};
  }
};

// Columns 0..n-1, for n <= 128.
Columns Below(unsigned n) {
  const auto ones = [](unsigned k) {
    return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
  };
  return {ones(n), n > 64 ? ones(n - 64) : 0};
}

int Count(Columns c) { return std::popcount(c.low) + std::popcount(c.high); }

unsigned First(Columns c) {
  return c.low != 0 ? static_cast<unsigned>(std::countr_zero(c.low))
                    : 64 + static_cast<unsigned>(std::countr_zero(c.high));
}

// What the classification of the columns leaves.
struct Classified {
  Columns digits;
  Columns minus;
  Columns plain;  // blanks, digits and minus signs
};

// Classifies the kReadSpan columns at `line`.
[[gnu::target("avx2")]] Classified Classify(const char* line) {
  const __m256i zero_char = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i minus_sign = _mm256_set1_epi8('-');
  std::uint32_t digit_bits[kBlocks];
  std::uint32_t minus_bits[kBlocks];
  std::uint32_t plain_bits[kBlocks];
  for (int b = 0; b < kBlocks; ++b) {
    const __m256i bytes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + std::ptrdiff_t{32} * b));
    const __m256i value = _mm256_sub_epi8(bytes, zero_char);
    const __m256i digits = _mm256_cmpeq_epi8(_mm256_min_epu8(value, nine), value);
    const __m256i minuses = _mm256_cmpeq_epi8(bytes, minus_sign);
    const __m256i plain =
        _mm256_or_si256(_mm256_or_si256(digits, _mm256_cmpeq_epi8(bytes, blank)), minuses);
    digit_bits[b] = static_cast<std::uint32_t>(_mm256_movemask_epi8(digits));
    minus_bits[b] = static_cast<std::uint32_t>(_mm256_movemask_epi8(minuses));
    plain_bits[b] = static_cast<std::uint32_t>(_mm256_movemask_epi8(plain));
  }
  const auto join = [](const std::uint32_t(&bits)[kBlocks]) {
    return Columns{std::uint64_t{bits[1]} << 32 | bits[0], std::uint64_t{bits[3]} << 32 | bits[2]};
  };
  return {join(digit_bits), join(minus_bits), join(plain_bits)};
}

// The layout of a line whose fields end in the columns `ends`.
void Lay(Columns ends, int count, PlainLayout& layout) {
  std::array<std::int32_t, kFieldSlots> end{};
  int k = 0;
  for (std::uint64_t left = ends.low; left != 0; left &= left - 1) {
    end[k++] = std::countr_zero(left);
  }
  for (std::uint64_t left = ends.high; left != 0; left &= left - 1) {
    end[k++] = 64 + std::countr_zero(left);
  }
  for (std::size_t g = 0; g < kFieldGroups; ++g) {
    for (std::size_t lane = 0; lane < kGroupFields; ++lane) {
      const int field = kGroupFirst[g] + static_cast<int>(lane);
      const bool present = field < count;
      const int start = present ? end[field] - 3 : 0;
      layout.start[g * kGroupFields + lane] = start;
      layout.present[g * kGroupFields + lane] = present ? -1 : 0;
      layout.inside[g * kGroupFields + lane] = ~std::uint32_t{0} << (8 * std::max(0, -start));
    }
  }
  layout.ends = {ends.low, ends.high};
  layout.count = count;
}

// The fields of a line that a layout places, eight to a group.
struct FieldGroups {
  __m256i value[kFieldGroups];
  bool four_digits;  // some field has four digits in its last four columns
};

// Reads the fields of `line` that `layout` places.
[[gnu::target("avx2")]] FieldGroups ReadFields(const char* line, const PlainLayout& layout) {
  FieldGroups groups;
  int full = 0;
  const __m256i zero_char = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  const __m256i top_byte = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i top_half = _mm256_set1_epi32(static_cast<int>(0xffff0000u));
  const __m256i tens = _mm256_set1_epi16(1 << 8 | 10);
  const __m256i hundreds = _mm256_set1_epi32(1 << 16 | 100);
  for (std::size_t g = 0; g < kFieldGroups; ++g) {
    const __m256i start =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.start.data() + g * kGroupFields));
    // Each lane: the four columns up to the field's last digit, the first
    // in its lowest byte.
    const __m256i bytes = _mm256_i32gather_epi32(reinterpret_cast<const int*>(line), start, 1);
    const __m256i value = _mm256_sub_epi8(bytes, zero_char);
    const __m256i inside = _mm256_load_si256(
        reinterpret_cast<const __m256i*>(layout.inside.data() + g * kGroupFields));
    __m256i run = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(value, nine), value), inside);
    // Keep a digit only when every column after it up to the end is one.
    run = _mm256_and_si256(run, _mm256_or_si256(_mm256_srli_epi32(run, 8), top_byte));
    run = _mm256_and_si256(run, _mm256_or_si256(_mm256_srli_epi32(run, 16), top_half));
    // The lowest byte stays set only when all four are digits.
    full |= _mm256_movemask_epi8(run);
    const __m256i digits = _mm256_and_si256(value, run);
    const __m256i pairs = _mm256_maddubs_epi16(digits, tens);
    groups.value[g] = _mm256_madd_epi16(pairs, hundreds);
  }
  groups.four_digits = (full & 0x11111111) != 0;
  return groups;
}

// Stores the fields that the line has into values[1..].
[[gnu::target("avx2")]] void PutFields(const FieldGroups& groups, const PlainLayout& layout,
                                       FieldBuffer& values) {
  for (std::size_t g = 0; g < kFieldGroups; ++g) {
    const __m256i present = _mm256_load_si256(
        reinterpret_cast<const __m256i*>(layout.present.data() + g * kGroupFields));
    _mm256_maskstore_epi32(&values[1 + kGroupFirst[g]], present, groups.value[g]);
  }
}

// True when every minus sign opens a field and is followed by a digit.
bool MinusSignsOpenFields(Columns minus, Columns digits) {
  for (Columns left = minus; left.any(); left = left.WithoutFirst()) {
    const unsigned at = First(left);
    if (!digits.Has(at + 1)) return false;
    if (at > 0 && (digits | minus).Has(at - 1)) return false;
  }
  return true;
}

}  // namespace

[[gnu::target("avx2,bmi,popcnt")]] bool SplitPlainLine(const char* line, std::size_t size,
                                                       PlainLayout& layout, FieldBuffer& values,
                                                       std::int32_t& count) {
  const Classified columns = Classify(line);
  Columns data = Below(static_cast<unsigned>(size));
  if (const Columns other = ~columns.plain & data; other.any()) {
    // The data may end earlier, at a carriage return or a ';'.
    const unsigned end = First(other);
    if (line[end] != '\r' && line[end] != ';') return false;
    data = Below(end);
  }
  const Columns digits = columns.digits & data;
  const Columns minus = columns.minus & data;
  if (!MinusSignsOpenFields(minus, digits)) return false;

  const Columns ends = digits & ~digits.Next();
  if (ends.low != layout.ends[0] || ends.high != layout.ends[1]) {
    const int fields = Count(ends);
    if (fields > kFieldSlots) return false;
    Lay(ends, fields, layout);
  }
  const FieldGroups groups = ReadFields(line, layout);
  if (groups.four_digits) {
    // Only then can a field have five digits or more.
    Columns run = digits & digits.Before(1);
    run = run & run.Before(2);
    if ((run & digits.Before(4)).any()) return false;
  }
  PutFields(groups, layout, values);
  for (Columns left = minus; left.any(); left = left.WithoutFirst()) {
    values[1 + Count(ends & Below(First(left)))] *= -1;
  }
  count = layout.count;
  return true;
}

bool CanSplitPlainLines() {
  return ProcessorHasAvx2() && static_cast<bool>(__builtin_cpu_supports("bmi")) &&
         static_cast<bool>(__builtin_cpu_supports("popcnt"));
}

}  // namespace dsdeval::internal
