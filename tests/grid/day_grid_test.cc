#include "grid/day_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/raw_file.h"
#include "report/console_report.h"
#include "support/captured.h"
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

// Guards against a grid that starts with stale values or accepts a minute
// outside 0..1439.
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

// Guards against slots that overlap, so that writing one minute changes
// another.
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

// Guards against a write past either end of the day's array.
TEST(DayGridDeathTest, AMinuteOutsideTheDayIsNeverWritten) {
  const auto grid = std::make_unique<DayGrid>();
  EXPECT_DEATH(grid->slot(-1).ntropf = 1, "");
  EXPECT_DEATH(grid->slot(1440).ntropf = 1, "");
}

// The grid as the input phase leaves it after a sequence of minute lines.
class FilledGridTest : public ::testing::Test {
 protected:
  // The lines are lines 5, 6, ... of the file; `console` receives what the
  // input phase shows on the console.
  std::unique_ptr<DayGrid> Fill(const std::vector<std::string>& lines,
                                std::string* console = nullptr) {
    auto grid = std::make_unique<DayGrid>();
    LineState state;
    const dsdtest::Captured shown;
    const dsdtest::Captured diagnostics;
    EXPECT_NE(shown.get(), nullptr);
    EXPECT_NE(diagnostics.get(), nullptr);
    ConsoleReporter reporter(shown.get(), diagnostics.get(), "day.dsd");
    std::int64_t number = 5;
    for (const std::string& line : lines) {
      ProcessMinuteLine(line, number++, tables_, state, *grid, reporter);
    }
    if (console != nullptr) *console = shown.Text();
    return grid;
  }

  const ClassTables tables_ = BuildClassTables();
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

// Guards against an accepted minute's counts landing in the wrong slot or
// spilling into others.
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

// Guards against an off-by-one at 00:00 and 23:59.
TEST_F(FilledGridTest, FirstAndLastMinuteOfTheDay) {
  const auto grid = Fill({"0 0 0 0 90 -100 1 1 5 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
                          "23 59 0 0 90 -100 1 1 5 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"});
  const auto alone = Fill({kAccepted1015});
  EXPECT_TRUE(SameSlot(grid->slot(0), alone->slot(615)));
  EXPECT_TRUE(SameSlot(grid->slot(1439), alone->slot(615)));
  EXPECT_TRUE(IsZero(grid->slot(1)));
  EXPECT_TRUE(IsZero(grid->slot(1438)));
}

// A later line for a minute replaces only what it writes: the ombrometer
// value always; the drop total, the corrected total and N(D) only when it
// is accepted, and then all of them, as if it stood alone. One case for
// every kind of line that can land on a minute already written.
TEST_F(FilledGridTest, LaterLineForTheSameMinuteOverwritesWhatItWrites) {
  // 24 fields for the minute after 10:14: the counts of kOther1015.
  const std::string other_short24 = "0 0 120 -100 0 0 0 0 0 0 0 0 0 12 0 0 0 0 0 0 0 0 0 0";
  // Only the ombrometer value of 10:14, so that a short form lands on 10:15.
  const std::string reading1014 = "10 14 0 0 0";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const std::string* counts_of;  // the line alone whose counts 10:15 holds; none when null
    float ombro615;
    float ombro616;
    std::string console;
  };
  // The two accepted lines differ in every entry, so that it shows whose
  // counts a slot holds.
  ASSERT_NE(Fill({kAccepted1015})->slot(615).ntropf, Fill({kOther1015})->slot(615).ntropf);
  ASSERT_NE(Fill({kAccepted1015})->slot(615).spekt, Fill({kOther1015})->slot(615).spekt);
  const Case cases[] = {
      {"accepted, then accepted", {kAccepted1015, kOther1015}, &kOther1015, 12.0f, 0.0f, ""},
      {"accepted, then too few drops",
       {kAccepted1015, kTooFew1015},
       &kAccepted1015,
       -0.3f,
       0.0f,
       ""},
      {"accepted, then the test signal",
       {kAccepted1015, kSignal1015},
       &kAccepted1015,
       -0.3f,
       0.0f,
       " 10 15 test signal 12 12\n"},
      {"accepted, then five fields",
       {kAccepted1015, kNoCounts1015},
       &kAccepted1015,
       -0.3f,
       0.0f,
       ""},
      {"accepted, then a short form of 3 fields",
       {kAccepted1015, reading1014, kShort},
       &kAccepted1015,
       12.0f,
       0.0f,
       ""},
      {"accepted, then an accepted short form of 24 fields",
       {kAccepted1015, reading1014, other_short24},
       &kOther1015,
       12.0f,
       0.0f,
       ""},
      {"too few drops, then accepted",
       {kTooFew1015, kAccepted1015},
       &kAccepted1015,
       9.0f,
       0.0f,
       ""},
      {"the test signal, then accepted",
       {kSignal1015, kAccepted1015},
       &kAccepted1015,
       9.0f,
       0.0f,
       " 10 15 test signal 12 12\n"},
      {"too few drops alone", {kTooFew1015}, nullptr, -0.3f, 0.0f, ""},
      // The short form after 10:15 is for 10:16 and leaves 10:15 alone.
      {"accepted, then a short form for the next minute",
       {kAccepted1015, kShort},
       &kAccepted1015,
       9.0f,
       12.0f,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string console;
    const auto grid = Fill(c.lines, &console);
    MinuteSlot expected;
    if (c.counts_of != nullptr) expected = Fill({*c.counts_of})->slot(615);
    expected.ombro = c.ombro615;
    EXPECT_TRUE(SameSlot(grid->slot(615), expected))
        << "ntropf " << grid->slot(615).ntropf << ", ombro " << grid->slot(615).ombro;
    MinuteSlot next;
    next.ombro = c.ombro616;
    EXPECT_TRUE(SameSlot(grid->slot(616), next)) << grid->slot(616).ombro;
    EXPECT_EQ(console, c.console);
  }
}

}  // namespace
}  // namespace dsdeval
