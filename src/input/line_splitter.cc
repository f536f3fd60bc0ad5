#include "input/line_splitter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "input/line_splitter_wide.h"

namespace dsdeval {

std::size_t CleanLine(std::string_view text, CleanedLine& zeile) {
  text = text.substr(0, kTextLength);
  const std::size_t cr = text.find('\r');
  const std::size_t kept = cr == std::string_view::npos ? kTextLength - 2 : cr;
  // A line shorter than kTextLength reads as if blank-filled.
  const std::size_t copied = std::min(kept, text.size());
  std::memcpy(zeile.data(), text.data(), copied);
  std::memset(zeile.data() + copied, ' ', kept - copied);
  zeile[kept] = ' ';
  zeile[kept + 1] = ';';
  return kept + 2;
}

std::optional<std::int32_t> ParseField(std::string_view field) {
  std::size_t pos = 0;
  bool negative = false;
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
    negative = field[0] == '-';
    pos = 1;
  }
  if (pos == field.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; pos < field.size(); ++pos) {
    const char c = field[pos];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

namespace {

// True for the bytes that end the data: the ';' and, in a line as read, its
// first carriage return or the line feed after it.
template <bool kLineEnds>
bool EndsData(char c) {
  return c == ';' || (kLineEnds && (c == '\r' || c == '\n'));
}

unsigned DigitValue(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// The first byte at or after `p` that is not a blank, looking at eight bytes
// at a time; a byte that is not a blank must follow within the text, and
// seven bytes past it must be readable.
const char* SkipBlanks(const char* p) {
  for (;;) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    bytes ^= 0x2020202020202020u;  // blanks become zero bytes
    if constexpr (std::endian::native == std::endian::little) {
      if (bytes != 0) return p + (static_cast<unsigned>(std::countr_zero(bytes)) >> 3);
      p += sizeof bytes;
    } else {
      if (bytes != 0) return p + (static_cast<unsigned>(std::countl_zero(bytes)) >> 3);
      p += sizeof bytes;
    }
  }
}

// Splits the text at `data` into fields up to the end of its data, which
// must be there: it ends every scan. Seven bytes past it must be readable.
// The fields go to fields[0..count), which has room for all of them; at a
// field that is not an integer the scan stops at once.
template <bool kLineEnds>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): hot loop, kept whole for speed
SplitResult SplitData(const char* data, std::int32_t* fields) {
  SplitResult result;
  std::int32_t count = 0;
  const char* p = data;
  for (;;) {
    p = SkipBlanks(p);
    // Most fields are one to three digits followed by a blank.
    if (const unsigned first = DigitValue(p[0]); first < 10) {
      if (p[1] == ' ') {
        fields[count++] = static_cast<std::int32_t>(first);
        p += 1;
        continue;
      }
      if (const unsigned second = DigitValue(p[1]); second < 10) {
        if (p[2] == ' ') {
          fields[count++] = static_cast<std::int32_t>(first * 10 + second);
          p += 2;
          continue;
        }
        if (const unsigned third = DigitValue(p[2]); third < 10 && p[3] == ' ') {
          fields[count++] = static_cast<std::int32_t>((first * 10 + second) * 10 + third);
          p += 3;
          continue;
        }
      }
    } else if (EndsData<kLineEnds>(*p)) {
      result.count = count;
      return result;
    }
    // Any other field: the last one, a longer one, one with a sign, or no
    // integer at all.
    const char* const start = p;
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    const char* const digits = p;
    std::uint64_t magnitude = 0;
    for (unsigned digit; (digit = DigitValue(*p)) < 10; ++p) magnitude = magnitude * 10 + digit;
    const bool ended = *p == ' ' || EndsData<kLineEnds>(*p);
    std::optional<std::int32_t> value;
    // Up to 18 digits cannot overflow the magnitude; longer runs (leading
    // zeros) take the careful conversion.
    if (ended && p != digits && p - digits <= 18) {
      if (magnitude <= (negative ? 2147483648u : 2147483647u)) {
        const std::uint64_t bits = negative ? 0u - magnitude : magnitude;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
      }
    } else {
      while (*p != ' ' && !EndsData<kLineEnds>(*p)) ++p;
      if (ended) value = ParseField(std::string_view(start, static_cast<std::size_t>(p - start)));
    }
    if (!value) {
      result.count = count + 1;
      result.bad_field = count + 1;
      result.bad_text = std::string_view(start, static_cast<std::size_t>(p - start));
      return result;
    }
    fields[count++] = *value;
  }
}

// Bytes that a scan may read past the end of its data.
constexpr std::size_t kSlack = 8;

// Room for the fields of a line of at most kTextLength + 2 bytes: a field and
// its blank take at least two.
constexpr std::size_t kLineFields = kTextLength / 2 + 1;

// Splits the data at `data` (ending within `length` bytes, with kSlack bytes
// readable past them) into values[1..30], keeping `values` unchanged when a
// field is not an integer.
template <bool kLineEnds>
SplitResult SplitInto(const char* data, std::size_t length, FieldBuffer& values) {
  // The room starts with the buffer's entries, so that all 30 can be copied
  // back whatever the count.
  std::array<std::int32_t, kLineFields> room;
  std::copy(values.begin() + 1, values.end(), room.begin());
  std::vector<std::int32_t> long_room;
  std::int32_t* fields = room.data();
  if (length > kTextLength + 2) {
    long_room.assign(room.begin(), room.begin() + kFieldSlots);
    long_room.resize(length / 2 + 1);
    fields = long_room.data();
  }
  const SplitResult result = SplitData<kLineEnds>(data, fields);
  if (result.bad_field == 0) std::copy(fields, fields + kFieldSlots, values.begin() + 1);
  return result;
}

// `result`, with its bad field pointed from the copy `copy` back into the
// text it was copied from.
SplitResult PointInto(std::string_view text, const char* copy, SplitResult result) {
  if (result.bad_field != 0) {
    const auto offset = static_cast<std::size_t>(result.bad_text.data() - copy);
    result.bad_text = text.substr(offset, result.bad_text.size());
  }
  return result;
}

}  // namespace

SplitResult Zsplit(std::string_view zeile, FieldBuffer& values) {
  // A copy with a closing ';' and room to read past it; without a ';' the
  // fields end with the text.
  const std::string_view data = zeile.substr(0, zeile.find(';'));
  std::string closed;
  closed.reserve(data.size() + 1 + kSlack);
  closed.append(data);
  closed.append(1 + kSlack, ';');
  return PointInto(zeile, closed.data(), SplitInto<false>(closed.data(), closed.size(), values));
}

SplitResult SplitMinuteLine(std::string_view text, FieldBuffer& values) {
  if (text.size() > kTextLength - 2 || text.find('\n') != std::string_view::npos) {
    // Long enough for the cut after column 118 to matter, or holding a line
    // feed, which is part of a field here.
    CleanedLine zeile;
    const std::size_t length = CleanLine(text, zeile);
    return PointInto(text, zeile.data(), Zsplit(std::string_view(zeile.data(), length), values));
  }
  // A shorter line's data ends at its first carriage return or at its end,
  // marked here by a line feed; the blank fill of the cleaned line adds no
  // field.
  std::array<char, kTextLength - 1 + kSlack> line{};
  std::memcpy(line.data(), text.data(), text.size());
  line[text.size()] = '\n';
  return PointInto(text, line.data(), SplitInto<true>(line.data(), text.size() + 1, values));
}

LineSplitter::LineSplitter() {
  static const bool wide = internal::CanSplitWide();
  if (wide) layout_ = std::make_unique<internal::PlainLayout>();
}

LineSplitter::~LineSplitter() = default;

SplitResult LineSplitter::SplitAnyLine(std::string_view text, FieldBuffer& values) {
  if (text.size() > kTextLength - 2) return SplitMinuteLine(text, values);
  return SplitInto<true>(text.data(), text.size() + 1, values);
}

SplitResult SplitReadLine(std::string_view text, FieldBuffer& values) {
  LineSplitter splitter;
  return splitter.Split(text, values);
}

}  // namespace dsdeval
