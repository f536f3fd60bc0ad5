// What dsdnc keeps of the input phase of a day: the header lines, the date
// and, for every minute of the day, what became of its lines.
//
// DayRecorder is the input phase's reporter for dsdnc. It hands every fact
// on to another reporter (the console's, which writes the date and
// test-signal lines and the warnings as dsdeval does) and records the minute
// events into a DayRecord.
//
// A minute's status is that of its line; of several lines for one minute,
// an accepted line stands against any later one, otherwise the last line
// counts. Counts, activity factor, wind and temperature are those of the
// line whose status the minute shows, as the correction saw them (short
// forms expanded, fields the line does not give kept from earlier lines).
// The ombrometer reading and value are those of the minute's last line,
// which is what the day grid holds.
#ifndef DSDEVAL_NC_DAY_RECORD_H_
#define DSDEVAL_NC_DAY_RECORD_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dayfile/minute_status.h"
#include "grid/day_grid.h"
#include "input/day_date.h"
#include "input/input_report.h"
#include "tables/class_tables.h"

namespace dsdeval {

struct MinuteFacts {
  MinuteStatus status = MinuteStatus::kNoLine;
  std::array<std::int32_t, kSizeClasses> counts{};  // classes 1..20
  float activity = 0.0f;                            // the N(D) factor of the activity field
  std::int32_t wind = 0;
  std::int32_t temperature = 0;
  std::int32_t ombrometer_reading = 0;
  float ombrometer_value = 0.0f;
};

struct DayRecord {
  // Header lines 1..4 as kept by the input phase (index 0 unused); empty
  // when the file has fewer lines.
  std::array<std::string, 5> header_lines;
  bool has_date = false;  // false for a file of fewer than three lines
  DayDate date;
  std::array<MinuteFacts, kMinutesPerDay> minutes;
};

class DayRecorder : public InputReporter {
 public:
  // Facts go on to `next`; minute events go into `record`.
  DayRecorder(InputReporter& next, DayRecord& record)
      : InputReporter(true), next_(next), record_(record) {}

  void HeaderLine(std::int64_t number, std::string_view text) override;
  void Date(const DayDate& date) override;
  void TestSignal(std::int32_t hour, std::int32_t minute, std::int32_t itest,
                  std::int32_t ntot) override;
  void Warning(std::int64_t line_number, std::string_view text) override;
  void MinuteLine(const MinuteLineEvent& event) override;
  void LineSkipped(std::int64_t line_number, SkipReason reason) override;

 private:
  InputReporter& next_;
  DayRecord& record_;
};

// The status of a minute line from the correction's outcome.
MinuteStatus StatusOf(const MinuteResult& result);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_DAY_RECORD_H_
