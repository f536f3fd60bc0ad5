// The day's date as a calendar date, for the time axis of the netCDF files.
//
// The header of a raw minute file can give a date that names no day (month
// 0 from an unknown month name, day 0, 30 February, a year before 1); the
// text result files carry it as it is, but a time axis needs a real day.
// Dates are Gregorian, years 1 to 9999.
#ifndef DSDEVAL_NC_CALENDAR_DATE_H_
#define DSDEVAL_NC_CALENDAR_DATE_H_

#include <optional>
#include <string>
#include <string_view>

#include "input/day_date.h"

namespace dsdeval {

// Whether `date` names a day of the calendar.
bool IsCalendarDate(const DayDate& date);

// The date of a text of exactly the form YYYY-MM-DD; nothing when the text
// has another form or names no day.
std::optional<DayDate> ParseIsoDate(std::string_view text);

// YYYY-MM-DD, zero-padded. Precondition: IsCalendarDate(date).
std::string IsoDate(const DayDate& date);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_CALENDAR_DATE_H_
