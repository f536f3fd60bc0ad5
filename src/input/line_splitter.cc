#include "input/line_splitter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "input/plain_line_splitter.h"

namespace dsdeval {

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

// True for the byte at `p` when it ends the data: a ';' and, in a line as
// read, its first carriage return or the line feed after it at `end` (a
// line feed before is a byte of a field).
template <bool kLineEnds>
bool EndsData(const char* p, const char* end) {
  return *p == ';' || (kLineEnds && (*p == '\r' || (*p == '\n' && p == end)));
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
// `end` is where a line as read ends (kLineEnds only).
// The fields go to fields[0..count), which has room for all of them; at a
// field that is not an integer the scan stops at once.
template <bool kLineEnds>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): hot loop, kept whole for speed
SplitResult SplitData(const char* data, const char* end, std::int32_t* fields) {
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
    } else if (EndsData<kLineEnds>(p, end)) {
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
    const bool ended = *p == ' ' || EndsData<kLineEnds>(p, end);
    std::optional<std::int32_t> value;
    // Up to 18 digits cannot overflow the magnitude; longer runs (leading
    // zeros) take the careful conversion.
    if (ended && p != digits && p - digits <= 18) {
      if (magnitude <= (negative ? 2147483648u : 2147483647u)) {
        const std::uint64_t bits = negative ? 0u - magnitude : magnitude;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
      }
    } else {
      while (*p != ' ' && !EndsData<kLineEnds>(p, end)) ++p;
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

// Splits the data at `data` (at most kTextLength + 2 bytes up to its end,
// with kSlack bytes readable past them; for kLineEnds, the line ends at
// `end`) into values[1..30], keeping `values` unchanged when a field is not
// an integer.
template <bool kLineEnds>
SplitResult SplitInto(const char* data, const char* end, FieldBuffer& values) {
  // The room starts with the buffer's entries, so that all 30 can be copied
  // back whatever the count.
  std::array<std::int32_t, kLineFields> room;
  std::copy(values.begin() + 1, values.end(), room.begin());
  const SplitResult result = SplitData<kLineEnds>(data, end, room.data());
  if (result.bad_field == 0) {
    std::copy(room.begin(), room.begin() + kFieldSlots, values.begin() + 1);
  }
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

// Splits a line that is longer than kTextLength - 2 bytes, where the cut
// after column 118 matters: its data part is copied, blank-filled to its
// length and closed by a blank and ';', with room to read past them.
SplitResult SplitCopied(std::string_view text, FieldBuffer& values) {
  text = text.substr(0, kTextLength);
  const std::size_t cr = text.find('\r');
  const std::size_t kept = cr == std::string_view::npos ? kTextLength - 2 : cr;
  const std::size_t copied = std::min(kept, text.size());
  std::array<char, kTextLength + 2 + kSlack> line;
  std::memcpy(line.data(), text.data(), copied);
  std::memset(line.data() + copied, ' ', kept + 1 - copied);
  std::memset(line.data() + kept + 1, ';', 1 + kSlack);
  return PointInto(text, line.data(), SplitInto<false>(line.data(), nullptr, values));
}

}  // namespace

LineSplitter::LineSplitter(Path path) {
#if defined(DSDEVAL_AVX2)
  static const bool plain_lines = internal::CanSplitPlainLines();
  if (path == Path::kFastest && plain_lines) {
    split_plain_ = &internal::SplitPlainLine;
    layout_ = std::make_unique<internal::PlainLayout>();
  }
#else
  static_cast<void>(path);
#endif
}

LineSplitter::~LineSplitter() = default;

SplitResult LineSplitter::SplitAnyLine(std::string_view text, FieldBuffer& values) {
  if (text.size() > kTextLength - 2) return SplitCopied(text, values);
  // The data ends at the first carriage return or ';', or at the line feed
  // after the text.
  return SplitInto<true>(text.data(), text.data() + text.size(), values);
}

PlacedLine::PlacedLine(std::string_view text) : size_(std::min(text.size(), kTextLength)) {
  std::memcpy(buffer_.data() + kReadBefore, text.data(), size_);
  buffer_[kReadBefore + size_] = '\n';
}

}  // namespace dsdeval
