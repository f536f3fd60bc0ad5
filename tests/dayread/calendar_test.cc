// The Gregorian calendar of the day files' dates.
#include "dayread/calendar.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsdplot {
namespace {

struct DateCase {
  CalendarDate date;
  bool valid;
};

// Guards against a leap rule that forgets the 400-year exception (2000-02-29
// refused) or the 100-year one (1900-02-29 accepted), or takes another
// century rule (every 40 years: 1800 and 2200 are divisible by 40 but are no
// leap years), and against months and days out of range.
TEST(CalendarTest, ValidDatesFollowTheGregorianLeapRules) {
  const std::vector<DateCase> cases{
      {{2000, 2, 29}, true},  {{1900, 2, 29}, false}, {{2100, 2, 29}, false},
      {{2400, 2, 29}, true},  {{2024, 2, 29}, true},  {{2023, 2, 29}, false},
      {{2023, 2, 28}, true},  {{2024, 4, 30}, true},  {{2024, 4, 31}, false},
      {{2024, 12, 31}, true}, {{2024, 13, 1}, false}, {{2024, 0, 1}, false},
      {{2024, 6, 0}, false},  {{2024, 1, 32}, false}, {{1, 1, 1}, true},
      {{9999, 12, 31}, true}, {{0, 1, 1}, false},     {{10000, 1, 1}, false},
      {{-4, 2, 29}, false},   {{1800, 2, 29}, false}, {{2200, 2, 29}, false},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(IsValidDate(c.date), c.valid) << FormatDate(c.date);
  }
}

// Guards against day numbers that skip or repeat a day around a leap day or
// the turn of a century. The expected numbers are the day differences from
// 1970-01-01 that Python's datetime.date gives.
TEST(CalendarTest, DayNumbersCountFromTheEpoch) {
  const std::vector<std::pair<CalendarDate, std::int32_t>> cases{
      {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},   {{2000, 2, 29}, 11016},
      {{2000, 3, 1}, 11017}, {{1900, 3, 1}, -25508}, {{2024, 6, 17}, 19891},
      {{2100, 3, 1}, 47541}, {{1, 1, 1}, -719162},   {{9999, 12, 31}, 2932896},
  };
  for (const auto& [date, number] : cases) {
    EXPECT_EQ(DayNumber(date), number) << FormatDate(date);
    EXPECT_EQ(DateOfDayNumber(number), date) << number;
  }
}

// Every valid date from 1899 to 2101 maps to the next day number and back,
// so a campaign axis has no hole and no fold.
TEST(CalendarTest, ConsecutiveDatesHaveConsecutiveNumbers) {
  std::int32_t expected = DayNumber({1899, 1, 1});
  for (std::int32_t year = 1899; year <= 2101; ++year) {
    for (std::int32_t month = 1; month <= 12; ++month) {
      for (std::int32_t day = 1; day <= 31; ++day) {
        const CalendarDate date{year, month, day};
        if (!IsValidDate(date)) continue;
        ASSERT_EQ(DayNumber(date), expected) << FormatDate(date);
        ASSERT_EQ(DateOfDayNumber(expected), date) << expected;
        ++expected;
      }
    }
  }
  EXPECT_EQ(FormatDate({2000, 2, 29}), "2000-02-29");
  EXPECT_EQ(FormatDate({812, 7, 5}), "0812-07-05");
}

}  // namespace
}  // namespace dsdplot
