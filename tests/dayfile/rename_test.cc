// The writer and the reader both take the day file's layout from the
// schema: a variable renamed there is written and read under its new name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dayfile/day_file_schema.h"
#include "dayread/checked_file.h"
#include "dayread/nc_day_stream.h"
#include "dayread/nc_reader.h"
#include "nc/day_record.h"
#include "nc/dsd_record.h"
#include "nc/nc_file.h"
#include "nc/pass_record.h"
#include "support/files.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

using dayfile::Quantity;
using dayfile::Schema;

// A 1-minute pass with one accepted minute of rain at 06:00.
struct SmallDay {
  SmallDay() : pass(1) {
    for (MinuteFacts& m : day.minutes) m.status = MinuteStatus::kDry;
    day.minutes[360].status = MinuteStatus::kAccepted;
    pass.rain_rate[360] = 2.5f;
    pass.reflectivity.assign(pass.reflectivity.size(), kUndefinedFloat);
    pass.reflectivity[360] = 31.5f;
    pass.drops[360] = 120;
    description.input_file = "small.dsd";
    description.version = "test";
    description.date = CalendarDate{.year = 2024, .month = 6, .day = 1};
  }
  std::string Write(const dsdtest::TempDir& dir, const Schema& schema) const {
    const std::vector<physics::SizeClass> classes = FileClasses(tables);
    const DsdRecord dsd = RecordDsd(pass, classes, BandScattering(classes, 10.0));
    const Result<std::string> bytes =
        BuildPassFile("small_c.01.nc", tables, day, pass, dsd, description, schema);
    EXPECT_TRUE(bytes.ok()) << bytes.status().message();
    const std::string file = dir.File("small_c.01.nc");
    dsdtest::WriteFile(file, bytes.ok() ? bytes.value() : std::string());
    return file;
  }
  ClassTables tables = BuildClassTables();
  DayRecord day;
  PassRecord pass;
  FileDescription description;
};

Schema Renamed() {
  Schema schema = dayfile::DayFileSchema();
  for (dayfile::Variable& v : schema.variables) {
    if (v.quantity == Quantity::kRainRate) v.name = "rain_rate_renamed";
    if (v.quantity == Quantity::kMinuteStatus) v.name = "status_renamed";
  }
  return schema;
}

// Guards against a name spelled in the writer or the reader instead of
// taken from the schema: renaming an entry would then break one side only.
TEST(SchemaRenameTest, WriterAndReaderFollowARenamedVariable) {
  const dsdtest::TempDir dir;
  const SmallDay small;
  const Schema renamed = Renamed();
  const std::string file = small.Write(dir, renamed);

  dsdplot::NcDay day;
  const Status read = dsdplot::ReadNcDay(file, &day, dsdplot::NcContent::kWholeDay, renamed);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(day[Quantity::kRainRate][360], 2.5);
  EXPECT_EQ(day[Quantity::kReflectivity][360], 31.5);
  EXPECT_TRUE(std::isnan(day[Quantity::kReflectivity][0]));  // the fill value, read as unknown
  EXPECT_EQ(day.MinutesIn(360)[static_cast<std::size_t>(MinuteStatus::kAccepted)], 1);

  // The file no longer has the old name: the reader of the unchanged
  // schema says which variable it misses.
  const Status old = dsdplot::ReadNcDay(file, &day);
  ASSERT_FALSE(old.ok());
  EXPECT_NE(old.message().find("'R'"), std::string::npos) << old.message();
}

// Guards against a quantity that the reader takes from the file but the
// transfer from the reading process leaves out or puts in another's place:
// with every variable renamed, the day handed over by the reading process
// holds each quantity exactly as read in this process.
TEST(SchemaRenameTest, TheReadingProcessHandsOverEveryQuantityAsRead) {
  const dsdtest::TempDir dir;
  Schema renamed = dayfile::DayFileSchema();
  std::vector<std::string> names;
  for (const dayfile::Variable& v : renamed.variables) names.push_back(std::string(v.name) + "_x");
  for (std::size_t i = 0; i < names.size(); ++i) {
    dayfile::Variable& v = renamed.variables[i];
    const bool axis =
        std::ranges::find(renamed.dimension_names, v.name) != renamed.dimension_names.end();
    if (!axis) v.name = names[i];
  }
  const std::string file = SmallDay().Write(dir, renamed);
  const Result<dsdplot::CheckedFile> opened = dsdplot::CheckedFile::Open(file);
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  dsdplot::NcDay here;
  const Status read_here =
      dsdplot::ReadNcDayHere(opened.value(), &here, dsdplot::NcContent::kWholeDay, renamed);
  ASSERT_TRUE(read_here.ok()) << read_here.message();
  dsdplot::NcDay handed;
  const Status read = dsdplot::ReadNcDay(file, &handed, dsdplot::NcContent::kWholeDay, renamed);
  ASSERT_TRUE(read.ok()) << read.message();
  std::size_t held = 0;
  for (const dayfile::Variable& v : renamed.variables) {
    SCOPED_TRACE(std::string(v.name));
    const std::vector<double>& a = here[v.quantity];
    const std::vector<double>& b = handed[v.quantity];
    ASSERT_EQ(a.size(), b.size());
    held += a.empty() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_TRUE(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))) << i;
    }
  }
  // The whole day holds the per-interval quantities of the drops' physics.
  EXPECT_FALSE(handed[Quantity::kMassWeightedDiameter].empty());
  EXPECT_FALSE(handed[Quantity::kLinearDepolarizationRatio].empty());
  EXPECT_GT(held, std::size_t{40});
  EXPECT_EQ(handed.with_drops, here.with_drops);
  EXPECT_EQ(handed.station, here.station);
}

// Guards against a reader that does not read by the schema's names, so that a
// renamed variable would pass unnoticed.
TEST(SchemaRenameTest, ReaderOfARenamedSchemaRefusesTheOldFile) {
  const dsdtest::TempDir dir;
  const std::string file = SmallDay().Write(dir, dayfile::DayFileSchema());
  dsdplot::NcDay day;
  ASSERT_TRUE(dsdplot::ReadNcDay(file, &day).ok());
  const Status s = dsdplot::ReadNcDay(file, &day, dsdplot::NcContent::kWholeDay, Renamed());
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("'rain_rate_renamed'"), std::string::npos) << s.message();
}

}  // namespace
}  // namespace dsdeval
