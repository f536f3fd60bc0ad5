// A dsdplot built without netCDF (DSDEVAL_NETCDF=OFF) says so for the
// commands that need it, and still draws the text result files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "plot/plot_command.h"

namespace {

TEST(NcDisabledTest, NetcdfCommandsSayTheyAreNotBuiltIn) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"day_c.01.nc"},
        std::vector<std::string>{"--campaign", "out.svg", "day_c.01.nc"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(dsdplot::RunDsdplot(args, out, err), 1);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("not built into this dsdplot"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
  }
}

}  // namespace
