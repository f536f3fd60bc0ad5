#include "base/utf8.h"

#include <cstdint>

namespace dsdeval {

namespace {

// One sequence at the start of a text: its length in bytes, whether it is
// well-formed, and the code point it stands for when it is. An ill-formed
// sequence is its maximal subpart: the longest start of a well-formed
// sequence, or the one byte that starts none.
struct Sequence {
  std::size_t length;
  bool well_formed;
  std::uint32_t code_point;
};

// The range the second byte after `lead` must lie in (the first
// continuation byte's range is narrower after E0, ED, F0 and F4, which is
// what rules out overlong forms, surrogates and code points above
// U+10FFFF); the later ones lie in 80..BF.
struct LeadRule {
  std::size_t length;  // 0: no sequence starts with this byte
  unsigned char low;
  unsigned char high;
};

LeadRule RuleOf(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead < 0xC2) return {0, 0, 0};  // a continuation byte or an overlong lead
  if (lead < 0xE0) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead < 0xF0) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead < 0xF4) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

Sequence NextSequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const LeadRule rule = RuleOf(lead);
  if (rule.length == 0) return {1, false, 0};
  if (rule.length == 1) return {1, true, lead};
  constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  std::uint32_t code_point = lead & kLeadBits[rule.length];
  for (std::size_t i = 1; i < rule.length; ++i) {
    const unsigned char low = i == 1 ? rule.low : 0x80;
    const unsigned char high = i == 1 ? rule.high : 0xBF;
    if (i >= text.size()) return {i, false, 0};
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < low || byte > high) return {i, false, 0};
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  return {rule.length, true, code_point};
}

bool IsControl(std::uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

std::optional<Utf8Problem> FindUtf8Problem(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Sequence s = NextSequence(text.substr(at));
    if (!s.well_formed) return Utf8Problem{Utf8Problem::Kind::kIllFormed, at};
    if (IsControl(s.code_point)) return Utf8Problem{Utf8Problem::Kind::kControl, at};
    at += s.length;
  }
  return std::nullopt;
}

std::string ValidUtf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Sequence s = NextSequence(text.substr(at));
    if (s.well_formed) {
      valid.append(text.substr(at, s.length));
    } else {
      valid.append(kReplacement);
    }
    at += s.length;
  }
  return valid;
}

}  // namespace dsdeval
