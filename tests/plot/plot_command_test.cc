#include "plot/plot_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "plot_run.h"
#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "test_files.h"

namespace dsdplot {
namespace {

using dsdplot_test::CopyPass;
using dsdplot_test::CountEnding;
using dsdtest::TempDir;

using dsdplot_test::Outcome;

Outcome RunWith(const std::vector<std::string>& args) { return dsdplot_test::RunDsdplot(args); }

// Guards against a call without one FILE drawing anything, or exiting 1 like
// a failure instead of 2 with its reason.
TEST(PlotCommandTest, HelpAndMissingArgumentShowTheUsage) {
  const Outcome help = RunWith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: dsdplot"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  std::vector<Case> cases = {
      {{}, "dsdplot: error: no FILE given; see 'dsdplot --help'\n"},
      {{"a_c.01t", "b_c.01t"},
       "dsdplot: error: 2 FILEs given: a page shows one day; many days are drawn with "
       "--campaign OUT.svg; see 'dsdplot --help'\n"},
      {{"--campaign", "c.svg", "-o", "p.svg", "a_c.01.nc"},
       "dsdplot: error: --output names the page of one day; --campaign names its page itself; "
       "see 'dsdplot --help'\n"},
      {{"a_c.01.nc", "--read-timeout"},
       "dsdplot: error: a number of seconds must follow '--read-timeout'; see 'dsdplot --help'\n"},
  };
  // A wait of no time, of more than a day, or no number at all.
  for (const std::string value : {"0", "-1", "0.0004", "86400.5", "1e9", "nan", "inf", "2s", ""}) {
    cases.push_back({{"--read-timeout", value, "a_c.01.nc"},
                     "dsdplot: error: --read-timeout takes a number of seconds from 0.001 to "
                     "86400, not '" +
                         value + "'; see 'dsdplot --help'\n"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome run = RunWith(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(run.out.empty());
  }
}

// Guards against the page written elsewhere than beside the files, its name
// not printed, or a temporary left behind.
TEST(PlotCommandTest, WritesThePageBesideTheFilesAndPrintsItsName) {
  TempDir dir;
  const std::string t = CopyPass(dir, "fixture_c.01");
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir.File("fixture_c.01.svg") + "\n");
  EXPECT_TRUE(run.err.empty());
  const std::string svg = dsdtest::ReadFile(dir.File("fixture_c.01.svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_EQ(CountEnding(dir, ".tmp"), 0);
}

// Guards against --read-timeout refusing the values its help promises:
// seconds with decimals up to a day, in both spellings.
TEST(PlotCommandTest, ReadTimeoutTakesSecondsUpToADay) {
  TempDir dir;
  const std::string t = CopyPass(dir, "fixture_c.01");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--read-timeout", "0.001", t},
        {"--read-timeout=86400", t},
        {t, "--read-timeout", "2.5"}}) {
    const Outcome run = RunWith(args);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

struct Failure {
  const char* name;
  std::function<void(const TempDir&)> spoil;
  const char* where;  // "FILE:LINE", or for a missing file "FILE", that the message names
  // For a file that cannot be opened: the message is "cannot open 'FILE': ...".
  bool missing = false;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class PlotCommandFailureTest : public testing::TestWithParam<Failure> {};

// Guards against a bad result file giving a page, more than one error line,
// or a message that does not name the file.
TEST_P(PlotCommandFailureTest, ReportsTheFileAndLeavesNoPage) {
  TempDir dir;
  const std::string t = CopyPass(dir, "fixture_c.01");
  GetParam().spoil(dir);
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out;
  const std::string where = GetParam().where;
  const std::size_t colon = where.find(':');
  const std::string prefix =
      GetParam().missing ? "dsdplot: error: cannot open '" + dir.File(where) + "': "
                         : "dsdplot: error: cannot read '" + dir.File(where.substr(0, colon)) +
                               "': line " + where.substr(colon + 1) + ": ";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_EQ(CountEnding(dir, ".svg"), 0);
  EXPECT_EQ(CountEnding(dir, ".tmp"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotCommandFailureTest,
    testing::Values(
        Failure{"missing_spectrum_file",
                [](const TempDir& d) { std::filesystem::remove(d.File("fixture_c.01d")); },
                "fixture_c.01d", true},
        Failure{"truncated_record",
                [](const TempDir& d) {
                  dsdplot_test::ReplaceLine(d.File("fixture_c.01t"), 4, " 20240617 06:01  6.0167");
                },
                "fixture_c.01t:4"},
        Failure{"not_a_result_file",
                [](const TempDir& d) {
                  dsdtest::WriteFile(d.File("fixture_c.01s"), "Dear diary,\nit rained.\n");
                },
                "fixture_c.01s:1"},
        Failure{"missing_interval_file",
                [](const TempDir& d) { std::filesystem::remove(d.File("fixture_c.01t")); },
                "fixture_c.01t", true}),
    [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

// The page is written whole or not at all, never through what stands at its
// name: a folder or a FIFO there is an error and leaves no temporary; a
// link is replaced by the page, its target left untouched.
TEST(PlotCommandTest, PageIsWrittenSafely) {
  struct Case {
    const char* what;
    std::function<void(const std::string& page)> plant;
    std::string error;  // after "dsdplot: error: cannot create 'PAGE': "; empty: success
  };
  const Case cases[] = {
      {"folder at the page's name",
       [](const std::string& page) {
         std::filesystem::create_directory(page);
         std::filesystem::create_directory(page + "/keep");
       },
       "Is a directory"},
      {"FIFO at the page's name",
       [](const std::string& page) { ASSERT_EQ(::mkfifo(page.c_str(), 0644), 0); },
       "not a regular file"},
      {"link to another file at the page's name",
       [](const std::string& page) {
         dsdtest::WriteFile(page + ".victim", "victim\n");
         std::filesystem::create_symlink(page + ".victim", page);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string t = CopyPass(dir, "fixture_c.01");
    const std::string page = dir.File("fixture_c.01.svg");
    c.plant(page);
    const Outcome run = RunWith({t});
    if (c.error.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(page)));
      EXPECT_EQ(dsdtest::ReadFile(page + ".victim"), "victim\n");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "dsdplot: error: cannot create '" + page + "': " + c.error + "\n");
    }
    EXPECT_EQ(CountEnding(dir, ".tmp"), 0);
  }
}

// Only regular files are read: a FIFO without a writer or an endless device
// would block or never end. Bytes of a file that would garble the terminal
// or cut the message (ESC, NUL) are shown as \xNN.
TEST(PlotCommandTest, ReadsOnlyRegularFilesAndShowsTheirBytesSafely) {
  TempDir dir;
  const std::string fifo = dir.File("fifo_c.01t");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string zero = dir.File("zero_c.01t");
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const std::string& input : {fifo, zero}) {
    const Outcome run = RunWith({input});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "dsdplot: error: cannot read '" + input + "': not a regular file\n");
  }
  const std::string t = CopyPass(dir, "fixture_c.01");
  dsdplot_test::ReplaceColumns(t, 3, 36, std::string("\x1b[31\0", 6));
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\0'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\\x1b[31\\x00"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The installed program itself: exit status and streams.
TEST(PlotCommandTest, ProgramExitsWithTheStatusOfTheRun) {
  TempDir dir;
  const std::string t = CopyPass(dir, "fixture_c.01");
  dsdtest::Command command;
  command.program = dsdtest::DsdplotPath();
  command.args = {t};
  dsdtest::ProcessResult run = dsdtest::RunProcess(command);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, dir.File("fixture_c.01.svg") + "\n");
  EXPECT_EQ(run.err, "");
  std::filesystem::remove(dir.File("fixture_c.01.svg"));
  std::filesystem::remove(dir.File("fixture_c.01d"));
  run = dsdtest::RunProcess(command);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("cannot open '" + dir.File("fixture_c.01d") + "'"), std::string::npos)
      << run.err;
  EXPECT_EQ(CountEnding(dir, ".svg"), 0);
}

}  // namespace
}  // namespace dsdplot
