// What the program tells about doubtful input, run as a user runs it: a
// month name it does not know, a file without a single minute line (which
// must not pass for a dry day), a carriage return ending the typed name, a
// last line without line feed, and ".dsd" in a folder's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/result_texts.h"
#include "support/sample_days.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using dsdtest::DayHeader;
using dsdtest::ReadFile;
using dsdtest::ResultNames;
using dsdtest::TempDir;
using dsdtest::WriteFile;

const std::string kMonthWarning =
    " is none of Jan Feb Mae Apr Mai Jun Jul Aug Sep Okt Nov Dez, read as 0\n";
const std::string kNoMinutes =
    "day.dsd: warning: no minute line found, the results are those of a day without data\n";
const std::string kUnended =
    ": warning: the last line has no line end, the file may be cut short\n";

// Ten drops at 10:15, so that each pass writes one record with the date.
const std::string kMinute = "10 15 3 124 0 -100 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
const std::string kDryMinute = "10 16 3 124 0 -100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";

struct DiagnosticCase {
  std::string what;
  std::map<std::string, std::string> files;  // present before the run
  std::string typed;                         // on standard input
  int exit_status;
  std::string err;                // exact
  std::string stem;               // of the six result files; none when the run fails
  std::string record_start = {};  // the start of the 1-minute record, when one is written
  std::string console_line = {};  // a line the console shows
};

std::vector<DiagnosticCase> Cases() {
  const std::string dated = DayHeader("15", "Jun", "2024");
  return {
      // The month name.
      {"month of another language",
       {{"day.dsd", DayHeader("15", "May", "2024") + kMinute + "\n"}},
       "day",
       0,
       "day.dsd:3: warning: month \"May\"" + kMonthWarning,
       "day",
       " 20240015 10:15",
       " Disdrometer data from 15 0 2024"},
      {"month Oct",
       {{"day.dsd", DayHeader(" 3", "Oct", "2024") + kMinute + "\n"}},
       "day",
       0,
       "day.dsd:3: warning: month \"Oct\"" + kMonthWarning,
       "day",
       " 20240003 10:15"},
      {"month in capitals",
       {{"day.dsd", DayHeader("15", "JUN", "2024") + kMinute + "\n"}},
       "day",
       0,
       "day.dsd:3: warning: month \"JUN\"" + kMonthWarning,
       "day"},
      {"month with a byte outside ASCII",
       {{"day.dsd", DayHeader("15", "M\xe4r", "2024") + kMinute + "\n"}},
       "day",
       0,
       "day.dsd:3: warning: month \"M\\xe4r\"" + kMonthWarning,
       "day"},
      {"month cut by a carriage return",
       {{"day.dsd", DayHeader("15", "Ju\r", "2024") + kMinute + "\n"}},
       "day",
       0,
       "day.dsd:3: warning: month \"Ju \"" + kMonthWarning,
       "day"},
      {"a known month",
       {{"day.dsd", DayHeader("15", "Mae", "2024") + kMinute + "\n"}},
       "day",
       0,
       "",
       "day",
       " 20240315 10:15"},
      // No minute line at all is no dry day.
      {"empty file", {{"day.dsd", ""}}, "day", 0, kNoMinutes, "day"},
      {"two lines", {{"day.dsd", "station\nlist\n"}}, "day", 0, kNoMinutes, "day"},
      {"header only", {{"day.dsd", dated}}, "day", 0, kNoMinutes, "day"},
      {"blank and comment lines",
       {{"day.dsd", dated + "\n   \n; down\r\n"}},
       "day",
       0,
       kNoMinutes,
       "day"},
      {"a line starting with NUL",
       {{"day.dsd", dated + "\0 15 3\n"s}},
       "day",
       0,
       kNoMinutes,
       "day"},
      {"every line skipped",
       {{"day.dsd", dated + "10 15 x\n24 0 3 124 0 -100\n"}},
       "day",
       0,
       "day.dsd:5: warning: field 3 \"x\" is not a 32-bit integer, line skipped\n"
       "day.dsd:6: warning: minute of the day 1440 lies outside 0..1439, line skipped\n" +
           kNoMinutes,
       "day"},
      {"a dry day", {{"day.dsd", dated + kDryMinute + "\n"}}, "day", 0, "", "day"},
      {"CSV",
       {{"day.dsd", "a,b\n1,2\n3,4\n5,6\n7,8\n"}},
       "day",
       0,
       "day.dsd:3: warning: month \"   \"" + kMonthWarning +
           "day.dsd:5: warning: field 1 \"7,8\" is not a 32-bit integer, line skipped\n" +
           kNoMinutes,
       "day"},
      // The last line without line feed is still read.
      {"last line without line feed",
       {{"day.dsd", dated + kDryMinute + "\n" + kMinute}},
       "day",
       0,
       "day.dsd:6" + kUnended,
       "day",
       " 20240615 10:15"},
      {"last line ending in a carriage return only",
       {{"day.dsd", dated + kMinute + "\r"}},
       "day",
       0,
       "day.dsd:5" + kUnended,
       "day",
       " 20240615 10:15"},
      {"a header cut short",
       {{"day.dsd", "station\nlist"}},
       "day",
       0,
       "day.dsd:2" + kUnended + kNoMinutes,
       "day"},
      {"last line with line feed", {{"day.dsd", dated + kMinute + "\n"}}, "day", 0, "", "day"},
      // A carriage return ending the typed line (a list made on Windows).
      {"typed name ending in CR LF",
       {{"day.dsd", dated + kMinute + "\n"}},
       "day\r\n",
       0,
       "",
       "day"},
      {"typed name ending in CR", {{"day.dsd", dated + kMinute + "\n"}}, "day\r", 0, "", "day"},
      {"a CR inside the typed name",
       {{"day.dsd", dated + kMinute + "\n"}},
       "da\ry\n",
       1,
       "dsdeval: error: cannot open 'da\\x0dy.dsd': No such file or directory\n",
       ""},
      // ".dsd" is looked for in the file's own name.
      {"a folder named .dsd",
       {{"campaign.dsd/day2.dsd", dated + kMinute + "\n"}},
       "campaign.dsd/day2",
       0,
       "",
       "campaign.dsd/day2"},
      {"a file name with .dsd inside",
       {{"d1.dsd.bak", dated + kMinute + "\n"}},
       "d1.dsd.bak",
       0,
       "",
       "d1"},
      {"only a folder holds .dsd, no room left",
       {{"campaign.dsd/" + std::string(67, 'x'), dated + kMinute + "\n"}},
       "campaign.dsd/" + std::string(67, 'x'),
       1,
       "dsdeval: error: the file name leaves no room for the extension \".dsd\" (a typed name "
       "holds at most 80 characters)\n",
       ""},
  };
}

