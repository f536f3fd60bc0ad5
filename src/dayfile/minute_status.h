// The fate of a minute of the day, the one numbering of the whole project.
//
// Every minute of a day file has one of these statuses: the writer stores
// it per minute (and counts it per interval), the readers take it back by
// the same values. The names are the flag meanings of the files, in the
// order of the values. Observed() tells whether the drops of the minute
// were seen: only then is a rain quantity of the minute a measurement
// (0 included); otherwise it is unknown.
#ifndef DSDEVAL_DAYFILE_MINUTE_STATUS_H_
#define DSDEVAL_DAYFILE_MINUTE_STATUS_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace dsdeval {

enum class MinuteStatus : std::int8_t {
  kNoLine = 0,          // no line reached the correction
  kOmbrometerOnly = 1,  // fewer than 7 full-form fields: only the ombrometer value
  kDry = 2,             // counts whose total is 0
  kTooFewDrops = 3,     // a total below 10 but not 0
  kTestSignal = 4,      // rejected as the instrument's test signal
  kAccepted = 5,
};
inline constexpr int kMinuteStatuses = 6;

// The status names in the order of their values, as the flag meanings.
inline constexpr std::array<std::string_view, kMinuteStatuses> kMinuteStatusNames = {
    "no_line", "ombrometer_only", "dry", "too_few_drops", "test_signal", "accepted"};

// Whether the minute's drops were counted and evaluated (accepted, dry or
// too few drops): its rain quantities are then known, 0 included.
constexpr bool Observed(MinuteStatus status) {
  return status == MinuteStatus::kAccepted || status == MinuteStatus::kDry ||
         status == MinuteStatus::kTooFewDrops;
}

// Whether a line was logged for the minute.
constexpr bool Logged(MinuteStatus status) { return status != MinuteStatus::kNoLine; }

}  // namespace dsdeval

#endif  // DSDEVAL_DAYFILE_MINUTE_STATUS_H_
