/*
 * Checks how ReadPass turns the three text files of one pass (interval parameters, spectra and
 * summary) into a single PassResults, and how it refuses spoiled ones. The plain tests compare
 * values read from stored data files or from a copy changed in a temporary folder. The
 * parameterized test runs one BadInput per case: it copies the good fixture, lets the case spoil
 * the copy, calls ReadPass and compares the start of the error text. The caller names just the
 * interval parameter file and the other two names follow from it, so a case has to change files
 * under their copied names.
 */
#include "resultread/result_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "test_files.h"

namespace dsdplot {
namespace {

using dsdeval::Result;
using dsdplot_test::DataFile;
using dsdtest::TempDir;

// Compared with EXPECT_EQ, which holds for infinities of the same sign. NaN equals nothing, not
// even itself, so the tests ask std::isnan for it.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The hand-made 1-minute pass, as typed into data/fixture_c.01t and .01d:
//   06:00  R 2.00   dBZ 30.0  D_0 1.00  R_sum 0.0  RR_Omb 1.50  R_s_O 0.0  N(D) class 3: 100, class
//   5: 10 06:01  R 10.00  dBZ 40.0  D_0 1.50  R_sum 0.2  RR_Omb 8.00  R_s_O 0.2  N(D) class 3: 1000
//   06:02  R ****   dBZ NaN   D_0 NaN   R_sum 0.2  RR_Omb 0.00  R_s_O 0.3  N(D) class 3: NaN, 4:
//   ****, 5: 1 12:30  R 0.50   dBZ -Inf  D_0 2.00  R_sum 0.5  RR_Omb 0.10  R_s_O 0.4  N(D) class
//   10: 10000 18:00  R 1.00   dBZ 23.0  D_0 0.80  R_sum 0.6  RR_Omb Inf   R_s_O 0.5  N(D) class 2:
//   50
// Summary: 5 intervals of 1 min, 0.6 mm, 10.0 mm/h, Z = 150 R^1.7 from 3 intervals.
TEST(ResultReaderTest, ReadsEveryFieldOfTheFixture) {
  const Result<PassResults> read = ReadPass(DataFile("fixture_c.01t"));
  ASSERT_TRUE(read.ok()) << read.status().message();
  const PassResults& pass = read.value();
  ASSERT_TRUE(pass.date.has_value());
  EXPECT_EQ(pass.date->year, 2024);
  EXPECT_EQ(pass.date->month, 6);
  EXPECT_EQ(pass.date->day, 17);
  // Fatal checks, because the lines below index both vectors and would read past the end of a
  // shorter one.
  ASSERT_EQ(pass.intervals.size(), 5u);
  ASSERT_EQ(pass.spectra.size(), 5u);
  // Minutes since midnight: 06:00 is 6 * 60 = 360, 12:30 is 750 and 18:00 is 1080. Interval and
  // spectrum records pair up by index, so both lists must carry the same stamps.
  const std::vector<std::int32_t> stamps{360, 361, 362, 750, 1080};
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    EXPECT_EQ(pass.intervals[i].stamp_minute, stamps[i]);
    EXPECT_EQ(pass.spectra[i].stamp_minute, stamps[i]);
  }
  const IntervalRecord& first = pass.intervals[0];
  EXPECT_DOUBLE_EQ(first.rain_rate, 2.0);
  EXPECT_DOUBLE_EQ(first.reflectivity, 30.0);
  EXPECT_DOUBLE_EQ(first.water_content, 120.0);
  EXPECT_DOUBLE_EQ(first.n0, 8000.0);
  EXPECT_DOUBLE_EQ(first.d0, 1.0);
  EXPECT_DOUBLE_EQ(first.rain_sum, 0.0);
  EXPECT_DOUBLE_EQ(first.ombrometer_rate, 1.5);
  EXPECT_DOUBLE_EQ(pass.intervals[4].ombrometer_sum, 0.5);

