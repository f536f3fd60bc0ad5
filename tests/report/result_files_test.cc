#include "report/result_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "naming/file_names.h"
#include "support/files.h"
#include "support/record_example.h"
#include "support/result_texts.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::ReadFile;
using dsdtest::TempDir;
using dsdtest::WriteFile;

using dsdtest::kColumnHeader;
using dsdtest::kDiameterLine;
using dsdtest::kNote;
using dsdtest::kSpectrumTitle;

// A completed name: blank-filled to 80 bytes.
std::string Completed(std::string name) {
  name.resize(80, ' ');
  return name;
}

// Guards against the result suffix taking the place of another ".dsd" than
// the first of the file's own name.
TEST(ResultNameTest, ReplacesTheFirstExtension) {
  const std::string stem74(74, 's');
  const std::string stem75(75, 's');
  const struct {
    std::string indsn;
    std::int32_t k;
    char suffix;
    std::string name;
  } cases[] = {
      {"X.dsd", 1, 't', "X_c.01t"},
      {"X.dsd", 1, 'd', "X_c.01d"},
      {"X.dsd", 5, 's', "X_c.05s"},
      {"data/day.dsd.old", 1, 't', "data/day_c.01t"},
      {"a.dsd/b.dsd", 5, 'd', "a.dsd/b_c.05d"},  // the file's own ".dsd", not its folder's
      {"X.DSD.dsd", 1, 't', "X.DSD_c.01t"},      // the search is case-sensitive
      {"my day.dsd", 5, 't', "my day_c.05t"},    // inner blanks belong to the stem
      {stem74 + ".dsd", 5, 's', stem74 + "_c.05s"},
      // Not cut at column 80: a name given as an argument may be longer.
      {stem75 + ".dsd", 1, 'd', stem75 + "_c.01d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResultName(Completed(c.indsn), c.k, c.suffix), c.name) << c.indsn;
  }
}

// Guards against the longest typed stem giving result names that are cut to
// the same 80 bytes.
TEST(ResultNameTest, StemOf74GivesSixDistinctNamesOf80) {
  const std::string indsn = Completed(std::string(74, 'q') + ".dsd");
  std::set<std::string> names;
  for (const std::int32_t k : {1, 5}) {
    for (const char suffix : {'t', 'd', 's'}) {
      const std::string name = ResultName(indsn, k, suffix);
      EXPECT_EQ(name.size(), 80u);
      names.insert(name);
    }
  }
  EXPECT_EQ(names.size(), 6u);
}

// The record example with a spectrum of distinct values, i * 1111.25.
IntervalValues ExampleInterval() {
  IntervalValues v = dsdtest::RecordExampleInterval();
  for (int i = 1; i <= kSizeClasses; ++i) v.spektj[i] = static_cast<float>(i) * 1111.25f;
  return v;
}

constexpr std::string_view kExampleRecord =
    " 20240617 10:15 10.2500   153   160   2.35  31.2   45.3    812.  1.23   4.5   2.10   3.9\n";

// Guards against a field of the interval parameter record in the wrong
// columns or with the wrong decimals.
TEST(RecordTest, IntervalParameterRecordOfTheExample) {
  std::string line = "old ";
  AppendParameterRecord(line, DayDate{17, 6, 2024}, ExampleInterval(),
                        dsdtest::RecordExampleTotals());
  EXPECT_EQ(line, "old " + std::string(kExampleRecord));
  EXPECT_EQ(line.substr(4 + 23, 65),
            "   153   160   2.35  31.2   45.3    812.  1.23   4.5   2.10   3.9");
}

// Guards against the date and time columns laid out wrongly (zero padding,
// month 0, the decimal hour).
TEST(RecordTest, TimeColumns) {
  const struct {
    DayDate date;
    std::int32_t istd, imin;
    float tzeit;
    std::string text;
  } cases[] = {
      {{17, 6, 2024}, 10, 15, 10.25f, " 20240617 10:15 10.2500"},
      {{5, 0, 2024}, 0, 0, 0.0f, " 20240005 00:00  0.0000"},  // month name not recognised
      {{1, 12, 99}, 24, 0, 24.0f, "   991201 24:00 24.0000"},
      {{0, 0, 0}, 23, 59, 23.0f + 59.0f / 60.0f, "    00000 23:59 23.9833"},
  };
  for (const auto& c : cases) {
    IntervalValues v = ExampleInterval();
    v.istd = c.istd;
    v.imin = c.imin;
    v.tzeit = c.tzeit;
    std::string line;
    AppendParameterRecord(line, c.date, v, dsdtest::RecordExampleTotals());
    EXPECT_EQ(line.substr(0, 23), c.text);
    EXPECT_EQ(line.substr(23), kExampleRecord.substr(23));
    line.clear();
    AppendSpectrumRecord(line, c.date, v);
    EXPECT_EQ(line.substr(0, 23), c.text);
  }
}

// Guards against a value too wide for its field shifting the later columns.
TEST(RecordTest, OverflowingFieldsKeepTheColumns) {
  IntervalValues v = ExampleInterval();
  v.rnnull = 1.0e7f;
  v.ntropfj = 1234567;
  std::string line;
  AppendParameterRecord(line, DayDate{17, 6, 2024}, v, dsdtest::RecordExampleTotals());
  EXPECT_EQ(line,
            " 20240617 10:15 10.2500******   160   2.35  31.2   45.3********  1.23   4.5   2.10   "
            "3.9\n");
}

// The field of class i in the example's spectrum record, as C writes it.
std::string ExampleSpectrumField(int i) {
  char field[16];
  std::snprintf(field, sizeof field, "%8.1f", static_cast<double>(i) * 1111.25);
  return field;
}

// Guards against a class of the spectrum record in the wrong columns.
TEST(RecordTest, SpectrumRecordPutsClassIInColumns16Plus8I) {
  std::string line;
  AppendSpectrumRecord(line, DayDate{17, 6, 2024}, ExampleInterval());
  ASSERT_EQ(line.size(), 184u);
  EXPECT_EQ(line.substr(0, 23), " 20240617 10:15 10.2500");
  for (int i = 1; i <= kSizeClasses; ++i) {
    EXPECT_EQ(line.substr(static_cast<std::size_t>(15 + 8 * i), 8), ExampleSpectrumField(i))
        << "class " << i;
  }
  EXPECT_EQ(line.back(), '\n');
}

// The records are built in place in buffers of the record length and its
// line break: a record that wrote one byte more would run past them, which
// only a sanitizer build would see. Writing into a larger buffer filled with
// a marker shows every byte written, in any build.
TEST(RecordTest, RecordsWriteExactlyTheirLengthAndLineBreak) {
  IntervalValues wide = ExampleInterval();
  // Every field at its widest: negative, overflowing or not a number.
  wide.ntropfj = -2147483647 - 1;
  wide.nktropfj = -2147483647 - 1;
  wide.rera = -1.0e30f;
  wide.refdbz = -std::numeric_limits<float>::infinity();
  wide.rnnull = std::numeric_limits<float>::quiet_NaN();
  for (int i = 1; i <= kSizeClasses; ++i) wide.spektj[i] = -3.0e38f;
  const DayDate date{-2147483647 - 1, -2147483647 - 1, -2147483647 - 1};
  for (const IntervalValues& v : {ExampleInterval(), wide}) {
    std::array<char, 512> buffer;
    buffer.fill('#');
    const char* end = PutSpectrumRecord(buffer.data(), date, v);
    EXPECT_EQ(end - buffer.data(), static_cast<std::ptrdiff_t>(kSpectrumRecordLength + 1));
    EXPECT_EQ(buffer[kSpectrumRecordLength], '\n');
    EXPECT_EQ(buffer[kSpectrumRecordLength + 1], '#');
    buffer.fill('#');
    end = PutParameterRecord(buffer.data(), date, v, dsdtest::RecordExampleTotals());
    EXPECT_EQ(end - buffer.data(), static_cast<std::ptrdiff_t>(kParameterRecordLength + 1));
    EXPECT_EQ(buffer[kParameterRecordLength], '\n');
    EXPECT_EQ(buffer[kParameterRecordLength + 1], '#');
  }
}

// Guards against the summary lines laid out otherwise than the console and
// the summary file show them.
TEST(SummaryTest, SummaryBlockOfTheExample) {
  PassTotals p;
  p.nregen = 123;
  p.reratag = 12.3f;
  p.reramax = 25.4f;
  p.rega = std::log10(250.0f);
  p.regb = 1.4f;
  p.nreg = 87;
  EXPECT_EQ(SummaryBlock(1, p),
            " Number of precip. intervalls:  123 ( 1 min. interv.)\n"
            " Precipitation sum:   12.3 mm\n"
            " Maximum rain rate:   25.4 mm/h\n"
            " Z - R relation: Z = 250 R^ 1.4 (   87 interv.)\n");
}

// Guards against a pass without rain printing NaN or garbage in place of
// its zeros and Z = 1 R^0.
TEST(SummaryTest, EmptyPass) {
  EXPECT_EQ(SummaryBlock(5, PassTotals{}),
            " Number of precip. intervalls:    0 ( 5 min. interv.)\n"
            " Precipitation sum:    0.0 mm\n"
            " Maximum rain rate:    0.0 mm/h\n"
            " Z - R relation: Z =   1 R^ 0.0 (    0 interv.)\n");
}

// Guards against old bytes left at the end of a replaced result file, and
// against a header, record or summary missing from the files.
TEST(ResultFilesTest, ReplacesOldFilesAndWritesHeadersRecordsAndSummary) {
  const TempDir dir;
  const std::string stem = (dir.path() / "day").string();
  if (stem.size() > 74) GTEST_SKIP() << "temporary directory name too long: " << stem;
  const std::string old(100000, 'x');
  for (const char* suffix : {"t", "d", "s"}) WriteFile(stem + "_c.05" + suffix, old);

  const ClassTables tables = BuildClassTables();
  const IntervalValues v = ExampleInterval();
  std::string spectrum_record = " 20240617 10:15 10.2500";
  for (int i = 1; i <= kSizeClasses; ++i) spectrum_record += ExampleSpectrumField(i);
  spectrum_record += '\n';
  PassTotals p;
  p.nregen = 1;
  const std::string block = SummaryBlock(5, p);
  {
    OutputFileSet set;
    ResultFiles files;
    const std::string indsn = Completed(stem + ".dsd");
    ResultFiles::Names names;
    for (std::size_t f = 0; f < names.size(); ++f) {
      names[f] = ResultName(indsn, 5, kResultSuffixes[f]);
    }
    ASSERT_TRUE(files.Open(names, DayDate{17, 6, 2024}, tables, set).ok());
    ASSERT_TRUE(files.Interval(0, true, v, dsdtest::RecordExampleTotals()).ok());
    ASSERT_TRUE(files.Interval(1, false, v, dsdtest::RecordExampleTotals()).ok());
    ASSERT_TRUE(files.Interval(2, true, v, dsdtest::RecordExampleTotals()).ok());
    ASSERT_TRUE(files.PassEnd(5, p).ok());
    // Nothing takes its name before the set is committed.
    EXPECT_EQ(ReadFile(stem + "_c.05t"), old);
    ASSERT_TRUE(set.Commit().ok());
  }
  const std::string record(kExampleRecord);
  EXPECT_EQ(ReadFile(stem + "_c.05t"),
            std::string(kNote) + std::string(kColumnHeader) + record + record);
  EXPECT_EQ(ReadFile(stem + "_c.05d"), std::string(kSpectrumTitle) + std::string(kDiameterLine) +
                                           std::string(kNote) + spectrum_record + spectrum_record);
  EXPECT_EQ(ReadFile(stem + "_c.05s"), block + std::string(kNote));
  EXPECT_FALSE(fs::exists(stem + "_c.01t"));
}

}  // namespace
}  // namespace dsdeval
