/*
 * Reads the three result files of one pass back into memory, strictly by column, and turns them
 * into a day model. ReadPass derives the two companion names from the interval file name, then
 * reads the interval, spectrum and summary files in that order, because spectrum records are
 * checked against the interval records and the final check needs the averaging length from the
 * summary. LineReader delivers lines, LineFields cuts each into columns, and the first failure
 * travels up as a status naming file, line and often columns. ModelOfPass then spreads the sparse
 * records over a full day of evenly spaced intervals.
 */
#include "resultread/result_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/file_error.h"
#include "base/printable.h"

namespace dsdplot {

namespace {

using dsdeval::Result;
using dsdeval::Status;

// These texts are compared byte for byte with what the writer puts out, so a change to a header
// there must be repeated here.
constexpr std::string_view kDiameterNote = "Calculated with 16% diminished drop diameters";
constexpr std::string_view kSpectrumTitle = " Drop size distribution N(D) for mean diameters";
constexpr std::string_view kTimeLabels = "   Date   Time Time (d)";
constexpr std::string_view kIntervalHeader =
    "   Date   Time Time (d) N_tot Nktot  Rainr  Refl    LWC    N_0    D_0 R_sum RR_Omb R_s_O";

// The lengths follow from the columns: 23 for the time plus 65 for the values make 88, 23 plus 20
// diameters of 5 make 123, and 23 plus 20 concentrations of 8 make 183.
constexpr std::size_t kIntervalRecordLength = 88;
constexpr std::size_t kDiameterLineLength = 123;
constexpr std::size_t kSpectrumRecordLength = 183;
// Longest line kept; anything longer is no result file line.
constexpr std::size_t kLineLimit = 512;

// A file and a line in it, for error messages; line 0 stands for the whole
// file.
struct Place {
  // A reference, so the name must outlive each Place and whatever keeps a copy of one, such as
  // LineFields.
  const std::string& file;
  std::int32_t line;
};

// "FILE:LINE: TEXT", or "FILE: TEXT" for the whole file; the name with its
// bytes made printable, and so every text taken from the file (Shown()).
Status Fail(const Place& place, const std::string& text) {
  return dsdeval::FileError(
      "read", place.file,
      (place.line > 0 ? "line " + std::to_string(place.line) + ": " : "") + text);
}

// Bytes read from a file, as a message shows them.
std::string Shown(std::string_view bytes) { return dsdeval::Printable(bytes); }

// Reads a file line by line, counting lines from 1. A line feed ends a line;
// one carriage return before it is dropped. Only a regular file is read (a
// FIFO or a device could block or never end). A line longer than kLineLimit
// is no result file line: reading stops after kLineLimit + 1 of its bytes,
// and the length reported is that, so that the length checks refuse it.
class LineReader {
 public:
  // Keeps a reference to the name, not a copy; the string must live as long as the reader.
  explicit LineReader(const std::string& file) : file_(file) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // Also closes the descriptor when Open() failed after the open call itself had succeeded.
  ~LineReader() {
    if (fd_ >= 0) static_cast<void>(::close(fd_));
  }

  // Must succeed before the first Next().
  Status Open() {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    fd_ = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return dsdeval::OpenError(file_, errno);
    struct stat info {};
    // Asks about the open descriptor, not the name, so the file examined is the very file that is
    // read.
    if (::fstat(fd_, &info) != 0) return dsdeval::OpenError(file_, errno);
    if (!S_ISREG(info.st_mode)) return dsdeval::NotRegularFileError(file_, S_ISDIR(info.st_mode));
    // The flag was only wanted for the open call; a failure to clear it is ignored.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) static_cast<void>(::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK));
    return Status::Ok();
  }