  // Overflowed fields and NaN read as NaN, infinities keep their sign.
  const IntervalRecord& third = pass.intervals[2];
  EXPECT_TRUE(std::isnan(third.rain_rate));
  EXPECT_TRUE(std::isnan(third.reflectivity));
  EXPECT_TRUE(std::isnan(third.n0));
  EXPECT_DOUBLE_EQ(third.ombrometer_rate, 0.0);
  EXPECT_EQ(pass.intervals[3].reflectivity, -kInf);
  EXPECT_EQ(pass.intervals[4].ombrometer_rate, kInf);
  // nd is indexed from 0, so class 3 of the table above is nd[2] and class 10 is nd[9]. An
  // unusable field must not shift its neighbours: class 5 of the same record still reads 1.
  EXPECT_TRUE(std::isnan(pass.spectra[2].nd[2]));
  EXPECT_TRUE(std::isnan(pass.spectra[2].nd[3]));
  EXPECT_DOUBLE_EQ(pass.spectra[2].nd[4], 1.0);
  EXPECT_DOUBLE_EQ(pass.spectra[3].nd[9], 10000.0);

  // The first and the last of the 20 class diameters; a column shift in the reader would show at
  // one end or the other.
  EXPECT_DOUBLE_EQ(pass.diameters[0], 0.30);
  EXPECT_DOUBLE_EQ(pass.diameters[19], 4.51);

  const PassSummary& s = pass.summary;
  // Five intervals were counted but just three entered the fit, so exchanging the two counts would
  // fail here.
  EXPECT_EQ(s.interval_count, 5);
  EXPECT_EQ(s.minutes, 1);
  EXPECT_DOUBLE_EQ(s.precipitation_sum, 0.6);
  EXPECT_DOUBLE_EQ(s.max_rain_rate, 10.0);
  EXPECT_DOUBLE_EQ(s.coefficient, 150.0);
  EXPECT_DOUBLE_EQ(s.exponent, 1.7);
  EXPECT_EQ(s.fit_count, 3);
  EXPECT_EQ(s.coefficient_text, "150");
  EXPECT_EQ(s.exponent_text, "1.7");
}

// Guards against a dry pass (no records) read with a made-up date or values.
TEST(ResultReaderTest, PassWithoutRecordsHasNoDate) {
  const Result<PassResults> read = ReadPass(DataFile("empty_c.05t"));
  ASSERT_TRUE(read.ok()) << read.status().message();
  const PassResults& pass = read.value();
  // A missing date is reported as an empty optional, since there is no record to take it from. The
  // averaging length below still comes out as 5 because the summary exists even for a dry pass.
  EXPECT_FALSE(pass.date.has_value());
  EXPECT_TRUE(pass.intervals.empty());
  EXPECT_TRUE(pass.spectra.empty());
  EXPECT_EQ(pass.summary.minutes, 5);
  EXPECT_EQ(pass.summary.interval_count, 0);
  EXPECT_DOUBLE_EQ(pass.summary.coefficient, 1.0);
  EXPECT_DOUBLE_EQ(pass.summary.exponent, 0.0);
}

// Guards against a summary's NaN or Inf fit being refused or read as a number.
TEST(ResultReaderTest, FitWithoutSpreadReadsAsNotFinite) {
  TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "fixture_c.01");
  dsdplot_test::ReplaceColumns(dir.File("fixture_c.01s"), 4, 21, " NaN R^-Inf");
  const Result<PassResults> read = ReadPass(t);
  ASSERT_TRUE(read.ok()) << read.status().message();
  const PassResults& pass = read.value();
  EXPECT_TRUE(std::isnan(pass.summary.coefficient));
  EXPECT_EQ(pass.summary.exponent, -kInf);
  // The texts come without the blank written before NaN above, and they keep the spelling of the
  // file.
  EXPECT_EQ(pass.summary.coefficient_text, "NaN");
  EXPECT_EQ(pass.summary.exponent_text, "-Inf");
}

