// The result files and the console summary as a user of the built program
// sees them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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
using dsdtest::ReadFile;
using dsdtest::ResultNames;
using dsdtest::RunDsdevalIn;
using dsdtest::TempDir;
using dsdtest::WriteFile;
using dsdtest::ZeroRainSummary;

using dsdtest::kColumnHeader;
using dsdtest::kDiameterLine;
using dsdtest::kNote;
using dsdtest::kSpectrumTitle;

// The four header lines of a raw minute file for 17 Jun 2024, and a few
// minute lines that hold no drops worth keeping: an ombrometer reading only,
// and a minute of 9 drops.
std::string DryDay() {
  std::string date_line(38, ' ');
  date_line += "17  Jun  2024";
  return "header 1\r\nheader 2\r\n" + date_line +
         "\r\nheader 4\r\n"
         "10 15 0 0 50\r\n"
         "10 16 0 0 20 -100 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
}

// A day of 600 rainy minutes from 00:00: more records than a write buffer
// holds, so that writing fails before the files are closed.
std::string WetDay() {
  std::string day = DryDay();
  for (int m = 0; m < 600; ++m) {
    day += std::to_string(m / 60) + " " + std::to_string(m % 60) +
           " 0 0 0 -100 0 0 0 0 0 0 0 0 0 50 0 0 0 0 0 0 0 0 0 0\r\n";
  }
  return day;
}

// What each of the six files of a day without drops holds, by name ending.
std::vector<std::pair<std::string, std::string>> DryDayFiles() {
  const std::string parameters = std::string(kNote) + std::string(kColumnHeader);
  const std::string spectrum =
      std::string(kSpectrumTitle) + std::string(kDiameterLine) + std::string(kNote);
  return {
      {"_c.01t", parameters},
      {"_c.01d", spectrum},
      {"_c.01s", ZeroRainSummary(0, 1) + std::string(kNote)},
      {"_c.05t", parameters},
      {"_c.05d", spectrum},
      {"_c.05s", ZeroRainSummary(0, 5) + std::string(kNote)},
  };
}

std::set<std::string> FilesBelow(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), dir).string());
  }
  return files;
}

// Guards against a dry day giving no files, missing headers, or NaN in its
// summaries.
TEST(ReportEndToEndTest, DayWithoutDropsWritesHeadersAndZeroSummaries) {
  const TempDir dir;
  WriteFile(dir.path() / "day.dsd", DryDay());
  const auto result = RunDsdevalIn(dir.path(), "day\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  // After the date line the console shows nothing but the two summaries,
  // each behind an empty line.
  const std::string date_line = " Disdrometer data from 17 6 2024\n";
  const std::size_t at = result.out.find(date_line);
  ASSERT_NE(at, std::string::npos) << result.out;
  EXPECT_EQ(result.out.substr(at + date_line.size()),
            "\n" + ZeroRainSummary(0, 1) + "\n" + ZeroRainSummary(0, 5));
  for (const auto& [ending, content] : DryDayFiles()) {
    EXPECT_EQ(ReadFile(dir.path() / ("day" + ending)), content) << ending;
  }
  EXPECT_EQ(kColumnHeader.size(), 89u);
  EXPECT_EQ(kDiameterLine.size(), 124u);
}

// Guards against longer old result files keeping their tail after a new run.
TEST(ReportEndToEndTest, ExistingResultFilesAreReplaced) {
  const TempDir dir;
  WriteFile(dir.path() / "day.dsd", DryDay());
  const std::string old(5000, '#');
  for (const auto& [ending, content] : DryDayFiles()) {
    WriteFile(dir.path() / ("day" + ending), old + "\n" + old + "\n");
  }
  const auto result = RunDsdevalIn(dir.path(), "day.dsd\n");
  EXPECT_EQ(result.exit_status, 0);
  for (const auto& [ending, content] : DryDayFiles()) {
    EXPECT_EQ(ReadFile(dir.path() / ("day" + ending)), content) << ending;
  }
}

// Guards against result files named after another part of the input's name
// than the stem before its first ".dsd".
TEST(ReportEndToEndTest, ResultFilesAreNamedAfterTheInput) {
  const std::string stem74(74, 'n');
  const struct {
    std::string typed;
    std::string input;  // the raw minute file, relative to the run's directory
    std::string stem;   // of the six result files
  } cases[] = {
      {"X", "X.dsd", "X"},
      {"data/day.dsd.old", "data/day.dsd.old", "data/day"},
      // The extension is looked for in the file's own name, not in its folders.
      {"a.dsd/b.dsd", "a.dsd/b.dsd", "a.dsd/b"},
      {"campaign.dsd/day2", "campaign.dsd/day2.dsd", "campaign.dsd/day2"},
      {stem74, stem74 + ".dsd", stem74},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const TempDir dir;
    fs::create_directories((dir.path() / c.input).parent_path());
    WriteFile(dir.path() / c.input, DryDay());
    const auto result = RunDsdevalIn(dir.path(), c.typed + "\n");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    std::set<std::string> expected = {c.input};
    for (const std::string& name : ResultNames(c.stem)) expected.insert(name);
    EXPECT_EQ(FilesBelow(dir.path()), expected);
  }
}

// A result file that cannot be created (a directory has its name) ends the
// run with an error report naming the file and the reason, in either pass
// and whether the day has records or not.
TEST(ReportEndToEndTest, UnwritableResultFileEndsTheRunWithAnError) {
  const struct {
    std::string name;
    bool wet;
  } cases[] = {
      {"day_c.01t", false}, {"day_c.05s", false}, {"day_c.01d", true}, {"day_c.05t", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.wet ? " wet" : " dry"));
    const TempDir dir;
    WriteFile(dir.path() / "day.dsd", c.wet ? WetDay() : DryDay());
    fs::create_directory(dir.path() / c.name);
    const auto result = RunDsdevalIn(dir.path(), "day\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "dsdeval: error: cannot create '" + c.name + "': " + std::strerror(EISDIR) + "\n");
    // No file of the run takes its name when one of them cannot (the
    // directory is not listed).
    EXPECT_EQ(FilesBelow(dir.path()), std::set<std::string>{"day.dsd"});
  }
}

}  // namespace
}  // namespace dsdeval
