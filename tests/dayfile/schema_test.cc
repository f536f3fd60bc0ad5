// The day file's schema is complete and consistent in itself.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dayfile/day_file_schema.h"
#include "dayfile/minute_status.h"

namespace dsdeval::dayfile {
namespace {

// Guards against a quantity without an entry (Get() would abort), or one
// with two, whose second entry the readers would never see.
TEST(DayFileSchemaTest, EveryQuantityHasOneEntryAndOneName) {
  const Schema& schema = DayFileSchema();
  std::set<int> quantities;
  std::set<std::string_view> names;
  std::set<std::string_view> keys;
  for (const Variable& v : schema.variables) {
    EXPECT_TRUE(quantities.insert(static_cast<int>(v.quantity)).second) << v.name;
    EXPECT_TRUE(names.insert(v.name).second) << "two variables named " << v.name;
    EXPECT_TRUE(keys.insert(KeyOf(v.quantity)).second) << KeyOf(v.quantity);
  }
  EXPECT_EQ(quantities.size(), static_cast<std::size_t>(kQuantities));
}

// Guards against an attribute naming a variable that the same file lacks:
// the bounds must be in every file of the variable, and of its ancillary
// status variables each file must have at least one.
TEST(DayFileSchemaTest, ReferencedVariablesAreInTheSameFiles) {
  const Schema& schema = DayFileSchema();
  for (const Variable& v : schema.variables) {
    for (const std::int32_t k : {1, 5}) {
      if (!Schema::InPass(v, k)) continue;
      if (v.bounds) {
        EXPECT_TRUE(Schema::InPass(schema.Get(*v.bounds), k)) << v.name << " k=" << k;
        EXPECT_EQ(schema.Get(*v.bounds).presence, Presence::kAlways) << v.name;
      }
      if (v.ancillary_variables.empty()) continue;
      int in_file = 0;
      for (const Quantity q : v.ancillary_variables) {
        if (Schema::InPass(schema.Get(q), k)) ++in_file;
      }
      EXPECT_GT(in_file, 0) << v.name << " has no status variable in the file of k=" << k;
    }
  }
}

// Guards against a quantity that can be unknown without pointing to the
// status that tells why.
TEST(DayFileSchemaTest, QuantitiesThatCanBeUnknownNameTheStatus) {
  for (const Variable& v : DayFileSchema().variables) {
    if (v.unknown != Unknown::kNever) {
      EXPECT_FALSE(v.ancillary_variables.empty()) << v.name;
    }
  }
}

// Guards against the per-interval status counts drifting from the status
// names that the flag meanings give.
TEST(DayFileSchemaTest, StatusCountsFollowTheStatusNames) {
  const Schema& schema = DayFileSchema();
  for (int s = 0; s < kMinuteStatuses; ++s) {
    EXPECT_EQ(schema.Name(MinutesOf(s)), "minutes_" + std::string(kMinuteStatusNames[s]));
    EXPECT_EQ(schema.Get(MinutesOf(s)).pass, Pass::kInterval);
  }
}

// Guards against a fill value declared on a type without one, or a value
// that can be unknown without a declared fill value (clients would read the
// marker as a measurement).
TEST(DayFileSchemaTest, UnknownValuesHaveADeclaredFill) {
  for (const Variable& v : DayFileSchema().variables) {
    if (v.unknown != Unknown::kNever) {
      EXPECT_TRUE(v.fill) << v.name;
      ASSERT_FALSE(v.dimensions.empty()) << v.name;
      EXPECT_EQ(v.dimensions[0], Dimension::kTime) << v.name;
    }
    if (v.fill) {
      EXPECT_NE(v.type, ValueType::kString) << v.name;
    }
  }
}

// The fill values are those every netCDF client knows as the defaults.
TEST(DayFileSchemaTest, FillValuesAreTheNetcdfDefaults) {
  EXPECT_EQ(kFillFloat, 9.9692099683868690e+36f);
  EXPECT_EQ(kFillInt, -2147483647);
  EXPECT_EQ(kFillByte, -127);
}

// Guards against time units without the zero-padded date of the day's midnight.
TEST(DayFileSchemaTest, TimeUnitsNameTheDaysMidnight) {
  EXPECT_EQ(TimeUnits(2024, 2, 9), "minutes since 2024-02-09 00:00:00");
  EXPECT_EQ(TimeUnits(812, 12, 31), "minutes since 0812-12-31 00:00:00");
}

// Guards against JSON that a client cannot parse: texts with quotes and
// control characters are escaped.
TEST(DayFileSchemaTest, JsonEscapesTexts) {
  Schema schema = DayFileSchema();
  schema.variables[0].long_name = "a \"quoted\"\tname\\";
  const std::string json = SchemaJson(schema);
  EXPECT_NE(json.find(R"("long_name": "a \"quoted\"\u0009name\\")"), std::string::npos);
  EXPECT_NE(json.find(R"("key": "rain_rate", "name": "R")"), std::string::npos);
}

}  // namespace
}  // namespace dsdeval::dayfile
