// The built program run as a user runs it: a name typed on standard input,
// in a directory of its own; what it prints, its exit status and the files
// it leaves.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/result_texts.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using dsdtest::Listing;
using dsdtest::ReadFile;
using dsdtest::ResultNames;
using dsdtest::RunDsdevalIn;
using dsdtest::TempDir;
using dsdtest::WriteFile;
using dsdtest::ZeroRainSummary;

const std::string kPrompt(dsdtest::kPrompt);
const std::string kNote(dsdtest::kNote);

// The console of a run over a day without drops.
std::string DryDayConsole(const std::string& echo) {
  return kPrompt + " " + echo + "\n" + "\n" + ZeroRainSummary(0, 1) + "\n" + ZeroRainSummary(0, 5);
}

// A raw minute file whose header dates it 17 June 2024 (day in columns
// 39-40, month in 43-45, year in 48-51 of line 3).
std::string DatedHeader() {
  std::string date_line = "Station 4711, minute records, date:";
  date_line.resize(38, ' ');
  date_line += "17  Jun  2024  (local time)";
  return "Disdrometer minute file\r\nchannel list\r\n" + date_line + "\r\n" +
         "hh mm wind temp omb akt n1 .. n20\r\n";
}

// The warning for a raw minute file without a single minute line.
std::string NoMinuteWarning(const std::string& name) {
  return name + ": warning: no minute line found, the results are those of a day without data\n";
}

