#include "input/raw_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/printable.h"
#include "input/minute_correction.h"
#include "tables/arithmetic.h"

namespace dsdeval {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;
// Readable bytes past the end of the block: a line that starts in the block
// can be read for kReadSpan bytes.
constexpr std::size_t kBlockSlack = kReadSpan;
constexpr std::int64_t kFirstMinuteLine = 5;

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mae", "Apr", "Mai", "Jun",
                                                          "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

void Append(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// A day or year of the date line: blanks around it are ignored, blanks only
// read as 0, a sign is allowed; anything else reads as 0 and is reported.
std::int32_t DateNumber(std::string_view columns, std::string_view what, InputReporter& reporter) {
  const std::size_t first = columns.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const std::size_t last = columns.find_last_not_of(' ');
  const std::string_view digits = columns.substr(first, last - first + 1);
  if (const std::optional<std::int32_t> value = ParseField(digits)) return *value;
  std::string message(what);
  message += ' ';
  message += Quoted(columns);
  message += " is not an integer, read as 0";
  reporter.Warning(3, message);
  return 0;
}

}  // namespace

LineReader::LineReader(std::FILE* file)
    : file_(file),
      block_(new char[kReadBefore + kBlockSize + kBlockSlack]),
      data_(block_.get() + kReadBefore) {
  // What is read around a line must be defined.
  std::memset(block_.get(), 0, kReadBefore);
  struct stat info {};
  if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
    size_at_start_ = static_cast<std::int64_t>(info.st_size);
  }
}

bool LineReader::Refill() {
  if (eof_) return false;
  errno = 0;
  end_ = std::fread(data_, 1, kBlockSize, file_);
  std::memset(data_ + end_, 0, kBlockSlack);
  begin_ = 0;
  bytes_read_ += static_cast<std::int64_t>(end_);
  if (block_hook_ && end_ > 0) block_hook_();
  if (end_ > 0) return true;
  eof_ = true;
  if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  return false;
}

LineReader::Outcome LineReader::NextAcrossBlocks(std::string_view& text) {
  std::size_t kept = 0;
  bool any = false;
  for (;;) {
    if (begin_ == end_ && !Refill()) {
      if (error_ != 0) return Outcome::kError;
      if (!any) return Outcome::kEnd;
      last_line_unended_ = true;
      break;
    }
    any = true;
    const char* start = data_ + begin_;
    const std::size_t available = end_ - begin_;
    const void* feed = std::memchr(start, '\n', available);
    const std::size_t length =
        feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - start)
                        : available;
    begin_ += feed != nullptr ? length + 1 : length;
    if (feed != nullptr && kept == 0) {
      // The whole line lies in the block: no copy needed.
      text = std::string_view(start, std::min(length, kTextLength));
      return Outcome::kLine;
    }
    const std::size_t take = std::min(length, kTextLength - kept);
    std::memcpy(text_.data() + kReadBefore + kept, start, take);
    kept += take;
    if (feed != nullptr) break;
  }
  text_[kReadBefore + kept] = '\n';
  text = std::string_view(text_.data() + kReadBefore, kept);
  return Outcome::kLine;
}

std::int32_t MonthNumber(std::string_view cmon) {
  std::int32_t monat = 0;
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (cmon == kMonthNames[i]) monat = static_cast<std::int32_t>(i + 1);
  }
  return monat;
}

namespace {

// The month of the date line; a text that is none of the twelve names reads
// as 0 and is reported, so that a date in another language or case does not
// go unnoticed.
std::int32_t MonthName(std::string_view cmon, InputReporter& reporter) {
  const std::int32_t monat = MonthNumber(cmon);
  if (monat == 0) {
    std::string message = "month ";
    message += Quoted(cmon);
    message += " is none of Jan Feb Mae Apr Mai Jun Jul Aug Sep Okt Nov Dez, read as 0";
    reporter.Warning(3, message);
  }
  return monat;
}

}  // namespace

DayDate ReadDate(std::string_view text, InputReporter& reporter) {
  // The date line counts up to its first carriage return; the rest, like
  // the columns past a short line's end, reads as blanks.
  std::array<char, kTextLength> line;
  line.fill(' ');
  text = text.substr(0, std::min(text.find('\r'), std::min(text.size(), kTextLength)));
  std::copy(text.begin(), text.end(), line.begin());
  const std::string_view columns(line.data(), line.size());
  DayDate date;
  date.itag = DateNumber(columns.substr(38, 2), "day", reporter);
  date.monat = MonthName(columns.substr(42, 3), reporter);
  date.jahr = DateNumber(columns.substr(47, 4), "year", reporter);
  return date;
}

