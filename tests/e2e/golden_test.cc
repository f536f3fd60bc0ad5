// The example day evaluated by the built program: its six result files and
// its console text must equal the checked-in golden files byte for byte.
// The golden files agree with the independent computation in
// tools/crosscheck.py (crosscheck_test.cc holds them to it).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "e2e/text_compare.h"
#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/result_texts.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::ExampleGoldenDir;
using dsdtest::ReadFile;
using dsdtest::ResultNames;
using dsdtest::RunDsdevalIn;
using dsdtest::SameText;
using dsdtest::TempDir;

std::string ReadGolden(const std::string& name) {
  const fs::path file = ExampleGoldenDir() / name;
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
  const std::string text = ReadFile(file);
  EXPECT_FALSE(text.empty()) << file;
  return text;
}

// Guards against any byte of the six files or the console of the example day
// changing.
TEST(ExampleDayGolden, ResultFilesAndConsoleEqualGoldenFiles) {
  TempDir dir;
  fs::copy_file(dsdtest::ExampleDay(), dir.path() / "day.dsd");

  const dsdtest::ProcessResult run = RunDsdevalIn(dir.path(), "day\n");

  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(SameText(ReadGolden("console.txt"), run.out)) << "standard output";
  std::set<std::string> expected_files{"day.dsd"};
  for (const std::string& name : ResultNames("day")) {
    expected_files.insert(name);
    EXPECT_TRUE(SameText(ReadGolden(name), ReadFile(dir.path() / name))) << name;
  }
  EXPECT_EQ(dsdtest::Listing(dir.path()), expected_files);
}

}  // namespace
}  // namespace dsdeval
