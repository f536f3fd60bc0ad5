// An input reporter that keeps every event of the input phase as text, for
// tests that check what the phase tells about each line.
#ifndef DSDEVAL_TESTS_SUPPORT_RECORDING_REPORTER_H_
#define DSDEVAL_TESTS_SUPPORT_RECORDING_REPORTER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_report.h"

namespace dsdtest {

// Turns each callback into one string and appends it to `events`, so the order of the strings is
// the order of the calls. A test that matches whole strings depends on every space and separator
// here.
class RecordingReporter : public dsdeval::InputReporter {
 public:
  RecordingReporter() : InputReporter(true) {}

  void HeaderLine(std::int64_t number, std::string_view text) override {
    // The view is copied into a string of its own, since the characters behind it need not outlive
    // the call.
    events.push_back("header " + std::to_string(number) + " " + std::string(text));
  }
  void Date(const dsdeval::DayDate& date) override {
    // Numbers go in day, month, year order without padding: 17, 6 and 2024 give "date 17 6 2024".
    events.push_back("date " + std::to_string(date.itag) + " " + std::to_string(date.monat) + " " +
                     std::to_string(date.jahr));
  }
  void TestSignal(std::int32_t hour, std::int32_t minute, std::int32_t itest,
                  std::int32_t ntot) override {
    // Nothing is padded here either: hour 7, minute 5, itest 3 and ntot 120 give "test signal 7:5
    // 3/120".
    events.push_back("test signal " + std::to_string(hour) + ":" + std::to_string(minute) + " " +
                     std::to_string(itest) + "/" + std::to_string(ntot));
  }
  void Warning(std::int64_t line_number, std::string_view text) override {
    events.push_back("warning " + std::to_string(line_number) + " " + std::string(text));
  }
  // "minute LINE: IZEIT nr=NR OUTCOME ntot=NTOT fields=F1,F2,...,F26".
  void MinuteLine(const dsdeval::MinuteLineEvent& event) override {
    std::string text = "minute " + std::to_string(event.line_number) + ": " +
                       std::to_string(event.izeit) + " nr=" + std::to_string(event.nr) + " " +
                       Outcome(event.result.outcome) +
                       " ntot=" + std::to_string(event.result.ntot) + " fields=";
    // Fields are numbered from 1, as Zsplit() stores them, so slot 0 is left out. `iread` must not
    // be null and needs at least 27 elements; all 26 values are printed, however many the line
    // itself had.
    for (int i = 1; i <= 26; ++i) {
      if (i > 1) text += ',';
      text += std::to_string((*event.iread)[static_cast<std::size_t>(i)]);
    }
    events.push_back(text);
  }
  void LineSkipped(std::int64_t line_number, dsdeval::SkipReason reason) override {
    events.push_back("skipped " + std::to_string(line_number) + " " + Reason(reason));
  }

  // Nothing here empties the list, so a reporter used for two inputs holds the events of both, one
  // after the other.
  std::vector<std::string> events;

 private:
  // The switch has no default, which lets a compiler warn when a new enumerator lacks a case; a
  // value that matches none falls through to "?".
  static std::string Outcome(dsdeval::MinuteOutcome outcome) {
    switch (outcome) {
      case dsdeval::MinuteOutcome::kNoCounts:
        // This text does not follow the enumerator's name, so a test has to expect
        // "ombrometer-only" for kNoCounts.
        return "ombrometer-only";
      case dsdeval::MinuteOutcome::kTooFewDrops:
        return "too-few-drops";
      case dsdeval::MinuteOutcome::kTestSignal:
        return "test-signal";
      case dsdeval::MinuteOutcome::kAccepted:
        return "accepted";
    }
    return "?";
  }
  static std::string Reason(dsdeval::SkipReason reason) {
    switch (reason) {
      case dsdeval::SkipReason::kNoFields:
        return "no-fields";
      case dsdeval::SkipReason::kNulStart:
        return "nul-start";
      case dsdeval::SkipReason::kBadField:
        return "bad-field";
      case dsdeval::SkipReason::kMinuteOutside:
        return "minute-outside";
    }
    return "?";
  }
};

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_RECORDING_REPORTER_H_
