#include "netcdf/netcdf_file.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

using dsdeval::netcdf::FileBuilder;
using dsdeval::netcdf::FileReader;

// Guards against a file that the builder filled reading back as other
// values, or the reader not finding what was defined (a value written at a
// wrong place, a shape lost between definition and write).
TEST(NetcdfFileTest, BuiltFileReadsBackItsValues) {
  dsdtest::TempDir dir;
  const std::string path = dir.File("built.nc");
  {
    FileBuilder nc("built.nc", path);
    const int time = nc.Dimension("time", NC_UNLIMITED);
    const int nv = nc.Dimension("nv", 2);
    const int var = nc.Variable("bounds", NC_INT, {time, nv});
    nc.Store(var, {3, 2}, 4, true);
    nc.Text(var, "long_name", "start and end");
    nc.EndDefinitions();
    const std::vector<std::int32_t> values = {1, 2, 3, 4, 5, 6};
    nc.Put(var, {3, 2}, values.data());
    std::string no_bytes;
    ASSERT_TRUE(nc.Finish(no_bytes).ok());
  }
  FileReader reader("built.nc");
  ASSERT_TRUE(reader.Open(path).ok());
  int var = -1;
  ASSERT_EQ(nc_inq_varid(reader.id(), "bounds", &var), NC_NOERR);
  std::vector<int> back(6);
  ASSERT_EQ(nc_get_var_int(reader.id(), var, back.data()), NC_NOERR);
  EXPECT_EQ(back, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  char text[32] = {};
  ASSERT_EQ(nc_get_att_text(reader.id(), var, "long_name", text), NC_NOERR);
  EXPECT_STREQ(text, "start and end");
}

// Guards against a failure that loses the file's name or the step, or a
// later call overwriting the first failure with its own.
TEST(NetcdfFileTest, FirstFailureNamesTheFileAndStep) {
  FileBuilder nc("day_c.01.nc", std::string());  // in memory
  nc.Dimension("time", 4);
  nc.Dimension("time", 5);  // a name in use
  nc.Dimension("other", 0);
  std::string bytes;
  const dsdeval::Status status = nc.Finish(bytes);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            std::string("cannot build 'day_c.01.nc': time: ") + nc_strerror(NC_ENAMEINUSE));
}

// Guards against a reader failure that names the path it was handed (a
// descriptor's) instead of the user's name, or takes any file for netCDF.
TEST(NetcdfFileTest, ReaderFailuresNameTheFile) {
  dsdtest::TempDir dir;
  const std::string path = dir.File("x");
  dsdtest::WriteFile(path, "not netCDF at all\n");
  FileReader reader("2024-06-03_c.01.nc");
  const dsdeval::Status opened = reader.Open(path);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message().rfind("cannot read '2024-06-03_c.01.nc': not a netCDF file: ", 0), 0u)
      << opened.message();
  EXPECT_EQ(reader.Check(NC_ENOTVAR, "variable", "rain_rate").message(),
            std::string("cannot read '2024-06-03_c.01.nc': variable 'rain_rate': ") +
                nc_strerror(NC_ENOTVAR));
  EXPECT_TRUE(reader.Check(NC_NOERR, "variable", "rain_rate").ok());
}

}  // namespace
