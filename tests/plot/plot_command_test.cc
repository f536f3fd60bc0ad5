#include "plot/plot_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "test_files.h"

namespace dsdplot {
namespace {

using dsdplot_test::ScratchDir;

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
  ScratchDir dir;
  const std::string t = dir.CopyPass("fixture_c.01");
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir.File("fixture_c.01.svg") + "\n");
  EXPECT_TRUE(run.err.empty());
  const std::string svg = dsdplot_test::ReadText(dir.File("fixture_c.01.svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_EQ(dir.CountEnding(".part"), 0);
}

struct Failure {
  const char* name;
  std::function<void(const ScratchDir&)> spoil;
  const char* where;  // "FILE:LINE" or "FILE" that the message must name
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class PlotCommandFailureTest : public testing::TestWithParam<Failure> {};

TEST_P(PlotCommandFailureTest, ReportsTheFileAndLeavesNoPage) {
  ScratchDir dir;
  const std::string t = dir.CopyPass("fixture_c.01");
  GetParam().spoil(dir);
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out;
  const std::string prefix = "dsdplot: error: " + dir.File(GetParam().where) + ":";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_EQ(dir.CountEnding(".svg"), 0);
  EXPECT_EQ(dir.CountEnding(".part"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotCommandFailureTest,
    testing::Values(
        Failure{"missing_spectrum_file",
                [](const ScratchDir& d) { std::filesystem::remove(d.File("fixture_c.01d")); },
                "fixture_c.01d"},
        Failure{"truncated_record",
                [](const ScratchDir& d) {
                  dsdplot_test::ReplaceLine(d.File("fixture_c.01t"), 4, " 20240617 06:01  6.0167");
                },
                "fixture_c.01t:4"},
        Failure{"not_a_result_file",
                [](const ScratchDir& d) {
                  dsdplot_test::WriteText(d.File("fixture_c.01s"), "Dear diary,\nit rained.\n");
                },
                "fixture_c.01s:1"},
        Failure{"missing_interval_file",
                [](const ScratchDir& d) { std::filesystem::remove(d.File("fixture_c.01t")); },
                "fixture_c.01t"}),
    [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

TEST(PlotCommandTest, PageThatCannotBeWrittenIsAnError) {
  ScratchDir dir;
  const std::string t = dir.CopyPass("fixture_c.01");
  std::filesystem::create_directory(dir.File("fixture_c.01.svg"));
  std::filesystem::create_directory(dir.File("fixture_c.01.svg") + "/keep");
  const Outcome run = RunWith({t});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("dsdplot: error: " + dir.File("fixture_c.01.svg") + ": cannot write", 0),
            0u)
      << run.err;
  EXPECT_EQ(dir.CountEnding(".part"), 0);
}

// The installed program itself: exit status and streams.
TEST(PlotCommandTest, ProgramExitsWithTheStatusOfTheRun) {
  ScratchDir dir;
  const std::string t = dir.CopyPass("fixture_c.01");
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  const std::string run =
      std::string("'") + DSDPLOT_EXE + "' '" + t + "' >'" + out + "' 2>'" + err + "'";
  int status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dsdplot_test::ReadText(out), dir.File("fixture_c.01.svg") + "\n");
  std::filesystem::remove(dir.File("fixture_c.01.svg"));
  std::filesystem::remove(dir.File("fixture_c.01d"));
  status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(dsdplot_test::ReadText(err).find("fixture_c.01d: cannot open"), std::string::npos);
  EXPECT_EQ(dir.CountEnding(".svg"), 0);
}

}  // namespace
}  // namespace dsdplot
