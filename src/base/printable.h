// Texts from files and from the user, made safe to show in a message.
//
// A name or a field may hold any byte: a carriage return at the end of a
// name typed on Windows, a NUL, a line feed, bytes of another encoding.
// Printable() writes every byte outside printable ASCII (0x20..0x7e) as
// \xNN with two lower-case hex digits, so that each message stays one line
// and every byte of the text can be seen. Quoted() also puts the text in
// double quotes and writes '"' and '\' as \xNN, so that where the text ends
// cannot be misread.
#ifndef DSDEVAL_BASE_PRINTABLE_H_
#define DSDEVAL_BASE_PRINTABLE_H_

#include <string>
#include <string_view>

namespace dsdeval {

namespace printable_internal {

inline void Append(std::string& out, std::string_view text, std::string_view also_escaped) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7e && also_escaped.find(ch) == std::string_view::npos) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
}

}  // namespace printable_internal

// `text` with every byte outside 0x20..0x7e written as \xNN.
inline std::string Printable(std::string_view text) {
  std::string out;
  printable_internal::Append(out, text, {});
  return out;
}

// `text` as Printable() writes it, with '"' and '\' also written as \xNN,
// in double quotes.
inline std::string Quoted(std::string_view text) {
  std::string out = "\"";
  printable_internal::Append(out, text, "\"\\");
  out += '"';
  return out;
}

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_PRINTABLE_H_
