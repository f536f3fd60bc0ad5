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

// Guards against keys given to the wrong quantities (Dm's and sigma_m's
// swapped, say): a tool that finds variables by key would read one quantity
// as another. Each key is looked up, and its variable must be the quantity
// the key says: its units, and the start of its long name.
TEST(DayFileSchemaTest, EachKeyNamesTheVariableOfItsQuantity) {
  const struct {
    std::string_view key;
    std::string_view units;  // "" for none (or dated units)
    std::string_view long_name_starts;
  } kCases[] = {
      {"time", "minutes since 1970-01-01 00:00:00", "start of the averaging interval"},
      {"time_bounds", "minutes since 1970-01-01 00:00:00", "start and end"},
      {"day", "minutes since 1970-01-01 00:00:00", "start of the day"},
      {"day_bounds", "minutes since 1970-01-01 00:00:00", "start and end of the day"},
      {"averaging_length", "min", "length of the averaging"},
      {"diameter_center", "mm", "mean drop diameter"},
      {"diameter_lower", "mm", "lower boundary of the size class"},
      {"diameter_upper", "mm", "upper boundary of the size class"},
      {"diameter_width", "mm", "width of the size class"},
      {"diameter_bounds", "mm", "lower and upper boundary"},
      {"fall_velocity", "m s-1", "fall speed"},
      {"sampling_area", "m2", "sampling area"},
      {"sampling_interval", "s", "duration of one minute"},
      {"latitude", "degrees_north", "latitude"},
      {"longitude", "degrees_east", "longitude"},
      {"altitude", "m", "altitude"},
      {"station_name", "", "name of the station"},
      {"number_concentration", "m-3 mm-1", "mean drop size distribution N(D)"},
      {"rain_rate", "mm h-1", "rain rate"},
      {"reflectivity", "dBZ", "radar reflectivity factor from the drops"},
      {"water_content", "mg m-3", "liquid water content"},
      {"n0", "m-3 mm-1", "N_0"},
      {"d0", "mm", "D_0"},
      {"drops", "1", "raw drop total"},
      {"drops_corrected", "1", "dead-time corrected drop total"},
      {"rain_amount", "mm", "running rain amount"},
      {"ombrometer_rate", "mm h-1", "mean ombrometer value"},
      {"ombrometer_amount", "mm", "running ombrometer amount"},
      {"zr_a", "1", "coefficient a"},
      {"zr_b", "1", "exponent b"},
      {"zr_intervals", "1", "number of intervals in the Z-R fit"},
      {"precipitation_intervals", "1", "number of intervals with drops"},
      {"precipitation_amount", "mm", "rain amount of the day"},
      {"max_rain_rate", "mm h-1", "largest rain rate"},
      {"minute_status", "", "what became of the minute"},
      {"raw_counts", "1", "drop counts of the minute"},
      {"activity_factor", "1", "N(D) factor of the activity field"},
      {"ombrometer_reading", "1", "ombrometer reading as logged"},
      {"ombrometer_value", "mm h-1", "ombrometer value of the minute"},
      {"wind", "", "wind"},
      {"temperature", "", "temperature"},
      {"minutes_no_line", "min", "minutes of the interval with the status no_line"},
      {"minutes_ombrometer_only", "min", "minutes of the interval with the status ombrometer_only"},
      {"minutes_dry", "min", "minutes of the interval with the status dry"},
      {"minutes_too_few_drops", "min", "minutes of the interval with the status too_few_drops"},
      {"minutes_test_signal", "min", "minutes of the interval with the status test_signal"},
      {"minutes_accepted", "min", "minutes of the interval with the status accepted"},
      {"frequency", "GHz", "frequency"},
      {"radar_band", "", "name of the radar band"},
      {"radar_k_squared", "1", "|K|^2"},
      {"total_concentration", "m-3", "total drop number concentration"},
      {"mass_weighted_diameter", "mm", "mass-weighted mean"},
      {"mass_spectrum_width", "mm", "standard deviation of the mass spectrum"},
      {"normalized_intercept", "m-3 mm-1", "normalized intercept"},
      {"gamma_shape", "1", "shape"},
      {"gamma_slope", "mm-1", "slope"},
      {"median_volume_diameter", "mm", "median volume diameter"},
      {"maximum_diameter", "mm", "upper boundary of the largest size class"},
      {"kinetic_energy_flux", "J m-2 h-1", "kinetic energy flux"},
      {"kinetic_energy_per_mm", "J m-2 mm-1", "kinetic energy of the rain per mm"},
      {"radar_reflectivity", "dBZ", "equivalent radar reflectivity factor of the band"},
      {"specific_attenuation", "dB km-1", "specific attenuation"},
      {"reflectivity_h", "dBZ", "horizontal reflectivity factor"},
      {"differential_reflectivity", "dB", "differential reflectivity"},
      {"specific_differential_phase", "deg km-1", "specific differential phase"},
      {"specific_attenuation_h", "dB km-1", "specific attenuation at horizontal"},
      {"specific_differential_attenuation", "dB km-1", "specific differential attenuation"},
      {"copolar_correlation", "1", "copolar correlation"},
      {"backscatter_differential_phase", "degree", "backscatter differential phase"},
      {"linear_depolarization_ratio", "dB", "linear depolarization ratio"},
  };
  const Schema& schema = DayFileSchema();
  std::set<std::string_view> seen;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    const Variable* found = nullptr;
    for (const Variable& v : schema.variables) {
      if (KeyOf(v.quantity) == c.key) found = &v;
    }
    ASSERT_NE(found, nullptr);
    seen.insert(c.key);
    EXPECT_EQ(found->units.value_or(""), c.units);
    EXPECT_TRUE(found->long_name.starts_with(c.long_name_starts)) << found->long_name;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kQuantities)) << "a key without a case";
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
      // A day's fit is unknown for the day, everything else per interval.
      EXPECT_EQ(v.dimensions[0],
                v.unknown == Unknown::kWithoutFit ? Dimension::kDay : Dimension::kTime)
          << v.name;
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