  // False at the end of the file or after a read error (status() tells);
  // the part of a line read before the error is no line.
  bool Next(std::string* line, std::size_t* length) {
    line->clear();
    *length = 0;
    // Tells an empty line from the end of the file: a lone line feed sets it, so an empty line is
    // delivered with length 0. A last line without a line feed is delivered too.
    bool any = false;
    for (;;) {
      const int c = Get();
      if (c < 0) break;
      any = true;
      if (c == '\n') break;
      // With 512 bytes already kept, a further byte other than a line feed makes the length 513
      // while the line stays at 512 bytes.
      if (*length == kLineLimit) {
        ++*length;  // too long: the rest is not read
        break;
      }
      line->push_back(static_cast<char>(c));
      ++*length;
    }
    if (!any || !status_.ok()) return false;
    // The length test keeps a carriage return that merely happens to be the last byte kept of an
    // overlong line.
    if (!line->empty() && line->back() == '\r' && *length <= kLineLimit) {
      line->pop_back();
      --*length;
    }
    // Counted only for a delivered line, so after a failed Next() the missing line is
    // line_number() + 1.
    ++line_number_;
    return true;
  }

  const Status& status() const { return status_; }
  std::int32_t line_number() const { return line_number_; }
  const std::string& file() const { return file_; }

