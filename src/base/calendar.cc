/*
 * Converts between calendar dates and day numbers counted from 1970-01-01, and reads and writes
 * dates as text. The text readers share one path: fixed-width digit groups are parsed into a date
 * that may name no day, and IsCalendarDate() then decides whether it is kept. The day-number
 * arithmetic does no checking of its own, so its callers must hold a valid date or day number
 * first.
 */
#include "base/calendar.h"

#include <cstdio>

namespace dsdeval {

namespace {

bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table unchecked, so it must be 1 to 12; IsCalendarDate() tests the month
// before it calls this.
std::int32_t DaysInMonth(std::int32_t year, std::int32_t month) {
  static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The number of `count` digits of text from `at`; nothing if the text is
// shorter or a byte is no digit.
std::optional<std::int32_t> Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Testing `at` first keeps the unsigned subtraction from wrapping.
  if (at > text.size() || count > text.size() - at) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text.substr(at, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsDigit(std::string_view text, std::size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// The date written at `at` as YYYY-MM-DD or YYYYMMDD; *end is where it stops.
std::optional<CalendarDate> DateAt(std::string_view text, std::size_t at, std::size_t* end) {
  const std::optional<std::int32_t> year = Digits(text, at, 4);
  if (!year) return std::nullopt;
  const bool dashed = at + 4 < text.size() && text[at + 4] == '-';
  const std::size_t month_at = at + (dashed ? 5 : 4);
  const std::size_t day_at = month_at + (dashed ? 3 : 2);
  // A dash after the year demands one after the month, so 2024-0115 is refused.
  if (dashed && !(month_at + 2 < text.size() && text[month_at + 2] == '-')) return std::nullopt;
  const std::optional<std::int32_t> month = Digits(text, month_at, 2);
  const std::optional<std::int32_t> day = Digits(text, day_at, 2);
  if (!month || !day) return std::nullopt;
  *end = day_at + 2;
  return CalendarDate{*year, *month, *day};
}

}  // namespace

bool IsCalendarDate(const CalendarDate& date) {
  return date.year >= kFirstYear && date.year <= kLastYear && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

// In eras of 400 years (146097 days); years are counted from March so that
// the leap day comes last and the day of the year follows from the month
// alone. Years 1..9999 keep every term positive.
std::int32_t DaysFromCivil(const CalendarDate& date) {
  const std::int32_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int32_t era = y / 400;
  const std::int32_t year_of_era = y - era * 400;
  const std::int32_t month_index = date.month > 2 ? date.month - 3 : date.month + 9;
  // Month lengths from March on follow this integer formula: January has index 10, so 1 January is
  // day (1530 + 2) / 5 + 1 - 1 = 306.
  const std::int32_t day_of_year = (153 * month_index + 2) / 5 + date.day - 1;
  const std::int32_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is the day count from 1 March of year 0 to 1970-01-01, which therefore yields 0.
  return era * 146097 + day_of_era - 719468;
}

CalendarDate CivilFromDays(std::int32_t days) {
  const std::int32_t z = days + 719468;
  const std::int32_t era = z / 146097;
  const std::int32_t day_of_era = z - era * 146097;
  // The corrections take out leap days before dividing by 365. On the era's last day, 146096, they
  // give (146096 - 100 + 4 - 1) / 365 = 399; without the final term it would be 400.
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

bool IsDayNumber(std::int64_t days) {
  // The comparison is made in 64 bits, so a value too large for CivilFromDays() is rejected before
  // it is narrowed.
  return days >= DaysFromCivil({kFirstYear, 1, 1}) && days <= DaysFromCivil({kLastYear, 12, 31});
}

std::string IsoDate(const CalendarDate& date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year),
                static_cast<int>(date.month), static_cast<int>(date.day));
  return text;
}

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
  std::size_t end = 0;
  if (text.size() != 10 || text[4] != '-') return std::nullopt;
  const std::optional<CalendarDate> date = DateAt(text, 0, &end);
  if (!date || end != text.size() || !IsCalendarDate(*date)) return std::nullopt;
  return date;
}

std::optional<CalendarDate> DateInName(std::string_view file) {
  const std::size_t slash = file.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
  for (std::size_t at = 0; at < name.size(); ++at) {
    // Starting only at the head of a digit run keeps the tail of a longer number from passing as a
    // date.
    if (at > 0 && IsDigit(name, at - 1)) continue;
    std::size_t end = 0;
    const std::optional<CalendarDate> date = DateAt(name, at, &end);
    if (date && !IsDigit(name, end) && IsCalendarDate(*date)) return date;
  }
  return std::nullopt;
}

}  // namespace dsdeval
