// A day that passes CheckNcDay(), for the tests of the day's checks and
// of the reading processes to start from.
#ifndef DSDEVAL_TESTS_DAYREAD_GOOD_DAY_H_
#define DSDEVAL_TESTS_DAYREAD_GOOD_DAY_H_

#include <string>

#include "base/status.h"
#include "dayread/nc_reader.h"

namespace dsdtest {

// 1440 dry 1-minute intervals of `file` on 2024-06-01, 20 classes of 1 mm
// from 0 mm, centres halfway.
inline dsdeval::Status GoodDay(const std::string& file, dsdplot::NcDay* day) {
  *day = dsdplot::NcDay{};
  day->file = file;
  day->date = {2024, 6, 1};
  day->minutes = 1;
  day->intervals = 1440;
  for (std::size_t c = 0; c < 20; ++c) {
    day->diameter_center[c] = 0.5f + static_cast<float>(c);
    day->diameter_lower[c] = static_cast<float>(c);
    day->diameter_upper[c] = static_cast<float>(c) + 1.0f;
  }
  for (auto* series : {&day->rain_rate, &day->reflectivity, &day->water_content, &day->n0, &day->d0,
                       &day->rain_amount, &day->ombrometer_rate, &day->ombrometer_amount}) {
    series->assign(1440, 0.0f);
  }
  day->drops.assign(1440, 0);
  day->nd.assign(1440 * 20, 0.0f);
  day->status.assign(1440, dsdplot::StatusMinutes{0, 0, 1, 0, 0, 0});
  return dsdeval::Status::Ok();
}

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_DAYREAD_GOOD_DAY_H_
