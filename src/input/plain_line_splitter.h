// The splitter of plain minute lines, 32 bytes at a time with AVX2.
//
// A plain line holds nothing but blanks, digits and minus signs opening a
// field before its data ends, at most four digits to a field and at most 30
// fields: nearly every line an instrument writes. SplitPlainLine() stores
// such a line's fields in values[1..count] exactly as the portable splitter
// would and returns true; for any other line it returns false and leaves
// `values` as it was. It is built on x86-64 unless DSDEVAL_PORTABLE is set
// (input/plain_line_splitter_avx2.cc); LineSplitter uses it where it is.
#ifndef DSDEVAL_INPUT_PLAIN_LINE_SPLITTER_H_
#define DSDEVAL_INPUT_PLAIN_LINE_SPLITTER_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/line_splitter.h"

namespace dsdeval::internal {

// Fields are read eight at a time, in four groups that hold the fields
// 1-8, 9-16, 17-24 and 23-30 (the last two groups overlap).
inline constexpr std::size_t kFieldGroups = 4;
inline constexpr std::size_t kGroupFields = 8;

// Where the fields of the last plain line ended; a line that ends its
// fields in the same columns is read with the same layout.
struct PlainLayout {
  // Columns 0-63 and 64-127 of the last digits; no line ends fields in two
  // columns side by side, so the start value matches none.
  std::array<std::uint64_t, 2> ends{~std::uint64_t{0}, ~std::uint64_t{0}};
  std::int32_t count = 0;
  // For each group and field: where the four columns up to its last digit
  // start, from the start of the line, and -1 when the line has that field.
  alignas(32) std::array<std::int32_t, kFieldGroups * kGroupFields> start{};
  alignas(32) std::array<std::int32_t, kFieldGroups * kGroupFields> present{};
  // For each group and field: the bytes of those four columns that lie in
  // the line (a field ending in column 0, 1 or 2 starts them before it).
  alignas(32) std::array<std::uint32_t, kFieldGroups * kGroupFields> inside{};
};

// True when this processor can run SplitPlainLine().
bool CanSplitPlainLines();

// `line` holds `size` <= kTextLength - 2 bytes followed by a line feed;
// kReadBefore bytes before it and kReadSpan bytes from its start are
// readable. Call only when CanSplitPlainLines() is true.
bool SplitPlainLine(const char* line, std::size_t size, PlainLayout& layout, FieldBuffer& values,
                    std::int32_t& count);

}  // namespace dsdeval::internal

#endif  // DSDEVAL_INPUT_PLAIN_LINE_SPLITTER_H_