namespace {

// What follows the split of a minute line: the short forms, the minute of
// the day, and the hand-over to the minute record correction.
void TakeFields(const SplitResult& split, std::int64_t line_number, const ClassTables& tables,
                LineState& state, DayGrid& grid, InputReporter& reporter) {
  FieldBuffer& iread = state.iread;
  if (split.bad_field != 0) {
    std::string message = "field ";
    Append(message, split.bad_field);
    message += ' ';
    message += Quoted(split.bad_text);
    message += " is not a 32-bit integer, line skipped";
    reporter.Warning(line_number, message);
    if (reporter.wants_minute_events()) reporter.LineSkipped(line_number, SkipReason::kBadField);
    return;
  }
  if (split.count == 0) {
    if (reporter.wants_minute_events()) reporter.LineSkipped(line_number, SkipReason::kNoFields);
    return;
  }

  // Fields past the 30th are checked above but take no part.
  std::int32_t nr = std::min(split.count, kFieldSlots);
  if (nr == 3 || nr == 24) {
    // A short form continues from the previous line's minute.
    for (std::int32_t i = nr; i >= 1; --i) {
      iread[static_cast<std::size_t>(i) + 2] = iread[static_cast<std::size_t>(i)];
    }
    nr += 2;
    state.izeit = WrappingAdd(state.izeit, 1);
    iread[1] = state.izeit / 60;
    iread[2] = state.izeit % 60;
  }
  state.nr = nr;
  state.istd = iread[1];
  state.imin = iread[2];
  state.izeit = WrappingAdd(WrappingMul(60, state.istd), state.imin);
  if (!DayGrid::HasSlot(state.izeit)) {
    std::string message = "minute of the day ";
    Append(message, state.izeit);
    message += " lies outside 0..1439, line skipped";
    reporter.Warning(line_number, message);
    if (reporter.wants_minute_events()) {
      reporter.LineSkipped(line_number, SkipReason::kMinuteOutside);
    }
    return;
  }

  state.any_minute = true;
  const MinuteResult result = CorrectMinute(tables, iread, nr, state.izeit, grid);
  if (result.outcome == MinuteOutcome::kTestSignal) {
    reporter.TestSignal(iread[1], iread[2], result.itest, result.ntot);
  }
  if (reporter.wants_minute_events()) {
    reporter.MinuteLine({line_number, state.izeit, nr, &iread, result});
  }
}

bool StartsWithNul(std::string_view text, std::int64_t line_number, InputReporter& reporter) {
  if (text.empty() || text[0] != '\0') return false;
  if (reporter.wants_minute_events()) reporter.LineSkipped(line_number, SkipReason::kNulStart);
  return true;
}

Status ReadFailure(const LineReader& reader) {
  return Status::Error(std::strerror(reader.error()));
}

}  // namespace

void ProcessMinuteLine(std::string_view text, std::int64_t line_number, const ClassTables& tables,
                       LineState& state, DayGrid& grid, InputReporter& reporter) {
  if (StartsWithNul(text, line_number, reporter)) return;
  TakeFields(LineSplitter().Split(PlacedLine(text).text(), state.iread), line_number, tables, state,
             grid, reporter);
}

namespace {

// What the input phase says about the file as a whole once it has read it.
void ReportEnd(const LineReader& reader, std::int64_t lines, bool any_minute,
               InputReporter& reporter) {
  if (reader.last_line_unended()) {
    reporter.Warning(lines, "the last line has no line end, the file may be cut short");
  }
  if (!any_minute) {
    reporter.Warning(0, "no minute line found, the results are those of a day without data");
  }
}

// The end of the input: a regular file must have been read whole.
Status EndOfInput(const LineReader& reader) {
  if (reader.read_whole()) return Status::Ok();
  return Status::Error("the file was cut while it was read (" +
                       std::to_string(reader.bytes_read()) + " of its " +
                       std::to_string(reader.size_at_start()) + " bytes read)");
}

}  // namespace

Status ReadDay(LineReader& reader, const ClassTables& tables, DayGrid& grid, DayDate& date,
               InputReporter& reporter) {
  std::string_view text;
  for (std::int64_t line = 1; line < kFirstMinuteLine; ++line) {
    const LineReader::Outcome status = reader.Next(text);
    if (status == LineReader::Outcome::kError) return ReadFailure(reader);
    if (status == LineReader::Outcome::kEnd) {
      if (Status whole = EndOfInput(reader); !whole.ok()) return whole;
      ReportEnd(reader, line - 1, false, reporter);
      return Status::Ok();
    }
    reporter.HeaderLine(line, text);
    if (line == 3) {
      date = ReadDate(text, reporter);
      reporter.Date(date);
    }
  }
  LineState state;
  LineSplitter splitter;
  for (std::int64_t line = kFirstMinuteLine;; ++line) {
    const LineReader::Outcome status = reader.Next(text);
    if (status == LineReader::Outcome::kEnd) {
      if (Status whole = EndOfInput(reader); !whole.ok()) return whole;
      ReportEnd(reader, line - 1, state.any_minute, reporter);
      return Status::Ok();
    }
    if (status == LineReader::Outcome::kError) return ReadFailure(reader);
    // The same as ProcessMinuteLine(), splitting the line in the reader's
    // buffer.
    if (StartsWithNul(text, line, reporter)) continue;
    TakeFields(splitter.Split(text, state.iread), line, tables, state, grid, reporter);
  }
}

}  // namespace dsdeval
