#include "input/raw_file.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/day_grid.h"
#include "input/minute_correction.h"
#include "report/console_report.h"
#include "support/captured.h"
#include "support/files.h"
#include "support/input_phase.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

using dsdtest::Captured;

// The lines of a text, each without its line feed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return lines;
}

// A line with each text placed at its column (counted from 1), blanks between.
std::string Columns(std::initializer_list<std::pair<std::size_t, std::string_view>> items) {
  std::string line;
  for (const auto& [column, text] : items) {
    line.resize(column - 1, ' ');
    line += text;
  }
  return line;
}

// A full-form line without drops (rejected silently, only its ombrometer
// value is stored).
std::string FullLine(std::int32_t hour, std::int32_t minute, std::int32_t ombro,
                     const std::string& counts = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0") {
  return std::to_string(hour) + " " + std::to_string(minute) + " 37 -45 " + std::to_string(ombro) +
         " -100" + counts;
}

constexpr const char* kOneInEveryClass = " 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
constexpr const char* kTestSignal = " 2 0 0 0 0 3 3 2 0 0 0 0 0 0 0 0 0 0 0 0";

using dsdtest::Phase;

bool SlotsEqual(const MinuteSlot& a, const MinuteSlot& b) {
  return a.ombro == b.ombro && a.ntropf == b.ntropf && a.nktropf == b.nktropf && a.spekt == b.spekt;
}

// Minutes whose slot differs from `reference` (all zero when not given).
std::vector<std::int32_t> ChangedSlots(const DayGrid& grid, const DayGrid* reference = nullptr) {
  const MinuteSlot zero;
  std::vector<std::int32_t> changed;
  for (std::int32_t m = 0; m < kMinutesPerDay; ++m) {
    if (!SlotsEqual(grid.slot(m), reference != nullptr ? reference->slot(m) : zero)) {
      changed.push_back(m);
    }
  }
  return changed;
}

void ExpectStatesEqual(const LineState& actual, const LineState& expected) {
  EXPECT_EQ(actual.iread, expected.iread);
  EXPECT_EQ(actual.nr, expected.nr);
  EXPECT_EQ(actual.izeit, expected.izeit);
}

// Checks that `diagnostics` holds one warning per entry, for the given line
// number and mentioning the given text.
void ExpectWarnings(const std::string& diagnostics,
                    const std::vector<std::pair<int, std::string>>& expected) {
  const std::vector<std::string> lines = Lines(diagnostics);
  ASSERT_EQ(lines.size(), expected.size()) << diagnostics;
  ASSERT_TRUE(diagnostics.empty() || diagnostics.back() == '\n');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string prefix = "day.dsd:" + std::to_string(expected[i].first) + ": warning: ";
    EXPECT_EQ(lines[i].substr(0, prefix.size()), prefix) << lines[i];
    EXPECT_NE(lines[i].find(expected[i].second, prefix.size()), std::string::npos) << lines[i];
  }
}

class RawFileTest : public ::testing::Test {
 protected:
  const ClassTables tables_ = BuildClassTables();
};

