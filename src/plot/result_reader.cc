/*
 * Reads the three text files of one pass into a PassResults, accepting only the exact fixed-column
 * layout and throwing ResultFileError with file and line at the first mismatch. ReadPass drives
 * it: the interval file supplies the date and the time stamps, the spectrum file is checked
 * against them record by record, and the summary file comes last. LineReader hands out one line at
 * a time with its length; the length is checked first, then LineFields walks the columns left to
 * right. CheckPass runs last because only the summary names the averaging length and record count
 * it needs.
 */
#include "plot/result_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>

namespace dsdplot {

namespace {

constexpr std::string_view kDiameterNote = "Calculated with 16% diminished drop diameters";
constexpr std::string_view kSpectrumTitle = " Drop size distribution N(D) for mean diameters";
constexpr std::string_view kTimeLabels = "   Date   Time Time (d)";
constexpr std::string_view kIntervalHeader =
    "   Date   Time Time (d) N_tot Nktot  Rainr  Refl    LWC    N_0    D_0 R_sum RR_Omb R_s_O";

// The time columns take 23 characters and the ten fields after them 6+6+7+6+7+8+6+6+7+6 = 65,
// together 88. Changing a width in ReadIntervalFile changes this sum too.
constexpr std::size_t kIntervalRecordLength = 88;
// 23 columns of labels and 5 per diameter, 23 + 20 * 5 = 123; a spectrum record has 23 + 20 * 8 =
// 183. Both need kClassCount to be 20.
constexpr std::size_t kDiameterLineLength = 123;
constexpr std::size_t kSpectrumRecordLength = 183;
// Longest line kept; anything longer is no result file line.
constexpr std::size_t kLineLimit = 512;

// A file and a line in it, for error messages.
struct Place {
  // Only a reference, so the string must outlive the Place. The readers pass names stored in the
  // PassResults, which stay unchanged while a file is read.
  const std::string& file;
  std::int32_t line;
};

[[noreturn]] void Fail(const Place& place, const std::string& text) {
  throw ResultFileError(place.file, place.line, text);
}

// Reads a file line by line, counting lines from 1. A line feed ends a line;
// one carriage return before it is dropped. Lines longer than kLineLimit are
// cut there, and their true length is kept for the length checks.
class LineReader {
 public:
  explicit LineReader(const std::string& file) : file_(file) {
    std::error_code ec;
    // On some systems a directory can be opened and fails only at the first read, so it is refused
    // here. An error of this check is ignored; the open below then decides.
    if (std::filesystem::is_directory(file, ec)) Fail({file_, 0}, "is a directory");
    in_.open(file, std::ios::binary);
    if (!in_) Fail({file_, 0}, std::string("cannot open: ") + std::strerror(errno));
  }

  // False at the end of the file.
  bool Next(std::string* line, std::size_t* length) {
    line->clear();
    *length = 0;
    std::streambuf* buf = in_.rdbuf();
    // Tells an empty line from the end of the file: a lone line feed sets it, and a last line
    // without a line feed still counts as a line.
    bool any = false;
    for (;;) {
      const int c = buf->sbumpc();
      if (c == std::char_traits<char>::eof()) break;
      any = true;
      if (c == '\n') break;
      if (*length < kLineLimit) line->push_back(static_cast<char>(c));
      // Counts on past the cut, so a line of 600 characters reports 600 and fails its length check
      // although only 512 were kept.
      ++*length;
    }
    if (!any) return false;
    // Beyond kLineLimit the last character kept is not the last of the line, so a carriage return
    // there is no line ending and stays.
    if (!line->empty() && line->back() == '\r' && *length <= kLineLimit) {
      line->pop_back();
      --*length;
    }
    ++line_number_;
    return true;
  }

  std::int32_t line_number() const { return line_number_; }
  const std::string& file() const { return file_; }

