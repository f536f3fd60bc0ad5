// dsdnc over an archive: reruns that skip the days done (--skip-existing),
// the manifest of a run (--manifest), also when SIGTERM ends it, the sweep
// of temporaries a killed run left, and the folder layout of a network
// (--output-dir with {station}, {year}, {month}).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/sample_days.h"
#include "support/signal_injection.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::Listing;
using dsdtest::ProcessResult;
using dsdtest::RainMinuteDay;
using dsdtest::ReadFile;
using dsdtest::TempDir;
using dsdtest::WriteFile;

const std::string kDsdnc = dsdtest::DsdncPath();

dsdtest::Command Dsdnc(const fs::path& dir, std::vector<std::string> args) {
  return dsdtest::CommandIn(kDsdnc, dir, std::move(args));
}

ProcessResult RunIn(const fs::path& dir, std::vector<std::string> args) {
  return dsdtest::RunProcess(Dsdnc(dir, std::move(args)));
}

// The manifest line of a day X whose files lie beside it.
std::string Line(const std::string& day, const std::string& outcome,
                 const std::string& error = "") {
  return day + ".dsd\t" + outcome + "\t" + day + "_c.01.nc\t" + day + "_c.05.nc\t" + error + "\n";
}

const std::string kBadDateError =
    "dsdnc: error: cannot date 'a.dsd': the header's date (day 30, month 2, year 2023) is not a "
    "calendar "
    "date; give the day with --date YYYY-MM-DD";

void Touch(const fs::path& file, std::chrono::hours shift) {
  fs::last_write_time(file, fs::file_time_type::clock::now() + shift);
}

// After a first run over days a and b, one change to day a; the rerun with
// --skip-existing redoes a exactly when its files are missing or older than
// its raw file, and b, untouched, is skipped. Guards against a rerun that
// converts everything again, that skips a day whose raw file changed or
// whose second file is gone, and against a manifest that misreports a day.
TEST(DsdncArchive, SkipExistingRedoesExactlyTheDaysThatAreNotUpToDate) {
  const struct {
    const char* what;
    void (*change)(const fs::path& dir);
    std::string outcome;  // of day a
    int exit_status;
    std::string error;
  } kCases[] = {
      {"up to date", [](const fs::path&) {}, "skipped", 0, ""},
      {"raw file newer", [](const fs::path& d) { Touch(d / "a.dsd", std::chrono::hours(0)); }, "ok",
       0, ""},
      {"one day file older",
       [](const fs::path& d) { Touch(d / "a_c.05.nc", -std::chrono::hours(1)); }, "ok", 0, ""},
      {"one day file missing", [](const fs::path& d) { fs::remove(d / "a_c.01.nc"); }, "ok", 0, ""},
      {"both day files missing",
       [](const fs::path& d) {
         fs::remove(d / "a_c.01.nc");
         fs::remove(d / "a_c.05.nc");
       },
       "ok", 0, ""},
      {"a failing day",
       [](const fs::path& d) { WriteFile(d / "a.dsd", RainMinuteDay("30  Feb  2023")); }, "failed",
       1, kBadDateError},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    WriteFile(dir.path() / "a.dsd", RainMinuteDay("23  Aug  2023"));
    WriteFile(dir.path() / "b.dsd", RainMinuteDay("24  Aug  2023"));
    const std::vector<std::string> args = {"--skip-existing", "--manifest", "m.tsv", "a", "b"};
    const ProcessResult first = RunIn(dir.path(), args);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(ReadFile(dir.path() / "m.tsv"), Line("a", "ok") + Line("b", "ok"));
    EXPECT_NE(first.out.find("days: 2 written, 0 skipped, 0 failed\n"), std::string::npos);
    const auto b_time = fs::last_write_time(dir.path() / "b_c.01.nc");

    c.change(dir.path());
    const ProcessResult rerun = RunIn(dir.path(), args);
    EXPECT_EQ(rerun.exit_status, c.exit_status) << rerun.err;
    EXPECT_EQ(ReadFile(dir.path() / "m.tsv"), Line("a", c.outcome, c.error) + Line("b", "skipped"));
    EXPECT_EQ(rerun.err, c.error.empty() ? "" : c.error + "\n");
    const int written = c.outcome == "ok" ? 1 : 0;
    const int failed = c.outcome == "failed" ? 1 : 0;
    EXPECT_NE(rerun.out.find("days: " + std::to_string(written) + " written, " +
                             std::to_string(2 - written - failed) + " skipped, " +
                             std::to_string(failed) + " failed\n"),
              std::string::npos)
        << rerun.out;
    EXPECT_NE(rerun.out.find("skipped: 'b_c.01.nc' and 'b_c.05.nc' are newer than 'b.dsd'\n"),
              std::string::npos);
    EXPECT_EQ(fs::last_write_time(dir.path() / "b_c.01.nc"), b_time) << "b was written again";
    if (c.outcome == "ok") {
      for (const char* name : {"a_c.01.nc", "a_c.05.nc"}) {
        EXPECT_GT(fs::last_write_time(dir.path() / name), fs::last_write_time(dir.path() / "a.dsd"))
            << name;
      }
    }
  }
}

