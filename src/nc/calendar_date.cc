/*
 * Converts between dates and YYYY-MM-DD text, with IsCalendarDate as the one judge of which days
 * exist. ParseIsoDate checks the form, reads the three numbers and then asks it; IsoDate does not
 * check and relies on its caller.
 */
#include "nc/calendar_date.h"

#include <cstdint>

namespace dsdeval {

namespace {

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; IsCalendarDate tests that first.
std::int32_t DaysInMonth(std::int32_t year, std::int32_t month) {
  static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// The digits of text[first, first + count) as a number; nothing if any
// byte is not a digit.
std::optional<std::int32_t> Digits(std::string_view text, std::size_t first, std::size_t count) {
  // At most four digits are asked for here, so the value cannot overflow.
  std::int32_t value = 0;
  for (const char c : text.substr(first, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

void AppendPadded(std::string& out, std::int32_t value, int width) {
  std::string digits = std::to_string(value);
  // Padding only lengthens: 7 at width 2 gives "07", while a longer number stays whole.
  if (digits.size() < static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  }
  out += digits;
}

}  // namespace

bool IsCalendarDate(const DayDate& date) {
  if (date.jahr < 1 || date.jahr > 9999) return false;
  if (date.monat < 1 || date.monat > 12) return false;
  return date.itag >= 1 && date.itag <= DaysInMonth(date.jahr, date.monat);
}

std::optional<DayDate> ParseIsoDate(std::string_view text) {
  // The length is tested first, so that text[4] and text[7] exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<std::int32_t> year = Digits(text, 0, 4);
  const std::optional<std::int32_t> month = Digits(text, 5, 2);
  const std::optional<std::int32_t> day = Digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  const DayDate date{*day, *month, *year};
  if (!IsCalendarDate(date)) return std::nullopt;
  return date;
}

std::string IsoDate(const DayDate& date) {
  std::string text;
  AppendPadded(text, date.jahr, 4);
  text += '-';
  AppendPadded(text, date.monat, 2);
  text += '-';
  AppendPadded(text, date.itag, 2);
  return text;
}

}  // namespace dsdeval