 private:
  const std::string& file_;
  std::ifstream in_;
  std::int32_t line_number_ = 0;
};

// An overflowed field is filled with asterisks. A blank field is empty after TrimLeft and must not
// pass for one, hence the test for empty.
bool AllStars(std::string_view text) {
  return !text.empty() && text.find_first_not_of('*') == std::string_view::npos;
}

std::string_view TrimLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the writer produces it: optional minus sign, digits,
// optionally a point and more digits (or a point and digits alone).
bool IsDecimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // At least one digit and nothing left over: "-.5" and "5." pass, while "-", "+1" and "1e3" do
  // not. Real relies on this, as from_chars alone would take an exponent or stop early at trailing
  // characters.
  return digits > 0 && i == text.size();
}

// Walks the fixed columns of one line from column 1.
class LineFields {
 public:
  // Keeps a view of the line, so the string must not change while the fields are in use; the Place
  // is copied and may be a temporary.
  LineFields(std::string_view line, const Place& place) : line_(line), place_(place) {}

  void Text(std::string_view expected) {
    const std::string_view got = Take(expected.size());
    if (got != expected) {
      Fail(place_, "columns " + Columns(expected.size()) + ": expected \"" + std::string(expected) +
                       "\", found \"" + std::string(got) + "\"");
    }
    Advance(expected.size());
  }

  // A fixed-point field: NaN for asterisks and "NaN", infinities for "Inf".
  double Real(std::size_t width, std::string_view label) {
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
      std::from_chars(text.data(), text.data() + text.size(), value);
    } else {
      BadField(width, label, raw, "is not a number");
    }
    Advance(width);
    return value;
  }

