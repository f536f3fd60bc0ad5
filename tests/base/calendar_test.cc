// The Gregorian calendar of the day files' dates and time axes.
#include "base/calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dsdeval {
namespace {

struct DateCase {
  CalendarDate date;
  bool valid;
};

// Guards against a leap rule that forgets the 400-year exception (2000-02-29
// refused) or the 100-year one (1900-02-29 accepted), or takes another
// century rule (every 40 years: 1800 and 2200 are divisible by 40 but are no
// leap years), against months and days out of range, and against header
// dates that name no day (month 0 from an unknown month name) reaching a
// time axis.
TEST(CalendarTest, CalendarDatesFollowTheGregorianLeapRules) {
  const std::vector<DateCase> cases{
      {{2000, 2, 29}, true},  {{1900, 2, 29}, false}, {{2100, 2, 29}, false},
      {{2400, 2, 29}, true},  {{2024, 2, 29}, true},  {{2023, 2, 29}, false},
      {{2023, 2, 28}, true},  {{2024, 4, 30}, true},  {{2024, 4, 31}, false},
      {{2024, 12, 31}, true}, {{2024, 13, 1}, false}, {{2024, 0, 1}, false},
      {{2024, 6, 0}, false},  {{2024, 1, 32}, false}, {{1, 1, 1}, true},
      {{9999, 12, 31}, true}, {{0, 1, 1}, false},     {{10000, 1, 1}, false},
      {{-4, 2, 29}, false},   {{-12, 12, 31}, false}, {{1800, 2, 29}, false},
      {{2200, 2, 29}, false},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(IsCalendarDate(c.date), c.valid) << IsoDate(c.date);
  }
}

// Guards against day numbers and epoch minutes that skip or repeat a day
// around a leap day or the turn of a century, or that overflow toward the
// year 9999. The expected numbers are the day differences from 1970-01-01
// that Python's datetime.date gives, times 1440 for the minutes.
TEST(CalendarTest, DaysAndMinutesCountFromTheEpoch) {
  const struct {
    CalendarDate date;
    std::int32_t days;
    std::int64_t minutes;
  } cases[] = {
      {{1970, 1, 1}, 0, 0},
      {{1969, 12, 31}, -1, -1440},
      {{2000, 2, 29}, 11016, 15863040},
      {{2000, 3, 1}, 11017, 15864480},
      {{1900, 3, 1}, -25508, -36731520},
      {{2024, 6, 17}, 19891, 28643040},
      {{2100, 3, 1}, 47541, 68459040},
      {{1, 1, 1}, -719162, -1035593280},
      {{9999, 12, 31}, 2932896, 4223370240},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.date), c.days) << IsoDate(c.date);
    EXPECT_EQ(CivilFromDays(c.days), c.date) << c.days;
    EXPECT_EQ(MinutesSinceEpoch(c.date), c.minutes) << IsoDate(c.date);
  }
  EXPECT_TRUE(IsDayNumber(-719162));
  EXPECT_TRUE(IsDayNumber(2932896));
  EXPECT_FALSE(IsDayNumber(-719163));
  EXPECT_FALSE(IsDayNumber(2932897));
}

// Every date of years 1 to 9999 maps to the next day number and back, so a
// campaign axis has no hole and no fold anywhere in the range.
TEST(CalendarTest, ConsecutiveDatesHaveConsecutiveNumbers) {
  std::int32_t expected = DaysFromCivil({1, 1, 1});
  for (std::int32_t year = 1; year <= 9999; ++year) {
    for (std::int32_t month = 1; month <= 12; ++month) {
      for (std::int32_t day = 1; day <= 31; ++day) {
        const CalendarDate date{year, month, day};
        if (!IsCalendarDate(date)) continue;
        ASSERT_EQ(DaysFromCivil(date), expected) << IsoDate(date);
        ASSERT_EQ(CivilFromDays(expected), date) << expected;
        ++expected;
      }
    }
  }
  EXPECT_EQ(IsoDate({2000, 2, 29}), "2000-02-29");
  EXPECT_EQ(IsoDate({812, 7, 5}), "0812-07-05");
}

// Guards against --date taking a date that names no day, or another form.
TEST(CalendarTest, IsoDatesAreExactlyOfTheForm) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"2024-02-29", true},
               {"2000-02-29", true},
               {"1900-02-29", false},
               {"2023-02-29", false},
               {"2024-04-31", false},
               {"2024-12-31", true},
               {"0001-01-01", true},
               {"0000-01-01", false},
               {"2024-00-10", false},
               {"2024-13-01", false},
               {"2024-01-00", false},
               {"2024-1-01", false},
               {"2024-01-01 ", false},
               {"+024-01-01", false},
               {"2024/01/01", false},
               {"20240101", false},
               {"", false}};
  for (const auto& c : cases) {
    const std::optional<CalendarDate> date = ParseIsoDate(c.text);
    EXPECT_EQ(date.has_value(), c.valid) << c.text;
    if (date) {
      EXPECT_EQ(IsoDate(*date), c.text);
    }
  }
}

// Guards against a date taken from a folder, from inside a longer run of
// digits (a serial number), or one that names no day.
TEST(CalendarTest, DateInNameFindsOneIsoOrCompactDate) {
  const struct {
    const char* name;
    std::optional<CalendarDate> date;
  } cases[] = {
      {"2024-06-03.dsd", CalendarDate{2024, 6, 3}},
      {"station_20240603.dsd", CalendarDate{2024, 6, 3}},
      {"june/day_2024-06-03_c.01.nc", CalendarDate{2024, 6, 3}},
      {"2024-06-03/day.dsd", std::nullopt},
      {"day.dsd", std::nullopt},
      {"2024-02-30.dsd", std::nullopt},
      {"20230229.dsd", std::nullopt},
      {"120240603.dsd", std::nullopt},
      {"202406031.dsd", std::nullopt},
      {"2024-06-031.dsd", std::nullopt},
      {"2024-0603.dsd", std::nullopt},
      {"x12-20240603.dsd", CalendarDate{2024, 6, 3}},
      {"9999-12-31", CalendarDate{9999, 12, 31}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateInName(c.name), c.date) << c.name;
  }
}

}  // namespace
}  // namespace dsdeval
