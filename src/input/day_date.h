// The date of the day, as the header of the raw minute file gives it.
#ifndef DSDEVAL_INPUT_DAY_DATE_H_
#define DSDEVAL_INPUT_DAY_DATE_H_

#include <cstdint>

namespace dsdeval {

struct DayDate {
  std::int32_t itag = 0;   // day of the month
  std::int32_t monat = 0;  // month 1..12, 0 when the name matched none
  std::int32_t jahr = 0;   // year
};

}  // namespace dsdeval

#endif  // DSDEVAL_INPUT_DAY_DATE_H_