 private:
  // The next byte, or -1 at the end of the file or after a read error.
  int Get() {
    // The bytes from begin_ up to end_ are still unread; when the two meet, the buffer is
    // refilled. A read error is remembered, so no further read is tried after it.
    if (begin_ == end_) {
      if (!status_.ok()) return -1;
      ssize_t n;
      // A read interrupted by a signal has failed for no lasting reason and is repeated.
      do {
        n = ::read(fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) status_ = Fail({file_, 0}, std::strerror(errno));
      if (n <= 0) return -1;
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    // Without the cast, a byte of 0xFF could come back as -1 where char is signed and pass for the
    // end of the file.
    return static_cast<unsigned char>(buffer_[begin_++]);
  }

  const std::string& file_;
  int fd_ = -1;
  std::array<char, 1 << 14> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  Status status_;
  std::int32_t line_number_ = 0;
};

// Recognises the overflow mark of a field. Empty text must not count, or a blank field would pass
// as an overflowed one instead of being refused.
bool AllStars(std::string_view text) {
  return !text.empty() && text.find_first_not_of('*') == std::string_view::npos;
}

// Returns a view into the same characters, so it lives no longer than they do. Text of spaces
// alone gives an empty view, because substr with npos would throw.
std::string_view TrimLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Compares with the ASCII digits directly, which keeps the test free of the locale and of negative
// char values.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the writer produces it: optional minus sign, digits,
// optionally a point and more digits (or a point and digits alone).
bool IsDecimal(std::string_view text) {
  // Stricter than std::from_chars, which would also take an exponent and would stop quietly at the
  // first odd character. "812." and ".5" pass; "-", "." and "1e5" do not, nor does a number with a
  // space after it.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // At least one digit is needed, and nothing may be left over.
  return digits > 0 && i == text.size();
}

// Walks the fixed columns of one line from column 1. The first field that
// does not fit sets status(); the fields after it are skipped and read as
// zero, so a caller checks status() before it uses what it read.
class LineFields {
 public:
  // Holds only a view of the line, so the string behind it must outlive this object.
  LineFields(std::string_view line, const Place& place) : line_(line), place_(place) {}

  const Status& status() const { return status_; }

  void Text(std::string_view expected) {
    // Near the end of a short line this is shorter than expected and so compares unequal.
    const std::string_view got = Take(expected.size());
    if (status_.ok() && got != expected) {
      status_ = Fail(place_, "columns " + Columns(expected.size()) + ": expected \"" +
                                 std::string(expected) + "\", found \"" + Shown(got) + "\"");
    }
    // Moves on even after a mismatch, which keeps the column position in step with the layout.
    Advance(expected.size());
  }

  // A fixed-point field: NaN for asterisks and "NaN", infinities for "Inf".
  double Real(std::size_t width, std::string_view label) {
    if (Skip(width)) return 0.0;
    const std::string_view raw = Take(width);
    const std::string_view text = TrimLeft(raw);
    double value = 0.0;
    if (AllStars(text) || text == "NaN") {
      value = std::numeric_limits<double>::quiet_NaN();
    } else if (text == "Inf") {
      value = std::numeric_limits<double>::infinity();
    } else if (text == "-Inf") {
      value = -std::numeric_limits<double>::infinity();
    } else if (IsDecimal(text)) {
      // IsDecimal has vetted the whole text, so the parser's end position needs no check.
      std::from_chars(text.data(), text.data() + text.size(), value);
    } else {
      BadField(width, label, raw, "is not a number");
    }
    Advance(width);
    return value;
  }

  // An integer field; empty when it overflowed.
  std::optional<std::int32_t> Integer(std::size_t width, std::string_view label) {
    if (Skip(width)) return 0;
    const std::string_view raw = Take(width);
    const std::string_view text = TrimLeft(raw);
    std::optional<std::int32_t> value;
    if (!AllStars(text)) {
      std::int32_t parsed = 0;
      const char* end = text.data() + text.size();
      // The character test alone would let "1-2" through; std::from_chars stops at the second
      // minus sign, so the comparison with the end refuses it. A number beyond 32 bits fails
      // through the error code.
      const bool digits =
          !text.empty() && text.find_first_not_of("-0123456789") == std::string_view::npos;
      const auto result = std::from_chars(text.data(), end, parsed);
      if (!digits || result.ec != std::errc() || result.ptr != end) {
        BadField(width, label, raw, "is not an integer");
      }
      value = parsed;
    }
    Advance(width);
    return value;
  }

  // An integer field that must hold a value.
  std::int32_t Count(std::size_t width, std::string_view label) {
    // Integer() has already moved past the field when the overflow shows, so the column is set
    // back to let the message name the field's own columns.
    const std::size_t start = column_;
    const std::optional<std::int32_t> value = Integer(width, label);
    if (!value) {
      column_ = start;
      BadField(width, label, Take(width), "overflowed");
      Advance(width);
    }
    return value.value_or(0);
  }

  // Columns of the next width characters, "a-b" counted from 1.
  std::string Columns(std::size_t width) const {
    return std::to_string(column_ + 1) + "-" + std::to_string(column_ + width);
  }

 private:
  // The test comes first because substr throws when the start lies beyond the end of the line.
  std::string_view Take(std::size_t width) const {
    return column_ < line_.size() ? line_.substr(column_, width) : std::string_view();
  }
  void Advance(std::size_t width) { column_ += width; }

  // True, having passed over the field, once an earlier field failed.
  bool Skip(std::size_t width) {
    if (status_.ok()) return false;
    Advance(width);
    return true;
  }

  // Must be called before Advance(), since Columns() counts from the current position. For
  // example, a field of width 6 at column_ 23 is reported as columns 24-29.
  void BadField(std::size_t width, std::string_view label, std::string_view raw,
                std::string_view problem) {
    status_ = Fail(place_, "columns " + Columns(width) + " (" + std::string(label) + "): \"" +
                               Shown(raw) + "\" " + std::string(problem));
  }

  std::string_view line_;
  Place place_;
  std::size_t column_ = 0;
  Status status_;
};

// Works on the length that the reader reports rather than the size of the string, because an
// overlong line is cut to 512 bytes but reported as 513.
Status CheckLength(std::size_t length, std::size_t expected, const Place& place,
                   std::string_view what) {
  if (length == expected) return Status::Ok();
  return Fail(place, std::string(what) + " has " + std::to_string(length) +
                         " characters, expected " + std::to_string(expected) +
                         (length < expected ? " (truncated)" : ""));
}

// Consumes one line and demands an exact match. A read error takes precedence over the message
// about a file that ends early, since Next() returns false for both.
Status ExpectLine(LineReader& reader, std::string_view expected, std::string_view what) {
  std::string line;
  std::size_t length = 0;
  if (!reader.Next(&line, &length)) {
    if (!reader.status().ok()) return reader.status();
    return Fail({reader.file(), reader.line_number() + 1},
                "file ends before its " + std::string(what) + "; not a result file?");
  }
  if (length != expected.size() || line != expected) {
    return Fail({reader.file(), reader.line_number()}, "expected the " + std::string(what) + " \"" +
                                                           std::string(expected) +
                                                           "\"; not a result file?");
  }
  return Status::Ok();
}

// The date and clock time at the start of a record, with the time as minutes since midnight: 13:05
// becomes 785.
struct TimeColumns {
  RecordDate date;
  std::int32_t stamp_minute = 0;
};

// Columns 1-23 of interval parameter and spectrum records.
Result<TimeColumns> ReadTimeColumns(LineFields& fields, const Place& place) {
  TimeColumns time;
  // Date parts may have overflowed to asterisks and then stay empty, while the hour and minute
  // must hold values.
  time.date.year = fields.Integer(5, "year");
  time.date.month = fields.Integer(2, "month");
  time.date.day = fields.Integer(2, "day");
  fields.Text(" ");
  const std::int32_t hour = fields.Count(2, "hour");
  fields.Text(":");
  const std::int32_t minute = fields.Count(2, "minute");
  const double decimal_hour = fields.Real(8, "decimal hour");
  // Fields after a failure read as zero, so the checks below would judge made-up values without
  // this return.
  if (!fields.status().ok()) return fields.status();
  // Two columns can hold "-1", hence the tests for negative values. A stamp of 24:00 passes here,
  // because an interval may end at midnight; CheckPass decides whether it suits the averaging
  // length.
  if (hour < 0 || minute < 0 || minute > 59 || hour * 60 + minute > kMinutesPerDay) {
    return Fail(place, "time stamp " + std::to_string(hour) + ":" + std::to_string(minute) +
                           " is not a time of the day");
  }
  const double expected = static_cast<double>(hour) + static_cast<double>(minute) / 60.0;
  // The field has four decimals: 13:05 is 13.08333... hours and is written as 13.0833, well inside
  // the tolerance. The negated comparison also refuses NaN, which is how asterisks are read.
  if (!(std::fabs(decimal_hour - expected) <= 1.0e-4)) {
    return Fail(place, "decimal hour does not match the time stamp");
  }
  time.stamp_minute = hour * 60 + minute;
  return time;
}

// The first record sets the date of the pass, and each later one must equal it.
Status CheckDate(const RecordDate& date, std::optional<RecordDate>* day, const Place& place) {
  if (!*day) {
    *day = date;
  } else if (!(**day == date)) {
    return Fail(place, "date differs from the first record");
  }
  return Status::Ok();
}

// Equal stamps are refused as well, so no two records can claim the same interval.
Status CheckAscending(std::int32_t stamp, std::int32_t previous, const Place& place) {
  if (stamp <= previous) return Fail(place, "time stamp is not later than the one before");
  return Status::Ok();
}

// Appends to the pass only after the whole line has been read without a failure, so a bad record
// leaves no half-filled entry behind.
Status ReadIntervalRecord(const std::string& line, const Place& place, std::int32_t previous,
                          PassResults* pass) {
  LineFields fields(line, place);
  const Result<TimeColumns> time = ReadTimeColumns(fields, place);
  if (!time.ok()) return time.status();
  Status status = CheckDate(time.value().date, &pass->date, place);
  if (status.ok()) status = CheckAscending(time.value().stamp_minute, previous, place);
  if (!status.ok()) return status;
  IntervalRecord record;
  record.stamp_minute = time.value().stamp_minute;
  // Both drop counts are checked for form and passed over, not stored. The calls are still needed
  // to bring the next fields to their columns.
  fields.Integer(6, "N_tot");
  fields.Integer(6, "Nktot");
  record.rain_rate = fields.Real(7, "Rainr");
  record.reflectivity = fields.Real(6, "Refl");
  record.water_content = fields.Real(7, "LWC");
  record.n0 = fields.Real(8, "N_0");
  record.d0 = fields.Real(6, "D_0");
  record.rain_sum = fields.Real(6, "R_sum");
  record.ombrometer_rate = fields.Real(7, "RR_Omb");
  record.ombrometer_sum = fields.Real(6, "R_s_O");
  if (!fields.status().ok()) return fields.status();
  pass->intervals.push_back(record);
  return Status::Ok();
}

Status ReadIntervalFile(PassResults* pass) {
  LineReader reader(pass->interval_file);
  Status status = reader.Open();
  if (status.ok()) status = ExpectLine(reader, kDiameterNote, "diameter note");
  if (status.ok()) status = ExpectLine(reader, kIntervalHeader, "column header line");
  std::string line;
  std::size_t length = 0;
  // Lies below the earliest stamp, 0, so a first record at 00:00 counts as ascending.
  std::int32_t previous = -1;
  while (status.ok() && reader.Next(&line, &length)) {
    const Place place{reader.file(), reader.line_number()};
    // The length is checked before any field, so a cut-off line is reported as truncated and not
    // as a strange value.
    status = CheckLength(length, kIntervalRecordLength, place, "record");
    if (status.ok()) status = ReadIntervalRecord(line, place, previous, pass);
    if (status.ok()) previous = pass->intervals.back().stamp_minute;
  }
  // Next() returns false both at the end and after a read error, and only the reader's status
  // tells them apart. A file with no records after its two header lines is accepted, and the date
  // of the pass then stays empty.
  return status.ok() ? reader.status() : status;
}

// Reads the class diameters, 20 fields of 5 columns after the time labels, into pass->diameters.
Status ReadDiameterLine(LineReader& reader, PassResults* pass) {
  std::string line;
  std::size_t length = 0;
  if (!reader.Next(&line, &length)) {
    if (!reader.status().ok()) return reader.status();
    return Fail({reader.file(), reader.line_number() + 1}, "file ends before its diameter line");
  }
  const Place place{reader.file(), reader.line_number()};
  if (Status status = CheckLength(length, kDiameterLineLength, place, "diameter line");
      !status.ok()) {
    return status;
  }
  LineFields fields(line, place);
  fields.Text(kTimeLabels);
  // Zero as the starting value makes the ascending test demand a positive first diameter too.
  double previous = 0.0;
  for (std::int32_t i = 0; i < dsdeval::kSizeClasses; ++i) {
    // Taken before Real() moves on, so that a later message names the columns of this class.
    const std::string columns = fields.Columns(5);
    const double d = fields.Real(5, "diameter of class " + std::to_string(i + 1));
    // Checked for each class, because a failed field reads as zero and would otherwise be reported
    // as a diameter out of order.
    if (!fields.status().ok()) return fields.status();
    // Overflowed fields arrive as NaN and are refused here, as are infinities and two equal
    // neighbours.
    if (!std::isfinite(d) || !(d > previous)) {
      return Fail(place, "columns " + columns + ": class diameters must be positive and ascending");
    }
    pass->diameters[static_cast<std::size_t>(i)] = d;
    previous = d;
  }
  return Status::Ok();
}

// A spectrum record must match the interval record of the same number.
Status ReadSpectrumRecord(const std::string& line, std::size_t length, const Place& place,
                          PassResults* pass) {
  // The number of spectra read so far is the index of the interval record that this one has to
  // match.
  const std::size_t index = pass->spectra.size();
  if (index >= pass->intervals.size()) {
    return Fail(place, "more records than " + pass->interval_file + " holds");
  }
  if (Status status = CheckLength(length, kSpectrumRecordLength, place, "record"); !status.ok()) {
    return status;
  }
  LineFields fields(line, place);
  const Result<TimeColumns> time = ReadTimeColumns(fields, place);
  if (!time.ok()) return time.status();
  // pass->date is set here: the index test above guarantees at least one interval record, and the
  // first of them stored the date.
  if (!(time.value().date == *pass->date) ||
      time.value().stamp_minute != pass->intervals[index].stamp_minute) {
    return Fail(place, "date or time stamp differs from record " + std::to_string(index + 1) +
                           " of " + pass->interval_file);
  }
  SpectrumRecord record;
  record.stamp_minute = time.value().stamp_minute;
  for (std::int32_t i = 0; i < dsdeval::kSizeClasses; ++i) {
    record.nd[static_cast<std::size_t>(i)] =
        fields.Real(8, "N(D) of class " + std::to_string(i + 1));
  }
  if (!fields.status().ok()) return fields.status();
  pass->spectra.push_back(record);
  return Status::Ok();
}

// Needs the interval records already in the pass, so it must run after ReadIntervalFile.
Status ReadSpectrumFile(PassResults* pass) {
  LineReader reader(pass->spectrum_file);
  Status status = reader.Open();
  if (status.ok()) status = ExpectLine(reader, kSpectrumTitle, "spectrum title line");
  if (status.ok()) status = ReadDiameterLine(reader, pass);
  if (status.ok()) status = ExpectLine(reader, kDiameterNote, "diameter note");
  std::string line;
  std::size_t length = 0;
  while (status.ok() && reader.Next(&line, &length)) {
    status = ReadSpectrumRecord(line, length, {reader.file(), reader.line_number()}, pass);
  }
  if (status.ok()) status = reader.status();
  // Surplus records fail in ReadSpectrumRecord and a shortage fails here, so on success spectra[i]
  // and intervals[i] belong to the same interval.
  if (status.ok() && pass->spectra.size() < pass->intervals.size()) {
    return Fail({reader.file(), reader.line_number() + 1},
                "file ends after " + std::to_string(pass->spectra.size()) + " records, " +
                    pass->interval_file + " holds " + std::to_string(pass->intervals.size()));
  }
  return status;
}

// Returns a copy of the next line once its length is exactly right, which lets callers cut columns
// from it without going past its end.
Result<std::string> NextSummaryLine(LineReader& reader, std::size_t expected_length) {
  std::string line;
  std::size_t length = 0;
  if (!reader.Next(&line, &length)) {
    if (!reader.status().ok()) return reader.status();
    return Fail({reader.file(), reader.line_number() + 1},
                "file ends before the summary is complete");
  }
  if (Status status = CheckLength(length, expected_length, {reader.file(), reader.line_number()},
                                  "summary line");
      !status.ok()) {
    return status;
  }
  return line;
}

// Returns a string of its own, since the line it is cut from is local to the caller. The start
// must not lie beyond the end of the line.
std::string Trimmed(const std::string& line, std::size_t first, std::size_t width) {
  return std::string(TrimLeft(std::string_view(line).substr(first, width)));
}

// Line 1: the number of intervals and the averaging length.
Status ReadIntervalCount(LineReader& reader, PassSummary* summary) {
  // 30 characters of label, 5 of count, 2 for " (", 2 of minutes and 14 of closing text make 53.
  const Result<std::string> line = NextSummaryLine(reader, 53);
  if (!line.ok()) return line.status();
  const Place place{reader.file(), reader.line_number()};
  LineFields fields(line.value(), place);
  fields.Text(" Number of precip. intervalls:");
  summary->interval_count = fields.Count(5, "intervals");
  fields.Text(" (");
  summary->minutes = fields.Count(2, "averaging length");
  fields.Text(" min. interv.)");
  if (!fields.status().ok()) return fields.status();
  // This also keeps zero out of the modulo in CheckPass.
  if (summary->minutes != 1 && summary->minutes != 5) {
    return Fail(place, "averaging length must be 1 or 5 minutes");
  }
  return Status::Ok();
}

// Lines 2 and 3: a labelled amount with its unit.
Status ReadAmount(LineReader& reader, std::size_t length, std::string_view label,
                  std::string_view name, std::string_view unit, double* value) {
  // The caller's length covers a label of 19, a number of 7 and the unit: 29 for " mm" and 31 for
  // " mm/h".
  const Result<std::string> line = NextSummaryLine(reader, length);
  if (!line.ok()) return line.status();
  LineFields fields(line.value(), {reader.file(), reader.line_number()});
  fields.Text(label);
  *value = fields.Real(7, name);
  fields.Text(unit);
  return fields.status();
}

// Line 4: the fitted relation.
Status ReadRelation(LineReader& reader, PassSummary* summary) {
  // The parts are 20 for the label, 4 for the coefficient, 3 for " R^", 4 for the exponent, 2 for
  // " (", 5 for the count and 9 for the closing text, 47 in all.
  const Result<std::string> line = NextSummaryLine(reader, 47);
  if (!line.ok()) return line.status();
  LineFields fields(line.value(), {reader.file(), reader.line_number()});
  fields.Text(" Z - R relation: Z =");
  summary->coefficient = fields.Real(4, "coefficient");
  fields.Text(" R^");
  summary->exponent = fields.Real(4, "exponent");
  fields.Text(" (");
  summary->fit_count = fields.Count(5, "fit intervals");
  fields.Text(" interv.)");
  // Keeps the digits as they were written, beside the parsed values. Offset 20 is the coefficient;
  // 27 is the exponent, behind the coefficient and " R^".
  summary->coefficient_text = Trimmed(line.value(), 20, 4);
  summary->exponent_text = Trimmed(line.value(), 27, 4);
  return fields.status();
}

// Reads the four summary lines in their fixed order and then the diameter note, after which the
// file must end.
Status ReadSummaryFile(PassResults* pass) {
  LineReader reader(pass->summary_file);
  PassSummary& summary = pass->summary;
  Status status = reader.Open();
  if (status.ok()) status = ReadIntervalCount(reader, &summary);
  if (status.ok()) {
    status = ReadAmount(reader, 29, " Precipitation sum:", "precipitation sum", " mm",
                        &summary.precipitation_sum);
  }
  if (status.ok()) {
    status = ReadAmount(reader, 31, " Maximum rain rate:", "maximum rain rate", " mm/h",
                        &summary.max_rain_rate);
  }
  if (status.ok()) status = ReadRelation(reader, &summary);
  if (status.ok()) status = ExpectLine(reader, kDiameterNote, "diameter note");
  std::string line;
  std::size_t length = 0;
  if (status.ok() && reader.Next(&line, &length)) {
    return Fail({reader.file(), reader.line_number()}, "unexpected line after the diameter note");
  }
  // The read that finds the end can fail too.
  return status.ok() ? reader.status() : status;
}

// The records must fit the averaging length that the summary names.
Status CheckPass(const PassResults& pass) {
  const std::int32_t k = pass.summary.minutes;
  for (std::size_t i = 0; i < pass.intervals.size(); ++i) {
    const std::int32_t stamp = pass.intervals[i].stamp_minute;
    // One-minute records carry the start of their interval, so 0 to 1439 fit. Five-minute records
    // carry the end, so 5, 10 and so on up to 1440 fit, and 0 does not.
    const bool fits = k == 1 ? stamp < kMinutesPerDay : (stamp >= k && stamp % k == 0);
    if (!fits) {
      return Fail({pass.interval_file, static_cast<std::int32_t>(i) + 3},
                  "time stamp does not end a " + std::to_string(k) + "-minute interval");
    }
  }
  const auto records = static_cast<std::int32_t>(pass.intervals.size());
  if (pass.summary.interval_count != records) {
    return Fail({pass.summary_file, 1}, "counts " + std::to_string(pass.summary.interval_count) +
                                            " intervals, but " + pass.interval_file + " holds " +
                                            std::to_string(records) + " records");
  }
  return Status::Ok();
}

// Exchanges the final letter, so "X_c.05t" gives "X_c.05d" or "X_c.05s". The test for an empty
// name comes first because back() needs a character.
Result<std::string> SiblingName(const std::string& interval_file, char letter) {
  if (interval_file.empty() || interval_file.back() != 't') {
    return Fail({interval_file, 0}, "not an interval parameter file name (X_c.01t or X_c.05t)");
  }
  std::string name = interval_file;
  name.back() = letter;
  return name;
}

}  // namespace

Result<std::string> SpectrumFileName(const std::string& interval_file) {
  return SiblingName(interval_file, 'd');
}

Result<std::string> SummaryFileName(const std::string& interval_file) {
  return SiblingName(interval_file, 's');
}

Result<PassResults> ReadPass(const std::string& interval_file) {
  Result<std::string> spectrum_file = SpectrumFileName(interval_file);
  if (!spectrum_file.ok()) return spectrum_file.status();
  Result<std::string> summary_file = SummaryFileName(interval_file);
  if (!summary_file.ok()) return summary_file.status();
  PassResults pass;
  // The names are set before any reading, because the readers and their messages refer to these
  // strings.
  pass.interval_file = interval_file;
  pass.spectrum_file = std::move(spectrum_file).value();
  pass.summary_file = std::move(summary_file).value();
  Status status = ReadIntervalFile(&pass);
  if (status.ok()) status = ReadSpectrumFile(&pass);
  if (status.ok()) status = ReadSummaryFile(&pass);
  if (status.ok()) status = CheckPass(pass);
  if (!status.ok()) return status;
  return pass;
}

// Turns records that exist only for intervals with drops into series with one entry per interval
// of the day.
dsdeval::dayfile::DayModel ModelOfPass(const PassResults& pass) {
  using dsdeval::dayfile::Quantity;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  dsdeval::dayfile::DayModel day;
  day.file = pass.interval_file;
  if (!pass.spectrum_file.empty()) day.companion_files = {pass.spectrum_file, pass.summary_file};
  if (pass.date) {
    day.dated = true;
    // A date part that was written as asterisks becomes 0 here, although the day still counts as
    // dated.
    day.date = {pass.date->year.value_or(0), pass.date->month.value_or(0),
                pass.date->day.value_or(0)};
  }
  const std::int32_t k = pass.summary.minutes;
  day.minutes = k;
  // Gives 1440 intervals for one-minute passes and 288 for five-minute ones.
  day.intervals = k > 0 ? kMinutesPerDay / k : 0;
  const auto n = static_cast<std::size_t>(day.intervals);
  day.with_drops.assign(n, 0);
  // The interval a record's stamp ends (5 minutes) or starts (1 minute).
  auto index = [k, n](std::int32_t stamp) -> std::optional<std::size_t> {
    const std::int32_t i = k == 1 ? stamp : stamp / k - 1;
    if (i < 0 || static_cast<std::size_t>(i) >= n) return std::nullopt;
    return static_cast<std::size_t>(i);
  };
  // Pairs each quantity with the record member that feeds it, so that a new series needs only a
  // new row.
  const struct {
    Quantity quantity;
    double IntervalRecord::*field;
  } series[] = {{Quantity::kRainRate, &IntervalRecord::rain_rate},
                {Quantity::kReflectivity, &IntervalRecord::reflectivity},
                {Quantity::kWaterContent, &IntervalRecord::water_content},
                {Quantity::kN0, &IntervalRecord::n0},
                {Quantity::kD0, &IntervalRecord::d0},
                {Quantity::kRainAmount, &IntervalRecord::rain_sum},
                {Quantity::kOmbrometerRate, &IntervalRecord::ombrometer_rate},
                {Quantity::kOmbrometerAmount, &IntervalRecord::ombrometer_sum}};
  // Intervals without a record keep NaN. An overflowed value is NaN as well, so with_drops is what
  // tells whether a record existed.
  for (const auto& s : series) day[s.quantity].assign(n, kNaN);
  for (const IntervalRecord& record : pass.intervals) {
    const std::optional<std::size_t> i = index(record.stamp_minute);
    if (!i) continue;
    day.with_drops[*i] = 1;
    for (const auto& s : series) day[s.quantity][*i] = record.*(s.field);
  }
  std::vector<double>& nd = day[Quantity::kNumberConcentration];
  // One flat array, interval after interval: class j of interval i, both from 0, lies at i * 20 +
  // j, so interval 2 begins at element 40.
  nd.assign(n * std::size_t{dsdeval::kSizeClasses}, kNaN);
  for (const SpectrumRecord& record : pass.spectra) {
    const std::optional<std::size_t> i = index(record.stamp_minute);
    if (!i) continue;
    std::copy(record.nd.begin(), record.nd.end(),
              nd.begin() + static_cast<std::ptrdiff_t>(*i * std::size_t{dsdeval::kSizeClasses}));
  }
  day[Quantity::kDiameterCenter].assign(pass.diameters.begin(), pass.diameters.end());
  const PassSummary& s = pass.summary;
  // Single values of the day are stored as series of length one.
  const struct {
    Quantity quantity;
    double value;
  } values[] = {{Quantity::kZrA, s.coefficient},
                {Quantity::kZrB, s.exponent},
                {Quantity::kZrIntervals, static_cast<double>(s.fit_count)},
                {Quantity::kPrecipitationIntervals, static_cast<double>(s.interval_count)},
                {Quantity::kPrecipitationAmount, s.precipitation_sum},
                {Quantity::kMaxRainRate, s.max_rain_rate}};
  for (const auto& v : values) day[v.quantity].assign(1, v.value);
  // The written text goes along with the number, so a coefficient that overflowed keeps its
  // asterisks although its value is NaN.
  day.texts[static_cast<std::size_t>(Quantity::kZrA)] = s.coefficient_text;
  day.texts[static_cast<std::size_t>(Quantity::kZrB)] = s.exponent_text;
  return day;
}

}  // namespace dsdplot
