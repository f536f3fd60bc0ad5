#include "tables/class_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace dsdeval {
namespace {

// The nominal boundaries of the instrument, in mm, before the reduction.
constexpr std::array<float, 22> kNominal = {
    0.0f,  0.4f, 0.56f, 0.72f, 0.8f,  0.9f,  0.97f, 1.11f, 1.31f, 1.5f,  1.67f,
    1.81f, 2.1f, 2.42f, 2.68f, 3.03f, 3.28f, 3.69f, 4.11f, 4.47f, 4.92f, 5.52f};

class ClassTablesTest : public ::testing::Test {
 protected:
  const ClassTables t = BuildClassTables();
};

TEST_F(ClassTablesTest, OnlyTheFirstTwentyBoundariesAreReduced) {
  EXPECT_EQ(NominalBoundaries(), kNominal);
  for (int i = 1; i <= 20; ++i) {
    volatile float reduced = kNominal[i] * 0.84f;
    EXPECT_EQ(t.dg[i], reduced) << "boundary " << i;
  }
  EXPECT_EQ(t.dg[21], 5.52f);
  EXPECT_EQ(t.area, 0.005f);
  EXPECT_EQ(t.tint, 60.0f);
}

// Every entry recomputed here one rounded single-precision step at a time,
// in the order of the build; the tables must match bit for bit.
TEST_F(ClassTablesTest, EveryEntryMatchesAStepwiseSinglePrecisionRecomputation) {
  std::array<float, 22> dg{};
  for (int i = 1; i <= 21; ++i) dg[i] = kNominal[i];
  for (int i = 1; i <= 20; ++i) {
    volatile float p = dg[i] * 0.84f;
    dg[i] = p;
  }
  std::array<float, 21> dm{};
  for (int i = 1; i <= 20; ++i) {
    volatile float sum = dg[i] + dg[i + 1];
    volatile float mean = sum * 0.5f;
    volatile float square = mean * mean;
    volatile float cube = square * mean;
    volatile float sixth = cube * cube;
    volatile float width = dg[i + 1] - dg[i];
    volatile float arg = mean * 0.6f;
    volatile float e = std::exp(-arg);
    volatile float scaled = 10.3f * e;
    volatile float speed = 9.65f - scaled;
    volatile float d1 = width * speed;
    volatile float d2 = d1 * 0.005f;
    volatile float d3 = d2 * 60.0f;
    volatile float factor = 1.0f / d3;
    dm[i] = mean;
    EXPECT_EQ(t.dm[i], mean) << "class " << i;
    EXPECT_EQ(t.dm3[i], cube) << "class " << i;
    EXPECT_EQ(t.dm6[i], sixth) << "class " << i;
    EXPECT_EQ(t.dwidth[i], width) << "class " << i;
    EXPECT_EQ(t.vel[i], speed) << "class " << i;
    EXPECT_EQ(t.rdwvel[i], factor) << "class " << i;
  }
  for (int i = 1; i <= 20; ++i) {
    volatile float tmk = dm[i] * 0.85f;
    volatile float shifted = dm[i] + -0.25f;
    volatile float divisor = shifted * 0.85f;
    for (int j = 1; j <= 20; ++j) {
      float expected = 0.0f;
      if (!(dm[j] < tmk)) {
        volatile float q = dm[j] / divisor;
        expected = std::log(q);
      }
      EXPECT_EQ(t.smk[i][j], expected) << "smk(" << i << ", " << j << ")";
    }
  }
}

// Class 20 spans from the reduced 4.92 mm to the nominal 5.52 mm.
TEST_F(ClassTablesTest, ExtremeClassesHaveTheirDocumentedSizes) {
  EXPECT_NEAR(t.dm[1], (0.4 * 0.84 + 0.56 * 0.84) * 0.5, 1e-5);  // 0.4032
  EXPECT_NEAR(t.dm[20], (4.92 * 0.84 + 5.52) * 0.5, 1e-5);       // 4.8264
  EXPECT_NEAR(t.dwidth[20], 5.52 - 4.92 * 0.84, 1e-5);           // 1.3872
  EXPECT_NEAR(t.dwidth[1], (0.56 - 0.4) * 0.84, 1e-5);
  // Fall speeds and concentration factors of the smallest and largest class.
  EXPECT_NEAR(t.vel[1], 9.65 - 10.3 * std::exp(-0.4032 * 0.6), 1e-4);
  EXPECT_NEAR(t.vel[20], 9.65 - 10.3 * std::exp(-4.8264 * 0.6), 1e-4);
  EXPECT_NEAR(t.rdwvel[1], 1.0 / (0.1344 * (9.65 - 10.3 * std::exp(-0.4032 * 0.6)) * 0.3), 1e-2);
  EXPECT_NEAR(t.rdwvel[20], 1.0 / (1.3872 * (9.65 - 10.3 * std::exp(-4.8264 * 0.6)) * 0.3),
              1e-4);
  EXPECT_NEAR(t.smk[1][1], std::log(0.4032 / ((0.4032 - 0.25) * 0.85)), 1e-4);    // about 1.13
  EXPECT_NEAR(t.smk[20][20], std::log(4.8264 / ((4.8264 - 0.25) * 0.85)), 1e-4);  // about 0.22
}

TEST_F(ClassTablesTest, MeanDiametersWithTwoDecimals) {
  const char* const kExpected[] = {"0.40", "0.54", "0.64", "0.71", "0.79", "0.87", "1.02",
                                   "1.18", "1.33", "1.46", "1.64", "1.90", "2.14", "2.40",
                                   "2.65", "2.93", "3.28", "3.60", "3.94", "4.83"};
  for (int i = 1; i <= 20; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t.dm[i]));
    EXPECT_EQ(std::string(text), kExpected[i - 1]) << "class " << i;
  }
}

TEST_F(ClassTablesTest, PerClassEntriesArePositiveFiniteAndOrdered) {
  for (int i = 1; i <= 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(t.dm[i], 0.25f);
    if (i > 1) EXPECT_GT(t.dm[i], t.dm[i - 1]);
    for (const float value : {t.dwidth[i], t.vel[i], t.rdwvel[i], t.dm3[i], t.dm6[i]}) {
      EXPECT_TRUE(std::isfinite(value));
      EXPECT_GT(value, 0.0f);
    }
  }
}

// Row i is zero exactly in the columns whose mean diameter lies below
// 0.85 * dm(i). The lengths of these leading runs were worked out from the
// boundaries by hand; no column comes within 0.9% of its threshold.
TEST_F(ClassTablesTest, DeadTimeRowsStartWithTheirZeroRunAndArePositiveAfterIt) {
  constexpr std::array<int, 21> kZeroRun = {0, 0, 1,  2,  2,  3,  4,  5,  6,  7, 8,
                                            9, 10, 11, 12, 13, 14, 15, 16, 17, 19};
  for (int i = 1; i <= 20; ++i) {
    for (int j = 1; j <= 20; ++j) {
      SCOPED_TRACE(testing::Message() << "smk(" << i << ", " << j << ")");
      const float tmk = t.dm[i] * 0.85f;
      if (j <= kZeroRun[i]) {
        EXPECT_LT(t.dm[j], tmk);
        EXPECT_EQ(t.smk[i][j], 0.0f);
        EXPECT_FALSE(std::signbit(t.smk[i][j]));
      } else {
        EXPECT_GE(t.dm[j], tmk);
        EXPECT_TRUE(std::isfinite(t.smk[i][j]));
        EXPECT_GT(t.smk[i][j], 0.0f);
      }
    }
  }
}

}  // namespace
}  // namespace dsdeval