// SIGTERM as dsdnc renames the files of a day (the third rename is the
// first of day b, the fifth the first of day c): the run ends by the signal,
// the manifest holds whole lines, each of a day whose files are in place,
// and no temporary is left; a rerun with --skip-existing then finishes the
// work. Guards against a manifest lost, cut in a line or claiming a day not
// done when a batch system ends the run.
TEST(DsdncArchive, ManifestIsWholeAndTrueWhenSigtermEndsTheRun) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const struct {
    int nth_rename;
    std::string manifest;
    std::string after_rerun;
  } kCases[] = {
      {1, "", Line("a", "skipped") + Line("b", "ok") + Line("c", "ok")},
      {3, Line("a", "ok"), Line("a", "skipped") + Line("b", "skipped") + Line("c", "ok")},
      {5, Line("a", "ok") + Line("b", "ok"),
       Line("a", "skipped") + Line("b", "skipped") + Line("c", "skipped")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("SIGTERM at rename " + std::to_string(c.nth_rename));
    const TempDir dir;
    for (const char* day : {"a", "b", "c"}) {
      WriteFile(dir.path() / (std::string(day) + ".dsd"), RainMinuteDay("23  Aug  2023"));
    }
    const std::vector<std::string> args = {"--skip-existing", "--manifest", "m.tsv", "a", "b", "c"};
    const ProcessResult ended = dsdtest::RunProcess(dsdtest::WithSignalAtCall(
        Dsdnc(dir.path(), args), dsdtest::kRenameCalls, SIGTERM, c.nth_rename));
    EXPECT_EQ(ended.signal, SIGTERM) << "exit " << ended.exit_status << ": " << ended.err;
    EXPECT_EQ(ReadFile(dir.path() / "m.tsv"), c.manifest);
    for (const std::string& name : Listing(dir.path())) {
      EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
    }
    const ProcessResult rerun = RunIn(dir.path(), args);
    EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
    // The renames of a day finish before the signal takes effect: the day
    // whose renames it met has its files, and the rerun skips it.
    EXPECT_EQ(ReadFile(dir.path() / "m.tsv"), c.after_rerun);
    EXPECT_EQ(Listing(dir.path()).size(), 3u + 6u + 1u);
  }
}

