// A day that passes CheckNcDay(), for the tests of the day's checks and
// of the reading processes to start from.
#ifndef DSDEVAL_TESTS_DAYREAD_GOOD_DAY_H_
#define DSDEVAL_TESTS_DAYREAD_GOOD_DAY_H_

#include <string>

#include "base/status.h"
#include "dayfile/day_file_schema.h"
#include "dayread/nc_day_check.h"
#include "dayread/nc_reader.h"

namespace dsdtest {

// Sets the minutes of each status of interval i.
inline void SetStatus(dsdplot::NcDay* day, std::size_t i, const dsdplot::StatusMinutes& minutes) {
  for (int s = 0; s < dsdeval::kMinuteStatuses; ++s) {
    (*day)[dsdeval::dayfile::MinutesOf(s)][i] = minutes[static_cast<std::size_t>(s)];
  }
}

// A dry day of `file` on 2024-06-01 in k-minute intervals holding what
// `content` reads, every quantity of the schema as long as its dimensions
// make it: all values 0, each minute dry, 20 classes of 1 mm from 0 mm,
// centres halfway.
inline dsdeval::Status GoodDay(const std::string& file, dsdplot::NcDay* day, std::int32_t k = 1,
                               dsdplot::NcContent content = dsdplot::NcContent::kWholeDay) {
  using dsdeval::dayfile::Quantity;
  *day = dsdplot::NcDay{};
  day->file = file;
  day->dated = true;
  day->date = {2024, 6, 1};
  day->minutes = k;
  day->intervals = 1440 / k;
  const auto n = static_cast<std::size_t>(day->intervals);
  for (const dsdeval::dayfile::Variable& v : dsdeval::dayfile::DayFileSchema().variables) {
    switch (dsdplot::ExtentOf(content, v, k)) {
      case dsdplot::Extent::kNone:
        break;
      case dsdplot::Extent::kAll:
        (*day)[v.quantity].assign(dsdplot::ValueCount(v, n), 0.0);
        break;
      case dsdplot::Extent::kLast:
        (*day)[v.quantity].assign(1, 0.0);
        break;
    }
  }
  day->with_drops.assign(n, 0);
  for (std::size_t c = 0; c < 20; ++c) {
    (*day)[Quantity::kDiameterCenter][c] = 0.5 + static_cast<double>(c);
    (*day)[Quantity::kDiameterLower][c] = static_cast<double>(c);
    (*day)[Quantity::kDiameterUpper][c] = static_cast<double>(c) + 1.0;
  }
  if (k == 1)
    std::fill((*day)[Quantity::kMinuteStatus].begin(), (*day)[Quantity::kMinuteStatus].end(), 2.0);
  for (std::size_t i = 0; i < n; ++i) SetStatus(day, i, {0, 0, k, 0, 0, 0});
  return dsdeval::Status::Ok();
}

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_DAYREAD_GOOD_DAY_H_
