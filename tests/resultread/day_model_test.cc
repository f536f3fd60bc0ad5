// Both readers of a day fill the same day model: the example day evaluated
// by dsdeval into its text result files and by dsdnc into its day files
// gives, for each pass, the same intervals with drops and the same values
// of every quantity both sources hold, to the precision the text files
// print.
#include "dayfile/day_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "dayfile/day_file_schema.h"
#include "dayread/nc_day_stream.h"
#include "resultread/result_reader.h"
#include "support/files.h"
#include "support/programs.h"

namespace {

using dsdeval::dayfile::DayModel;
using dsdeval::dayfile::Quantity;

// The decimals the text files print each quantity with (the result files'
// column layouts); half a unit of the last one is the text's rounding.
struct Printed {
  Quantity quantity;
  int decimals;
};
constexpr Printed kPrinted[] = {
    {Quantity::kRainRate, 2},
    {Quantity::kReflectivity, 1},
    {Quantity::kWaterContent, 1},
    {Quantity::kN0, 0},
    {Quantity::kD0, 2},
    {Quantity::kRainAmount, 1},
    {Quantity::kOmbrometerRate, 2},
    {Quantity::kOmbrometerAmount, 1},
    {Quantity::kNumberConcentration, 1},
    {Quantity::kDiameterCenter, 2},
    {Quantity::kPrecipitationAmount, 1},
    {Quantity::kMaxRainRate, 1},
    {Quantity::kZrA, 0},
    {Quantity::kZrB, 1},
    {Quantity::kZrIntervals, 0},
    {Quantity::kPrecipitationIntervals, 0},
};

int DecimalsOf(Quantity q) {
  for (const Printed& p : kPrinted) {
    if (p.quantity == q) return p.decimals;
  }
  return -1;
}

// Guards against the two readers filling the model differently: a quantity
// under another's key, an interval shifted by the stamp's convention (a
// 5-minute record stamped at its end), a day value taken from the wrong
// field, or intervals with drops that only one of them marks.
TEST(DayModelTest, TextAndDayFilesOfTheExampleDayGiveTheSameModel) {
  if (dsdtest::DsdncPath().empty()) GTEST_SKIP() << "built without netCDF: no dsdnc";
  const dsdtest::TempDir dir;
  std::filesystem::copy_file(dsdtest::ExampleDay(), dir.path() / "day.dsd");
  ASSERT_EQ(dsdtest::RunDsdevalIn(dir.path(), "day\n").exit_status, 0);
  ASSERT_EQ(dsdtest::RunProgram(dir.path(), {dsdtest::DsdncPath(), "day.dsd"}).exit_status, 0);

  for (const std::string k : {"01", "05"}) {
    SCOPED_TRACE(k + "-minute pass");
    const auto pass = dsdplot::ReadPass((dir.path() / ("day_c." + k + "t")).string());
    ASSERT_TRUE(pass.ok()) << pass.status().message();
    const DayModel text = dsdplot::ModelOfPass(pass.value());
    DayModel nc;
    const dsdeval::Status read =
        dsdplot::ReadNcDay((dir.path() / ("day_c." + k + ".nc")).string(), &nc);
    ASSERT_TRUE(read.ok()) << read.message();

    EXPECT_EQ(text.minutes, nc.minutes);
    EXPECT_EQ(text.intervals, nc.intervals);
    EXPECT_TRUE(text.dated);
    EXPECT_EQ(text.date, nc.date);
    ASSERT_EQ(text.with_drops, nc.with_drops);
    std::int32_t with_drops = 0;
    for (const auto marked : text.with_drops) with_drops += marked;
    EXPECT_GT(with_drops, 50);  // the example day rains for hours

    std::int32_t compared = 0;
    for (const dsdeval::dayfile::Variable& v : dsdeval::dayfile::DayFileSchema().variables) {
      if (!text.Holds(v.quantity) || !nc.Holds(v.quantity)) continue;
      SCOPED_TRACE(std::string(v.name));
      const int decimals = DecimalsOf(v.quantity);
      ASSERT_GE(decimals, 0) << "a quantity the text files hold without a known precision";
      // Half a unit of the last decimal, and what a float adds to it.
      const double step = 0.5 * std::pow(10.0, -decimals);
      const std::vector<double>& a = text[v.quantity];
      const std::vector<double>& b = nc[v.quantity];
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!std::isfinite(a[i])) continue;  // not given by the text files
        ASSERT_TRUE(std::isfinite(b[i])) << i << ": " << a[i];
        EXPECT_LE(std::fabs(a[i] - b[i]), step * (1.0 + 1e-6) + 1e-6 * std::fabs(b[i]))
            << i << ": text " << a[i] << ", day file " << b[i];
        ++compared;
      }
    }
    EXPECT_GT(compared, 1000);
    // a and b as the summary file writes them.
    EXPECT_FALSE(text.texts[static_cast<std::size_t>(Quantity::kZrA)].empty());
  }
}

}  // namespace
