// Hand-made days in the netCDF layout of dsdnc, for the tests of dsdplot.
//
// A test states the values of its days in DayFixture and MakeDays() has
// nc_fixture.py (beside this file) lay them out as X_c.01.nc or X_c.05.nc,
// and, with a text stem, also as dsdeval's three text result files. Nothing
// is computed there but the running amounts, which the tests compute again
// themselves where they expect them.
#ifndef DSDEVAL_TESTS_PLOT_NC_DAYS_H_
#define DSDEVAL_TESTS_PLOT_NC_DAYS_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dsdtest {

struct FixtureInterval {
  std::int32_t index = 0;  // interval of the day, from 0
  float rate = 0.0f;       // R, mm/h
  float dbz = 0.0f;        // Z
  std::int32_t drops = 0;
  std::array<float, 20> nd{};
  float ombrometer = 0.0f;  // mm/h
  float d0 = 1.0f;
};

struct StatusRun {
  std::int32_t first = 0;  // minutes [first, end) of the day
  std::int32_t end = 0;
  std::string status;  // no_line, ombrometer_only, dry, too_few_drops, test_signal, accepted
};

struct FixtureStation {
  std::string name;
  std::optional<double> lat;
};

struct DayFixture {
  std::string path;  // the .nc file
  std::string date;  // YYYY-MM-DD
  std::int32_t k = 1;
  std::vector<FixtureInterval> intervals;                  // ascending index
  std::vector<std::pair<std::int32_t, float>> ombrometer;  // intervals without drops
  std::vector<StatusRun> status;                           // other minutes are dry
  float zr_a = 1.0f;
  float zr_b = 0.0f;
  std::int32_t zr_intervals = 0;
  std::optional<FixtureStation> station;
  std::vector<float> diameters;   // 20 mean diameters, or the instrument's
  std::string text_stem;          // also write STEM t, d and s when given
  std::vector<std::string> omit;  // variables left out of the file
};

// Writes the days; a failure of the writer fails the calling test.
void MakeDays(const std::filesystem::path& dir, const std::vector<DayFixture>& days);

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_PLOT_NC_DAYS_H_
