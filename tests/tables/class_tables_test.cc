#include "tables/class_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace dsdeval {
namespace {

// The nominal boundaries of the instrument, in mm, before the reduction.
constexpr std::array<float, 22> kNominal = {0.0f,  0.4f,  0.56f, 0.72f, 0.8f,  0.9f,  0.97f, 1.11f,
                                            1.31f, 1.5f,  1.67f, 1.81f, 2.1f,  2.42f, 2.68f, 3.03f,
                                            3.28f, 3.69f, 4.11f, 4.47f, 4.92f, 5.52f};

class ClassTablesTest : public ::testing::Test {
 protected:
  const ClassTables t = BuildClassTables();
};

// Guards against the 16% reduction reaching the upper bound of the last class
// (21) or the sampling area and interval.
TEST_F(ClassTablesTest, OnlyTheFirstTwentyBoundariesAreReduced) {
  EXPECT_EQ(NominalBoundaries(), kNominal);
  for (std::size_t i = 1; i <= 20; ++i) {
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
  for (std::size_t i = 1; i <= 21; ++i) dg[i] = kNominal[i];
  for (std::size_t i = 1; i <= 20; ++i) {
    volatile float p = dg[i] * 0.84f;
    dg[i] = p;
  }
  std::array<float, 21> dm{};
  for (std::size_t i = 1; i <= 20; ++i) {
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
  for (std::size_t i = 1; i <= 20; ++i) {
    volatile float tmk = dm[i] * 0.85f;
    volatile float shifted = dm[i] + -0.25f;
    volatile float divisor = shifted * 0.85f;
    for (std::size_t j = 1; j <= 20; ++j) {
      float expected = 0.0f;
      if (!(dm[j] < tmk)) {
        volatile float q = dm[j] / divisor;
        expected = std::log(q);
      }
      EXPECT_EQ(t.smk[i][j], expected) << "smk(" << i << ", " << j << ")";
    }
  }
}

// Class 20 spans from the reduced 4.92 mm to the nominal 5.52 mm, so it is
// far wider than the others. Reference values worked out by hand from the
// boundaries.
TEST_F(ClassTablesTest, ExtremeClassesHaveTheirDocumentedSizes) {
  struct Case {
    const char* what;
    float actual;
    float expected;
    float tolerance;
  };
  const Case cases[] = {
      {"dm(1) = (0.4 * 0.84 + 0.56 * 0.84) / 2", t.dm[1], 0.4032f, 1e-5f},
      {"dm(20) = (4.92 * 0.84 + 5.52) / 2", t.dm[20], 4.8264f, 1e-5f},
      {"dwidth(1) = (0.56 - 0.4) * 0.84", t.dwidth[1], 0.1344f, 1e-5f},
      {"dwidth(20) = 5.52 - 4.92 * 0.84", t.dwidth[20], 1.3872f, 1e-5f},
      {"vel(1)", t.vel[1], 1.56327f, 1e-4f},
      {"vel(20)", t.vel[20], 9.08090f, 1e-4f},
      {"rdwvel(1)", t.rdwvel[1], 15.8652f, 1e-2f},
      {"rdwvel(20)", t.rdwvel[20], 0.264613f, 1e-5f},
      {"smk(1, 1)", t.smk[1][1], 1.13021f, 1e-4f},
      {"smk(20, 20)", t.smk[20][20], 0.215707f, 1e-4f},
  };
  for (const Case& c : cases) {
    EXPECT_LE(std::fabs(c.actual - c.expected), c.tolerance)
        << c.what << ": " << c.actual << " instead of about " << c.expected;
  }
}

// Guards against a changed mean diameter of a class, with two decimals as
// the spectrum file's header shows them.
TEST_F(ClassTablesTest, MeanDiametersWithTwoDecimals) {
  const char* const kExpected[] = {"0.40", "0.54", "0.64", "0.71", "0.79", "0.87", "1.02",
                                   "1.18", "1.33", "1.46", "1.64", "1.90", "2.14", "2.40",
                                   "2.65", "2.93", "3.28", "3.60", "3.94", "4.83"};
  for (std::size_t i = 1; i <= 20; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t.dm[i]));
    EXPECT_EQ(std::string(text), kExpected[i - 1]) << "class " << i;
  }
}

// Guards against a table entry that is zero, negative, infinite or out of
// order, which would poison every interval's moments.
TEST_F(ClassTablesTest, PerClassEntriesArePositiveFiniteAndOrdered) {
  for (std::size_t i = 1; i <= 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(t.dm[i], 0.25f);
    if (i > 1) {
      EXPECT_GT(t.dm[i], t.dm[i - 1]);
    }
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
  constexpr std::array<std::size_t, 21> kZeroRun = {0, 0,  1,  2,  2,  3,  4,  5,  6,  7, 8,
                                                    9, 10, 11, 12, 13, 14, 15, 16, 17, 19};
  for (std::size_t i = 1; i <= 20; ++i) {
    for (std::size_t j = 1; j <= 20; ++j) {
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
