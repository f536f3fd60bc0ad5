// The built dsdnc run as a user runs it: the files it writes and where, what
// it refuses (with dsdeval's reasons where dsdeval refuses the same), its
// options, and the same bytes from every run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/sample_days.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::ExampleDay;
using dsdtest::Listing;
using dsdtest::ProcessResult;
using dsdtest::RainMinuteDay;
using dsdtest::ReadFile;
using dsdtest::RunProgram;
using dsdtest::TempDir;
using dsdtest::WriteFile;

const std::string kDsdnc = dsdtest::DsdncPath();

ProcessResult Dsdnc(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), kDsdnc);
  return RunProgram(dir, args);
}

// Guards against the two files landing elsewhere than beside the input or in
// --output-dir, or one of them missing.
TEST(DsdncFiles, WritesBothPassesBesideTheInputOrIntoTheOutputFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  fs::create_directories(dir.path() / "out");
  fs::copy_file(ExampleDay(), dir.path() / "data" / "day.dsd");
  ProcessResult run = Dsdnc(dir.path(), {"data/day"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::exists(dir.path() / "data" / "day_c.01.nc"));
  EXPECT_TRUE(fs::exists(dir.path() / "data" / "day_c.05.nc"));

  run = Dsdnc(dir.path(), {"--output-dir", "out", "data/day.dsd"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Listing(dir.path() / "out"), (std::set<std::string>{"day_c.01.nc", "day_c.05.nc"}));
  EXPECT_EQ(ReadFile(dir.path() / "out" / "day_c.01.nc"),
            ReadFile(dir.path() / "data" / "day_c.01.nc"));
}

// Guards against a failed FILE stopping the FILEs after it.
TEST(DsdncFiles, EveryFileOfACallIsEvaluatedEvenAfterAFailure) {
  TempDir dir;
  fs::copy_file(ExampleDay(), dir.path() / "day.dsd");
  WriteFile(dir.path() / "other.dsd", RainMinuteDay("17  Jun  2024"));
  const ProcessResult run = Dsdnc(dir.path(), {"missing", "day", "other"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "dsdnc: error: cannot open 'missing.dsd': No such file or directory\n");
  EXPECT_EQ(Listing(dir.path()),
            (std::set<std::string>{"day.dsd", "day_c.01.nc", "day_c.05.nc", "other.dsd",
                                   "other_c.01.nc", "other_c.05.nc"}));
}

// Guards against a clock time or the time zone reaching the files.
TEST(DsdncFiles, TwoRunsGiveTheSameBytes) {
  // Apart in time by more than a second and in another time zone: no clock
  // reading may reach the files.
  TempDir first;
  TempDir second;
  for (const fs::path& dir : {first.path(), second.path()}) {
    fs::copy_file(ExampleDay(), dir / "day.dsd");
  }
  const std::vector<std::string> args = {"--station",   "Roof",          "--latitude", "47.1",
                                         "--attribute", "institution=x", "day"};
  ASSERT_EQ(Dsdnc(first.path(), args).exit_status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::vector<std::string> command = {"/usr/bin/env", "TZ=Pacific/Kiritimati", kDsdnc};
  command.insert(command.end(), args.begin(), args.end());
  ASSERT_EQ(RunProgram(second.path(), command).exit_status, 0);
  for (const char* name : {"day_c.01.nc", "day_c.05.nc"}) {
    const std::string bytes = ReadFile(first.path() / name);
    EXPECT_GT(bytes.size(), 10000u);
    EXPECT_TRUE(bytes == ReadFile(second.path() / name)) << name;
  }
}

// Guards against files that a real netCDF client cannot read, or that hold
// another time axis or variable shape than documented.
TEST(DsdncFiles, NcdumpReadsThem) {
  const std::string ncdump = "/usr/bin/ncdump";
  DSDTEST_NEED_CLIENT(ncdump, "netcdf-bin");
  TempDir dir;
  fs::copy_file(ExampleDay(), dir.path() / "day.dsd");
  ASSERT_EQ(Dsdnc(dir.path(), {"day"}).exit_status, 0);
  const ProcessResult dump = RunProgram(dir.path(), {ncdump, "-h", "day_c.05.nc"});
  ASSERT_EQ(dump.exit_status, 0) << dump.err;
  EXPECT_NE(dump.out.find("time = UNLIMITED ; // (288 currently)"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("day = UNLIMITED ; // (1 currently)"), std::string::npos);
  EXPECT_NE(dump.out.find("int64 time(time) ;"), std::string::npos);
  for (const char* axis : {"time", "time_bnds", "day", "day_bnds"}) {
    EXPECT_NE(dump.out.find(std::string(axis) + ":units = \"minutes since 1970-01-01 00:00:00\" ;"),
              std::string::npos)
        << axis;
  }
  EXPECT_NE(dump.out.find("float drop_number_concentration(time, diameter_bin_center) ;"),
            std::string::npos);
  EXPECT_NE(dump.out.find("int zr_intervals(day) ;"), std::string::npos);
  // 2023-08-23 is day 19592 of the epoch: its first 5-minute interval
  // starts at minute 28212480 and its last at 28213915.
  const ProcessResult values =
      RunProgram(dir.path(), {ncdump, "-v", "zr_intervals,day,time", "day_c.05.nc"});
  EXPECT_NE(values.out.find("zr_intervals = 64 ;"), std::string::npos) << values.out;
  EXPECT_NE(values.out.find("day = 28212480 ;"), std::string::npos);
  EXPECT_NE(values.out.find("time = 28212480, 28212485,"), std::string::npos);
  EXPECT_NE(values.out.find(" 28213915 ;"), std::string::npos);
  // ncdump's own calendar reads the day from the epoch.
  const ProcessResult dates = RunProgram(dir.path(), {ncdump, "-t", "-v", "day", "day_c.05.nc"});
  EXPECT_NE(dates.out.find("day = \"2023-08-23\" ;"), std::string::npos) << dates.out;
}

// Guards against a file that does not say which options shaped it (a date
// given in place of the header's, the station), and against a clock time in
// it, which would make two runs differ.
TEST(DsdncFiles, HistoryRecordsTheOptionsThatShapedThem) {
  const std::string ncdump = "/usr/bin/ncdump";
  DSDTEST_NEED_CLIENT(ncdump, "netcdf-bin");
  TempDir dir;
  WriteFile(dir.path() / "unknown.dsd", RainMinuteDay(" 5  jun  2024"));
  fs::create_directory(dir.path() / "out");
  const ProcessResult run =
      Dsdnc(dir.path(), {"--station", "Mast B", "unknown", "--output-dir", "out", "--date",
                         "2024-06-05", "--attribute", "institution=X", "--latitude=52.5"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const ProcessResult dump = RunProgram(dir.path(), {ncdump, "-h", "out/unknown_c.05.nc"});
  // ncdump shows a quote of the text as \'.
  EXPECT_NE(dump.out.find(":history = \"dsdnc --station \\'Mast B\\' --date 2024-06-05 "
                          "--attribute institution=X --latitude 52.5: evaluated unknown.dsd\" ;"),
            std::string::npos)
      << dump.out;
}

// Refusals: the message, and no file left behind.
struct Refusal {
  const char* what;
  std::vector<std::string> args;
  std::string message;  // the whole of standard error
  int exit_status = 1;  // 2: a usage error
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.what; }

class DsdncRefuses : public ::testing::TestWithParam<Refusal> {};

// Guards against a refused day or option writing a file, or refusing with
// another reason or exit status than documented.
TEST_P(DsdncRefuses, WithItsReasonAndWritesNothing) {
  TempDir dir;
  WriteFile(dir.path() / "unknown.dsd", RainMinuteDay(" 5  jun  2024"));
  WriteFile(dir.path() / "noday.dsd", RainMinuteDay("30  Feb  2024"));
  WriteFile(dir.path() / "good.dsd", RainMinuteDay("17  Jun  2024"));
  WriteFile(dir.path() / "plain", "a regular file\n");
  WriteFile(dir.path() / "short.dsd", "two lines\nof header\n");
  const std::set<std::string> before = Listing(dir.path());
  const ProcessResult run = Dsdnc(dir.path(), GetParam().args);
  EXPECT_EQ(run.exit_status, GetParam().exit_status);
  EXPECT_EQ(run.err, GetParam().message);
  EXPECT_EQ(Listing(dir.path()), before);
}

const std::string kSeeHelp = "; see 'dsdnc --help'\n";
const std::string kDateHint = "; give the day with --date YYYY-MM-DD\n";

INSTANTIATE_TEST_SUITE_P(
    BadInput, DsdncRefuses,
    ::testing::Values(
        Refusal{"unknown_month",
                {"unknown"},
                "unknown.dsd:3: warning: month \"jun\" is none of Jan Feb Mae Apr Mai Jun Jul Aug "
                "Sep Okt Nov Dez, read as 0\n"
                "dsdnc: error: cannot date 'unknown.dsd': the header's date (day 5, month 0 (no "
                "known month "
                "name), year 2024) is not a calendar date" +
                    kDateHint},
        Refusal{"no_such_day",
                {"noday"},
                "dsdnc: error: cannot date 'noday.dsd': the header's date (day 30, month 2, year "
                "2024) is not a calendar date" +
                    kDateHint},
        Refusal{"no_date_line",
                {"short"},
                "short.dsd: warning: no minute line found, the results are those of a day without "
                "data\n"
                "dsdnc: error: cannot date 'short.dsd': the file has no date line" +
                    kDateHint},
        Refusal{"date_not_a_day",
                {"--date", "2024-02-30", "good"},
                "dsdnc: error: --date '2024-02-30' is not a calendar date of the form "
                "YYYY-MM-DD" +
                    kSeeHelp,
                2},
        Refusal{"date_of_another_form",
                {"--date=17.06.2024", "good"},
                "dsdnc: error: --date '17.06.2024' is not a calendar date of the form "
                "YYYY-MM-DD" +
                    kSeeHelp,
                2},
        Refusal{"date_without_value",
                {"good", "--date"},
                "dsdnc: error: a date must follow '--date'" + kSeeHelp,
                2},
        Refusal{"date_with_two_files",
                {"--date", "2024-06-05", "good", "unknown"},
                "dsdnc: error: --date gives one day its date, but 2 FILEs are given: each would "
                "get it in place of its own" +
                    kSeeHelp,
                2},
        Refusal{"output_folder_below_a_regular_file",
                {"--output-dir", "plain/sub", "good"},
                "dsdnc: error: cannot put the result files into 'plain/sub': Not a directory\n"},
        Refusal{"unknown_option",
                {"--dir", "x", "good"},
                "dsdnc: error: unknown option '--dir'" + kSeeHelp,
                2},
        Refusal{
            "no_file", {"--station", "x"}, "dsdnc: error: no raw minute file given" + kSeeHelp, 2},
        Refusal{"latitude_out_of_range",
                {"--latitude", "91", "good"},
                "dsdnc: error: --latitude '91' is not a number from -90 to 90" + kSeeHelp,
                2},
        Refusal{"longitude_not_a_number",
                {"--longitude", "12E", "good"},
                "dsdnc: error: --longitude '12E' is not a number from -180 to 360" + kSeeHelp,
                2},
        Refusal{"drop_temperature_beyond_liquid_water",
                {"--drop-temperature", "60", "good"},
                "dsdnc: error: --drop-temperature '60' is not a number from -20 to 50" + kSeeHelp,
                2},
        Refusal{"drop_temperature_not_a_number",
                {"--drop-temperature", "warm", "good"},
                "dsdnc: error: --drop-temperature 'warm' is not a number from -20 to 50" + kSeeHelp,
                2},
        Refusal{"attribute_without_value",
                {"--attribute", "institution", "good"},
                "dsdnc: error: --attribute 'institution' is not of the form NAME=VALUE" + kSeeHelp,
                2},
        Refusal{"attribute_with_a_bad_name",
                {"--attribute", "my attr=1", "good"},
                "dsdnc: error: --attribute 'my attr=1' needs a NAME of a letter followed by "
                "letters, digits and '_'" +
                    kSeeHelp,
                2},
        Refusal{"attribute_that_dsdnc_writes",
                {"--attribute", "history=edited", "good"},
                "dsdnc: error: --attribute 'history=edited' sets an attribute that dsdnc writes "
                "itself" +
                    kSeeHelp,
                2},
        // An attribute given twice: the file cannot hold both, and the
        // history would record both.
        Refusal{"attribute_given_twice",
                {"--attribute", "x=1", "good", "--attribute", "x=2"},
                "dsdnc: error: --attribute 'x=2' gives the attribute 'x' twice" + kSeeHelp,
                2},
        // Texts that no netCDF reader decodes, or that break its lines.
        Refusal{
            "station_in_latin_1",
            {"--station", "M\xfcnchen", "good"},
            "dsdnc: error: --station 'M\\xfcnchen' is not valid UTF-8 at byte offset 1" + kSeeHelp,
            2},
        Refusal{
            "station_with_a_lone_continuation_byte",
            {"--station", "Roof \x80", "good"},
            "dsdnc: error: --station 'Roof \\x80' is not valid UTF-8 at byte offset 5" + kSeeHelp,
            2},
        Refusal{
            "station_with_an_overlong_form",
            {"--station",
             "a\xc0\xaf"
             "b",
             "good"},
            "dsdnc: error: --station 'a\\xc0\\xafb' is not valid UTF-8 at byte offset 1" + kSeeHelp,
            2},
        Refusal{"station_with_a_control_byte",
                {"--station", "Roof\t01", "good"},
                "dsdnc: error: --station 'Roof\\x0901' holds a control character at byte offset 4" +
                    kSeeHelp,
                2},
        Refusal{"attribute_value_in_latin_1",
                {"--attribute", "site=K\xf6ln", "good"},
                "dsdnc: error: --attribute 'site=K\\xf6ln' has a value that is not valid UTF-8 at "
                "byte offset 1" +
                    kSeeHelp,
                2},
        Refusal{"attribute_value_with_a_line_feed",
                {"--attribute", "note=a\nb", "good"},
                "dsdnc: error: --attribute 'note=a\\x0ab' has a value that holds a control "
                "character at byte offset 1" +
                    kSeeHelp,
                2},
        // One byte more than dsdplot reads back from a day file.
        Refusal{"station_longer_than_a_reader_takes",
                {"--station", std::string(65537, 's'), "good"},
                "dsdnc: error: --station: a name of 65537 bytes is longer than the 65536 bytes a "
                "day file may hold" +
                    kSeeHelp,
                2},
        Refusal{"attribute_value_longer_than_a_reader_takes",
                {"--attribute", "note=" + std::string(65537, 'n'), "good"},
                "dsdnc: error: --attribute: a value of 65537 bytes is longer than the 65536 "
                "bytes a day file may hold" +
                    kSeeHelp,
                2}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.what); });

// Guards against dsdnc writing a station that dsdplot then refuses to read:
// the longest name dsdnc takes, with all three coordinates, draws.
TEST(DsdncStation, TheLongestNameIsReadBackByDsdplot) {
  TempDir dir;
  WriteFile(dir.path() / "good.dsd", RainMinuteDay("17  Jun  2024"));
  // 65,536 bytes ending in U+FFFF, a noncharacter that UTF-8 allows.
  const std::string name = std::string(65533, 's') + "\xEF\xBF\xBF";
  const ProcessResult run =
      Dsdnc(dir.path(), {"--station", name, "--latitude", "-89.99", "--longitude", "-179.99",
                         "--altitude", "-999999", "good"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const ProcessResult plot = RunProgram(dir.path(), {dsdtest::DsdplotPath(), "good_c.01.nc"});
  EXPECT_EQ(plot.exit_status, 0) << plot.err;
  EXPECT_EQ(plot.out, "good_c.01.svg\n");
}

// Guards against a folder at a result name being removed or written into.
TEST(DsdncRefuses, AResultNameHeldByADirectory) {
  TempDir dir;
  WriteFile(dir.path() / "good.dsd", RainMinuteDay("17  Jun  2024"));
  fs::create_directories(dir.path() / "good_c.05.nc");
  const ProcessResult run = Dsdnc(dir.path(), {"good"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "dsdnc: error: cannot create 'good_c.05.nc': Is a directory\n");
  EXPECT_TRUE(fs::is_directory(dir.path() / "good_c.05.nc"));
}

// Guards against --date not taking the place of a header date that names no
// day.
TEST(DsdncRefuses, AHeaderDateIsReplacedByTheDateOption) {
  TempDir dir;
  WriteFile(dir.path() / "unknown.dsd", RainMinuteDay(" 5  jun  2024"));
  const ProcessResult run = Dsdnc(dir.path(), {"--date", "2024-06-05", "unknown"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "unknown_c.01.nc"));
}

// Guards against a file copied under another day's name passing without a
// word, against --date-from-name taking a date from no name, from one that
// names no day or from inside a longer number, and against the warning
// changing the day the files take. 2024-06-03 and 2024-06-06 are days
// 19877 and 19880 of the epoch (Python's datetime.date): minutes 28622880
// and 28627200.
TEST(DsdncOptions, DateOfTheNameAgainstTheHeader) {
  const std::string ncdump = "/usr/bin/ncdump";
  DSDTEST_NEED_CLIENT(ncdump, "netcdf-bin");
  const struct {
    const char* name;
    const char* header;
    bool from_name;
    int exit_status;
    std::string err;
    const char* day;  // in the 1-minute file
  } cases[] = {
      {"2024-06-06", " 3  Jun  2024", false, 0,
       "2024-06-06.dsd: warning: the name's date 2024-06-06 differs from the header's date "
       "2024-06-03; the files are of 2024-06-03\n",
       "28622880"},
      {"station_20240606", " 3  Jun  2024", true, 0,
       "station_20240606.dsd: warning: the name's date 2024-06-06 differs from the header's "
       "date 2024-06-03; the files are of 2024-06-06\n",
       "28627200"},
      {"2024-06-03", " 3  Jun  2024", false, 0, "", "28622880"},
      {"plain", " 3  Jun  2024", false, 0, "", "28622880"},
      {"plain", " 3  Jun  2024", true, 1,
       "dsdnc: error: 'plain.dsd': the name holds no date YYYY-MM-DD or YYYYMMDD of a day, which "
       "--date-from-name takes\n",
       nullptr},
      {"2024-02-30", " 3  Jun  2024", false, 0, "", "28622880"},
      {"2024-02-30", " 3  Jun  2024", true, 1,
       "dsdnc: error: '2024-02-30.dsd': the name holds no date YYYY-MM-DD or YYYYMMDD of a day, "
       "which --date-from-name takes\n",
       nullptr},
      {"serial_120240606", " 3  Jun  2024", true, 1,
       "dsdnc: error: 'serial_120240606.dsd': the name holds no date YYYY-MM-DD or YYYYMMDD of a "
       "day, which --date-from-name takes\n",
       nullptr},
      // A month name the header does not know: the name gives the day.
      {"20240606", " 6  jun  2024", true, 0,
       "20240606.dsd:3: warning: month \"jun\" is none of Jan Feb Mae Apr Mai Jun Jul Aug Sep "
       "Okt Nov Dez, read as 0\n",
       "28627200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.from_name ? " --date-from-name" : ""));
    TempDir dir;
    WriteFile(dir.path() / (std::string(c.name) + ".dsd"), RainMinuteDay(c.header));
    std::vector<std::string> args;
    if (c.from_name) args.push_back("--date-from-name");
    args.push_back(c.name);
    const ProcessResult run = Dsdnc(dir.path(), args);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, c.err);
    const fs::path file = dir.path() / (std::string(c.name) + "_c.01.nc");
    EXPECT_EQ(fs::exists(file), c.day != nullptr);
    if (c.day == nullptr) continue;
    const ProcessResult dump = RunProgram(dir.path(), {ncdump, "-v", "day", file.string()});
    EXPECT_NE(dump.out.find(std::string("day = ") + c.day + " ;"), std::string::npos) << dump.out;
  }
  TempDir dir;
  const ProcessResult both = Dsdnc(dir.path(), {"--date", "2024-06-03", "--date-from-name", "x"});
  EXPECT_EQ(both.exit_status, 2);
  EXPECT_NE(both.err.find("--date and --date-from-name"), std::string::npos) << both.err;
}

// What dsdeval refuses, dsdnc refuses with the same reason, for the same
// name given as an argument to each.
class SameRefusalAsDsdeval : public ::testing::TestWithParam<std::string> {};

// Guards against dsdnc refusing a name dsdeval refuses with another message.
TEST_P(SameRefusalAsDsdeval, GivesDsdevalsReason) {
  TempDir dir;
  fs::create_directories(dir.path() / "folder.dsd");
  WriteFile(dir.path() / std::string(75, 'n').append(".dsd"), RainMinuteDay("17  Jun  2024"));
  const std::string name = GetParam();
  const ProcessResult dsdeval = RunProgram(dir.path(), {dsdtest::DsdevalPath(), name});
  ASSERT_EQ(dsdeval.exit_status, 1);
  const std::string prefix = "dsdeval: error: ";
  ASSERT_EQ(dsdeval.err.substr(0, prefix.size()), prefix) << dsdeval.err;
  const std::set<std::string> before = Listing(dir.path());
  const ProcessResult dsdnc = Dsdnc(dir.path(), {name});
  EXPECT_EQ(dsdnc.exit_status, 1);
  EXPECT_EQ(dsdnc.err, "dsdnc: error: " + dsdeval.err.substr(prefix.size()));
  EXPECT_EQ(Listing(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Names, SameRefusalAsDsdeval,
                         ::testing::Values("missing",                     // cannot open
                                           "folder",                      // a directory
                                           "folder.dsd/day",              // .dsd of a folder
                                           std::string(78, 'x'),          // long: cannot open
                                           "nope/../missing.dsd more"));  // kept as given

// Guards against --help or --version missing an option or the version.
TEST(DsdncOptions, HelpAndVersion) {
  TempDir dir;
  ProcessResult run = Dsdnc(dir.path(), {"--version"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "dsdnc " DSDEVAL_VERSION "\n");
  run = Dsdnc(dir.path(), {"--help"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out.rfind("usage: dsdnc [--output-dir DIR] [--skip-existing] [--manifest FILE]", 0),
            0u)
      << run.out;
  for (const char* option : {"--date", "--date-from-name", "--station", "--latitude", "--longitude",
                             "--altitude", "--attribute", "--version"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});
}

// Guards against a FILE that starts with '-' after "--" read as an option.
TEST(DsdncOptions, AFileNameAfterTheEndOfOptions) {
  TempDir dir;
  WriteFile(dir.path() / "--odd.dsd", RainMinuteDay("17  Jun  2024"));
  const ProcessResult run = Dsdnc(dir.path(), {"--", "--odd"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "--odd_c.05.nc"));
}

}  // namespace
}  // namespace dsdeval
