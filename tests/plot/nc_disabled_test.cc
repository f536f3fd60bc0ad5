// A dsdplot built without netCDF (DSDEVAL_NETCDF=OFF) says so for the
// commands that need it, and still draws the text result files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot_run.h"

namespace {

// Guards against a build without netCDF failing obscurely on .nc files.
TEST(NcDisabledTest, NetcdfCommandsSayTheyAreNotBuiltIn) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"day_c.01.nc"},
        std::vector<std::string>{"--campaign", "out.svg", "day_c.01.nc"}}) {
    const dsdplot_test::Outcome run = dsdplot_test::RunDsdplot(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("not built into this dsdplot"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

}  // namespace
