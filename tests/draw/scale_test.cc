#include "draw/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dsdplot {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DecadeCase {
  std::vector<double> values;
  std::int32_t max_decades;
  double lo;
  double hi;
};

// Guards against a logarithmic range taking zero, negative or non-finite
// values, or spanning more decades than the panel shows.
TEST(ScaleTest, DecadeRangeCoversThePositiveFiniteValues) {
  const std::vector<DecadeCase> cases{
      {{0.5, 20.0}, 5, 0.1, 100.0},
      {{10.0}, 5, 10.0, 100.0},                      // one value on a decade: one decade above it
      {{0.0, -3.0, 2.0, kNaN, kInf}, 5, 1.0, 10.0},  // zero, negatives, NaN, Inf ignored
      {{1.0e-6, 50.0}, 5, 1.0e-3, 100.0},            // cut from the bottom at five decades
      {{0.0, kNaN}, 5, 0.1, 100.0},                  // nothing to show: the fallback
  };
  for (const DecadeCase& c : cases) {
    const Range range = DecadeRange(c.values, c.max_decades, {0.1, 100.0});
    EXPECT_DOUBLE_EQ(range.lo, c.lo) << c.values.front();
    EXPECT_DOUBLE_EQ(range.hi, c.hi) << c.values.front();
  }
}

// Guards against a linear range that does not end on whole steps, or has no
// width for a single value.
TEST(ScaleTest, NiceRangeEndsOnWholeSteps) {
  Range r = NiceRange({23.0, 40.0, kNaN, -kInf}, false, {0.0, 1.0});
  EXPECT_DOUBLE_EQ(r.lo, 22.0);  // step 2
  EXPECT_DOUBLE_EQ(r.hi, 40.0);
  r = NiceRange({0.8, 2.0}, true, {0.0, 1.0});
  EXPECT_DOUBLE_EQ(r.lo, 0.0);
  EXPECT_DOUBLE_EQ(r.hi, 2.0);
  r = NiceRange({5.0}, false, {0.0, 1.0});  // a single value gets room around it
  EXPECT_LT(r.lo, 5.0);
  EXPECT_GT(r.hi, 5.0);
  r = NiceRange({kNaN}, true, {0.0, 3.0});
  EXPECT_DOUBLE_EQ(r.hi, 3.0);
}

// Guards against a range of no width (every value mapped to NaN) from one
// value so large that 1 is lost in its rounding, as a day of Z = 3e38 gives.
TEST(ScaleTest, NiceRangeOfOneHugeValueHasWidth) {
  for (const double v : {3.0e38, -3.0e38, 1.0e300}) {
    const Range r = NiceRange({v, v}, false, {0.0, 1.0});
    EXPECT_LT(r.lo, v);
    EXPECT_GT(r.hi, v);
    const double y = Scale::Linear(r, 100.0, 0.0).Map(v);
    EXPECT_GT(y, 0.0) << v;
    EXPECT_LT(y, 100.0) << v;
  }
}

// Guards against decade labels missing or minor ticks labelled.
TEST(ScaleTest, LogScaleLabelsDecadesAndLeavesOutWhatItCannotShow) {
  const Scale scale = Scale::Log({0.01, 100.0}, 200.0, 0.0);
  std::vector<std::string> labels;
  std::int32_t minor = 0;
  for (const Tick& tick : scale.Ticks()) {
    if (tick.label.empty()) {
      ++minor;
    } else {
      labels.push_back(tick.label);
    }
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.01", "0.1", "1", "10", "100"}));
  EXPECT_EQ(minor, 4 * 8);
  EXPECT_DOUBLE_EQ(scale.Map(1.0), 100.0);
  EXPECT_DOUBLE_EQ(scale.Map(100.0), 0.0);
  for (const double v : {0.0, -1.0, kNaN, kInf}) EXPECT_TRUE(std::isnan(scale.Map(v))) << v;
  EXPECT_FALSE(scale.Contains(0.001));
}

// Guards against tick labels with more or fewer decimals than their step.
TEST(ScaleTest, LinearTicksCarryTheDecimalsOfTheirStep) {
  std::vector<std::string> labels;
  for (const Tick& tick : Scale::Linear({0.0, 2.0}, 0.0, 1.0).Ticks()) labels.push_back(tick.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "0.5", "1.0", "1.5", "2.0"}));
  labels.clear();
  for (const Tick& tick : Scale::Linear({-10.0, 60.0}, 0.0, 1.0).Ticks()) {
    labels.push_back(tick.label);
  }
  EXPECT_EQ(labels.front(), "-10");
  EXPECT_EQ(labels.back(), "60");
  EXPECT_TRUE(std::isnan(Scale::Linear({0.0, 1.0}, 0.0, 1.0).Map(kNaN)));
}

// Guards against a tick at zero labelled "-0": a range that starts below
// zero gives its zero tick as -0.0 (ceil of a small negative quotient).
TEST(ScaleTest, ZeroTickIsLabelledWithoutASign) {
  const struct {
    Range range;
    const char* zero;
  } kCases[] = {{{-0.3, 2.0}, "0.0"}, {{-4.0, 30.0}, "0"}, {{-0.02, 0.2}, "0.00"}};
  for (const auto& c : kCases) {
    bool found = false;
    for (const Tick& tick : Scale::Linear(c.range, 0.0, 1.0).Ticks()) {
      EXPECT_NE(tick.label.front(), '-') << tick.label;
      if (tick.value == 0.0) {
        found = true;
        EXPECT_EQ(tick.label, c.zero);
      }
    }
    EXPECT_TRUE(found) << c.range.lo;
  }
  // Below zero the sign stays.
  EXPECT_EQ(Scale::Linear({-10.0, 60.0}, 0.0, 1.0).Ticks().front().label, "-10");
}

// Guards against a logarithmic axis that ends at the next 5 or decade where
// 2 times a decade would hold the data (an axis to 50 for a largest value of
// 15), and against its end at 2 or 5 left without a label.
TEST(ScaleTest, RoundLogRangeEndsAtTheFirstOneTwoOrFiveAboveTheData) {
  const struct {
    std::vector<double> values;
    double lo;
    double hi;
    std::vector<std::string> labels;
  } kCases[] = {
      {{3.0, 15.0}, 1.0, 20.0, {"1", "10", "20"}},
      {{0.03, 1.5}, 0.01, 2.0, {"0.01", "0.1", "1", "2"}},
      {{1.0, 20.0}, 1.0, 20.0, {"1", "10", "20"}},  // exactly 2 times a decade
      {{2.0, 40.0}, 1.0, 50.0, {"1", "10", "50"}},
      {{0.5, 10.0}, 0.1, 10.0, {"0.1", "1", "10"}},
      {{0.5, 100.0, 0.0, kNaN}, 0.1, 100.0, {"0.1", "1", "10", "100"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.values.back());
    const Range range = RoundLogRange(c.values, {1.0, 10.0});
    EXPECT_DOUBLE_EQ(range.lo, c.lo);
    EXPECT_DOUBLE_EQ(range.hi, c.hi);
    std::vector<std::string> labels;
    for (const Tick& tick : Scale::Log(range, 0.0, 1.0).Ticks()) {
      if (!tick.label.empty()) labels.push_back(tick.label);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

}  // namespace
}  // namespace dsdplot
