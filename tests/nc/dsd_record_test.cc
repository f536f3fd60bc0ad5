// The per-interval drop size parameters of a pass as dsdnc stores them: the
// S-band reflectivity of the example day against the evaluation's Rayleigh
// Z, and what an interval without drops holds.
#include "nc/dsd_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "evaluation/pass.h"
#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "support/programs.h"
#include "support/recording_reporter.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

constexpr std::size_t kBands = physics::kRadarBands.size();

struct EvaluatedDay {
  explicit EvaluatedDay(std::int32_t k) : pass(k) {
    const std::string path = (dsdtest::SourceDir() / "examples" / "day.dsd").string();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    EXPECT_TRUE(file) << path;
    if (!file) return;
    LineReader reader(file.get());
    dsdtest::RecordingReporter reporter;
    DayDate date;
    EXPECT_TRUE(ReadDay(reader, tables, *grid, date, reporter).ok());
    PassRecorder recorder(pass);
    const std::array<PassSink*, 1> sinks = {&recorder};
    EXPECT_TRUE(EvaluatePass(*grid, tables, k, sinks).ok());
  }

  ClassTables tables = BuildClassTables();
  std::unique_ptr<DayGrid> grid = std::make_unique<DayGrid>();
  PassRecord pass;
};

// At S band (10.7 cm) the drops of the example day are small against the
// wavelength, so the Mie reflectivity is close to the Rayleigh sum
// N D^6 dD that the evaluation forms: |K_w|^2 at 10 C is 0.9311 against the
// 0.93 assumed (+0.005 dB), and Mie lies below Rayleigh by 0.07 dB at 2 mm,
// 0.31 dB at 4 mm, 0.52 dB at 5 mm and 0.67 dB at 5.5 mm (the series of
// mpmath's Bessel functions, as in the physics tests). So every interval
// lies at most 0.7 dB below Z and never above it; intervals of 5 minutes,
// where the few large drops are averaged with many small ones, and the
// mean over the 1-minute intervals stay within 0.3 dB.
TEST(DsdRecordTest, SBandReflectivityOfTheExampleDayIsCloseToTheRayleighZ) {
  for (const std::int32_t k : {1, 5}) {
    const EvaluatedDay day(k);
    const std::vector<physics::SizeClass> classes = FileClasses(day.tables);
    const DsdRecord r = RecordDsd(day.pass, classes, physics::ClassScattering(classes, 10.0));
    int compared = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(day.pass.intervals); ++i) {
      if (!(day.pass.rain_rate[i] >= 1.0f)) continue;
      ++compared;
      const double difference = static_cast<double>(r.reflectivity[i * kBands]) -
                                static_cast<double>(day.pass.reflectivity[i]);
      sum += difference;
      EXPECT_LT(difference, 0.05) << "k " << k << " interval " << i;
      EXPECT_GT(difference, k == 1 ? -0.7 : -0.3) << "k " << k << " interval " << i;
    }
    ASSERT_GT(compared, 10) << "k " << k;
    EXPECT_NEAR(sum / compared, 0.0, 0.3) << "k " << k;
  }
}

// Without drops the concentration, the energy flux and the attenuation are
// truly 0; every diameter, the shape, dBZ and the energy per mm are unknown.
TEST(DsdRecordTest, AnIntervalWithoutDropsHoldsZeroOnlyWhereZeroIsTrue) {
  PassRecord pass(5);
  const ClassTables tables = BuildClassTables();
  const std::vector<physics::SizeClass> classes = FileClasses(tables);
  pass.nd.assign(static_cast<std::size_t>(pass.intervals) * classes.size(), 0.0f);
  pass.rain_rate.assign(static_cast<std::size_t>(pass.intervals), 0.0f);
  // A second interval with drops of one class only: no spread, so no mu.
  pass.nd[classes.size() + 7] = 120.0f;
  pass.rain_rate[1] = 0.4f;
  const DsdRecord r = RecordDsd(pass, classes, physics::ClassScattering(classes, 10.0));
  EXPECT_EQ(r.nt[0], 0.0f);
  EXPECT_EQ(r.kinetic_energy_flux[0], 0.0f);
  for (const std::vector<float>* v :
       {&r.dm, &r.sigma_m, &r.nw, &r.mu, &r.lambda, &r.d50, &r.dmax, &r.kinetic_energy_per_mm}) {
    EXPECT_EQ((*v)[0], kUndefinedFloat);
  }
  for (std::size_t b = 0; b < kBands; ++b) {
    EXPECT_EQ(r.reflectivity[b], kUndefinedFloat) << b;
    EXPECT_EQ(r.specific_attenuation[b], 0.0f) << b;
    EXPECT_LT(r.reflectivity[kBands + b], 60.0f) << b;
    EXPECT_GT(r.specific_attenuation[kBands + b], 0.0f) << b;
  }
  EXPECT_EQ(r.dm[1], tables.dm[8]);
  EXPECT_EQ(r.sigma_m[1], 0.0f);
  EXPECT_EQ(r.mu[1], kUndefinedFloat);
  EXPECT_EQ(r.dmax[1], tables.dg[9]);
  EXPECT_NE(r.kinetic_energy_per_mm[1], kUndefinedFloat);
}

}  // namespace
}  // namespace dsdeval
