/*
 * Checks, prints and numbers dates with integer arithmetic alone, without the system's time
 * functions or time zones. The two conversions are inverses built on the same March-based year and
 * the same offset, so a change to one needs its match in the other. Neither checks its input.
 */
#include "dayread/calendar.h"

#include <cstdio>

namespace dsdplot {

namespace {

bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1..12, as it indexes the table unchecked.
std::int32_t DaysInMonth(std::int32_t year, std::int32_t month) {
  constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsValidDate(const CalendarDate& date) {
  // The month's range is tested before DaysInMonth() uses it as an index.
  return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

std::string FormatDate(const CalendarDate& date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year),
                static_cast<int>(date.month), static_cast<int>(date.day));
  return text;
}

// The day count of the proleptic Gregorian calendar, in eras of 400 years
// (146097 days); years are counted from March so that the leap day comes
// last and the day of the year follows from the month alone.
std::int32_t DayNumber(const CalendarDate& date) {
  const std::int32_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so a negative year is shifted first to round down: -1 gives
  // era -1 and year 399 of it.
  const std::int32_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int32_t year_of_era = y - era * 400;
  const std::int32_t month_index = date.month > 2 ? date.month - 3 : date.month + 9;
  const std::int32_t day_of_year = (153 * month_index + 2) / 5 + date.day - 1;
  const std::int32_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CalendarDate DateOfDayNumber(std::int32_t days) {
  const std::int32_t z = days + 719468;
  const std::int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int32_t day_of_era = z - era * 146097;
  // Leap days are taken out before dividing by 365; the era's last day, 146096, becomes 145999 and
  // so stays in year 399.
  const std::int32_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int32_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int32_t month_index = (5 * day_of_year + 2) / 153;
  CalendarDate date;
  date.day = day_of_year - (153 * month_index + 2) / 5 + 1;
  date.month = month_index < 10 ? month_index + 3 : month_index - 9;
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

}  // namespace dsdplot