// Guards against a line cleaned or split otherwise than the rules say (blanks,
// comments after ';', carriage returns, column 118, signs), and against a
// warning naming the wrong field.
TEST_F(RawFileTest, LinesAreCleanedAndSplitIntoFields) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::int32_t> fields;  // empty: the line is skipped
    std::int32_t bad_field = 0;        // the field a warning names
  };
  const Case cases[] = {
      {"empty line", "", {}},
      {"blanks only", std::string(130, ' '), {}},
      {"leading blanks", "    12   34", {12, 34}},
      {"signs and runs of blanks", "1  -2   +3 4", {1, -2, 3, 4}},
      {"';' ends the data", "12 34 ; 5 6", {12, 34}},
      {"';' right after a field", "12;34 5", {12}},
      {"';' first", ";12 34", {}},
      {"';' after blanks", "   ;12", {}},
      {"CR LF line end", "12 34\r", {12, 34}},
      {"text after a CR", "12 34\r56 x", {12, 34}},
      {"CR in column 1", "\r12 34", {}},
      {"field across column 118", Columns({{1, "1"}, {116, "2345"}}), {1, 234}},
      {"fields past column 118", Columns({{1, "1"}, {3, "2"}, {119, "99 77 x"}}), {1, 2}},
      {"CR in column 120 keeps 119 bytes", Columns({{1, "1"}, {117, "234\r"}}), {1, 234}},
      {"no CR: column 119 is cut", Columns({{1, "1"}, {117, "234"}}), {1, 23}},
      {"CR in column 121 is not seen", Columns({{1, "1"}, {117, "234 \r"}}), {1, 23}},
      {"tab inside a field", "12\t34 5", {}, 1},
      {"tab between blanks", "1 2 \t 4", {}, 3},
      {"NUL first", std::string("\0 12 34", 7), {}},
      {"NUL later", std::string("12 3\0", 5), {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Phase phase(tables_);
    LineState before;
    for (std::size_t i = 1; i < before.iread.size(); ++i) {
      before.iread[i] = static_cast<std::int32_t>(100 + i);
    }
    before.nr = 99;
    before.izeit = 77;
    phase.state = before;
    phase.Line(c.text);

    if (c.fields.empty()) {
      ExpectStatesEqual(phase.state, before);
      EXPECT_EQ(ChangedSlots(*phase.grid), std::vector<std::int32_t>{});
      if (c.bad_field == 0) {
        EXPECT_EQ(phase.diagnostics.Text(), "");
      } else {
        ExpectWarnings(phase.diagnostics.Text(), {{5, "field " + std::to_string(c.bad_field)}});
      }
      continue;
    }
    const auto n = static_cast<std::int32_t>(c.fields.size());
    EXPECT_EQ(phase.state.nr, n);
    FieldBuffer expected = before.iread;
    std::copy(c.fields.begin(), c.fields.end(), expected.begin() + 1);
    EXPECT_EQ(phase.state.iread, expected);
    const std::int32_t izeit = 60 * expected[1] + expected[2];
    EXPECT_EQ(phase.state.izeit, izeit);
    // The line reached the grid: its ombrometer field (left by earlier
    // lines, 105) is stored at its minute.
    EXPECT_EQ(ChangedSlots(*phase.grid), std::vector<std::int32_t>{izeit});
    EXPECT_EQ(phase.Slot(izeit).ombro, 10.5f);
    EXPECT_EQ(phase.diagnostics.Text(), "");
  }
}

// Guards against a minute settled from the wrong fields, a short form taking
// the wrong minute, or a minute outside the day stored instead of warned about.
TEST_F(RawFileTest, MinuteOfTheDay) {
  const std::string short24 = "0 0 120 -100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
  const std::string short24_signal = std::string("0 0 120 -100") + kTestSignal;
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // lines 5, 6, ...
    std::int32_t izeit;
    std::int32_t stored;  // the minute that holds the ombrometer value 12, -1 for none
    std::vector<std::pair<int, std::string>> warnings;
  };
  const Case cases[] = {
      {"short form first", {"0 0 120"}, 1, 1, {}},
      {"short forms in a row", {"0 0 5", "0 0 120"}, 2, 2, {}},
      {"after 10:59", {FullLine(10, 59, 0), short24}, 660, 660, {}},
      {"after 23:58", {FullLine(23, 58, 0), short24}, 1439, 1439, {}},
      {"after 23:59",
       {FullLine(23, 59, 0), short24_signal, "0 0 120"},
       1441,
       -1,
       {{6, "1440"}, {7, "1441"}}},
      {"minute 75", {FullLine(10, 75, 120)}, 675, 675, {}},
      {"minute -5", {FullLine(10, -5, 120)}, 595, 595, {}},
      {"00:00", {FullLine(0, 0, 120)}, 0, 0, {}},
      {"hour 24", {FullLine(24, 0, 120)}, 1440, -1, {{5, "1440"}}},
      {"negative minute of the day", {FullLine(0, -1, 120)}, -1, -1, {{5, "-1"}}},
      {"skipped lines keep the minute",
       {FullLine(10, 15, 0), "", std::string("\0 9 9", 5), "   ;", "10 16 x", "0 0 120"},
       616,
       616,
       {{9, "field 3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Phase phase(tables_);
    std::int64_t number = 5;
    for (const std::string& line : c.lines) phase.Line(line, number++);
    EXPECT_EQ(phase.state.izeit, c.izeit);
    std::vector<std::int32_t> with_reading;
    for (std::int32_t m = 0; m < kMinutesPerDay; ++m) {
      if (phase.Slot(m).ombro == 12.0f) with_reading.push_back(m);
    }
    EXPECT_EQ(with_reading,
              c.stored < 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.stored});
    ExpectWarnings(phase.diagnostics.Text(), c.warnings);
    // A minute outside the day is not corrected: no test-signal line.
    EXPECT_EQ(phase.console.Text(), "");
  }
}

// Guards against a three-field line not advancing the minute (and the hour at
// :59), or overwriting fields that it does not carry.
TEST_F(RawFileTest, ShortFormTakesTheMinuteAfterThePreviousLine) {
  Phase phase(tables_);
  phase.Line(FullLine(10, 59, 0));
  phase.Line("4 5 120");
  EXPECT_EQ(phase.state.nr, 5);
  EXPECT_EQ(phase.state.iread[1], 11);
  EXPECT_EQ(phase.state.iread[2], 0);
  EXPECT_EQ(phase.state.iread[3], 4);
  EXPECT_EQ(phase.state.iread[4], 5);
  EXPECT_EQ(phase.state.iread[5], 120);
  EXPECT_EQ(phase.state.iread[6], -100);  // left by the full line
}

// Guards against a shorter line clearing the counts that an earlier line left
// in the fields it does not reach.
TEST_F(RawFileTest, FewerFieldsKeepTheCountsOfEarlierLines) {
  Phase phase(tables_);
  // 10:15 with 30 drops in class 20, then 25 fields for 10:16: classes 1 to
  // 19 empty, class 20 still holds the 30 drops of the line before.
  phase.Line(FullLine(10, 15, 0, " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 30"));
  phase.Line("10 16 37 -45 0 -100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(phase.state.nr, 25);
  EXPECT_EQ(phase.state.iread[26], 30);
  EXPECT_EQ(phase.Slot(616).ntropf, 30);
  EXPECT_GT(phase.Slot(616).spekt[20], 0.0f);
  EXPECT_TRUE(SlotsEqual(phase.Slot(616), phase.Slot(615)));
}

// Guards against a field that is not a whole 32-bit integer being read as a
// number ("1.5", "1a", overflow) instead of skipping the line.
TEST_F(RawFileTest, FieldThatIsNotAnIntegerSkipsTheLine) {
  struct Case {
    const char* field;
    bool accepted;
    std::int32_t value;
  };
  const Case cases[] = {
      {"1a", false, 0},
      {"abc", false, 0},
      {"1.5", false, 0},
      {"1,5", false, 0},
      {"12-", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"++1", false, 0},
      {"4294967296", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"+17", true, 17},
      {"-0", true, 0},
      {"0007", true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Phase phase(tables_);
    phase.Line(FullLine(10, 15, 50, kOneInEveryClass), 5);
    const LineState before = phase.state;
    const DayGrid grid_before = *phase.grid;
    // The field stands in the temperature column, with fields after it.
    phase.Line(std::string("10 16 37 ") + c.field + " 120 -100" + kOneInEveryClass, 6);
    if (c.accepted) {
      EXPECT_EQ(phase.diagnostics.Text(), "");
      EXPECT_EQ(phase.state.iread[4], c.value);
      EXPECT_EQ(phase.state.izeit, 616);
      EXPECT_EQ(phase.Slot(616).ombro, 12.0f);
      EXPECT_EQ(phase.Slot(616).ntropf, 20);
    } else {
      ExpectWarnings(phase.diagnostics.Text(), {{6, "field 4"}});
      ExpectStatesEqual(phase.state, before);
      EXPECT_EQ(ChangedSlots(*phase.grid, &grid_before), std::vector<std::int32_t>{});
    }
  }
}

// Guards against extra fields after the 20 counts spilling into the minute's
// values.
TEST_F(RawFileTest, FieldsPastTheTwentySixthAreIgnored) {
  Phase phase(tables_);
  phase.Line(FullLine(10, 15, 50, std::string(kOneInEveryClass) + " 999 -5 7 8 9 10"));
  EXPECT_EQ(phase.diagnostics.Text(), "");
  EXPECT_EQ(phase.Slot(615).ntropf, 20);
  EXPECT_EQ(phase.Slot(615).nktropf, 0);
  EXPECT_EQ(phase.Slot(615).ombro, 4.5f);
  for (std::size_t i = 1; i <= kSizeClasses; ++i) {
    EXPECT_EQ(phase.Slot(615).spekt[i], tables_.rdwvel[i]) << "class " << i;
  }
  EXPECT_EQ(phase.state.iread[26], 1);

  // Every field is still checked, the 31st included.
  const LineState before = phase.state;
  phase.Line(FullLine(10, 16, 50, std::string(kOneInEveryClass) + " 1 2 3 4 x"), 6);
  ExpectWarnings(phase.diagnostics.Text(), {{6, "field 31"}});
  ExpectStatesEqual(phase.state, before);
  EXPECT_EQ(ChangedSlots(*phase.grid), std::vector<std::int32_t>{615});
}

// Guards against undefined signed overflow in hour * 60 + minute and in the
// short form's minute after the largest one.
TEST_F(RawFileTest, MinutesOfTheDayWrapInsteadOfOverflowing) {
  Phase phase(tables_);
  phase.Line("2147483647 0 0 0 120", 5);  // 60 times the hour wraps to -60
  EXPECT_EQ(phase.state.izeit, -60);
  phase.Line("35791394 7 0 0 120", 6);  // the largest minute of the day
  EXPECT_EQ(phase.state.izeit, 2147483647);
  phase.Line("0 0 120", 7);  // and the one after it
  EXPECT_EQ(phase.state.izeit, -2147483647 - 1);
  ExpectWarnings(phase.diagnostics.Text(), {{5, "-60"}, {6, "2147483647"}, {7, "-2147483648"}});
  EXPECT_EQ(ChangedSlots(*phase.grid), std::vector<std::int32_t>{});
}

// --- The whole file: header, date and line numbers.

struct DayRead {
  Status status;
  DayDate date;
  std::string console;
  std::string diagnostics;
  std::unique_ptr<DayGrid> grid = std::make_unique<DayGrid>();
};

DayRead ReadFrom(std::FILE* file, const ClassTables& tables) {
  DayRead read;
  Captured console;
  Captured diagnostics;
  LineReader reader(file);
  ConsoleReporter reporter(console.get(), diagnostics.get(), "day.dsd");
  read.status = ReadDay(reader, tables, *read.grid, read.date, reporter);
  read.console = console.Text();
  read.diagnostics = diagnostics.Text();
  return read;
}

DayRead ReadContent(std::string_view content, const ClassTables& tables) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  DayRead read = ReadFrom(file, tables);
  std::fclose(file);
  return read;
}

std::string DateLine(std::string_view day, std::string_view month, std::string_view year) {
  return Columns({{1, "Beginn der Messung"}, {39, day}, {43, month}, {48, year}, {54, "0:00"}});
}

// A date line whose other columns are all taken.
std::string DenseDateLine() {
  std::string line(60, '#');
  line.replace(38, 2, "17");
  line.replace(42, 3, "Jun");
  line.replace(47, 4, "2024");
  return line;
}

std::string Header(const std::string& date_line) {
  return "Station 7\nMinutenwerte\n" + date_line + "\nhh mm ww tt oo aa n1..n20\n";
}

std::string DateConsoleLine(std::int32_t itag, std::int32_t monat, std::int32_t jahr) {
  return " Disdrometer data from " + std::to_string(itag) + " " + std::to_string(monat) + " " +
         std::to_string(jahr) + "\n";
}

// Guards against the date read from other columns, a month name matched
// loosely, or a day or year that is not an integer passed without a warning.
TEST_F(RawFileTest, DateFromTheThirdHeaderLine) {
  struct Case {
    std::string line;
    std::int32_t itag, monat, jahr;
    bool warned;
  };
  const Case cases[] = {
      {DateLine("17", "Jun", "2024"), 17, 6, 2024, false},
      {DateLine(" 5", "Jun", "2024"), 5, 6, 2024, false},
      {DateLine("17", "Jan", "2024"), 17, 1, 2024, false},
      {DateLine("17", "Mae", "2024"), 17, 3, 2024, false},
      {DateLine("17", "Okt", "2024"), 17, 10, 2024, false},
      {DateLine("17", "Dez", "2024"), 17, 12, 2024, false},
      {DateLine("17", "MAE", "2024"), 17, 0, 2024, true},
      {DateLine("17", "jun", "2024"), 17, 0, 2024, true},
      {DateLine("17", "Mrz", "2024"), 17, 0, 2024, true},
      {DateLine("17", "   ", "2024"), 17, 0, 2024, true},
      {DateLine("  ", "Jun", "2024"), 0, 6, 2024, false},
      {DateLine("+7", "Jun", " 999"), 7, 6, 999, false},
      {DateLine("5 ", "Jun", "-12 "), 5, 6, -12, false},
      {DateLine("1x", "Jun", "2024"), 0, 6, 2024, true},
      {DateLine("17", "Jun", "20 4"), 17, 6, 0, true},
      {DateLine("17", "Jun\r", "2024"), 17, 6, 0, false},  // the year lies after the CR
      {"short line", 0, 0, 0, true},                       // the month columns are blank
      {DenseDateLine(), 17, 6, 2024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const DayRead read = ReadContent(Header(c.line) + FullLine(10, 15, 0) + "\n", tables_);
    EXPECT_TRUE(read.status.ok());
    EXPECT_EQ(read.date.itag, c.itag);
    EXPECT_EQ(read.date.monat, c.monat);
    EXPECT_EQ(read.date.jahr, c.jahr);
    EXPECT_EQ(read.console, DateConsoleLine(c.itag, c.monat, c.jahr));
    if (c.warned) {
      ExpectWarnings(read.diagnostics, {{3, ""}});
    } else {
      EXPECT_EQ(read.diagnostics, "");
    }
  }
}

// A file without minutes is told apart from a dry day.
const std::string kNoMinuteLine =
    "day.dsd: warning: no minute line found, the results are those of a day without data\n";

// Guards against a date taken from a file too short to hold the date line.
TEST_F(RawFileTest, DateNeedsThreeHeaderLines) {
  const std::string date = DateLine("17", "Jun", "2024");
  struct Case {
    const char* what;
    std::string content;
    bool dated;
    std::string diagnostics = kNoMinuteLine;
  };
  const Case cases[] = {
      {"empty file", "", false},
      {"two lines", "Station 7\nMinutenwerte\n", false},
      {"three lines", "Station 7\nMinutenwerte\n" + date + "\n", true},
      {"three lines, the last without line feed", "Station 7\nMinutenwerte\n" + date, true,
       "day.dsd:3: warning: the last line has no line end, the file may be cut short\n" +
           kNoMinuteLine},
      {"four lines", Header(date), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DayRead read = ReadContent(c.content, tables_);
    EXPECT_TRUE(read.status.ok());
    EXPECT_EQ(read.console, c.dated ? " Disdrometer data from 17 6 2024\n" : "");
    EXPECT_EQ(read.date.itag, c.dated ? 17 : 0);
    EXPECT_EQ(read.date.monat, c.dated ? 6 : 0);
    EXPECT_EQ(read.date.jahr, c.dated ? 2024 : 0);
    EXPECT_EQ(read.diagnostics, c.diagnostics);
    EXPECT_EQ(ChangedSlots(*read.grid), std::vector<std::int32_t>{});
  }
}

// Guards against warnings naming a line number counted from the first minute
// line instead of the first line of the file.
TEST_F(RawFileTest, WarningsNameTheLineCountedFromTheFirstHeaderLine) {
  const std::string content = Header(DateLine("17", "Jun", "2024")) +          // lines 1-4
                              FullLine(10, 15, 50, kOneInEveryClass) + "\n" +  // 5
                              "10 16 37 -45 1.5\r\n" +                         // 6
                              FullLine(24, 0, 120) + "\n" +                    // 7
                              "\r\n" +                                         // 8
                              FullLine(10, 17, 50, kTestSignal);               // 9, no line feed
  const DayRead read = ReadContent(content, tables_);
  EXPECT_TRUE(read.status.ok());
  ExpectWarnings(read.diagnostics, {{6, "field 5"}, {7, "1440"}, {9, "no line end"}});
  EXPECT_EQ(read.console, " Disdrometer data from 17 6 2024\n 10 17 test signal 8 10\n");
  EXPECT_EQ(ChangedSlots(*read.grid), (std::vector<std::int32_t>{615, 617}));
  EXPECT_EQ(read.grid->slot(615).ntropf, 20);
  EXPECT_EQ(read.grid->slot(615).ombro, 4.5f);
  EXPECT_EQ(read.grid->slot(617).ntropf, 0);
}

// Guards against lines lost, joined or cut wrongly where they cross the
// reader's blocks, whatever their length.
TEST_F(RawFileTest, ReaderKeepsTheFirstBytesOfLinesOfAnyLength) {
  const std::size_t lengths[] = {
      0,     1, 119,    120,    121,    7,       65535, 65536,
      65537, 0, 131071, 131072, 200003, 1 << 20, 5};  // the last without line feed
  std::string content;
  std::vector<std::string> expected;
  char mark = 'a';
  for (const std::size_t length : lengths) {
    std::string line(length, '.');
    // Distinct bytes at the front and at the very end of every line.
    for (std::size_t i = 0; i < std::min<std::size_t>(length, 130); ++i) {
      line[i] = static_cast<char>(mark + static_cast<char>(i % 7));
    }
    if (length > 130) line[length - 1] = '#';
    expected.push_back(line.substr(0, 120));
    content += line + "\n";
    mark = mark == 'a' ? 'k' : 'a';
  }
  content.pop_back();

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  LineReader reader(file);
  std::string_view text;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(reader.Next(text), LineReader::Outcome::kLine) << "line " << i + 1;
    EXPECT_EQ(text, expected[i]) << "line " << i + 1;
  }
  EXPECT_EQ(reader.Next(text), LineReader::Outcome::kEnd);
  EXPECT_EQ(reader.Next(text), LineReader::Outcome::kEnd);
  std::fclose(file);
}

// A stream that delivers `data` and then reports a read error.
struct FailingSource {
  std::string data;
  std::size_t fail_at;
  std::size_t pos = 0;
};

ssize_t ReadOrFail(void* cookie, char* buffer, std::size_t size) {
  auto* source = static_cast<FailingSource*>(cookie);
  if (source->pos >= source->fail_at) {
    errno = ENXIO;
    return -1;
  }
  const std::size_t n = std::min(size, source->fail_at - source->pos);
  std::memcpy(buffer, source->data.data() + source->pos, n);
  source->pos += n;
  return static_cast<ssize_t>(n);
}

// Guards against a read error taken for the end of the file, which would give
// a shorter day instead of an error.
TEST_F(RawFileTest, ReadErrorEndsTheInputWithTheSystemsReason) {
  const std::string header = Header(DateLine("17", "Jun", "2024"));
  const std::string content =
      header + FullLine(10, 15, 50, kOneInEveryClass) + "\n" + FullLine(10, 16, 50) + "\n";
  const std::size_t third_line_end = header.find('\n', header.find("Beginn")) + 1;
  const std::size_t offsets[] = {0, 5, third_line_end, header.size(), header.size() + 30};
  for (const std::size_t offset : offsets) {
    SCOPED_TRACE(offset);
    FailingSource source{content, offset};
    std::FILE* file = fopencookie(&source, "r", {ReadOrFail, nullptr, nullptr, nullptr});
    ASSERT_NE(file, nullptr);
    const DayRead read = ReadFrom(file, tables_);
    std::fclose(file);
    EXPECT_FALSE(read.status.ok());
    EXPECT_EQ(read.status.message(), std::strerror(ENXIO));
  }
}

// A regular file that is cut while it is read (another program truncating
// it, a copy being replaced) must not pass for a shorter day: the bytes read
// fall short of the size it had, and the input phase fails. A file read
// whole, and one that grows meanwhile, are read as they are.
TEST_F(RawFileTest, FileCutWhileItIsReadIsAnError) {
  const dsdtest::TempDir dir;
  const std::filesystem::path path = dir.path() / "day.dsd";
  std::string content = Header(DateLine("17", "Jun", "2024"));
  while (content.size() < 300000) content += FullLine(10, 15, 50, kOneInEveryClass) + "\n";
  const struct {
    const char* what;
    std::function<void()> after_first_block;
    bool whole;
  } cases[] = {
      {"left alone", [] {}, true},
      {"cut after its first block", [&path] { std::filesystem::resize_file(path, 1000); }, false},
      {"grown after its first block",
       [&path, &content] { dsdtest::WriteFile(path, content + content); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dsdtest::WriteFile(path, content);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    auto grid = std::make_unique<DayGrid>();
    DayDate date;
    Captured console;
    Captured diagnostics;
    ConsoleReporter reporter(console.get(), diagnostics.get(), "day.dsd");
    Status status;
    {
      LineReader reader(file);
      bool first = true;
      reader.set_block_hook([&] {
        if (first) c.after_first_block();
        first = false;
      });
      status = ReadDay(reader, tables_, *grid, date, reporter);
    }
    std::fclose(file);
    if (c.whole) {
      EXPECT_TRUE(status.ok()) << status.message();
    } else {
      EXPECT_EQ(status.message(), "the file was cut while it was read (65536 of its " +
                                      std::to_string(content.size()) + " bytes read)");
    }
  }
}

}  // namespace
}  // namespace dsdeval