// The last 5-minute interval of the day is stamped 24:00.
TEST(ResultReaderTest, AcceptsTheStampAtTheEndOfTheDay) {
  TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "empty_c.05");
  // Appended to a pass without records, so this becomes its one record. The line has to fill all
  // 88 columns, and its decimal hour has to agree with the stamp: 24:00 goes with 24.0000.
  const std::string interval_line =
      " 20240617 24:00 24.0000   150   160   2.00  30.0  120.0   8000.  1.00   0.2   1.50   0.1";
  std::string spectrum_line = " 20240617 24:00 24.0000";
  // Date, stamp and decimal hour take 23 characters and each class takes 8, so the line ends at 23
  // + 20 * 8 = 183, the length the reader demands of a spectrum record.
  for (std::int32_t i = 0; i < dsdeval::kSizeClasses; ++i) spectrum_line += "    12.5";
  dsdtest::WriteFile(t, dsdtest::ReadFile(t) + interval_line + "\n");
  const std::string d = dir.File("empty_c.05d");
  dsdtest::WriteFile(d, dsdtest::ReadFile(d) + spectrum_line + "\n");
  // Raises the interval count of the summary to 1 to match the appended record; ReadPass refuses a
  // count that differs from the number of records.
  dsdplot_test::ReplaceColumns(dir.File("empty_c.05s"), 1, 31, "    1");
  const Result<PassResults> read = ReadPass(t);
  ASSERT_TRUE(read.ok()) << read.status().message();
  const PassResults& pass = read.value();
  ASSERT_EQ(pass.intervals.size(), 1u);
  // 24 * 60 = 1440: the end of the day must not wrap around to minute 0.
  EXPECT_EQ(pass.intervals[0].stamp_minute, 1440);
  EXPECT_DOUBLE_EQ(pass.spectra[0].nd[19], 12.5);
}

// One malformed pass: how to make it from the good copy and which error it must give.
struct BadInput {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores only, as GoogleTest requires.
  const char* name;
  // Runs after the whole pass has been copied into the folder and before ReadPass, so it may
  // remove or replace any of the three files.
  std::function<void(const TempDir&)> spoil;
  // The expected start of the error text: after the folder, or, for a file
  // that cannot be opened or read, "cannot VERB 'NAME'..." with NAME in it.
  const char* message;
};

// The start of the message expected in `dir`.
std::string ExpectedIn(const TempDir& dir, std::string message) {
  if (message.rfind("cannot ", 0) != 0) return dir.File(message);
  // A message that starts with "cannot " must quote a file name. Its bare name is swapped for the
  // full path: "cannot open 'fixture_c.01d': ..." becomes "cannot open 'FOLDER/fixture_c.01d':
  // ...", where FOLDER is the path of `dir`.
  const std::size_t name = message.find('\'') + 1;
  const std::size_t end = message.find('\'', name);
  return message.replace(name, end - name, dir.File(message.substr(name, end - name)));
}

// GoogleTest finds this overload by argument lookup and prints the case name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class ResultReaderBadInputTest : public testing::TestWithParam<BadInput> {};

// Guards against a malformed result file read without an error, or an error
// that does not name the file and line.
TEST_P(ResultReaderBadInputTest, NamesFileAndLine) {
  TempDir dir;
  // The path is taken before the files are spoiled, so ReadPass gets the same name whatever the
  // case does to them.
  const std::string t = dsdplot_test::CopyPass(dir, "fixture_c.01");
  GetParam().spoil(dir);
  const Result<PassResults> read = ReadPass(t);
  ASSERT_FALSE(read.ok()) << "no error";
  const std::string expected = ExpectedIn(dir, GetParam().message);
  // rfind with position 0 is a test for "starts with". Cases can therefore stop early, as
  // missing_summary_file does after the colon, and leave the rest of the wording open.
  EXPECT_EQ(read.status().message().rfind(expected, 0), 0u)
      << read.status().message() << "\nexpected: " << expected;
}

using dsdplot_test::ReplaceColumns;
using dsdplot_test::ReplaceLine;
using dsdtest::WriteFile;

