// The independent computation of tools/crosscheck.py against the program:
// on the example day it must reproduce the golden files, and on a few
// hand-made days full of odd lines and edge values it must write what the
// built program writes. Skipped where no python3 is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/text_compare.h"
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
using dsdtest::SameText;
using dsdtest::SourceDir;
using dsdtest::TempDir;

// Runs the cross-check on `raw`, writing its six files and console.txt into
// `out`.
dsdtest::ProcessResult RunCrosscheck(const fs::path& raw, const fs::path& out) {
  dsdtest::Command command;
  command.program = "python3";
  command.args = {(SourceDir() / "tools" / "crosscheck.py").string(), raw.string(), out.string()};
  return dsdtest::RunProcess(command);
}

// Guards against the golden files drifting from what the independent
// cross-check computes for the example day.
TEST(Crosscheck, ExampleDayGivesTheGoldenFiles) {
  DSDTEST_NEED_CLIENT("python3", "python3");
  TempDir out;
  const dsdtest::ProcessResult check = RunCrosscheck(dsdtest::ExampleDay(), out.path());
  ASSERT_EQ(check.exit_status, 0) << check.out << check.err;

  const fs::path golden = dsdtest::ExampleGoldenDir();
  for (const std::string& name : ResultNames("day")) {
    const std::string expected = ReadFile(golden / name);
    ASSERT_FALSE(expected.empty()) << golden / name;
    EXPECT_TRUE(SameText(expected, ReadFile(out.path() / name))) << name;
  }
  EXPECT_TRUE(SameText(ReadFile(golden / "console.txt"), ReadFile(out.path() / "console.txt")))
      << "console";
}

class CrosscheckHandMadeDay : public ::testing::TestWithParam<const char*> {};

// Guards against the program departing from the independent cross-check on
// hand-made days of odd, extreme and infinite values.
TEST_P(CrosscheckHandMadeDay, ProgramWritesWhatTheCrosscheckComputes) {
  DSDTEST_NEED_CLIENT("python3", "python3");
  const std::string stem = GetParam();
  const fs::path raw = SourceDir() / "tests" / "e2e" / "crosscheck_days" / (stem + ".dsd");
  TempDir run_dir;
  TempDir out;
  fs::copy_file(raw, run_dir.path() / raw.filename());
  const dsdtest::ProcessResult run = RunDsdevalIn(run_dir.path(), stem + "\n");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const dsdtest::ProcessResult check = RunCrosscheck(raw, out.path());
  ASSERT_EQ(check.exit_status, 0) << check.out << check.err;

  for (const std::string& name : ResultNames(stem)) {
    const std::string expected = ReadFile(out.path() / name);
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(SameText(expected, ReadFile(run_dir.path() / name))) << name;
  }
  EXPECT_TRUE(SameText(ReadFile(out.path() / "console.txt"), run.out)) << "console";
}

INSTANTIATE_TEST_SUITE_P(Days, CrosscheckHandMadeDay,
                         ::testing::Values("odd", "wild", "edge1", "oneinf", "onezero"));

}  // namespace
}  // namespace dsdeval
