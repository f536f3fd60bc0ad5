#include "netcdf/netcdf_file.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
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

// Guards against whole chunks deflated outside HDF5 that read back as
// other values or outside the filter pipeline readers expect (shuffle and
// deflate at level 1), a record variable left without its length, and
// string writes outside the library losing or mangling a value.
TEST(NetcdfFileTest, DeflatedChunksAndStringsReadBack) {
  dsdtest::TempDir dir;
  const std::string path = dir.File("large.nc");
  constexpr std::size_t kRows = 1440;
  constexpr std::size_t kColumns = 6;
  std::vector<float> grid(kRows * kColumns);
  std::vector<std::int32_t> series(kRows);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<float>(i % 97) * 0.25f;
  for (std::size_t i = 0; i < series.size(); ++i) series[i] = static_cast<std::int32_t>(i * i);
  const std::vector<std::string> bands = {"S", "C", "X \xc3\xa9"};
  {
    FileBuilder nc("large.nc", path);
    const int time = nc.Dimension("time", NC_UNLIMITED);
    const int band = nc.Dimension("band", kColumns);
    const int three = nc.Dimension("three", bands.size());
    const int g = nc.Variable("grid", NC_FLOAT, {time, band});
    nc.Store(g, {kRows, kColumns}, 4, true);
    const int s = nc.Variable("series", NC_INT, {time});
    nc.Store(s, {kRows}, 4, true);
    const int names = nc.Variable("names", NC_STRING, {three});
    const int station = nc.Variable("station", NC_STRING, {});
    nc.EndDefinitions();
    nc.Put(g, {kRows, kColumns}, grid.data());
    nc.Put(s, {kRows}, series.data());
    nc.Put(names, {bands.size()}, bands);
    nc.Put(station, {}, std::string("Station \xc3\xbc"));
    std::string no_bytes;
    ASSERT_TRUE(nc.Finish(no_bytes).ok());
  }
  FileReader reader("large.nc");
  ASSERT_TRUE(reader.Open(path).ok());
  const int id = reader.id();
  int time = -1;
  std::size_t length = 0;
  ASSERT_EQ(nc_inq_dimid(id, "time", &time), NC_NOERR);
  ASSERT_EQ(nc_inq_dimlen(id, time, &length), NC_NOERR);
  EXPECT_EQ(length, kRows);
  int g = -1;
  int s = -1;
  ASSERT_EQ(nc_inq_varid(id, "grid", &g), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "series", &s), NC_NOERR);
  std::vector<float> grid_back(grid.size());
  std::vector<int> series_back(series.size());
  ASSERT_EQ(nc_get_var_float(id, g, grid_back.data()), NC_NOERR);
  ASSERT_EQ(nc_get_var_int(id, s, series_back.data()), NC_NOERR);
  EXPECT_EQ(grid_back, grid);
  EXPECT_TRUE(std::equal(series.begin(), series.end(), series_back.begin()));
  for (const int var : {g, s}) {
    int shuffle = 0;
    int deflate = 0;
    int level = 0;
    ASSERT_EQ(nc_inq_var_deflate(id, var, &shuffle, &deflate, &level), NC_NOERR);
    EXPECT_EQ(shuffle, 1);
    EXPECT_EQ(deflate, 1);
    EXPECT_EQ(level, 1);
  }
  int names = -1;
  int station = -1;
  ASSERT_EQ(nc_inq_varid(id, "names", &names), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "station", &station), NC_NOERR);
  std::vector<char*> texts(bands.size());
  ASSERT_EQ(nc_get_var_string(id, names, texts.data()), NC_NOERR);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), bands);
  nc_free_string(texts.size(), texts.data());
  char* text = nullptr;
  ASSERT_EQ(nc_get_var_string(id, station, &text), NC_NOERR);
  EXPECT_STREQ(text, "Station \xc3\xbc");
  nc_free_string(1, &text);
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
