// The proleptic Gregorian calendar of the day files, years 1 to 9999.
//
// A CalendarDate is a year, month and day that may name no day (a raw
// file's header can give month 0 or 30 February): IsCalendarDate() says
// whether it does. DaysFromCivil() counts days from 1970-01-01 (negative
// before it), so that consecutive dates differ by one; CivilFromDays()
// undoes it. Every date of years 1 to 9999 maps to a day number and back
// exactly, and the minutes of a day since the epoch (MinutesSinceEpoch())
// fit a 64-bit integer throughout; 32 bits would end in the year 6053.
#ifndef DSDEVAL_BASE_CALENDAR_H_
#define DSDEVAL_BASE_CALENDAR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/instrument.h"

namespace dsdeval {

struct CalendarDate {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1..12
  std::int32_t day = 0;    // 1..31
  auto operator<=>(const CalendarDate&) const = default;
};

inline constexpr std::int32_t kFirstYear = 1;
inline constexpr std::int32_t kLastYear = 9999;

// The epoch of every time axis: "minutes since 1970-01-01 00:00:00".
inline constexpr std::string_view kEpochMinutesUnits = "minutes since 1970-01-01 00:00:00";

// Whether `date` names a day of years 1 to 9999.
bool IsCalendarDate(const CalendarDate& date);

// Days from 1970-01-01. Precondition: IsCalendarDate(date).
std::int32_t DaysFromCivil(const CalendarDate& date);

// The date `days` after 1970-01-01. Precondition: `days` is the day number
// of a date of years 1 to 9999.
CalendarDate CivilFromDays(std::int32_t days);

// Whether `days` is the day number of a date of years 1 to 9999.
bool IsDayNumber(std::int64_t days);

// The minutes from the epoch to the date's midnight.
inline std::int64_t MinutesSinceEpoch(const CalendarDate& date) {
  return std::int64_t{DaysFromCivil(date)} * kMinutesPerDay;
}

// "YYYY-MM-DD", zero-padded (a year below 1000 with leading zeros).
std::string IsoDate(const CalendarDate& date);

// The date of a text of exactly the form YYYY-MM-DD; nothing when the text
// has another form or names no day.
std::optional<CalendarDate> ParseIsoDate(std::string_view text);

// The first date written YYYY-MM-DD or YYYYMMDD in a file's own name (the
// part after its last '/') that is not part of a longer run of digits and
// names a day; nothing when the name holds none.
std::optional<CalendarDate> DateInName(std::string_view file);

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_CALENDAR_H_
