#include "input/line_splitter.h"

#include <algorithm>
#include <cstring>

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

SplitResult Zsplit(std::string_view zeile, FieldBuffer& values) {
  const std::size_t lenz = std::min(zeile.find(';'), zeile.size());
  const std::string_view data = zeile.substr(0, lenz);
  SplitResult result;
  FieldBuffer parsed = values;
  std::size_t pos = 0;
  for (;;) {
    while (pos < data.size() && data[pos] == ' ') ++pos;
    if (pos == data.size()) break;
    const std::size_t end = std::min(data.find(' ', pos), data.size());
    const std::string_view field = data.substr(pos, end - pos);
    pos = end;
    ++result.count;
    const std::optional<std::int32_t> value = ParseField(field);
    if (!value) {
      result.bad_field = result.count;
      result.bad_text = field;
      return result;
    }
    if (result.count <= kFieldSlots) parsed[static_cast<std::size_t>(result.count)] = *value;
  }
  values = parsed;
  return result;
}

}  // namespace dsdeval
