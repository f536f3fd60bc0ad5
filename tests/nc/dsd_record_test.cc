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
#include "nc/quantity_values.h"
#include "support/programs.h"
#include "support/recording_reporter.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

constexpr std::size_t kBands = physics::kRadarBands.size();

struct EvaluatedDay {
  explicit EvaluatedDay(std::int32_t k) : pass(k) {
    const std::string path = dsdtest::ExampleDay().string();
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
// Guards against a value entry without its function, or a station part
// whose presence the writer cannot tell: every quantity has values, and
// exactly those present only when known say when they are.
TEST(QuantityValueTableTest, EveryQuantityHasItsValues) {
  for (const dayfile::Variable& v : dayfile::DayFileSchema().variables) {
    SCOPED_TRACE(std::string(v.name));
    const QuantityValues& entry = ValueEntry(v.quantity);
    EXPECT_EQ(entry.quantity, v.quantity);
    EXPECT_NE(entry.values, nullptr);
    EXPECT_EQ(entry.known != nullptr, v.presence == dayfile::Presence::kWhenKnown);
    EXPECT_FALSE(entry.interval != nullptr && entry.band != nullptr);
  }
}

TEST(DsdRecordTest, SBandReflectivityOfTheExampleDayIsCloseToTheRayleighZ) {
  for (const std::int32_t k : {1, 5}) {
    const EvaluatedDay day(k);
    const std::vector<physics::SizeClass> classes = FileClasses(day.tables);
    const DsdRecord r = RecordDsd(day.pass, classes, BandScattering(classes, 10.0));
    int compared = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(day.pass.intervals); ++i) {
      if (!(day.pass.rain_rate[i] >= 1.0f)) continue;
      ++compared;
      const double difference =
          static_cast<double>(r.Of(dayfile::Quantity::kRadarReflectivity)[i * kBands]) -
          static_cast<double>(day.pass.reflectivity[i]);
      sum += difference;
      EXPECT_LT(difference, 0.05) << "k " << k << " interval " << i;
      EXPECT_GT(difference, k == 1 ? -0.7 : -0.3) << "k " << k << " interval " << i;
    }
    ASSERT_GT(compared, 10) << "k " << k;
    EXPECT_NEAR(sum / compared, 0.0, 0.3) << "k " << k;
  }
}

// A pass of 5-minute intervals without a drop in any of `class_count`
// classes and without rain, for a test to put its drops into.
PassRecord DryPass(std::size_t class_count) {
  PassRecord pass(5);
  pass.nd.assign(static_cast<std::size_t>(pass.intervals) * class_count, 0.0f);
  pass.rain_rate.assign(static_cast<std::size_t>(pass.intervals), 0.0f);
  return pass;
}

// Without drops the concentration, the energy flux and the attenuation are
// truly 0; every diameter, the shape, dBZ and the energy per mm are unknown.
TEST(DsdRecordTest, AnIntervalWithoutDropsHoldsZeroOnlyWhereZeroIsTrue) {
  const ClassTables tables = BuildClassTables();
  const std::vector<physics::SizeClass> classes = FileClasses(tables);
  PassRecord pass = DryPass(classes.size());
  // A second interval with drops of one class only: no spread, so no mu.
  pass.nd[classes.size() + 7] = 120.0f;
  pass.rain_rate[1] = 0.4f;
  const DsdRecord r = RecordDsd(pass, classes, BandScattering(classes, 10.0));
  EXPECT_EQ(r.Of(dayfile::Quantity::kTotalConcentration)[0], 0.0f);
  EXPECT_EQ(r.Of(dayfile::Quantity::kKineticEnergyFlux)[0], 0.0f);
  for (const std::vector<float>* v :
       {&r.Of(dayfile::Quantity::kMassWeightedDiameter),
        &r.Of(dayfile::Quantity::kMassSpectrumWidth),
        &r.Of(dayfile::Quantity::kNormalizedIntercept), &r.Of(dayfile::Quantity::kGammaShape),
        &r.Of(dayfile::Quantity::kGammaSlope), &r.Of(dayfile::Quantity::kMedianVolumeDiameter),
        &r.Of(dayfile::Quantity::kMaximumDiameter),
        &r.Of(dayfile::Quantity::kKineticEnergyPerMm)}) {
    EXPECT_EQ((*v)[0], kUndefinedFloat);
  }
  for (std::size_t b = 0; b < kBands; ++b) {
    EXPECT_EQ(r.Of(dayfile::Quantity::kRadarReflectivity)[b], kUndefinedFloat) << b;
    EXPECT_EQ(r.Of(dayfile::Quantity::kSpecificAttenuation)[b], 0.0f) << b;
    EXPECT_LT(r.Of(dayfile::Quantity::kRadarReflectivity)[kBands + b], 60.0f) << b;
    EXPECT_GT(r.Of(dayfile::Quantity::kSpecificAttenuation)[kBands + b], 0.0f) << b;
  }
  EXPECT_EQ(r.Of(dayfile::Quantity::kMassWeightedDiameter)[1], tables.dm[8]);
  EXPECT_EQ(r.Of(dayfile::Quantity::kMassSpectrumWidth)[1], 0.0f);
  EXPECT_EQ(r.Of(dayfile::Quantity::kGammaShape)[1], kUndefinedFloat);
  EXPECT_EQ(r.Of(dayfile::Quantity::kMaximumDiameter)[1], tables.dg[9]);
  EXPECT_NE(r.Of(dayfile::Quantity::kKineticEnergyPerMm)[1], kUndefinedFloat);
}

// Guards against a parameter stored from the wrong sum or under another's
// name, the energy with the fall speed of a neighbouring class, and the
// energy per mm from a rain rate in other units. One interval, drops in
// classes 3 (N = 1000) and 10 (N = 20) of the day files' classes; the
// expected values were worked out with numpy, independently of this code:
// the class table built in single precision as the evaluation builds it
// (class 3: D 0.6384, dD 0.0672, v 2.62761 m/s, 0.6048..0.672 mm; class 10:
// D 1.4616, dD 0.1176, v 5.36473 m/s, 1.4028..1.5204 mm), then in double
// M_n = sum N D^n dD, Dm = M4/M3, sigma_m^2 = sum N D^3 dD (D - Dm)^2 / M3,
// mu = (Dm/sigma_m)^2 - 4, Lambda = (4 + mu)/Dm, Nw = 4^4/6 M3^5/M4^4, D50
// linear in the class where the mass sum passes M3/2, and the energy flux
// sum N dD v (1/2) (1000 pi D^3/6) v^2 * 3600. With the fall speeds of
// classes 2 and 9 the flux would be 1.0468 instead of 1.3676 J m-2 h-1.
// The rain rate handed over is the volume flux of the same N(D),
// sum N dD v pi/6 D^3 * 3.6e-3 = 0.160861 mm/h, so the energy per mm is the
// mass-weighted (1/2) v^2, 8.5018 J m-2 mm-1.
TEST(DsdRecordTest, ParametersOfTwoClassesHaveTheirWorkedOutValues) {
  const ClassTables tables = BuildClassTables();
  const std::vector<physics::SizeClass> classes = FileClasses(tables);
  PassRecord pass = DryPass(classes.size());
  const std::size_t i = 3;
  pass.nd[i * classes.size() + 2] = 1000.0f;
  pass.nd[i * classes.size() + 9] = 20.0f;
  const float rate = 0.16086116507115847f;
  pass.rain_rate[i] = rate;
  const DsdRecord r = RecordDsd(pass, classes, BandScattering(classes, 10.0));
  const struct {
    const char* name;
    float value;
    double expected;
  } kCases[] = {
      {"Nt", r.Of(dayfile::Quantity::kTotalConcentration)[i], 69.552004337310791},
      {"Dm", r.Of(dayfile::Quantity::kMassWeightedDiameter)[i], 0.88189174973770135},
      {"sigma_m", r.Of(dayfile::Quantity::kMassSpectrumWidth)[i], 0.37570492017588908},
      {"mu", r.Of(dayfile::Quantity::kGammaShape)[i], 1.5098121744766075},
      {"Lambda", r.Of(dayfile::Quantity::kGammaSlope)[i], 6.2477193783878526},
      {"Nw", r.Of(dayfile::Quantity::kNormalizedIntercept)[i], 1751.3436284871843},
      {"D50", r.Of(dayfile::Quantity::kMedianVolumeDiameter)[i], 0.65251282112709641},
      {"Dmax", r.Of(dayfile::Quantity::kMaximumDiameter)[i], 1.5203999280929565},
      {"kinetic_energy_flux", r.Of(dayfile::Quantity::kKineticEnergyFlux)[i], 1.3676052175524394},
      {"kinetic_energy_per_mm", r.Of(dayfile::Quantity::kKineticEnergyPerMm)[i],
       1.3676052175524394 / static_cast<double>(rate)},
  };
  for (const auto& c : kCases) {
    EXPECT_NEAR(static_cast<double>(c.value), c.expected, 2e-6 * c.expected) << c.name;
  }
  EXPECT_NEAR(static_cast<double>(r.Of(dayfile::Quantity::kKineticEnergyPerMm)[i]), 8.5018, 1e-4);
}

}  // namespace
}  // namespace dsdeval
