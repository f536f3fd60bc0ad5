#include "base/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace dsdeval {
namespace {

using namespace std::string_literals;

// Every byte outside 0x20..0x7e shows as \xNN, so that a message stays one
// line and an invisible byte (a CR at the end of a name) can be seen.
TEST(PrintableTest, BytesOutsidePrintableAsciiShowAsHex) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"day1.dsd", "day1.dsd"},
      {"", ""},
      {"day1\r", "day1\\x0d"},
      {"a\nb", "a\\x0ab"},
      {"\0"s, "\\x00"},
      {"\t\x1f", "\\x09\\x1f"},
      {" ~", " ~"},  // 0x20 and 0x7e stay
      {"\x7f", "\\x7f"},
      {"\x80\xff", "\\x80\\xff"},
      {"M\xc3\xa4rz", "M\\xc3\\xa4rz"},  // UTF-8 shows byte by byte
      {"\"a\\b'", "\"a\\b'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
  }
}

// In quotes, the quote and the backslash are also written as \xNN, so that
// a quoted text cannot seem to end early or hold an escape it does not.
TEST(PrintableTest, QuotedAlsoEscapesQuoteAndBackslash) {
  EXPECT_EQ(Quoted("1.5"), "\"1.5\"");
  EXPECT_EQ(Quoted("a\"b"), "\"a\\x22b\"");
  EXPECT_EQ(Quoted("a\\x41"), "\"a\\x5cx41\"");
  EXPECT_EQ(Quoted("Jun\r"), "\"Jun\\x0d\"");
  EXPECT_EQ(Quoted(""), "\"\"");
}

}  // namespace
}  // namespace dsdeval
