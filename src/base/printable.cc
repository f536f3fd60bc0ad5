/*
 * Escapes bytes through Append(), which both public functions share; they differ in the extra
 * characters escaped and in the enclosing quotes.
 */
#include "base/printable.h"

namespace dsdeval {

namespace {

void Append(std::string& out, std::string_view text, std::string_view also_escaped) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    // Unsigned, so that byte 0xe9 gives the hex indices 14 and 9, not a negative one.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f && c != '\\' && also_escaped.find(ch) == std::string_view::npos) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Append(out, text, {});
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  Append(out, text, "\"");
  out += '"';
  return out;
}

}  // namespace dsdeval