  // An integer field; empty when it overflowed.
  std::optional<std::int32_t> Integer(std::size_t width, std::string_view label) {
    const std::string_view raw = Take(width);
    const std::string_view text = TrimLeft(raw);
    std::optional<std::int32_t> value;
    if (!AllStars(text)) {
      std::int32_t parsed = 0;
      const char* end = text.data() + text.size();
      const bool digits =
          !text.empty() && text.find_first_not_of("-0123456789") == std::string_view::npos;
      // from_chars stops at the first character it cannot use, so "1-2" is caught by result.ptr
      // and a number too large for 32 bits by result.ec; a blank field fails the digits test.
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
    const std::size_t start = column_;
    const std::optional<std::int32_t> value = Integer(width, label);
    if (!value) {
      // Integer has already moved past the field; going back makes the message name the field's
      // own columns.
      column_ = start;
      BadField(width, label, Take(width), "overflowed");
    }
    return *value;
  }

  // Columns of the next width characters, "a-b" counted from 1.
  std::string Columns(std::size_t width) const {
    return std::to_string(column_ + 1) + "-" + std::to_string(column_ + width);
  }

 private:
  std::string_view Take(std::size_t width) const {
    // substr throws when it starts beyond the end, so a column past the line gives an empty piece
    // instead, which the callers report as a mismatch.
    return column_ < line_.size() ? line_.substr(column_, width) : std::string_view();
  }
  void Advance(std::size_t width) { column_ += width; }

  [[noreturn]] void BadField(std::size_t width, std::string_view label, std::string_view raw,
                             std::string_view problem) const {
    Fail(place_, "columns " + Columns(width) + " (" + std::string(label) + "): \"" +
                     std::string(raw) + "\" " + std::string(problem));
  }

  std::string_view line_;
  Place place_;
  std::size_t column_ = 0;
};

// Runs before the columns are read, so a cut-off record is reported as truncated rather than as a
// bad field somewhere in it.
void CheckLength(std::size_t length, std::size_t expected, const Place& place,
                 std::string_view what) {
  if (length == expected) return;
  Fail(place, std::string(what) + " has " + std::to_string(length) + " characters, expected " +
                  std::to_string(expected) + (length < expected ? " (truncated)" : ""));
}

void ExpectLine(LineReader& reader, std::string_view expected, std::string_view what) {
  std::string line;
  std::size_t length = 0;
  // Next counts only the lines it delivers, so the missing line is the one after line_number().
  if (!reader.Next(&line, &length)) {
    Fail({reader.file(), reader.line_number() + 1},
         "file ends before its " + std::string(what) + "; not a result file?");
  }
  if (length != expected.size() || line != expected) {
    Fail({reader.file(), reader.line_number()}, "expected the " + std::string(what) + " \"" +
                                                    std::string(expected) +
                                                    "\"; not a result file?");
  }
}

struct TimeColumns {
  RecordDate date;
  std::int32_t stamp_minute = 0;
};

// Columns 1-23 of interval parameter and spectrum records.
TimeColumns ReadTimeColumns(LineFields& fields, const Place& place) {
  TimeColumns time;
  // Asterisks are allowed in the date and leave that part empty, while hour and minute go through
  // Count and must hold a value.
  time.date.year = fields.Integer(5, "year");
  time.date.month = fields.Integer(2, "month");
  time.date.day = fields.Integer(2, "day");
  fields.Text(" ");
  const std::int32_t hour = fields.Count(2, "hour");
  fields.Text(":");
  const std::int32_t minute = fields.Count(2, "minute");
  const double decimal_hour = fields.Real(8, "decimal hour");
  // Count lets "-1" through, hence the tests below zero. The upper bound is inclusive, so a stamp
  // at the very end of the day passes here; CheckPass later refuses it for 1-minute records.
  if (hour < 0 || minute < 0 || minute > 59 || hour * 60 + minute > kMinutesPerDay) {
    Fail(place, "time stamp " + std::to_string(hour) + ":" + std::to_string(minute) +
                    " is not a time of the day");
  }
  const double expected = static_cast<double>(hour) + static_cast<double>(minute) / 60.0;
  // Leaves room for rounded decimals: 10:20 is 10.33333..., so a field of 10.3333 is off by about
  // 0.00003 and passes. The negated comparison also refuses the NaN of an asterisk field.
  if (!(std::fabs(decimal_hour - expected) <= 1.0e-4)) {
    Fail(place, "decimal hour does not match the time stamp");
  }
  time.stamp_minute = hour * 60 + minute;
  return time;
}

void CheckDate(const RecordDate& date, std::optional<RecordDate>* day, const Place& place) {
  if (!*day) {
    *day = date;
  } else if (!(**day == date)) {
    Fail(place, "date differs from the first record");
  }
}

void CheckAscending(std::int32_t stamp, std::int32_t previous, const Place& place) {
  if (stamp <= previous) Fail(place, "time stamp is not later than the one before");
}

void ReadIntervalFile(PassResults* pass) {
  LineReader reader(pass->interval_file);
  ExpectLine(reader, kDiameterNote, "diameter note");
  ExpectLine(reader, kIntervalHeader, "column header line");
  std::string line;
  std::size_t length = 0;
  // Lies below the first possible stamp, so that 00:00 is accepted as the first record.
  std::int32_t previous = -1;
  while (reader.Next(&line, &length)) {
    const Place place{reader.file(), reader.line_number()};
    CheckLength(length, kIntervalRecordLength, place, "record");
    LineFields fields(line, place);
    const TimeColumns time = ReadTimeColumns(fields, place);
    CheckDate(time.date, &pass->date, place);
    CheckAscending(time.stamp_minute, previous, place);
    previous = time.stamp_minute;
    IntervalRecord record;
    record.stamp_minute = time.stamp_minute;
    // These two values are not kept, but reading them checks the fields and moves on to column 36.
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
    pass->intervals.push_back(record);
  }
}

void ReadDiameterLine(LineReader& reader, PassResults* pass) {
  std::string line;
  std::size_t length = 0;
  if (!reader.Next(&line, &length)) {
    Fail({reader.file(), reader.line_number() + 1}, "file ends before its diameter line");
  }
  const Place place{reader.file(), reader.line_number()};
  CheckLength(length, kDiameterLineLength, place, "diameter line");
  LineFields fields(line, place);
  fields.Text(kTimeLabels);
  double previous = 0.0;
  for (std::int32_t i = 0; i < kClassCount; ++i) {
    const std::string columns = fields.Columns(5);
    const double d = fields.Real(5, "diameter of class " + std::to_string(i + 1));
    // previous starts at 0, which makes the first diameter positive; equal neighbours are refused
    // too, and isfinite stops "Inf".
    if (!std::isfinite(d) || !(d > previous)) {
      Fail(place, "columns " + columns + ": class diameters must be positive and ascending");
    }
    pass->diameters[static_cast<std::size_t>(i)] = d;
    previous = d;
  }
}

void ReadSpectrumFile(PassResults* pass) {
  LineReader reader(pass->spectrum_file);
  ExpectLine(reader, kSpectrumTitle, "spectrum title line");
  ReadDiameterLine(reader, pass);
  ExpectLine(reader, kDiameterNote, "diameter note");
  std::string line;
  std::size_t length = 0;
  while (reader.Next(&line, &length)) {
    const Place place{reader.file(), reader.line_number()};
    const std::size_t index = pass->spectra.size();
    // Records pair up by position, spectra[i] with intervals[i]. This test must come before the
    // comparison below: it guards intervals[index], and with at least one interval record read the
    // date is known to be set.
    if (index >= pass->intervals.size()) {
      Fail(place, "more records than " + pass->interval_file + " holds");
    }
    CheckLength(length, kSpectrumRecordLength, place, "record");
    LineFields fields(line, place);
    const TimeColumns time = ReadTimeColumns(fields, place);
    if (!(time.date == *pass->date) || time.stamp_minute != pass->intervals[index].stamp_minute) {
      Fail(place, "date or time stamp differs from record " + std::to_string(index + 1) + " of " +
                      pass->interval_file);
    }
    SpectrumRecord record;
    record.stamp_minute = time.stamp_minute;
    for (std::int32_t i = 0; i < kClassCount; ++i) {
      record.nd[static_cast<std::size_t>(i)] =
          fields.Real(8, "N(D) of class " + std::to_string(i + 1));
    }
    pass->spectra.push_back(record);
  }
  // A surplus was refused in the loop, so past this point both lists have the same length.
  if (pass->spectra.size() < pass->intervals.size()) {
    Fail({reader.file(), reader.line_number() + 1},
         "file ends after " + std::to_string(pass->spectra.size()) + " records, " +
             pass->interval_file + " holds " + std::to_string(pass->intervals.size()));
  }
}

std::string NextSummaryLine(LineReader& reader, std::size_t expected_length) {
  std::string line;
  std::size_t length = 0;
  if (!reader.Next(&line, &length)) {
    Fail({reader.file(), reader.line_number() + 1}, "file ends before the summary is complete");
  }
  CheckLength(length, expected_length, {reader.file(), reader.line_number()}, "summary line");
  return line;
}

std::string Trimmed(const std::string& line, std::size_t first, std::size_t width) {
  return std::string(TrimLeft(std::string_view(line).substr(first, width)));
}

void ReadSummaryFile(PassResults* pass) {
  LineReader reader(pass->summary_file);
  PassSummary& summary = pass->summary;
  std::string line = NextSummaryLine(reader, 53);
  {
    const Place place{reader.file(), reader.line_number()};
    LineFields fields(line, place);
    fields.Text(" Number of precip. intervalls:");
    summary.interval_count = fields.Count(5, "intervals");
    fields.Text(" (");
    summary.minutes = fields.Count(2, "averaging length");
    fields.Text(" min. interv.)");
    // Other values stop here, so CheckPass can divide by minutes and has only two cases to tell
    // apart.
    if (summary.minutes != 1 && summary.minutes != 5) {
      Fail(place, "averaging length must be 1 or 5 minutes");
    }
  }
  line = NextSummaryLine(reader, 29);
  {
    LineFields fields(line, {reader.file(), reader.line_number()});
    fields.Text(" Precipitation sum:");
    summary.precipitation_sum = fields.Real(7, "precipitation sum");
    fields.Text(" mm");
  }
  line = NextSummaryLine(reader, 31);
  {
    LineFields fields(line, {reader.file(), reader.line_number()});
    fields.Text(" Maximum rain rate:");
    summary.max_rain_rate = fields.Real(7, "maximum rain rate");
    fields.Text(" mm/h");
  }
  line = NextSummaryLine(reader, 47);
  {
    LineFields fields(line, {reader.file(), reader.line_number()});
    fields.Text(" Z - R relation: Z =");
    summary.coefficient = fields.Real(4, "coefficient");
    fields.Text(" R^");
    summary.exponent = fields.Real(4, "exponent");
    fields.Text(" (");
    summary.fit_count = fields.Count(5, "fit intervals");
    fields.Text(" interv.)");
    // Offsets count from 0: 20 characters of label, 4 of coefficient and 3 for " R^" put the
    // exponent at 27. The spelling is kept beside the number, since "1.50" reads back as plain
    // 1.5.
    summary.coefficient_text = Trimmed(line, 20, 4);
    summary.exponent_text = Trimmed(line, 27, 4);
  }
  ExpectLine(reader, kDiameterNote, "diameter note");
  std::size_t length = 0;
  if (reader.Next(&line, &length)) {
    Fail({reader.file(), reader.line_number()}, "unexpected line after the diameter note");
  }
}

// The records must fit the averaging length that the summary names.
void CheckPass(const PassResults& pass) {
  const std::int32_t k = pass.summary.minutes;
  for (std::size_t i = 0; i < pass.intervals.size(); ++i) {
    const std::int32_t stamp = pass.intervals[i].stamp_minute;
    // One-minute stamps run from 0 to kMinutesPerDay - 1. Five-minute intervals are stamped with
    // their end, so 5 and 10 fit, while 0 and 723 (12:03) do not.
    const bool fits = k == 1 ? stamp < kMinutesPerDay : (stamp >= k && stamp % k == 0);
    if (!fits) {
      Fail({pass.interval_file, static_cast<std::int32_t>(i) + 3},
           "time stamp does not end a " + std::to_string(k) + "-minute interval");
    }
  }
  const auto records = static_cast<std::int32_t>(pass.intervals.size());
  if (pass.summary.interval_count != records) {
    Fail({pass.summary_file, 1}, "counts " + std::to_string(pass.summary.interval_count) +
                                     " intervals, but " + pass.interval_file + " holds " +
                                     std::to_string(records) + " records");
  }
}

std::string SiblingName(const std::string& interval_file, char letter) {
  if (interval_file.empty() || interval_file.back() != 't') {
    throw ResultFileError(interval_file, 0,
                          "not an interval parameter file name (X_c.01t or X_c.05t)");
  }
  std::string name = interval_file;
  name.back() = letter;
  return name;
}

}  // namespace

ResultFileError::ResultFileError(const std::string& file, std::int32_t line,
                                 const std::string& text)
    : std::runtime_error(file + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + text) {}

std::string SpectrumFileName(const std::string& interval_file) {
  return SiblingName(interval_file, 'd');
}

std::string SummaryFileName(const std::string& interval_file) {
  return SiblingName(interval_file, 's');
}

PassResults ReadPass(const std::string& interval_file) {
  PassResults pass;
  // The names are stored first: the readers hold references to them, and a name not ending in 't'
  // fails before a file is opened.
  pass.interval_file = interval_file;
  pass.spectrum_file = SpectrumFileName(interval_file);
  pass.summary_file = SummaryFileName(interval_file);
  ReadIntervalFile(&pass);
  ReadSpectrumFile(&pass);
  ReadSummaryFile(&pass);
  CheckPass(pass);
  return pass;
}

}  // namespace dsdplot
