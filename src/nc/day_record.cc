/*
 * Copies the facts of a day's input phase into the DayRecord while passing them to the next
 * reporter. Header lines, the date, test signals and warnings go on unconditionally; minute events
 * go on only if that reporter wants them, though minute lines are recorded either way. Several
 * lines for one minute meet in the same entry, where MinuteLine decides which stands.
 */
#include "nc/day_record.h"

#include "input/line_splitter.h"
#include "input/minute_correction.h"

namespace dsdeval {

MinuteStatus StatusOf(const MinuteResult& result) {
  switch (result.outcome) {
    case MinuteOutcome::kNoCounts:
      return MinuteStatus::kOmbrometerOnly;
    case MinuteOutcome::kTooFewDrops:
      // One outcome covers two cases, told apart by the drop total: ntot 0 is a dry minute,
      // otherwise there were drops but too few.
      return result.ntot == 0 ? MinuteStatus::kDry : MinuteStatus::kTooFewDrops;
    case MinuteOutcome::kTestSignal:
      return MinuteStatus::kTestSignal;
    case MinuteOutcome::kAccepted:
      return MinuteStatus::kAccepted;
  }
  return MinuteStatus::kNoLine;
}

void DayRecorder::HeaderLine(std::int64_t number, std::string_view text) {
  if (number >= 1 && number < static_cast<std::int64_t>(record_.header_lines.size())) {
    record_.header_lines[static_cast<std::size_t>(number)] = std::string(text);
  }
  next_.HeaderLine(number, text);
}

void DayRecorder::Date(const DayDate& date) {
  record_.has_date = true;
  record_.date = date;
  next_.Date(date);
}

void DayRecorder::TestSignal(std::int32_t hour, std::int32_t minute, std::int32_t itest,
                             std::int32_t ntot) {
  next_.TestSignal(hour, minute, itest, ntot);
}

void DayRecorder::Warning(std::int64_t line_number, std::string_view text) {
  next_.Warning(line_number, text);
}

void DayRecorder::MinuteLine(const MinuteLineEvent& event) {
  if (next_.wants_minute_events()) next_.MinuteLine(event);
  MinuteFacts& minute = record_.minutes[static_cast<std::size_t>(event.izeit)];
  const FieldBuffer& iread = *event.iread;
  // The reading and its value are set before the early return, so a test-signal line after an
  // accepted one still changes them but leaves the counts alone.
  minute.ombrometer_reading = iread[5];
  minute.ombrometer_value = OmbrometerValue(iread[5]);
  const MinuteStatus status = StatusOf(event.result);
  // An accepted line's counts are what the day grid keeps.
  if (minute.status == MinuteStatus::kAccepted && status != MinuteStatus::kAccepted) return;
  minute.status = status;
  // The counts of classes 1..20 follow the fields before them.
  constexpr std::size_t kFirstCount = kFieldsBeforeCounts + 1;
  for (std::size_t i = 0; i < minute.counts.size(); ++i) minute.counts[i] = iread[kFirstCount + i];
  minute.activity = ActivityFactor(iread[6]);
  minute.wind = iread[3];
  minute.temperature = iread[4];
}

void DayRecorder::LineSkipped(std::int64_t line_number, SkipReason reason) {
  if (next_.wants_minute_events()) next_.LineSkipped(line_number, reason);
}

}  // namespace dsdeval
