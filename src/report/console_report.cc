/*
 * Builds each date line, test-signal line and warning whole in memory and then hands it to its
 * stream in one write. The result of fwrite is dropped, so PassEnd returns Ok even when its output
 * failed.
 */
#include "report/console_report.h"

#include <charconv>

#include "report/result_files.h"

namespace dsdeval {

namespace {

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void AppendNumber(std::string& out, std::int64_t value) {
  // The longest 64-bit value, with its sign, has 20 characters, so to_chars cannot run out of
  // room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

FreeFormLine& FreeFormLine::Text(std::string_view item) {
  text_ += item;
  after_item_ = true;
  return *this;
}

FreeFormLine& FreeFormLine::Number(std::int32_t value) {
  // "Disdrometer data from " ends in a blank, so the day follows directly and the month gets one
  // blank: " Disdrometer data from 12 3 ...". text_ starts with a blank, so back() has a character
  // to read.
  if (after_item_ && text_.back() != ' ') text_ += ' ';
  AppendNumber(text_, value);
  after_item_ = true;
  return *this;
}

void ConsoleReporter::Say(const FreeFormLine& line) { Put(console_, line.Finish()); }

void ConsoleReporter::Date(const DayDate& date) {
  Say(FreeFormLine()
          .Text("Disdrometer data from ")
          .Number(date.itag)
          .Number(date.monat)
          .Number(date.jahr));
}

void ConsoleReporter::TestSignal(std::int32_t hour, std::int32_t minute, std::int32_t itest,
                                 std::int32_t ntot) {
  Say(FreeFormLine().Number(hour).Number(minute).Text(" test signal ").Number(itest).Number(ntot));
}

void ConsoleReporter::Warning(std::int64_t line_number, std::string_view text) {
  std::string line(file_name_);
  line += ':';
  if (line_number > 0) {
    AppendNumber(line, line_number);
    line += ':';
  }
  line += " warning: ";
  line += text;
  line += '\n';
  Put(diagnostics_, line);
}

Status ConsoleSummary::PassEnd(std::int32_t k, const PassTotals& totals) {
  Put(console_, "\n");
  Put(console_, SummaryBlock(k, totals));
  return Status::Ok();
}

}  // namespace dsdeval
