// What the input phase reports about a whole file: the header, the date and
// one event per minute line in the order of the file. A fault here would
// make an export mark a minute as missing that was read, or as accepted
// that was rejected.
#include "input/input_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "support/recording_reporter.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

using dsdtest::RecordingReporter;

std::vector<std::string> EventsOf(const std::string& content) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  const ClassTables tables = BuildClassTables();
  auto grid = std::make_unique<DayGrid>();
  DayDate date;
  RecordingReporter reporter;
  {
    LineReader reader(file);
    EXPECT_TRUE(ReadDay(reader, tables, *grid, date, reporter).ok());
  }
  std::fclose(file);
  return reporter.events;
}

const std::string kHeader = "station\nraw\n" + std::string(38, ' ') + "17  Jun  2024\nhh mm\n";

// Guards against a line reported twice, not at all, or out of order to the
// reporters that dsdnc's records are built from.
TEST(InputReportTest, EveryLineEndsInOneEventInFileOrder) {
  // 10:15 accepted (one drop in every class: 20 drops, 3 of them in 6-8);
  // 10:16 a short form, ombrometer only; 10:17 dry; 10:18 five drops;
  // 10:19 a test signal (all 12 drops in classes 6 to 8).
  const std::string content = kHeader +
                              "10 15 32 154 12 -100 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
                              "33 155 13\n"
                              "10 17 1 2 3 -100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                              "10 18 1 2 3 -100 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                              "10 19 1 2 3 -100 0 0 0 0 0 4 4 4 0 0 0 0 0 0 0 0 0 0 0 0\n"
                              "\n"
                              " ; comment\n"
                              "10 20 1.5 2 3\n"
                              "24 0 1 2 3\n"
                              "10 21 0 0 7\n";
  const std::string all_ones = "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";
  const std::vector<std::string> expected = {
      "header 1 station",
      "header 2 raw",
      "header 3 " + std::string(38, ' ') + "17  Jun  2024",
      "date 17 6 2024",
      "header 4 hh mm",
      "minute 5: 615 nr=26 accepted ntot=20 fields=10,15,32,154,12,-100," + all_ones,
      // The short form takes hour and minute from the line before and keeps
      // its counts.
      "minute 6: 616 nr=5 ombrometer-only ntot=0 fields=10,16,33,155,13,-100," + all_ones,
      "minute 7: 617 nr=26 too-few-drops ntot=0 fields=10,17,1,2,3,-100,"
      "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
      "minute 8: 618 nr=26 too-few-drops ntot=5 fields=10,18,1,2,3,-100,"
      "5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
      "test signal 10:19 12/12",
      "minute 9: 619 nr=26 test-signal ntot=12 fields=10,19,1,2,3,-100,"
      "0,0,0,0,0,4,4,4,0,0,0,0,0,0,0,0,0,0,0,0",
      "skipped 10 no-fields",
      "skipped 11 no-fields",
      "warning 12 field 3 \"1.5\" is not a 32-bit integer, line skipped",
      "skipped 12 bad-field",
      "warning 13 minute of the day 1440 lies outside 0..1439, line skipped",
      "skipped 13 minute-outside",
      "minute 14: 621 nr=5 ombrometer-only ntot=0 fields=10,21,0,0,7,-100,"
      "0,0,0,0,0,4,4,4,0,0,0,0,0,0,0,0,0,0,0,0",
  };
  EXPECT_EQ(EventsOf(content), expected);
}

// Guards against a line starting with a NUL byte being split as if the byte
// were not there.
TEST(InputReportTest, LineStartingWithNulIsSkippedWithItsReason) {
  const std::string content = kHeader + std::string("\0 10 15 1 2 3\n", 14);
  const std::vector<std::string> events = EventsOf(content);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "skipped 5 nul-start");
  EXPECT_EQ(events.back(),
            "warning 0 no minute line found, the results are those of a day without data");
}

// Guards against a file of fewer than four lines reporting a date or minute
// events it does not hold.
TEST(InputReportTest, ShortHeaderGivesOnlyItsLinesAndTheWarningOfNoMinuteLine) {
  EXPECT_EQ(EventsOf("one\ntwo\n"),
            (std::vector<std::string>{
                "header 1 one", "header 2 two",
                "warning 0 no minute line found, the results are those of a day without data"}));
}

}  // namespace
}  // namespace dsdeval
