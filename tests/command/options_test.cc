#include "command/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace dsdeval {
namespace {

constexpr Option kTable[] = {
    {.name = "--output-dir", .value = "DIR", .missing = "a folder name must follow"},
    {.name = "--output", .value = "FILE", .short_name = 'o'},
    {.name = "--attribute", .value = "NAME=VALUE", .repeatable = true},
    {.name = "--help", .short_name = 'h'},
};

struct Parsed {
  std::string error;               // empty: parsed
  std::vector<std::string> given;  // "NAME=VALUE" of each option, in order
  std::vector<std::string> files;
};

Parsed Parse(const std::vector<std::string_view>& args) {
  const Result<Arguments> result = ParseArguments(kTable, args);
  if (!result.ok()) return {result.status().message(), {}, {}};
  Parsed parsed;
  for (const Arguments::Given& g : result.value().given()) {
    parsed.given.push_back(std::string(g.option->name) + "=" + g.value);
  }
  parsed.files = result.value().files();
  return parsed;
}

// Guards against options being read only before the FILEs, a value taken
// from the wrong argument, and "--" not ending the options.
TEST(ParseArgumentsTest, OptionsAnywhereValuesInEveryForm) {
  const struct {
    std::vector<std::string_view> args;
    std::vector<std::string> given;
    std::vector<std::string> files;
  } cases[] = {
      {{"a", "--output-dir", "d", "b"}, {"--output-dir=d"}, {"a", "b"}},
      {{"a", "b", "--output-dir=d"}, {"--output-dir=d"}, {"a", "b"}},
      {{"--output-dir="}, {"--output-dir="}, {}},
      // The next argument is the value, whatever it looks like.
      {{"--output-dir", "--help"}, {"--output-dir=--help"}, {}},
      {{"-o", "page.svg", "day"}, {"--output=page.svg"}, {"day"}},
      {{"-opage.svg"}, {"--output=page.svg"}, {}},
      {{"--", "--help", "-o", "x"}, {}, {"--help", "-o", "x"}},
      {{"a", "--", "--"}, {}, {"a", "--"}},
      {{""}, {}, {""}},
      {{"--attribute", "a=1", "--attribute=b=2"}, {"--attribute=a=1", "--attribute=b=2"}, {}},
      {{"--help", "-h", "--help"}, {"--help=", "--help=", "--help="}, {}},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.error, "") << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.given, c.given) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.files, c.files) << ::testing::PrintToString(c.args);
  }
}

// Guards against a misused option being taken silently, and against a name
// with control bytes reaching the message raw.
TEST(ParseArgumentsTest, MisuseIsOneMessageNamingTheArgument) {
  const struct {
    std::vector<std::string_view> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"day", "--output-dirx", "d"}, "unknown option '--output-dirx'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-"}, "unknown option '-'"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"-hx"}, "unknown option '-hx'"},
      {{"--b\r\x01"}, "unknown option '--b\\x0d\\x01'"},
      {{"day", "--output-dir"}, "a folder name must follow '--output-dir'"},
      {{"-o"}, "a value must follow '--output'"},
      {{"--output-dir", "a", "--output-dir=b"}, "option given twice: '--output-dir'"},
      {{"-o", "a", "--output", "b"}, "option given twice: '--output'"},
      // The first misuse is the one named.
      {{"--bogus", "--output-dir"}, "unknown option '--bogus'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.args).error, c.error) << ::testing::PrintToString(c.args);
  }
}

// Guards against a repeatable option keeping only one value, or a value found
// for an option not given.
TEST(ArgumentsTest, ValueAndValuesOfTheOptionsGiven) {
  const Result<Arguments> parsed =
      ParseArguments(kTable, {"--attribute", "a=1", "x", "--attribute", "b=2", "-o", "p"});
  ASSERT_TRUE(parsed.ok());
  const Arguments& a = parsed.value();
  EXPECT_EQ(a.Value("--output"), "p");
  EXPECT_EQ(a.Value("--output-dir"), std::nullopt);
  EXPECT_FALSE(a.Has("--help"));
  EXPECT_EQ(a.Values("--attribute"), (std::vector<std::string>{"a=1", "b=2"}));
}

// Guards against the help of a table losing an option, its short name or
// its value's name, starting the help of the entries in different columns,
// running a wide entry into its help, or leaving a continuation line
// unindented; and against the end of the options missing from the list.
TEST(OptionsHelpTest, OneEntryPerOptionInOneColumn) {
  constexpr Option kHelpTable[] = {
      {.name = "--out", .value = "FILE", .short_name = 'o', .help = "write FILE\nnot the default"},
      {.name = "--a-rather-long-name", .value = "VALUE", .help = "too wide for the column"},
      {.name = "--quiet", .help = "say less"},
  };
  EXPECT_EQ(OptionsHelp(kHelpTable),
            "Options:\n"
            "  -o, --out FILE  write FILE\n"
            "                  not the default\n"
            "  --a-rather-long-name VALUE\n"
            "                  too wide for the column\n"
            "  --quiet         say less\n"
            "  --              end the options: every later argument is a FILE\n");
}
}  // namespace
}  // namespace dsdeval
