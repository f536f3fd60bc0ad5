// What the input phase tells about the raw minute file while it reads it.
//
// The input phase knows nothing of consoles or file names: it hands every
// fact to an InputReporter. The header lines and the date come first, then,
// in the order of the file, one event per line of the minute part: either
// MinuteLine() for a line that reached the minute record correction, or
// LineSkipped() for one that did not, with the reason. Warnings carry the
// line number they are about (0 for one about the whole file) and the text
// of the warning without any prefix. A minute that the correction rejects as
// the instrument's test signal is also told through TestSignal().
//
// Minute events cost a call per line; a reporter that does not want them says
// so when it is made, and then gets none.
#ifndef DSDEVAL_INPUT_INPUT_REPORT_H_
#define DSDEVAL_INPUT_INPUT_REPORT_H_

#include <cstdint>
#include <string_view>

#include "input/day_date.h"
#include "input/line_splitter.h"
#include "input/minute_correction.h"

namespace dsdeval {

// A minute line as the minute record correction saw it.
struct MinuteLineEvent {
  std::int64_t line_number = 0;
  std::int32_t izeit = 0;  // minute of the day, 0..1439
  std::int32_t nr = 0;     // full-form entries 1..nr supplied by the line
  // The full-form fields 1..26 after the short forms, with the entries past
  // nr kept from earlier lines.
  const FieldBuffer* iread = nullptr;
  MinuteResult result;
};

enum class SkipReason {
  kNoFields,       // blank, or only a comment
  kNulStart,       // the line starts with a NUL byte
  kBadField,       // a field that is not a 32-bit integer (also warned)
  kMinuteOutside,  // a minute of the day outside 0..1439 (also warned)
};

class InputReporter {
 public:
  explicit InputReporter(bool wants_minute_events) : wants_minute_events_(wants_minute_events) {}
  virtual ~InputReporter() = default;

  // Header line `number` (1..4) of the file, its first bytes as kept.
  virtual void HeaderLine(std::int64_t number, std::string_view text) = 0;
  // The date taken from the third header line.
  virtual void Date(const DayDate& date) = 0;
  // A minute rejected as the test signal: hour and minute as given,
  // drops in classes 6 to 8 and in all classes.
  virtual void TestSignal(std::int32_t hour, std::int32_t minute, std::int32_t itest,
                          std::int32_t ntot) = 0;
  // A warning about line `line_number`, or about the whole file when 0.
  virtual void Warning(std::int64_t line_number, std::string_view text) = 0;
  // One of the two for every minute line, only when wants_minute_events().
  virtual void MinuteLine(const MinuteLineEvent& event) = 0;
  virtual void LineSkipped(std::int64_t line_number, SkipReason reason) = 0;

  bool wants_minute_events() const { return wants_minute_events_; }

 private:
  const bool wants_minute_events_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_INPUT_INPUT_REPORT_H_
