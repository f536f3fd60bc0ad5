// Splitting of one minute line into its fields.
//
// A line counts with its first kTextLength bytes. Its data part ends before
// the first carriage return, or after column 118 when there is none (the
// columns past a short line's end read as blanks). Fields are runs of
// non-blank bytes before the first ';', separated by blanks (code 32 only);
// each must be a decimal integer with an optional sign that fits 32 bits.
#ifndef DSDEVAL_INPUT_LINE_SPLITTER_H_
#define DSDEVAL_INPUT_LINE_SPLITTER_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace dsdeval {

inline constexpr std::size_t kTextLength = 120;
// Bytes before and from the start of a line that the splitter may read.
inline constexpr std::size_t kReadBefore = 4;
inline constexpr std::size_t kReadSpan = 128;
inline constexpr std::int32_t kFieldSlots = 30;

// Field buffer indexed 1..30; entries 1..26 hold the full-form order.
using FieldBuffer = std::array<std::int32_t, kFieldSlots + 1>;

// The fields of a minute that come before the drop counts: iread[kFieldsBeforeCounts
// + i] is the count of class i (1..20).
inline constexpr int kFieldsBeforeCounts = 6;

// Reads a whole field as a 32-bit decimal integer; nothing on anything else.
std::optional<std::int32_t> ParseField(std::string_view field);

struct SplitResult {
  std::int32_t count = 0;      // number of fields before the first ';'
  std::int32_t bad_field = 0;  // 1-based number of the first non-integer field, 0 if none
  std::string_view bad_text;   // the text of that field
};

namespace internal {
// The plain-line fast path, declared in input/plain_line_splitter.h.
struct PlainLayout;
}  // namespace internal

// Splits the lines of one raw file where they stand. It keeps where the
// fields of the last plain line ended, which makes the next line that ends
// its fields in the same columns cheaper to split.
class LineSplitter {
 public:
  // kFastest splits plain lines 32 bytes at a time where the build and the
  // processor have AVX2; kPortable never does. Both give the same results.
  enum class Path { kFastest, kPortable };

  explicit LineSplitter(Path path = Path::kFastest);
  ~LineSplitter();
  LineSplitter(const LineSplitter&) = delete;
  LineSplitter& operator=(const LineSplitter&) = delete;

  // Whether plain lines go through the AVX2 fast path.
  bool splits_plain_lines_fast() const { return split_plain_ != nullptr; }

  // When every field of `text` is an integer, stores the first
  // min(count, 30) of them in values[1..]; otherwise `values` is left
  // untouched and bad_field tells which field failed, bad_text pointing
  // into `text`. `text` is a line placed as LineReader::Next() leaves it:
  // when it has at most kTextLength - 2 bytes, it is followed in memory by
  // a line feed and seven more bytes, with kReadBefore bytes before it and
  // kReadSpan bytes from its start readable. A line feed inside `text` is
  // a byte of a field.
  SplitResult Split(std::string_view text, FieldBuffer& values) {
    SplitResult plain;
    if (text.size() <= kTextLength - 2 && split_plain_ != nullptr &&
        split_plain_(text.data(), text.size(), *layout_, values, plain.count)) {
      return plain;
    }
    return SplitAnyLine(text, values);
  }

 private:
  using PlainSplit = bool (*)(const char* line, std::size_t size, internal::PlainLayout& layout,
                              FieldBuffer& values, std::int32_t& count);

  static SplitResult SplitAnyLine(std::string_view text, FieldBuffer& values);

  PlainSplit split_plain_ = nullptr;               // null without the fast path
  std::unique_ptr<internal::PlainLayout> layout_;  // what split_plain_ keeps
};

// A copy of a line placed as LineReader::Next() places the lines it yields,
// for splitting a line that comes from elsewhere: its first kTextLength
// bytes and a line feed, amid zero bytes that the splitter may read.
class PlacedLine {
 public:
  explicit PlacedLine(std::string_view text);
  PlacedLine(const PlacedLine&) = delete;
  PlacedLine& operator=(const PlacedLine&) = delete;

  std::string_view text() const { return {buffer_.data() + kReadBefore, size_}; }

 private:
  std::array<char, kReadBefore + std::max(kTextLength + 8, kReadSpan)> buffer_{};
  std::size_t size_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_INPUT_LINE_SPLITTER_H_
