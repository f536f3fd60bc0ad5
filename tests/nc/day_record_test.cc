// What dsdnc records of the input phase: the fate of every minute from the
// rules of docs/dsdeval.md (several lines for one minute, short forms, kept
// fields), the console and warnings passed on unchanged, and the date of
// the time axis.
#include "nc/day_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "report/console_report.h"
#include "support/captured.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

using dsdtest::Captured;

const ClassTables& Tables() {
  static const ClassTables tables = BuildClassTables();
  return tables;
}

// The input phase for a few minute lines, recorded by a DayRecorder that
// passes everything on to the console reporter.
struct RecordedPhase {
  void Lines(const std::vector<std::string>& lines) {
    std::int64_t number = 5;
    for (const std::string& line : lines) {
      ProcessMinuteLine(line, number++, Tables(), state, *grid, recorder);
    }
  }
  const MinuteFacts& Minute(std::int32_t m) const { return record->minutes[m]; }

  std::unique_ptr<DayGrid> grid = std::make_unique<DayGrid>();
  std::unique_ptr<DayRecord> record = std::make_unique<DayRecord>();
  LineState state;
  Captured console;
  Captured diagnostics;
  ConsoleReporter reporter{console.get(), diagnostics.get(), "day.dsd"};
  DayRecorder recorder{reporter, *record};
};

const std::string kRain = "0 3 8 15 22 30 25 19 14 10 7 5 3 2 1 1 0 0 0 0";  // 165 drops
const std::string kDry = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
const std::string kFew = "1 1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0";      // 9 drops
const std::string kTest = "0 0 0 0 1 40 50 45 1 0 0 0 0 0 0 0 0 0 0 0";  // 135 of 137 in 6-8

std::string Full(int minute, const std::string& counts, int ombrometer = 5, int activity = -100) {
  return "10 " + std::to_string(minute) + " 31 152 " + std::to_string(ombrometer) + " " +
         std::to_string(activity) + " " + counts;
}

struct StatusCase {
  const char* what;
  std::vector<std::string> lines;  // all for minute 10:15
  MinuteStatus expected;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.what; }

class MinuteStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Guards against a minute getting another status than its lines give, or a
// minute without a line getting one at all.
TEST_P(MinuteStatusTest, FollowsTheLinesOfTheMinute) {
  RecordedPhase phase;
  phase.Lines(GetParam().lines);
  EXPECT_EQ(phase.Minute(615).status, GetParam().expected);
  EXPECT_EQ(phase.Minute(614).status, MinuteStatus::kNoLine);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MinuteStatusTest,
    ::testing::Values(
        StatusCase{"no_line_for_a_skipped_line", {"10 15 31 x 5"}, MinuteStatus::kNoLine},
        StatusCase{"ombrometer_only_below_7_fields",
                   {"10 15 31 152 5 -100"},
                   MinuteStatus::kOmbrometerOnly},
        StatusCase{"dry", {Full(15, kDry)}, MinuteStatus::kDry},
        StatusCase{"too_few_drops", {Full(15, kFew)}, MinuteStatus::kTooFewDrops},
        StatusCase{"test_signal", {Full(15, kTest)}, MinuteStatus::kTestSignal},
        StatusCase{"accepted", {Full(15, kRain)}, MinuteStatus::kAccepted},
        StatusCase{"accepted_stands_against_a_later_line",
                   {Full(15, kRain), Full(15, kFew), "10 15 31 152 5"},
                   MinuteStatus::kAccepted},
        StatusCase{"a_later_accepted_line_wins",
                   {Full(15, kTest), Full(15, kRain)},
                   MinuteStatus::kAccepted},
        StatusCase{"otherwise_the_last_line",
                   {Full(15, kDry), Full(15, kFew)},
                   MinuteStatus::kTooFewDrops},
        StatusCase{
            "a_dry_line_after_too_few", {Full(15, kFew), Full(15, kDry)}, MinuteStatus::kDry}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.what); });

// Guards against a later rejected line of a minute overwriting the counts of
// its accepted line.
TEST(DayRecorder, KeepsTheCountsOfTheAcceptedLineAndTheLastOmbrometerReading) {
  RecordedPhase phase;
  phase.Lines({Full(15, kRain, 11), Full(15, kFew, 47, -50)});
  const MinuteFacts& m = phase.Minute(615);
  EXPECT_EQ(m.counts[1], 3);   // class 2 of the accepted line
  EXPECT_EQ(m.counts[4], 22);  // class 5
  EXPECT_EQ(m.activity, 1.0f);
  EXPECT_EQ(m.wind, 31);
  EXPECT_EQ(m.temperature, 152);
  EXPECT_EQ(m.ombrometer_reading, 47);
  // The value is the one the day grid keeps for the minute.
  EXPECT_EQ(m.ombrometer_value, phase.grid->slot(615).ombro);
  EXPECT_NE(m.ombrometer_value, 0.0f);
}

