#include "grid/day_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/raw_file.h"
#include "report/console_report.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

bool IsZero(const MinuteSlot& s) {
  if (s.ntropf != 0 || s.nktropf != 0 || s.ombro != 0.0f) return false;
  for (const float v : s.spekt) {
    if (v != 0.0f) return false;
  }
  return true;
}

bool SameSlot(const MinuteSlot& a, const MinuteSlot& b) {
  return a.ntropf == b.ntropf && a.nktropf == b.nktropf && a.ombro == b.ombro && a.spekt == b.spekt;
}

TEST(DayGridTest, StartsZeroAndHasExactlyTheMinutesOfTheDay) {
  const auto grid = std::make_unique<DayGrid>();
  for (std::int32_t m = 0; m < 1440; ++m) {
    ASSERT_TRUE(DayGrid::HasSlot(m)) << m;
    ASSERT_TRUE(IsZero(grid->slot(m))) << m;
  }
  for (const std::int32_t m : {-1, 1440, 1441, INT32_MIN, INT32_MAX}) {
    EXPECT_FALSE(DayGrid::HasSlot(m)) << m;
  }
}

TEST(DayGridTest, EachMinuteHasItsOwnSlot) {
  const auto grid = std::make_unique<DayGrid>();
  grid->slot(0).ntropf = 1;
  grid->slot(1439).ombro = 2.0f;
  grid->slot(615).spekt[20] = 3.0f;
  for (std::int32_t m = 0; m < 1440; ++m) {
    if (m == 0 || m == 615 || m == 1439) continue;
    ASSERT_TRUE(IsZero(grid->slot(m))) << m;
  }
  EXPECT_EQ(grid->slot(0).ntropf, 1);
  EXPECT_EQ(grid->slot(1439).ombro, 2.0f);
  EXPECT_EQ(grid->slot(615).spekt[20], 3.0f);
  EXPECT_EQ(grid->slot(615).spekt[19], 0.0f);
}

TEST(DayGridDeathTest, AMinuteOutsideTheDayIsNeverWritten) {
  const auto grid = std::make_unique<DayGrid>();
  EXPECT_DEATH(grid->slot(-1).ntropf = 1, "");
  EXPECT_DEATH(grid->slot(1440).ntropf = 1, "");
}

// The grid as the input phase leaves it after a sequence of minute lines.
class FilledGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::tmpfile();
    diagnostics_ = std::tmpfile();
    ASSERT_NE(console_, nullptr);
    ASSERT_NE(diagnostics_, nullptr);
  }
  void TearDown() override {
    std::fclose(console_);
    std::fclose(diagnostics_);
  }

  std::unique_ptr<DayGrid> Fill(const std::vector<std::string>& lines) {
    auto grid = std::make_unique<DayGrid>();
    LineState state;
    ConsoleReporter reporter(console_, diagnostics_, "day.dsd");
    std::int64_t number = 5;
    for (const std::string& line : lines) {
      ProcessMinuteLine(line, number++, tables_, state, *grid, reporter);
    }
    return grid;
  }

  const ClassTables tables_ = BuildClassTables();
  std::FILE* console_ = nullptr;
  std::FILE* diagnostics_ = nullptr;
};

// hour, minute, wind, temperature, ombrometer, activity, 20 counts.
// Accepted: 24 drops, 3 of them in classes 6 to 8.
const std::string kAccepted1015 = "10 15 0 0 90 -100 1 1 5 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
// Accepted as well, with other counts and another ombrometer reading.
const std::string kOther1015 = "10 15 0 0 120 -100 0 0 0 0 0 0 0 0 0 12 0 0 0 0 0 0 0 0 0 0";
// Rejected: 9 drops only.
const std::string kTooFew1015 = "10 15 0 0 -3 -100 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
// Rejected: all drops in classes 6 to 8, as the test signal.
const std::string kSignal1015 = "10 15 0 0 -3 -100 0 0 0 0 0 4 4 4 0 0 0 0 0 0 0 0 0 0 0 0";
// Hour, minute, wind, temperature, ombrometer: no counts.
const std::string kNoCounts1015 = "10 15 0 0 -3";
// Short form without counts: wind, temperature, ombrometer.
const std::string kShort = "0 0 120";

TEST_F(FilledGridTest, AnAcceptedMinuteFillsItsSlotOnly) {
  const auto grid = Fill({kAccepted1015});
  const MinuteSlot& s = grid->slot(615);
  EXPECT_EQ(s.ntropf, 24);
  EXPECT_FLOAT_EQ(s.ombro, 9.0f);
  for (std::size_t i = 1; i <= 20; ++i) EXPECT_GT(s.spekt[i], 0.0f) << "class " << i;
  for (std::int32_t m = 0; m < 1440; ++m) {
    if (m != 615) {
      ASSERT_TRUE(IsZero(grid->slot(m))) << m;
    }
  }
}

TEST_F(FilledGridTest, FirstAndLastMinuteOfTheDay) {
  const auto grid = Fill({"0 0 0 0 90 -100 1 1 5 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
                          "23 59 0 0 90 -100 1 1 5 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"});
  const auto alone = Fill({kAccepted1015});
  EXPECT_TRUE(SameSlot(grid->slot(0), alone->slot(615)));
  EXPECT_TRUE(SameSlot(grid->slot(1439), alone->slot(615)));
  EXPECT_TRUE(IsZero(grid->slot(1)));
  EXPECT_TRUE(IsZero(grid->slot(1438)));
}

// A later line for a minute replaces only the entries it writes: the
// ombrometer value always, the totals and N(D) only when it is accepted.
TEST_F(FilledGridTest, LaterLinesOverwriteEntryByEntry) {
  const auto accepted = Fill({kAccepted1015});
  const auto other = Fill({kOther1015});
  const MinuteSlot& first = accepted->slot(615);
  ASSERT_FALSE(SameSlot(first, other->slot(615)));

  {
    SCOPED_TRACE("short form after 10:15 writes the ombrometer value of 10:16 only");
    const auto grid = Fill({kAccepted1015, kShort});
    EXPECT_TRUE(SameSlot(grid->slot(615), first));
    MinuteSlot expected;
    expected.ombro = 12.0f;
    EXPECT_TRUE(SameSlot(grid->slot(616), expected)) << grid->slot(616).ombro;
  }
  {
    SCOPED_TRACE("second accepted line stands whole");
    const auto grid = Fill({kAccepted1015, kOther1015});
    EXPECT_TRUE(SameSlot(grid->slot(615), other->slot(615)));
    EXPECT_EQ(grid->slot(615).ntropf, 12);
  }
  for (const std::string& later : {kTooFew1015, kSignal1015, kNoCounts1015}) {
    SCOPED_TRACE("rejected or count-free line after the accepted one: " + later);
    const auto grid = Fill({kAccepted1015, later});
    MinuteSlot expected = first;
    expected.ombro = -3 * 0.1f;
    EXPECT_TRUE(SameSlot(grid->slot(615), expected)) << grid->slot(615).ombro;
  }
  {
    SCOPED_TRACE("a rejected line alone writes only the ombrometer value");
    const auto grid = Fill({kTooFew1015});
    MinuteSlot expected;
    expected.ombro = -3 * 0.1f;
    EXPECT_TRUE(SameSlot(grid->slot(615), expected));
  }
}

}  // namespace
}  // namespace dsdeval
