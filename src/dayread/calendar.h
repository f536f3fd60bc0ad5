// Dates of the Gregorian calendar, for the days of a campaign.
//
// A CalendarDate orders like its text "YYYY-MM-DD". DayNumber() counts days
// from 1970-01-01 (negative before), so consecutive dates differ by one and
// a campaign's days can be laid out on one axis; DateOfDayNumber() undoes it.
#ifndef DSDEVAL_DAYREAD_CALENDAR_H_
#define DSDEVAL_DAYREAD_CALENDAR_H_

#include <cstdint>
#include <string>

namespace dsdplot {

struct CalendarDate {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1..12
  std::int32_t day = 0;    // 1..31
  auto operator<=>(const CalendarDate&) const = default;
};

// True for a date that exists (years 1..9999).
bool IsValidDate(const CalendarDate& date);

// "YYYY-MM-DD".
std::string FormatDate(const CalendarDate& date);

std::int32_t DayNumber(const CalendarDate& date);
CalendarDate DateOfDayNumber(std::int32_t days);

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_CALENDAR_H_