// Every file below `dir`, as relative paths.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), dir).string());
  }
  return names;
}

// Guards against doubtful input (unknown month names, a file without minute
// lines, a last line without line feed) passing without its warning, or a
// file without minutes passing for a dry day.
TEST(DiagnosticsTest, DoubtfulInputIsReported) {
  for (const DiagnosticCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    std::set<std::string> expected;
    for (const auto& [name, content] : c.files) {
      fs::create_directories((dir.path() / name).parent_path());
      WriteFile(dir.path() / name, content);
      expected.insert(name);
    }
    const dsdtest::ProcessResult run = dsdtest::RunDsdevalIn(dir.path(), c.typed);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, c.err);
    if (!c.stem.empty()) {
      for (const std::string& name : ResultNames(c.stem)) expected.insert(name);
    }
    EXPECT_EQ(Listing(dir.path()), expected);
    if (!c.record_start.empty()) {
      const std::string t = ReadFile(dir.path() / (c.stem + "_c.01t"));
      const std::size_t record = t.find('\n', t.find('\n') + 1) + 1;  // after the two headers
      EXPECT_EQ(t.substr(record, c.record_start.size()), c.record_start);
    }
    if (!c.console_line.empty()) {
      EXPECT_NE(run.out.find("\n" + c.console_line + "\n"), std::string::npos) << run.out;
    }
  }
}

// The same input named on the command line gives the same warnings.
TEST(DiagnosticsTest, FileArgumentsGetTheSameWarnings) {
  for (const DiagnosticCase& c : Cases()) {
    if (c.typed.find('\r') != std::string::npos || c.exit_status != 0) continue;
    SCOPED_TRACE(c.what);
    const TempDir dir;
    for (const auto& [name, content] : c.files) {
      fs::create_directories((dir.path() / name).parent_path());
      WriteFile(dir.path() / name, content);
    }
    const std::string arg = c.typed.substr(0, c.typed.find('\n'));
    const auto run = dsdtest::RunProgram(dir.path(), {dsdtest::DsdevalPath(), arg}, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, c.err);
    for (const std::string& name : ResultNames(c.stem)) {
      EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    }
  }
}

// The message table of docs/dsdeval.md shows every warning text as the
// program writes it.
TEST(DiagnosticsTest, WarningTextsAreInTheReadme) {
  const std::string readme = ReadFile(dsdtest::SourceDir() / "docs" / "dsdeval.md");
  const std::vector<std::string> warnings = {
      "warning: month \"May\"" + kMonthWarning.substr(0, kMonthWarning.size() - 1),
      kNoMinutes.substr(0, kNoMinutes.size() - 1),
      kUnended.substr(2, kUnended.size() - 3),
  };
  for (const std::string& warning : warnings) {
    EXPECT_NE(readme.find(warning + "`"), std::string::npos) << warning;
  }
}

}  // namespace
}  // namespace dsdeval
