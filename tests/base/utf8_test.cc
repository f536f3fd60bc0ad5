// Text for netCDF files: which byte strings a user may give as UTF-8, and
// what a text taken from a file or a name becomes when it is stored.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dsdeval {
namespace {

constexpr char kR[] = "\xEF\xBF\xBD";  // U+FFFD, as UTF-8

using Kind = Utf8Problem::Kind;

// Guards against accepting what the Unicode Standard's table of well-formed
// byte sequences (chapter 3, table 3-7) rules out, or refusing what it
// allows, and against a wrong offset in the message.
TEST(Utf8Test, FindsTheFirstIllFormedSequenceOrControlCharacter) {
  const struct {
    std::string text;
    std::optional<Kind> kind;  // none: accepted
    std::size_t offset;
  } cases[] = {
      {"Roof 01", std::nullopt, 0},
      {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x8C\xA7", std::nullopt, 0},  // U+00FC, U+20AC, U+1F327
      {"x\xEF\xBF\xBF", std::nullopt, 0},         // U+FFFF, a noncharacter, is well-formed
      {"\xEF\xB7\x90", std::nullopt, 0},          // U+FDD0, a noncharacter
      {"\xF4\x8F\xBF\xBF", std::nullopt, 0},      // U+10FFFF, the last code point
      {"M\xFCnchen", Kind::kIllFormed, 1},        // Latin-1
      {"ab\x80", Kind::kIllFormed, 2},            // a lone continuation byte
      {"\xC0\xAF", Kind::kIllFormed, 0},          // '/' in an overlong form of two bytes
      {"a\xE0\x80\xAF", Kind::kIllFormed, 1},     // '/' in an overlong form of three bytes
      {"\xED\xA0\x80", Kind::kIllFormed, 0},      // a surrogate, U+D800
      {"\xF4\x90\x80\x80", Kind::kIllFormed, 0},  // above U+10FFFF
      {"ok\xE2\x82", Kind::kIllFormed, 2},        // cut short at the end
      {"a\tb", Kind::kControl, 1},
      {"line\n", Kind::kControl, 4},
      {"del\x7F", Kind::kControl, 3},
      {"\xC3\xA4\xC2\x85", Kind::kControl, 2},  // U+0085, a C1 control (next line)
  };
  for (const auto& c : cases) {
    const std::optional<Utf8Problem> problem = FindUtf8Problem(c.text);
    ASSERT_EQ(problem.has_value(), c.kind.has_value()) << c.text;
    if (!problem) continue;
    EXPECT_EQ(problem->kind, *c.kind) << c.text;
    EXPECT_EQ(problem->offset, c.offset) << c.text;
  }
}

// Guards against a stored text that is still not UTF-8, a replacement that
// swallows the valid bytes after a bad one, or one that changes valid text.
// The expected texts are Python's bytes.decode("utf-8", "replace"), which
// replaces each maximal ill-formed subpart as the Unicode Standard
// recommends (chapter 3, "U+FFFD Substitution of Maximal Subparts").
TEST(Utf8Test, ReplacesEachMaximalIllFormedSubpart) {
  const std::string r = kR;
  const struct {
    std::string bytes;
    std::string stored;
  } cases[] = {
      {"Station M\xFCnchen", "Station M" + r + "nchen"},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xC0\xAF", r + r},
      {"\xE0\x80\xAF", r + r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF0\x9F\x98", r},  // the start of a four-byte form, one subpart
      {"\xE2\x82\xACx\xE2", "\xE2\x82\xACx" + r},
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF"
       "A",
       r + r + r + r + "A"},
      {"tab\tand U+FFFF \xEF\xBF\xBF", "tab\tand U+FFFF \xEF\xBF\xBF"},  // kept as they are
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.stored) << c.bytes;
}

}  // namespace
}  // namespace dsdeval