void ExpectOneErrorLine(const std::string& err) {
  EXPECT_EQ(err.rfind("dsdeval: error: ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// Typed names that lead to a run over an empty (dry) raw minute file.
struct RunCase {
  std::string typed;
  std::map<std::string, std::string> files;  // present before the run
  std::string echo;
  std::string opened;  // the raw minute file
  std::string stem;    // of the six result files
};

const std::string k74(74, 'x');

// Guards against the program opening another file than the typed name's
// completion, or echoing it otherwise.
TEST(DriverEndToEnd, TypedNamesAreCompletedEchoedAndOpened) {
  const RunCase cases[] = {
      {"day1", {{"day1.dsd", ""}}, "day1.dsd ", "day1.dsd", "day1"},
      {"day1.dsd", {{"day1.dsd", ""}}, "day1.dsd ", "day1.dsd", "day1"},
      {"day1.DSD",
       {{"day1.DSD.dsd", ""}, {"day1.DSD", DatedHeader()}},
       "day1.DSD.dsd ",
       "day1.DSD.dsd",
       "day1.DSD"},
      // That very file is opened, not day1.dsd (which would show its date).
      {"day1.dsd.bak",
       {{"day1.dsd.bak", ""}, {"day1.dsd", DatedHeader()}},
       "day1.dsd.bak ",
       "day1.dsd.bak",
       "day1"},
      {"my day", {{"my.dsd", ""}}, "my.dsd ", "my.dsd", "my"},
      {" day1", {{".dsd", ""}}, ".dsd ", ".dsd", ""},
      {"", {{".dsd", ""}}, ".dsd ", ".dsd", ""},
      {"a b.dsd", {{"a b.dsd", ""}, {"a", DatedHeader()}}, "a ", "a b.dsd", "a b"},
      {k74, {{k74 + ".dsd", ""}}, k74 + ".dsd ", k74 + ".dsd", k74},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    TempDir dir;
    std::set<std::string> expected;
    for (const auto& [name, content] : c.files) {
      WriteFile(dir.path() / name, content);
      expected.insert(name);
    }
    const auto result = RunDsdevalIn(dir.path(), c.typed + "\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, DryDayConsole(c.echo));
    EXPECT_EQ(result.err, NoMinuteWarning(c.opened));
    for (const std::string& name : ResultNames(c.stem)) expected.insert(name);
    EXPECT_EQ(Listing(dir.path()), expected);
  }
}

// Runs that end with an error report: nothing is created.
struct FailCase {
  std::string what;
  std::string input;                         // standard input
  std::map<std::string, std::string> files;  // present before the run
  std::vector<std::string> directories;      // present before the run
  std::string out;                           // expected standard output
  std::vector<std::string> err_holds;        // texts the error line names
};

// Guards against a failed run writing any file, more than one error line, or
// anything on standard output past the prompt and echo.
TEST(DriverEndToEnd, FailedRunsReportOneErrorLineAndCreateNothing) {
  const std::string k75(75, 'x');
  const std::string k76(76, 'x');
  const std::string k77(77, 'x');
  const std::string k80(80, 'x');
  const FailCase cases[] = {
      {"missing file",
       "nosuch\n",
       {},
       {},
       kPrompt + " nosuch.dsd \n",
       {"nosuch.dsd", std::strerror(ENOENT)}},
      {"the program asks once",
       "nosuch\nday1\n",
       {{"day1.dsd", ""}},
       {},
       kPrompt + " nosuch.dsd \n",
       {"nosuch.dsd", std::strerror(ENOENT)}},
      {"end of input at the prompt", "", {{"day1.dsd", ""}}, {}, kPrompt, {}},
      {"a directory as the name",
       "sub\n",
       {},
       {"sub.dsd"},
       kPrompt + " sub.dsd \n",
       {"sub.dsd", std::strerror(EISDIR)}},
      {"stem of 75 characters",
       k75 + "\n",
       {{k75 + ".dsd", ""}},
       {},
       kPrompt + " " + k75 + ".dsd \n",
       {}},
      {"76 characters fill the name",
       k76 + "\n",
       {{k76 + ".dsd", ""}},
       {},
       kPrompt + " " + k76 + ".dsd\n",
       {}},
      {"77 characters leave a cut extension",
       k77 + "\n",
       {{k77 + ".ds", ""}},
       {},
       kPrompt + " " + k77 + ".ds\n",
       {}},
      {"80 characters leave no room", k80 + "\n", {{k80, ""}}, {}, kPrompt + " " + k80 + "\n", {}},
      {"NUL in the name",
       "da\0y1\n"s,
       {{"da", ""}, {"day1.dsd", ""}},
       {},
       kPrompt + " da\0y1.dsd \n"s,
       {}},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::set<std::string> before;
    for (const auto& [name, content] : c.files) {
      WriteFile(dir.path() / name, content);
      before.insert(name);
    }
    for (const std::string& name : c.directories) {
      fs::create_directory(dir.path() / name);
      before.insert(name);
    }
    const auto result = RunDsdevalIn(dir.path(), c.input);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, c.out);
    ExpectOneErrorLine(result.err);
    for (const std::string& text : c.err_holds) {
      EXPECT_NE(result.err.find(text), std::string::npos) << result.err << " lacks " << text;
    }
    EXPECT_EQ(Listing(dir.path()), before);
  }
}

// A raw minute file without minute lines: no date line, both passes still
// write their six files, with headers and summaries of a day without drops.
TEST(DriverEndToEnd, EmptyRawFileGivesSixFilesWithZeroSummaries) {
  TempDir dir;
  WriteFile(dir.path() / "empty.dsd", "");
  const auto result = RunDsdevalIn(dir.path(), "empty\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, NoMinuteWarning("empty.dsd"));
  EXPECT_EQ(result.out, DryDayConsole("empty.dsd "));

  const std::string parameter_header = kNote + std::string(dsdtest::kColumnHeader);
  const std::string spectrum_header =
      std::string(dsdtest::kSpectrumTitle) + std::string(dsdtest::kDiameterLine) + kNote;
  for (const int k : {1, 5}) {
    SCOPED_TRACE(k);
    const std::string stem = dir.path() / (k == 1 ? "empty_c.01" : "empty_c.05");
    EXPECT_EQ(ReadFile(stem + "t"), parameter_header);
    EXPECT_EQ(ReadFile(stem + "d"), spectrum_header);
    EXPECT_EQ(ReadFile(stem + "s"), ZeroRainSummary(0, k) + kNote);
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "last line without line break";
  return lines;
}

// A day with one minute of drizzle: 10 drops of the smallest class at 10:15
// (far too little rain to show in the one-decimal sums), and a minute with
// too few drops at 10:16, which is dropped silently.
TEST(DriverEndToEnd, TinyDayIsDatedAndGivesOneRecordPerPass) {
  TempDir dir;
  WriteFile(dir.path() / "day1.dsd",
            DatedHeader() +
                "10 15 3 124 0 -100 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                "10 16 3 124 0 -100  5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
  const auto result = RunDsdevalIn(dir.path(), "day1\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kPrompt + " day1.dsd \n Disdrometer data from 17 6 2024\n\n" +
                            ZeroRainSummary(1, 1) + "\n" + ZeroRainSummary(1, 5));

  std::set<std::string> expected = {"day1.dsd"};
  for (const std::string& name : ResultNames("day1")) expected.insert(name);
  EXPECT_EQ(Listing(dir.path()), expected);

  // The 1-minute record is stamped with its own minute, the 5-minute one
  // with the minute after its interval 10:15-10:19.
  const struct {
    int k;
    const char* stem;
    const char* stamp;
  } passes[] = {{1, "day1_c.01", " 20240617 10:15 10.2500"},
                {5, "day1_c.05", " 20240617 10:20 10.3333"}};
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.stem);
    const std::string stem = dir.path() / pass.stem;
    const std::vector<std::string> t = Lines(ReadFile(stem + "t"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].size(), 88u);
    EXPECT_EQ(t[2].substr(0, 35), pass.stamp + "    10    10"s);
    const std::vector<std::string> d = Lines(ReadFile(stem + "d"));
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[3].size(), 183u);
    EXPECT_EQ(d[3].substr(0, 23), pass.stamp);
    EXPECT_EQ(ReadFile(stem + "s"), ZeroRainSummary(1, pass.k) + kNote);
  }
}

}  // namespace
}  // namespace dsdeval
