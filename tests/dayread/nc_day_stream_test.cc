// The reading processes of ReadNcDays(), with a reader that stands in for
// the library and fails in chosen ways: whatever ends a reading process
// becomes the failure of the file it was reading, in the order of the
// files, for one reading process and for several, and never unwinds
// through the caller.
#include "dayread/nc_day_stream.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "dayread/nc_day_check.h"

namespace {

using dsdeval::Status;
using dsdplot::NcContent;
using dsdplot::NcDay;

// A day that passes CheckNcDay(): 1440 intervals of nothing, 20 classes.
Status GoodDay(const std::string& file, NcDay* day) {
  *day = NcDay{};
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
  return Status::Ok();
}

struct Failure {
  const char* name;
  std::function<void()> act;  // what reading the bad file does
  std::string reason;         // what the caller is told
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class ReadingProcessFailureTest : public testing::TestWithParam<Failure> {};

// Guards against a failure in a reading process that is lost, reported for
// another file, or unwinds into the caller's stack (a second error line
// and the caller's exit() run in the child).
TEST_P(ReadingProcessFailureTest, FailsItsFileAndNoOther) {
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) files.push_back("day" + std::to_string(i) + "_c.01.nc");
  const std::string bad = files[7];
  for (const std::int32_t workers : {1, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " reading processes");
    std::vector<std::string> consumed;
    const Status status = dsdplot::ReadNcDaysWith(
        files, NcContent::kWholeDay, workers,
        [&consumed](const NcDay& day) {
          consumed.push_back(day.file);
          return Status::Ok();
        },
        [&bad](const std::string& file, NcDay* day) {
          if (file == bad) GetParam().act();
          return GoodDay(file, day);
        });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), "cannot read '" + bad + "': " + GetParam().reason);
    EXPECT_EQ(consumed, std::vector<std::string>(files.begin(), files.begin() + 7));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReadingProcessFailureTest,
    testing::Values(
        Failure{"out_of_memory", [] { throw std::bad_alloc(); },
                "out of memory in the process that read it"},
        Failure{"other_exception", [] { throw std::runtime_error("x"); },
                "an unexpected failure in the process that read it"},
        Failure{"crash", [] { ::raise(SIGSEGV); },
                std::string("the netCDF library crashed on it (") + ::strsignal(SIGSEGV) + ")"},
        Failure{"killed", [] { ::raise(SIGKILL); }, "the process that read it was killed"}),
    [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

// Guards against trusting what a reading process hands over: a day that
// fails CheckNcDay() in the parent is refused there.
TEST(ReadingProcessHandOverTest, DayIsCheckedOnReceipt) {
  const Status status = dsdplot::ReadNcDaysWith(
      {"a_c.01.nc"}, NcContent::kWholeDay, 1, [](const NcDay&) { return Status::Ok(); },
      [](const std::string& file, NcDay* day) {
        static_cast<void>(GoodDay(file, day));
        day->status[5] = dsdplot::StatusMinutes{0, 0, 1, 1, 0, 0};  // two minutes in one
        return Status::Ok();
      });
  EXPECT_EQ(status.message(),
            "cannot read 'a_c.01.nc': the minutes of each status of interval 5 add up to 2, "
            "not 1");
}

}  // namespace
