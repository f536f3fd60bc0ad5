/*
 * Splits a line into 32-bit integers in two stages. CleanLine() copies it into a buffer that ends
 * in a blank and ';', and Zsplit() reads the blank-separated fields up to the first ';', stopping
 * at one that is no integer. SplitMinuteLine() chains the two and makes the error text refer to
 * the caller's line.
 */
#include "support/reference_splitter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

namespace dsdtest {

namespace {

using dsdeval::FieldBuffer;
using dsdeval::kTextLength;
using dsdeval::SplitResult;

// A field as a 32-bit integer: an optional sign and one or more decimal
// digits (any number of leading zeros).
std::optional<std::int32_t> FieldValue(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
    negative = field[0] == '-';
    field.remove_prefix(1);
  }
  // One sign at most has been removed, so "-" is now empty and "+-5" still holds a '-'; both are
  // refused.
  if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), magnitude);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  // The negative range reaches one further: "-2147483648" passes, "2147483648" does not. Negating
  // in 64 bits keeps that lowest value from overflowing.
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::size_t CleanLine(std::string_view text, CleanedLine& zeile) {
  text = text.substr(0, kTextLength);
  // Without a '\r' the result has full length, padded with blanks. With one, the text ends before
  // it: "12 7\r" gives "12 7 ;" and returns 6. A '\r' as the last character examined makes the
  // result kTextLength + 1 long, which `zeile` must have room for.
  std::size_t kept = kTextLength - 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      kept = i;
      break;
    }
  }
  for (std::size_t i = 0; i < kept; ++i) zeile[i] = i < text.size() ? text[i] : ' ';
  zeile[kept] = ' ';
  zeile[kept + 1] = ';';
  return kept + 2;
}

// `count` includes the bad field: "5 x 7;" gives count 2 and bad_field 2. Values are gathered
// first, so a bad field leaves `values` untouched.
SplitResult Zsplit(std::string_view zeile, FieldBuffer& values) {
  SplitResult result;
  std::vector<std::int32_t> fields;
  std::size_t pos = 0;
  while (pos < zeile.size() && zeile[pos] != ';') {
    if (zeile[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    while (pos < zeile.size() && zeile[pos] != ' ' && zeile[pos] != ';') ++pos;
    const std::string_view field = zeile.substr(start, pos - start);
    ++result.count;
    const std::optional<std::int32_t> value = FieldValue(field);
    if (!value) {
      result.bad_field = result.count;
      result.bad_text = field;
      return result;
    }
    fields.push_back(*value);
  }
  // Surplus fields are counted but not stored. Slot 0 and the slots after the last stored field
  // keep their old contents.
  const std::size_t stored = std::min<std::size_t>(fields.size(), dsdeval::kFieldSlots);
  for (std::size_t i = 0; i < stored; ++i) values[i + 1] = fields[i];
  return result;
}

SplitResult SplitMinuteLine(std::string_view text, FieldBuffer& values) {
  CleanedLine zeile;
  const std::size_t length = CleanLine(text, zeile);
  SplitResult result = Zsplit(std::string_view(zeile.data(), length), values);
  if (result.bad_field != 0) {
    // The fields of the cleaned line stand where they stood in the line.
    const auto offset = static_cast<std::size_t>(result.bad_text.data() - zeile.data());
    // bad_text still points into the local `zeile`, which ends with this function, so it is moved
    // to the same offset in `text`.
    result.bad_text = text.substr(offset, result.bad_text.size());
  }
  return result;
}

}  // namespace dsdtest
