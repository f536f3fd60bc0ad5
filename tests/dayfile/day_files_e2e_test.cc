// dsdnc's day files read by dsdplot: the writer and the reader of the same
// schema meet on real days, the example day and one with a logger gap.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/programs.h"

namespace {

namespace fs = std::filesystem;

class DayFilesEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(dsdtest::ExampleDay(), dir_.path() / "day.dsd");
    fs::copy_file(dsdtest::SourceDir() / "tests" / "nc" / "days" / "gap.dsd",
                  dir_.path() / "gap.dsd");
    const dsdtest::ProcessResult nc =
        dsdtest::RunProgram(dir_.path(), {dsdtest::DsdncPath(), "day", "gap"});
    ASSERT_EQ(nc.exit_status, 0) << nc.err;
  }

  // The page is well-formed XML, as a reader's parser sees it.
  void ExpectWellFormed(const std::string& page) {
    ASSERT_TRUE(fs::is_regular_file(dir_.path() / page)) << page;
    const dsdtest::ProcessResult check =
        dsdtest::RunProgram(dir_.path(), {"xmllint", "--noout", page});
    EXPECT_EQ(check.exit_status, 0) << page << ": " << check.err;
  }

  dsdtest::TempDir dir_;
};

// Guards against a day file that dsdnc writes and dsdplot refuses: a name,
// a type or a fill value that the two sides spell differently.
TEST_F(DayFilesEndToEndTest, DsdplotDrawsEveryDayFileOfDsdnc) {
  DSDTEST_NEED_CLIENT("xmllint", "libxml2-utils");
  for (const std::string stem : {"day_c.01", "day_c.05", "gap_c.01", "gap_c.05"}) {
    const dsdtest::ProcessResult plot =
        dsdtest::RunProgram(dir_.path(), {dsdtest::DsdplotPath(), stem + ".nc"});
    ASSERT_EQ(plot.exit_status, 0) << stem << ": " << plot.err;
    EXPECT_EQ(plot.err, "");
    ExpectWellFormed(stem + ".svg");
  }
}

// Guards against dsdnc's real day files (with and without a logger gap) that
// dsdplot cannot draw as a campaign.
TEST_F(DayFilesEndToEndTest, DsdplotDrawsTheDaysAsACampaign) {
  DSDTEST_NEED_CLIENT("xmllint", "libxml2-utils");
  for (const std::string k : {"01", "05"}) {
    const std::string page = "campaign_" + k + ".svg";
    const dsdtest::ProcessResult plot = dsdtest::RunProgram(
        dir_.path(),
        {dsdtest::DsdplotPath(), "--campaign", page, "day_c." + k + ".nc", "gap_c." + k + ".nc"});
    ASSERT_EQ(plot.exit_status, 0) << plot.err;
    EXPECT_EQ(plot.err, "");
    // The table has a line for each day.
    EXPECT_NE(plot.out.find("2023-08-23"), std::string::npos) << plot.out;
    EXPECT_NE(plot.out.find("2024-02-29"), std::string::npos) << plot.out;
    ExpectWellFormed(page);
  }
}

}  // namespace
