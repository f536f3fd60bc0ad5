// Cleaning and splitting of one minute line.
//
// A line counts with its first kTextLength bytes. Its data part ends before
// the first carriage return, or after column 118 when there is none; the
// cleaned line is that data part closed by a blank and a ';'. Fields are runs
// of non-blank bytes before the first ';', separated by blanks (code 32 only);
// each must be a decimal integer with an optional sign that fits 32 bits.
#ifndef DSDEVAL_INPUT_LINE_SPLITTER_H_
#define DSDEVAL_INPUT_LINE_SPLITTER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace dsdeval {

inline constexpr std::size_t kTextLength = 120;
// Bytes before and from the start of a line that the in-place splitter may
// read.
inline constexpr std::size_t kReadBefore = 4;
inline constexpr std::size_t kReadSpan = 128;
inline constexpr std::int32_t kFieldSlots = 30;

// Field buffer indexed 1..30; entries 1..26 hold the full-form order.
using FieldBuffer = std::array<std::int32_t, kFieldSlots + 1>;

// Room for a cleaned line: up to 119 kept bytes (a carriage return in column
// 120), a blank and a ';'.
using CleanedLine = std::array<char, kTextLength + 2>;

// Writes the cleaned form of `text` (the first kTextLength bytes of a line,
// blank-filled) into `zeile` and returns its length.
std::size_t CleanLine(std::string_view text, CleanedLine& zeile);

// Reads a whole field as a 32-bit decimal integer; nothing on anything else.
std::optional<std::int32_t> ParseField(std::string_view field);

struct SplitResult {
  std::int32_t count = 0;      // number of fields before the first ';'
  std::int32_t bad_field = 0;  // 1-based number of the first non-integer field, 0 if none
  std::string_view bad_text;   // the text of that field
};

// Splits `zeile` into fields. When every field is an integer, stores the
// first min(count, 30) of them in values[1..]; otherwise `values` is left
// untouched and bad_field tells which field failed.
SplitResult Zsplit(std::string_view zeile, FieldBuffer& values);

// Cleans and splits a minute line as read (`text`, of which only the first
// kTextLength bytes count) in one step: the same as CleanLine() followed by
// Zsplit(), with bad_text pointing into `text`.
SplitResult SplitMinuteLine(std::string_view text, FieldBuffer& values);

namespace internal {
// The fast path of LineSplitter, declared with its contract in
// input/line_splitter_wide.h.
struct PlainLayout;
bool SplitPlainLine(const char* line, std::size_t size, PlainLayout& layout, FieldBuffer& values,
                    std::int32_t& count);
}  // namespace internal

// Splits the lines of one raw file as SplitReadLine() does. It keeps where
// the fields of the last plain line ended, which makes the next line that
// ends its fields in the same columns cheaper to split.
class LineSplitter {
 public:
  LineSplitter();
  ~LineSplitter();
  LineSplitter(const LineSplitter&) = delete;
  LineSplitter& operator=(const LineSplitter&) = delete;

  SplitResult Split(std::string_view text, FieldBuffer& values) {
    SplitResult plain;
    if (text.size() <= kTextLength - 2 && layout_ != nullptr &&
        internal::SplitPlainLine(text.data(), text.size(), *layout_, values, plain.count)) {
      return plain;
    }
    return SplitAnyLine(text, values);
  }

 private:
  static SplitResult SplitAnyLine(std::string_view text, FieldBuffer& values);

  std::unique_ptr<internal::PlainLayout> layout_;  // null where the fast path is not available
};

// SplitMinuteLine() for a line in the buffer of the LineReader, split where it
// stands: `text` holds no line feed, and when it has at most kTextLength - 2
// bytes, it must be followed in memory by a line feed, with seven more bytes,
// kReadBefore bytes before it and kReadSpan bytes from its start readable
// (LineReader promises all of it).
SplitResult SplitReadLine(std::string_view text, FieldBuffer& values);

}  // namespace dsdeval

#endif  // DSDEVAL_INPUT_LINE_SPLITTER_H_
