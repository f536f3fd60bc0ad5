// Names in messages: every byte outside printable ASCII, and the backslash,
// shown as \xNN, so that a message stays one readable line and maps back to
// the bytes of the name.
#include "base/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace dsdeval {
namespace {

// Guards against a byte outside printable ASCII reaching a message raw, or a
// printable one escaped.
TEST(PrintableTest, OnlyPrintableAsciiStaysAsItIs) {
  const struct {
    std::string text;
    std::string shown;
  } kCases[] = {
      {"", ""},
      {"day_c.01t", "day_c.01t"},
      {" ~it's \"x\"", " ~it's \"x\""},  // the ends of the printable range, quotes
      {"a\rb", "a\\x0db"},
      {"\n\t", "\\x0a\\x09"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1f\x7f", "\\x1f\\x7f"},
      {"\x80\xff", "\\x80\\xff"},
      {"caf\xc3\xa9", "caf\\xc3\\xa9"},  // UTF-8 too: bytes are counted, not characters
      {"C:\\d", "C:\\x5cd"},
      {"a\\x0db", "a\\x5cx0db"},  // distinct from "a\rb"
  };
  for (const auto& c : kCases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
}

// In quotes, the quote is also written as \xNN, so that a quoted text cannot
// seem to end early.
TEST(PrintableTest, QuotedAlsoEscapesTheQuote) {
  EXPECT_EQ(Quoted("1.5"), "\"1.5\"");
  EXPECT_EQ(Quoted("a\"b"), "\"a\\x22b\"");
  EXPECT_EQ(Quoted("a\\x41"), "\"a\\x5cx41\"");
  EXPECT_EQ(Quoted("Jun\r"), "\"Jun\\x0d\"");
  EXPECT_EQ(Quoted(""), "\"\"");
}

}  // namespace
}  // namespace dsdeval