// Guards against the record taking other counts than the grid after short
// forms and lines that keep fields of the line before.
TEST(DayRecorder, RecordsTheCountsAfterShortFormsAndKeptFields) {
  RecordedPhase phase;
  phase.Lines({
      Full(15, kRain),
      // 24 fields: the minute after, 10:16, classes 1..20 given.
      "30 150 6 -100 1 4 9 14 20 28 22 18 12 9 6 4 2 1 1 0 0 0 0 2",
      // 25 fields: class 20 kept from the line before.
      "10 17 30 150 7 -100 0 2 6 12 18 25 20 15 10 8 5 4 2 1 1 0 0 0 0",
      // 10 fields: classes 5..20 kept.
      "10 18 29 149 3 -100 1 2 3 4",
  });
  EXPECT_EQ(phase.Minute(616).status, MinuteStatus::kAccepted);
  EXPECT_EQ(phase.Minute(616).wind, 30);
  EXPECT_EQ(phase.Minute(616).counts[19], 2);
  EXPECT_EQ(phase.Minute(617).counts[19], 2);
  EXPECT_EQ(phase.Minute(617).counts[0], 0);
  const std::array<std::int32_t, 20> kept = {1, 2, 3, 4, 18, 25, 20, 15, 10, 8,
                                             5, 4, 2, 1, 1,  0,  0,  0,  0,  2};
  EXPECT_EQ(phase.Minute(618).counts, kept);
}

// Guards against the recorded activity factor differing from the one the
// correction uses (sign, -0).
TEST(DayRecorder, ActivityFactorIsTheCorrectionsFactor) {
  RecordedPhase phase;
  phase.Lines({Full(15, kRain, 5, 0), Full(16, kRain, 5, 100), Full(17, kRain, 5, -37)});
  EXPECT_EQ(phase.Minute(615).activity, ActivityFactor(0));
  EXPECT_TRUE(std::signbit(phase.Minute(615).activity));  // -(0 * 0.01): -0
  EXPECT_EQ(phase.Minute(616).activity, -1.0f);
  EXPECT_EQ(phase.Minute(617).activity, -(-37.0f * 0.01f));
}

// Guards against the recorder changing what the console and warnings show.
TEST(DayRecorder, PassesTheConsoleAndWarningsOnUnchanged) {
  const std::vector<std::string> lines = {Full(15, kTest), "10 16 31 x 5",
                                          "24 0 31 152 5 -100 " + kRain};
  RecordedPhase recorded;
  recorded.Lines(lines);
  Captured console;
  Captured diagnostics;
  ConsoleReporter alone(console.get(), diagnostics.get(), "day.dsd");
  auto grid = std::make_unique<DayGrid>();
  LineState state;
  std::int64_t number = 5;
  for (const std::string& line : lines) {
    ProcessMinuteLine(line, number++, Tables(), state, *grid, alone);
  }
  EXPECT_EQ(recorded.console.Text(), console.Text());
  EXPECT_EQ(recorded.diagnostics.Text(), diagnostics.Text());
  EXPECT_NE(console.Text().find("test signal"), std::string::npos);
  EXPECT_NE(diagnostics.Text().find("day.dsd:6: warning:"), std::string::npos);
}

// Guards against header lines or the date lost on their way to the files.
TEST(DayRecorder, KeepsTheHeaderLinesAndTheDate) {
  auto record = std::make_unique<DayRecord>();
  auto grid = std::make_unique<DayGrid>();
  Captured console;
  Captured diagnostics;
  ConsoleReporter reporter(console.get(), diagnostics.get(), "day.dsd");
  DayRecorder recorder(reporter, *record);
  std::string date_line(38, ' ');
  date_line += "29  Feb  2024\r";
  const std::string raw = "first line\r\nsecond\r\n" + date_line + "\nfourth\n";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      fmemopen(const_cast<char*>(raw.data()), raw.size(), "rb"), &std::fclose);
  ASSERT_NE(file, nullptr);
  LineReader reader(file.get());
  DayDate date;
  ASSERT_TRUE(ReadDay(reader, Tables(), *grid, date, recorder).ok());
  EXPECT_EQ(record->header_lines[1], "first line\r");
  EXPECT_EQ(record->header_lines[4], "fourth");
  EXPECT_EQ(record->date.itag, 29);
  EXPECT_EQ(record->date.monat, 2);
  EXPECT_EQ(record->date.jahr, 2024);
  EXPECT_EQ(console.Text(), " Disdrometer data from 29 2 2024\n");
}

}  // namespace
}  // namespace dsdeval
