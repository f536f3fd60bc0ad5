// The documentation agrees with the programs: every option that a
// program's --help lists is in its manual page and on its page of docs/, and
// no other; the usage lines are the same; the manual pages are installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::ReadFile;
using dsdtest::SourceDir;
using dsdtest::TempDir;

// The options a text names: words like "-x", "--name" (a value after '='
// or a blank, or joined to a short option, is not part of it) and "--" itself.
std::set<std::string> OptionsIn(std::string_view text) {
  std::set<std::string> options;
  const std::string_view separators = " \t\n[]|,()'\"`=";
  std::size_t at = 0;
  while ((at = text.find_first_not_of(separators, at)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (word == "--") {
      options.emplace(word);
      continue;
    }
    const std::size_t name = word.find_first_not_of('-');
    if (name == 0 || name > 2 || name == std::string_view::npos) continue;
    if (!std::isalpha(static_cast<unsigned char>(word[name]))) continue;
    // A short option's value may be joined to it: "-oFILE" is "-o".
    options.emplace(name == 1 ? word.substr(0, 2) : word);
  }
  return options;
}

// The text of a manual page's source as it reads: font changes dropped,
// escaped minus signs and quotes as themselves.
std::string ManText(std::string text) {
  const struct {
    std::string_view from, to;
  } escapes[] = {{"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\fB", ""},
                 {"\\fI", ""}, {"\\fR", ""},   {"\\fP", ""},    {"\\e", "\\"}};
  for (const auto& [from, to] : escapes) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

// The part of `text` from the line `heading` to the next line starting
// with `next`.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
  const std::size_t start = text.find("\n" + heading + "\n");
  EXPECT_NE(start, std::string::npos) << heading;
  if (start == std::string::npos) return "";
  const std::size_t body = start + heading.size() + 2;
  const std::size_t end = text.find("\n" + next, body);
  return text.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

std::string Help(const std::string& program) {
  const TempDir dir;
  const dsdtest::ProcessResult run = dsdtest::RunProgram(dir.path(), {program, "--help"}, "");
  EXPECT_EQ(run.exit_status, 0) << program;
  EXPECT_FALSE(run.out.empty()) << program;
  return run.out;
}

std::set<std::string> ManOptions(const std::string& page) {
  return OptionsIn(Section(ManText(ReadFile(SourceDir() / "man" / page)), ".SH OPTIONS", ".SH"));
}

// Guards against the option finder of these tests missing options or taking
// other words for them.
TEST(OptionsInTest, FindsOptionsOnly) {
  EXPECT_EQ(
      OptionsIn("Usage: x [--out DIR] [--] [FILE...]\n  -h, --help=yes  the Z-R fit, '-', -oFILE"),
      (std::set<std::string>{"--out", "--", "-h", "--help", "-o"}));
}

// Guards against dsdeval's --help losing or gaining an option unseen: the
// set below is the command line the program promises.
TEST(HelpTest, DsdevalListsItsOptions) {
  EXPECT_EQ(OptionsIn(Help(dsdtest::DsdevalPath())),
            (std::set<std::string>{"--output-dir", "--help", "--version", "--"}));
}

struct ProgramDocs {
  std::string name;
  std::string path;  // empty: not built
};

void PrintTo(const ProgramDocs& p, std::ostream* os) { *os << p.name; }

class ProgramDocsTest : public testing::TestWithParam<ProgramDocs> {
 protected:
  void SetUp() override {
    if (GetParam().path.empty()) GTEST_SKIP() << GetParam().name << " is not built";
  }
};

// Guards against a program's manual page, or the option table of its page
// of docs/, listing other options than its --help (an option added to the
// table but not documented, or documented and since removed).
TEST_P(ProgramDocsTest, ManPageAndDocsPageListExactlyTheOptionsOfHelp) {
  const std::set<std::string> help = OptionsIn(Help(GetParam().path));
  EXPECT_TRUE(help.contains("--help") && help.contains("--")) << GetParam().name;
  EXPECT_EQ(ManOptions(GetParam().name + ".1"), help) << GetParam().name;
  const std::string page = ReadFile(SourceDir() / "docs" / (GetParam().name + ".md"));
  EXPECT_EQ(OptionsIn(Section(page, "### Options", "#")), help) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramDocsTest,
                         testing::Values(ProgramDocs{"dsdeval", dsdtest::DsdevalPath()},
                                         ProgramDocs{"dsdplot", dsdtest::DsdplotPath()},
                                         ProgramDocs{"dsdnc", dsdtest::DsdncPath()}),
                         [](const testing::TestParamInfo<ProgramDocs>& p) { return p.param.name; });

// The synopsis of the rendered manual page and docs/dsdeval.md's show the
// usage lines of --help.
TEST(ManPageTest, SynopsisAndReadmeShowTheUsageOfHelp) {
  const std::string help = Help(dsdtest::DsdevalPath());
  const std::string usage = help.substr(0, help.find("\n\n") + 1);
  ASSERT_EQ(usage.rfind("Usage: dsdeval ", 0), 0u) << usage;
  const std::string readme = ReadFile(SourceDir() / "docs" / "dsdeval.md");
  EXPECT_NE(readme.find("```\n" + usage + "```\n"), std::string::npos) << usage;

  DSDTEST_NEED_CLIENT("groff", "groff-base");
  const TempDir dir;
  const dsdtest::ProcessResult rendered =
      dsdtest::RunProgram(dir.path(),
                          {"groff", "-man", "-Tascii", "-P-c", "-P-b", "-P-u", "-ww",
                           (SourceDir() / "man" / "dsdeval.1").string()},
                          "");
  ASSERT_EQ(rendered.exit_status, 0);
  EXPECT_EQ(rendered.err, "") << "groff warnings";
  // Each usage line, without "Usage:" and its indent, is a synopsis line.
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = usage.substr(start, end - start);
    line = line.substr(line.find("dsdeval"));
    EXPECT_NE(rendered.out.find("       " + line + "\n"), std::string::npos) << line;
  }
}

// Guards against docs/dsdeval.md showing another version than --version.
TEST(ReadmeTest, ShowsTheVersionLine) {
  const TempDir dir;
  const auto run = dsdtest::RunProgram(dir.path(), {dsdtest::DsdevalPath(), "--version"}, "");
  ASSERT_EQ(run.exit_status, 0);
  const std::string line = run.out.substr(0, run.out.find('\n'));
  const std::string readme = ReadFile(SourceDir() / "docs" / "dsdeval.md");
  EXPECT_NE(readme.find("`" + line + "`"), std::string::npos) << line;
}

// docs/dsdeval.md's recipe for many days in parallel, run as it stands on days
// whose names hold blanks, quotes, "$(...)" and a leading '-': each is
// evaluated, and no name runs as shell code.
TEST(ReadmeTest, ParallelRecipeIsSafeForAnyName) {
  const std::string readme = ReadFile(SourceDir() / "docs" / "dsdeval.md");
  const std::string section = Section(readme, "### Many days in parallel", "#");
  const std::size_t start = section.find("```sh\n");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = section.find("```", start + 6);
  const std::string recipe = section.substr(start + 6, end - start - 6);
  ASSERT_NE(recipe.find("xargs"), std::string::npos) << recipe;

  const TempDir dir;
  fs::create_directories(dir.path() / "build" / "example");
  fs::create_directories(dir.path() / "build" / "release" / "src");
  fs::create_symlink(dsdtest::DsdevalPath(), dir.path() / "build" / "release" / "src" / "dsdeval");
  const std::vector<std::string> stems = {
      "day",   "a b",       "it's", "say \"hi\"", "$(touch hacked)", "`touch hacked`",
      "-dash", "semi;colon"};
  const std::string day = ReadFile(dsdtest::ExampleDay());
  for (const std::string& stem : stems) {
    dsdtest::WriteFile(dir.path() / "build" / "example" / (stem + ".dsd"), day);
  }
  const auto run = dsdtest::RunProgram(dir.path(), {"sh", "-c", recipe}, "");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(dir.path() / "hacked"));
  EXPECT_FALSE(fs::exists(dir.path() / "build" / "example" / "hacked"));
  const std::string expected_log = ReadFile(dsdtest::ExampleGoldenDir() / "console.txt")
                                       .substr(std::string(" Eingabedatei ?\n day.dsd \n").size());
  for (const std::string& stem : stems) {
    const fs::path base = dir.path() / "build" / "example" / stem;
    EXPECT_EQ(ReadFile(base.string() + ".dsd.log"), expected_log) << stem;
    EXPECT_TRUE(fs::exists(base.string() + "_c.05s")) << stem;
  }
}

// cmake --install puts the pages where man finds them, as written.
TEST(InstallTest, ManPagesGoToShareManMan1) {
  const TempDir prefix;
  const auto run = dsdtest::RunProgram(
      prefix.path(),
      {DSDEVAL_CMAKE_COMMAND, "--install", DSDEVAL_BINARY_DIR, "--prefix", prefix.path().string()},
      "");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> pages = {"dsdeval.1", "dsdplot.1"};
  if (!dsdtest::DsdncPath().empty()) pages.push_back("dsdnc.1");
  for (const std::string& page : pages) {
    const fs::path installed = prefix.path() / "share" / "man" / "man1" / page;
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    EXPECT_EQ(ReadFile(installed), ReadFile(SourceDir() / "man" / page)) << page;
  }
}

}  // namespace
}  // namespace dsdeval