// Bare names, because the lambdas join them to the temporary folder through TempDir::File and
// ExpectedIn looks for the bare name between the quotes.
const std::string kT = "fixture_c.01t";
const std::string kD = "fixture_c.01d";
const std::string kS = "fixture_c.01s";

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultReaderBadInputTest,
    testing::Values(
        BadInput{"missing_spectrum_file",
                 [](const TempDir& d) { std::filesystem::remove(d.File(kD)); },
                 "cannot open 'fixture_c.01d': No such file or directory"},
        BadInput{"missing_summary_file",
                 [](const TempDir& d) { std::filesystem::remove(d.File(kS)); },
                 "cannot open 'fixture_c.01s': "},
        BadInput{"spectrum_name_is_a_directory",
                 [](const TempDir& d) {
                   // The file has to go first, since a directory cannot be created under a name
                   // that is taken.
                   std::filesystem::remove(d.File(kD));
                   std::filesystem::create_directory(d.File(kD));
                 },
                 "cannot read 'fixture_c.01d': Is a directory"},
        BadInput{"truncated_interval_record",
                 [](const TempDir& d) {
                   ReplaceLine(d.File(kT), 6, " 20240617 12:30 12.5000    20    21   0.");
                 },
                 "cannot read 'fixture_c.01t': line 6: record has 40 characters, expected 88 "
                 "(truncated)"},
        BadInput{"spectrum_file_cut_inside_its_last_record",
                 [](const TempDir& d) {
                   const std::string text = dsdtest::ReadFile(d.File(kD));
                   // The last record is 183 characters and a newline, so cutting 100 bytes leaves
                   // 184 - 100 = 84 characters of it.
                   WriteFile(d.File(kD), text.substr(0, text.size() - 100));
                 },
                 "cannot read 'fixture_c.01d': line 8: record has 84 characters, expected 183 "
                 "(truncated)"},
        BadInput{"spectrum_file_lacks_its_last_record",
                 [](const TempDir& d) { dsdplot_test::RemoveLine(d.File(kD), 8); },
                 "cannot read 'fixture_c.01d': line 8: file ends after 4 records"},
        BadInput{"spectrum_file_has_a_record_too_many",
                 [](const TempDir& d) {
                   const std::string text = dsdtest::ReadFile(d.File(kD));
                   WriteFile(d.File(kD), text + text.substr(text.size() - 184));
                 },
                 "cannot read 'fixture_c.01d': line 9: more records than"},
        BadInput{"not_a_result_file",
                 [](const TempDir& d) { WriteFile(d.File(kT), "hello\nworld\n"); },
                 "cannot read 'fixture_c.01t': line 1: expected the diameter note"},
        BadInput{"empty_interval_file", [](const TempDir& d) { WriteFile(d.File(kT), ""); },
                 "cannot read 'fixture_c.01t': line 1: file ends before its diameter note"},
        BadInput{"spectrum_file_holds_interval_parameters",
                 [](const TempDir& d) {
                   // The copy already holds a spectrum file, and without overwrite_existing
                   // copy_file would fail on it.
                   std::filesystem::copy_file(d.File(kT), d.File(kD),
                                              std::filesystem::copy_options::overwrite_existing);
                 },
                 "cannot read 'fixture_c.01d': line 1: expected the spectrum title line"},
        BadInput{"letters_in_the_rain_rate",
                 [](const TempDir& d) { ReplaceColumns(d.File(kT), 3, 36, "   2.x0"); },
                 "cannot read 'fixture_c.01t': line 3: columns 36-42 (Rainr): \"   2.x0\" is not a "
                 "number"},
        BadInput{"blank_field",
                 [](const TempDir& d) { ReplaceColumns(d.File(kT), 4, 64, "      "); },
                 "cannot read 'fixture_c.01t': line 4: columns 64-69 (D_0)"},
        BadInput{"bad_diameter",
                 [](const TempDir& d) { ReplaceColumns(d.File(kD), 2, 29, " 0.20"); },
                 "cannot read 'fixture_c.01d': line 2: columns 29-33: class diameters must be "
                 "positive and ascending"},
        BadInput{"decimal_hour_does_not_match",
                 [](const TempDir& d) { ReplaceColumns(d.File(kT), 4, 16, "  6.5000"); },
                 "cannot read 'fixture_c.01t': line 4: decimal hour does not match"},
        BadInput{"minute_out_of_range",
                 [](const TempDir& d) { ReplaceColumns(d.File(kT), 3, 11, "06:60  7.0000"); },
                 "cannot read 'fixture_c.01t': line 3: time stamp 6:60 is not a time of the day"},
        BadInput{
            "records_out_of_order",
            [](const TempDir& d) { ReplaceColumns(d.File(kT), 4, 11, "05:59  5.9833"); },
            "cannot read 'fixture_c.01t': line 4: time stamp is not later than the one before"},
        BadInput{"spectrum_stamp_differs",
                 [](const TempDir& d) { ReplaceColumns(d.File(kD), 5, 11, "06:03  6.0500"); },
                 "cannot read 'fixture_c.01d': line 5: date or time stamp differs from record 2"},
        BadInput{"date_changes_within_the_file",
                 [](const TempDir& d) { ReplaceColumns(d.File(kT), 7, 8, "18"); },
                 "cannot read 'fixture_c.01t': line 7: date differs from the first record"},
        BadInput{"summary_count_differs",
                 [](const TempDir& d) { ReplaceColumns(d.File(kS), 1, 31, "    6"); },
                 "cannot read 'fixture_c.01s': line 1: counts 6 intervals, but"},
        BadInput{"summary_averaging_length",
                 [](const TempDir& d) { ReplaceColumns(d.File(kS), 1, 38, " 3"); },
                 "cannot read 'fixture_c.01s': line 1: averaging length must be 1 or 5"},
        BadInput{
            "stamp_that_ends_no_5_minute_interval",
            [](const TempDir& d) { ReplaceColumns(d.File(kS), 1, 38, " 5"); },
            "cannot read 'fixture_c.01t': line 4: time stamp does not end a 5-minute interval"},
        BadInput{
            "summary_text_changed",
            [](const TempDir& d) { ReplaceColumns(d.File(kS), 3, 1, " Minimum"); },
            "cannot read 'fixture_c.01s': line 3: columns 1-19: expected \" Maximum rain rate:\""},
        BadInput{"summary_cut_short",
                 [](const TempDir& d) { dsdplot_test::RemoveLine(d.File(kS), 5); },
                 "cannot read 'fixture_c.01s': line 5: file ends before its diameter note"},
        BadInput{
            "summary_has_an_extra_line",
            [](const TempDir& d) { WriteFile(d.File(kS), dsdtest::ReadFile(d.File(kS)) + "\n"); },
            "cannot read 'fixture_c.01s': line 6: unexpected line"}),
    [](const testing::TestParamInfo<BadInput>& p) { return std::string(p.param.name); });

// Guards against another file of the pass taken for the interval parameter
// file, which would make the sibling names wrong.
TEST(ResultReaderTest, RefusesANameThatIsNoIntervalParameterFile) {
  const std::string d = DataFile("fixture_c.01d");
  const Result<PassResults> read = ReadPass(d);
  ASSERT_FALSE(read.ok());
  // Compared in full, not by its start: the message must name the path as given and the two
  // accepted forms of name.
  EXPECT_EQ(read.status().message(),
            "cannot read '" + d + "': not an interval parameter file name (X_c.01t or X_c.05t)");
  EXPECT_FALSE(ReadPass("").ok());
  // The helpers apply the same rule to a bare name: a summary file is refused as a starting point,
  // while an interval file keeps its .05 and just changes the last letter.
  EXPECT_FALSE(SpectrumFileName("day_c.01s").ok());
  const Result<std::string> summary = SummaryFileName("day_c.05t");
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary.value(), "day_c.05s");
}

}  // namespace
}  // namespace dsdplot
