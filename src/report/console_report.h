// The console lines of a run and its warnings.
//
// A free-form console line begins with one blank, followed by its items; a
// number follows the item before it after exactly one blank unless that item
// already ends in a blank. ConsoleReporter writes what the input phase finds
// as a user reads it: the date line and the test-signal lines on the console,
// warnings as "FILE:LINE: warning: TEXT" (or "FILE: warning: TEXT" for the
// whole file) on the diagnostics stream. ConsoleSummary writes each pass's
// empty line and summary block on the console. Write errors show in the
// streams' error flags, which the run checks at its end.
#ifndef DSDEVAL_REPORT_CONSOLE_REPORT_H_
#define DSDEVAL_REPORT_CONSOLE_REPORT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/printable.h"
#include "evaluation/pass.h"
#include "input/input_report.h"

namespace dsdeval {

// Builds one free-form console line.
class FreeFormLine {
 public:
  FreeFormLine() : text_(" ") {}
  FreeFormLine& Text(std::string_view item);
  FreeFormLine& Number(std::int32_t value);
  // The line with its line break.
  std::string Finish() const { return text_ + '\n'; }

 private:
  std::string text_;
  bool after_item_ = false;
};

class ConsoleReporter : public InputReporter {
 public:
  // `file_name` is the raw minute file's name as opened; warnings show it
  // with bytes outside printable ASCII as \xNN.
  ConsoleReporter(std::FILE* console, std::FILE* diagnostics, std::string_view file_name)
      : InputReporter(false),
        console_(console),
        diagnostics_(diagnostics),
        file_name_(Printable(file_name)) {}

  void HeaderLine(std::int64_t /*number*/, std::string_view /*text*/) override {}
  void Date(const DayDate& date) override;
  void TestSignal(std::int32_t hour, std::int32_t minute, std::int32_t itest,
                  std::int32_t ntot) override;
  void Warning(std::int64_t line_number, std::string_view text) override;
  void MinuteLine(const MinuteLineEvent& /*event*/) override {}
  void LineSkipped(std::int64_t /*line_number*/, SkipReason /*reason*/) override {}

 private:
  void Say(const FreeFormLine& line);

  std::FILE* console_;
  std::FILE* diagnostics_;
  std::string file_name_;
};

class ConsoleSummary : public PassSink {
 public:
  explicit ConsoleSummary(std::FILE* console) : PassSink(Intervals::kNone), console_(console) {}

  Status Interval(std::int32_t /*index*/, bool /*has_drops*/, const IntervalValues& /*values*/,
                  const PassTotals& /*totals*/) override {
    return Status::Ok();
  }
  Status PassEnd(std::int32_t k, const PassTotals& totals) override;

 private:
  std::FILE* console_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_REPORT_CONSOLE_REPORT_H_