// The temporaries of the day's own two names that a killed run left (untouched
// for an hour) are removed before the day is written, and nothing else that
// looks alike, nor a fresh one that a live run may be writing. Guards against
// temporaries piling up over reruns, and against a sweep that removes a
// user's file, another day's temporary or a concurrent run's.
TEST(DsdncArchive, SweepsOnlyTheStaleTemporariesOfTheDaysOwnFiles) {
  const TempDir dir;
  WriteFile(dir.path() / "a.dsd", RainMinuteDay("23  Aug  2023"));
  const std::vector<std::string> stale = {".a_c.01.nc.Ab3dE9.tmp", ".a_c.05.nc.zzzzzz.tmp"};
  const std::vector<std::string> kept = {
      ".a_c.01.nc.Ab3dE.tmp",                             // five letters
      ".a_c.01.nc.Ab-dE9.tmp",                            // not a letter of the temporaries
      "a_c.01.nc.Ab3dE9.tmp",                             // no leading dot
      ".a_c.01.nc.Ab3dE9.tmp~", ".b_c.01.nc.Ab3dE9.tmp",  // another day's
      ".a_c.01t.Ab3dE9.tmp",                              // dsdeval's text file
      ".a_c.05.nc.Live00.tmp",                            // written a moment ago
  };
  for (const std::string& name : stale) WriteFile(dir.path() / name, "partial");
  for (const std::string& name : kept) WriteFile(dir.path() / name, "mine");
  for (const std::string& name : stale) Touch(dir.path() / name, -std::chrono::hours(1));
  for (const std::string& name : kept) {
    if (!name.ends_with("Live00.tmp")) Touch(dir.path() / name, -std::chrono::hours(1));
  }
  fs::create_directory(dir.path() / ".a_c.05.nc.AAAAAA.tmp");  // a folder is no temporary
  const ProcessResult run = RunIn(dir.path(), {"a"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({"a.dsd", "a_c.01.nc", "a_c.05.nc", ".a_c.05.nc.AAAAAA.tmp"});
  EXPECT_EQ(Listing(dir.path()), expected);
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(dir.path() / name), "mine");
}

// Guards against a station name or a pattern that puts files outside the
// tree meant, and against a check that comes after files were written.
TEST(DsdncArchive, OutputDirPatternsThatCouldLeaveTheTreeAreRefused) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } kCases[] = {
      {{"--station", "a/b"}, "--station 'a/b' cannot name a folder of --output-dir: it holds '/'"},
      {{"--station", ".."}, "--station '..' cannot name a folder of --output-dir: it holds '..'"},
      {{"--station", "x/../.."},
       "--station 'x/../..' cannot name a folder of --output-dir: it holds '/'"},
      {{"--station", "."}, "--station '.' cannot name a folder of --output-dir: it is '.'"},
      {{"--station", ""}, "--station '' cannot name a folder of --output-dir: it is empty"},
      {{}, "--output-dir 'out/{station}' needs the station name of --station NAME"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    const TempDir dir;
    WriteFile(dir.path() / "a.dsd", RainMinuteDay("23  Aug  2023"));
    fs::create_directory(dir.path() / "out");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output-dir", "out/{station}", "a"});
    const ProcessResult run = RunIn(dir.path(), args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "dsdnc: error: " + c.error + "; see 'dsdnc --help'\n");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.dsd", "out"}));
  }
  const TempDir dir;
  const ProcessResult run = RunIn(dir.path(), {"--output-dir", "out/{day}", "a"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "dsdnc: error: --output-dir 'out/{day}' holds a '{' that starts none of {station}, "
            "{year}, {month}; see 'dsdnc --help'\n");
}

// The folders of a station, year and month are made as the days need them,
// from the header's date or --date's; the folder before the first
// placeholder must exist, and a file in the way fails that day only. Guards
// against unpadded or swapped parts, days in one folder, and a missing base
// that would be made silently (a typing error).
TEST(DsdncArchive, OutputDirPlaceholdersGiveTheFoldersOfEachDay) {
  const TempDir dir;
  WriteFile(dir.path() / "a.dsd", RainMinuteDay(" 3  Feb  2023"));
  WriteFile(dir.path() / "b.dsd", RainMinuteDay("24  Nov  2024"));
  fs::create_directory(dir.path() / "net");
  const std::string pattern = "net/{station}/{year}/st-{station}-{month}";
  ProcessResult run = RunIn(dir.path(), {"--station", "S 1", "--output-dir", pattern, "a", "b"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Listing(dir.path() / "net"),
            (std::set<std::string>{"S 1", "S 1/2023", "S 1/2023/st-S 1-02",
                                   "S 1/2023/st-S 1-02/a_c.01.nc", "S 1/2023/st-S 1-02/a_c.05.nc",
                                   "S 1/2024", "S 1/2024/st-S 1-11", "S 1/2024/st-S 1-11/b_c.01.nc",
                                   "S 1/2024/st-S 1-11/b_c.05.nc"}));

  run = RunIn(dir.path(), {"--date", "2024-06-05", "--output-dir", "{year}/{month}", "a"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "2024" / "06" / "a_c.01.nc"));

  // --date-from-name files a day by the date of its name, not its header's.
  WriteFile(dir.path() / "2025-01-09.dsd", RainMinuteDay(" 3  Feb  2023"));
  run = RunIn(dir.path(), {"--date-from-name", "--output-dir", "{year}/{month}", "2025-01-09"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "2025" / "01" / "2025-01-09_c.05.nc"));

  run = RunIn(dir.path(), {"--station", "S", "--output-dir", "gone/{station}", "a"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "dsdnc: error: cannot put the result files into 'gone': No such file or directory\n");

  WriteFile(dir.path() / "net" / "2023", "a file in the way");
  run = RunIn(dir.path(), {"--output-dir", "net/{year}", "a", "b"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "dsdnc: error: cannot put the result files into 'net/2023': Not a directory\n");
  EXPECT_TRUE(fs::exists(dir.path() / "net" / "2024" / "b_c.05.nc"));
}

// Guards against the manifest replacing a raw file given to the same run,
// or a day's result replacing the manifest.
TEST(DsdncArchive, ManifestNeverReplacesAnInputOrAResult) {
  const TempDir dir;
  const std::string raw = RainMinuteDay("23  Aug  2023");
  WriteFile(dir.path() / "a.dsd", raw);
  ProcessResult run = RunIn(dir.path(), {"--manifest", "a.dsd", "a"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "dsdnc: error: 'a.dsd' would write over 'a.dsd', which this run reads; see 'dsdnc "
            "--help'\n");
  EXPECT_EQ(ReadFile(dir.path() / "a.dsd"), raw);
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.dsd"}));

  run = RunIn(dir.path(), {"--manifest", "a_c.05.nc", "a"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "dsdnc: error: 'a.dsd' is not evaluated: its result file 'a_c.05.nc' would replace "
            "that of '--manifest'\n");
}

// Guards against a day file in a folder named by the day's date replacing
// the raw minute file it is evaluated from: that folder is known only once
// the header is read, so the day fails then, before anything is written.
TEST(DsdncArchive, ADatedFolderNeverTakesTheInputAsAResult) {
  const TempDir dir;
  const std::string raw = RainMinuteDay("23  Aug  2023");
  const fs::path folder = dir.path() / "net" / "2023";
  fs::create_directories(folder);
  WriteFile(folder / "a.dsd", raw);
  fs::create_hard_link(folder / "a.dsd", folder / "a_c.05.nc");
  const ProcessResult run = RunIn(dir.path(), {"--output-dir", "net/{year}", "net/2023/a"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "dsdnc: error: 'net/2023/a_c.05.nc' would write over 'net/2023/a.dsd', which this "
            "run reads\n");
  EXPECT_EQ(ReadFile(folder / "a.dsd"), raw);
  EXPECT_EQ(Listing(folder), (std::set<std::string>{"a.dsd", "a_c.05.nc"}));
}

}  // namespace
}  // namespace dsdeval
