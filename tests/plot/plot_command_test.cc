#include "plot/plot_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "test_files.h"

namespace dsdplot {
namespace {

using dsdplot_test::CopyPass;
using dsdplot_test::CountEnding;
using dsdtest::TempDir;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunWith(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunDsdplot(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(PlotCommandTest, HelpAndMissingArgumentShowTheUsage) {
  const Outcome help = RunWith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: dsdplot"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"a_c.01t", "b_c.01t"}}) {
    const Outcome run = RunWith(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("usage: dsdplot"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
}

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
  EXPECT_EQ(CountEnding(dir, ".part"), 0);
}

struct Failure {
  const char* name;
  std::function<void(const TempDir&)> spoil;
  const char* where;  // "FILE:LINE" or "FILE" that the message must name
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class PlotCommandFailureTest : public testing::TestWithParam<Failure> {};

TEST_P(PlotCommandFailureTest, ReportsTheFileAndLeavesNoPage) {
  TempDir dir;
  const std::string t = CopyPass(dir, "fixture_c.01");
  GetParam().spoil(dir);
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out;
  const std::string prefix = "dsdplot: error: " + dir.File(GetParam().where) + ":";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_EQ(CountEnding(dir, ".svg"), 0);
  EXPECT_EQ(CountEnding(dir, ".part"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotCommandFailureTest,
    testing::Values(
        Failure{"missing_spectrum_file",
                [](const TempDir& d) { std::filesystem::remove(d.File("fixture_c.01d")); },
                "fixture_c.01d"},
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
                "fixture_c.01t"}),
    [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

TEST(PlotCommandTest, PageThatCannotBeWrittenIsAnError) {
  TempDir dir;
  const std::string t = CopyPass(dir, "fixture_c.01");
  std::filesystem::create_directory(dir.File("fixture_c.01.svg"));
  std::filesystem::create_directory(dir.File("fixture_c.01.svg") + "/keep");
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("dsdplot: error: " + dir.File("fixture_c.01.svg") + ": cannot write", 0),
            0u)
      << run.err;
  EXPECT_EQ(CountEnding(dir, ".part"), 0);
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
  EXPECT_NE(run.err.find("fixture_c.01d: cannot open"), std::string::npos) << run.err;
  EXPECT_EQ(CountEnding(dir, ".svg"), 0);
}

}  // namespace
}  // namespace dsdplot
