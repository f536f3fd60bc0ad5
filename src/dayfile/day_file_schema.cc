#include "dayfile/day_file_schema.h"

#include <cstdio>
#include <cstdlib>

#include "dayfile/minute_status.h"

namespace dsdeval::dayfile {

namespace {

using enum Dimension;
using Q = Quantity;

constexpr std::string_view kFitComment =
    "Z = a R^b with Z in mm6 m-3 and R in mm h-1, fitted by least squares of log10 Z on "
    "log10 R over the intervals with R >= 1 mm h-1, in single precision; a = 10^intercept, "
    "b = slope";

constexpr std::string_view kStatusComment =
    "no_line: no line for the minute; ombrometer_only: fewer than 7 full-form fields; "
    "dry: a drop total of 0; too_few_drops: a total below 10; test_signal: more than 70% "
    "of the drops in classes 6 to 8; accepted: counts corrected and evaluated. Of several "
    "lines for one minute, an accepted one stands, otherwise the last one counts.";

Variable Make(Q quantity, std::string_view name, ValueType type, std::vector<Dimension> dims) {
  Variable v;
  v.quantity = quantity;
  v.name = name;
  v.type = type;
  v.dimensions = std::move(dims);
  return v;
}

Variable Axis(Q quantity, std::string_view name, ValueType type, std::vector<Dimension> dims,
              std::string_view long_name, std::string_view units) {
  Variable v = Make(quantity, name, type, std::move(dims));
  v.role = Role::kCoordinate;
  v.long_name = long_name;
  v.units = units;
  return v;
}

Variable ClassTable(Q quantity, std::string_view name, std::string_view long_name,
                    std::string_view units) {
  return Axis(quantity, name, ValueType::kFloat, {kDiameter}, long_name, units);
}

Variable Series(Q quantity, std::string_view name, ValueType type, std::string_view long_name,
                std::string_view units) {
  Variable v = Make(quantity, name, type, {kTime});
  v.long_name = long_name;
  v.units = units;
  return v;
}

Variable Scalar(Q quantity, std::string_view name, ValueType type, std::string_view long_name,
                std::string_view units) {
  Variable v = Make(quantity, name, type, {});
  v.role = Role::kSummary;
  v.long_name = long_name;
  v.units = units;
  return v;
}

Variable Station(Q quantity, std::string_view name, ValueType type, std::string_view standard_name,
                 std::string_view long_name, std::string_view units) {
  Variable v = Axis(quantity, name, type, {}, long_name, units);
  v.standard_name = standard_name;
  v.presence = Presence::kWhenKnown;
  return v;
}

// The per-minute variables of the 1-minute file.
void AddMinutes(std::vector<Variable>& vars) {
  Variable status = Series(Q::kMinuteStatus, "minute_status", ValueType::kByte,
                           "what became of the minute's records", "1");
  status.pass = Pass::kMinute;
  status.status_flags = true;
  status.comment = kStatusComment;
  vars.push_back(std::move(status));

  Variable counts = Series(Q::kRawCounts, "raw_counts", ValueType::kInt,
                           "drop counts of the minute as the correction saw them", "1");
  counts.dimensions = {kTime, kDiameter};
  counts.pass = Pass::kMinute;
  counts.comment =
      "Counts of the line whose status the minute shows, after the short forms and with the "
      "fields the line does not give kept from earlier lines; 0 without a line.";
  vars.push_back(std::move(counts));

  struct Logged {
    Q quantity;
    std::string_view name;
    ValueType type;
    std::string_view long_name;
    std::string_view units;
  };
  for (const Logged& l : {
           Logged{Q::kActivityFactor, "activity_factor", ValueType::kFloat,
                  "N(D) factor of the activity field (-field/100)", "1"},
           Logged{Q::kOmbrometerReading, "ombrometer_reading", ValueType::kInt,
                  "ombrometer reading as logged, in tenths, of the minute's last line", "1"},
           Logged{Q::kOmbrometerValue, "ombrometer_value", ValueType::kFloat,
                  "ombrometer value of the minute as the evaluation uses it", "mm h-1"},
           Logged{Q::kWind, "wind", ValueType::kInt, "wind field as logged, in tenths", "1"},
           Logged{Q::kTemperature, "temperature", ValueType::kInt,
                  "temperature field as logged, in tenths", "1"},
       }) {
    Variable v = Series(l.quantity, l.name, l.type, l.long_name, l.units);
    v.pass = Pass::kMinute;
    v.fill = true;
    v.unknown = Unknown::kWithoutLine;
    vars.push_back(std::move(v));
  }
}

// The minutes of each status per interval, in the 5-minute file.
void AddStatusCounts(std::vector<Variable>& vars) {
  static const std::array<std::string, kMinuteStatuses> names = [] {
    std::array<std::string, kMinuteStatuses> n;
    for (int s = 0; s < kMinuteStatuses; ++s)
      n[s] = "minutes_" + std::string(kMinuteStatusNames[s]);
    return n;
  }();
  static const std::array<std::string, kMinuteStatuses> long_names = [] {
    std::array<std::string, kMinuteStatuses> n;
    for (int s = 0; s < kMinuteStatuses; ++s) {
      n[s] = "minutes of the interval with the status " + std::string(kMinuteStatusNames[s]);
    }
    return n;
  }();
  for (int s = 0; s < kMinuteStatuses; ++s) {
    Variable v = Series(MinutesOf(s), names[s], ValueType::kInt, long_names[s], "min");
    v.pass = Pass::kInterval;
    vars.push_back(std::move(v));
  }
}

Schema Build() {
  Schema schema;
  schema.dimension_names = {"time", "nv", "diameter_bin_center"};
  std::vector<Variable>& vars = schema.variables;

  Variable time =
      Axis(Q::kTime, "time", ValueType::kInt, {kTime}, "start of the averaging interval", "");
  time.standard_name = "time";
  time.dated_units = true;
  time.bounds = Q::kTimeBounds;
  time.attributes = {{"calendar", "standard"}, {"axis", "T"}};
  vars.push_back(std::move(time));
  Variable bounds = Axis(Q::kTimeBounds, "time_bnds", ValueType::kInt, {kTime, kBounds},
                         "start and end of the averaging interval", "");
  bounds.dated_units = true;
  bounds.attributes = {{"calendar", "standard"}};
  vars.push_back(std::move(bounds));

  Variable center = ClassTable(Q::kDiameterCenter, "diameter_bin_center",
                               "mean drop diameter of the size class (16% below nominal)", "mm");
  center.comment = "All drop diameters are used 16% smaller than the nominal class boundaries.";
  vars.push_back(std::move(center));
  vars.push_back(ClassTable(Q::kDiameterLower, "diameter_bin_lower",
                            "lower boundary of the size class (16% below nominal)", "mm"));
  vars.push_back(ClassTable(
      Q::kDiameterUpper, "diameter_bin_upper",
      "upper boundary of the size class (16% below nominal, the last one nominal)", "mm"));
  vars.push_back(
      ClassTable(Q::kDiameterWidth, "diameter_bin_width", "width of the size class", "mm"));
  vars.push_back(ClassTable(Q::kFallVelocity, "fall_velocity",
                            "fall speed of a drop of the mean diameter", "m s-1"));
  vars.push_back(Axis(Q::kSamplingArea, "sampling_area", ValueType::kFloat, {},
                      "sampling area of the sensor", "m2"));
  vars.push_back(Axis(Q::kSamplingInterval, "sampling_interval", ValueType::kFloat, {},
                      "duration of one minute record", "s"));
  vars.push_back(Axis(Q::kAveragingLength, "averaging_length", ValueType::kInt, {},
                      "length of the averaging interval", "min"));

  vars.push_back(Station(Q::kLatitude, "lat", ValueType::kFloat, "latitude",
                         "latitude of the station", "degrees_north"));
  vars.push_back(Station(Q::kLongitude, "lon", ValueType::kFloat, "longitude",
                         "longitude of the station", "degrees_east"));
  Variable alt =
      Station(Q::kAltitude, "alt", ValueType::kFloat, "altitude", "altitude of the station", "m");
  alt.attributes = {{"positive", "up"}};
  vars.push_back(std::move(alt));
  Variable name =
      Station(Q::kStationName, "station_name", ValueType::kString, "", "name of the station", "1");
  name.attributes = {{"cf_role", "timeseries_id"}};
  vars.push_back(std::move(name));

  Variable nd = Series(Q::kNumberConcentration, "drop_number_concentration", ValueType::kFloat,
                       "mean drop size distribution N(D) of the interval", "m-3 mm-1");
  nd.dimensions = {kTime, kDiameter};
  vars.push_back(std::move(nd));
  Variable r = Series(Q::kRainRate, "R", ValueType::kFloat, "rain rate from the drops", "mm h-1");
  r.standard_name = "lwe_precipitation_rate";
  vars.push_back(std::move(r));
  Variable z = Series(Q::kReflectivity, "Z", ValueType::kFloat,
                      "radar reflectivity factor from the drops", "dBZ");
  z.standard_name = "equivalent_reflectivity_factor";
  z.fill = true;
  vars.push_back(std::move(z));
  Variable w = Series(Q::kWaterContent, "W", ValueType::kFloat, "liquid water content", "mg m-3");
  w.standard_name = "mass_concentration_of_liquid_water_in_air";
  vars.push_back(std::move(w));
  Variable n0 =
      Series(Q::kN0, "N0", ValueType::kFloat,
             "N_0 of the exponential distribution with the interval's W and Z", "m-3 mm-1");
  n0.fill = true;
  vars.push_back(std::move(n0));
  Variable d0 = Series(Q::kD0, "D0", ValueType::kFloat,
                       "D_0 of the exponential distribution with the interval's W and Z", "mm");
  d0.fill = true;
  vars.push_back(std::move(d0));
  vars.push_back(
      Series(Q::kDrops, "number_of_drops", ValueType::kInt, "raw drop total of the interval", "1"));
  vars.push_back(Series(
      Q::kDropsCorrected, "number_of_drops_corrected", ValueType::kInt,
      "dead-time corrected drop total of the interval (classes with two or more drops)", "1"));
  vars.push_back(Series(Q::kRainAmount, "rain_amount", ValueType::kFloat,
                        "running rain amount of the day from the drops", "mm"));
  vars.push_back(Series(Q::kOmbrometerRate, "ombrometer_rate", ValueType::kFloat,
                        "mean ombrometer value of the interval", "mm h-1"));
  vars.push_back(Series(Q::kOmbrometerAmount, "ombrometer_amount", ValueType::kFloat,
                        "running ombrometer amount of the day", "mm"));

  Variable a =
      Scalar(Q::kZrA, "zr_a", ValueType::kFloat, "coefficient a of the fitted Z-R relation", "1");
  a.comment = kFitComment;
  vars.push_back(std::move(a));
  Variable b =
      Scalar(Q::kZrB, "zr_b", ValueType::kFloat, "exponent b of the fitted Z-R relation", "1");
  b.comment = kFitComment;
  vars.push_back(std::move(b));
  vars.push_back(Scalar(Q::kZrIntervals, "zr_intervals", ValueType::kInt,
                        "number of intervals in the Z-R fit", "1"));
  vars.push_back(Scalar(Q::kPrecipitationIntervals, "precipitation_intervals", ValueType::kInt,
                        "number of intervals with drops", "1"));
  Variable amount = Scalar(Q::kPrecipitationAmount, "precipitation_amount", ValueType::kFloat,
                           "rain amount of the day from the drops", "mm");
  amount.standard_name = "lwe_thickness_of_precipitation_amount";
  vars.push_back(std::move(amount));
  vars.push_back(Scalar(Q::kMaxRainRate, "max_rain_rate", ValueType::kFloat,
                        "largest rain rate of an interval", "mm h-1"));

  AddMinutes(vars);
  AddStatusCounts(vars);
  return schema;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string_view TypeName(ValueType type) {
  switch (type) {
    case ValueType::kByte:
      return "byte";
    case ValueType::kInt:
      return "int";
    case ValueType::kFloat:
      return "float";
    case ValueType::kString:
      return "string";
  }
  return "";
}

std::string_view PassName(Pass pass) {
  switch (pass) {
    case Pass::kBoth:
      return "both";
    case Pass::kMinute:
      return "minute";
    case Pass::kInterval:
      return "interval";
  }
  return "";
}

std::string_view UnknownName(Unknown unknown) {
  switch (unknown) {
    case Unknown::kNever:
      return "never";
    case Unknown::kWithoutLine:
      return "without_line";
    case Unknown::kWithoutDrops:
      return "without_drops";
    case Unknown::kWithoutCounts:
      return "without_counts";
  }
  return "";
}

std::string_view RoleName(Role role) {
  switch (role) {
    case Role::kCoordinate:
      return "coordinate";
    case Role::kData:
      return "data";
    case Role::kSummary:
      return "summary";
  }
  return "";
}

// A float as JSON: the shortest text that reads back as the same float.
std::string JsonFloat(float value) {
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

constexpr std::array<std::string_view, kQuantities> kKeys = {
    "time",
    "time_bounds",
    "averaging_length",
    "diameter_center",
    "diameter_lower",
    "diameter_upper",
    "diameter_width",
    "fall_velocity",
    "sampling_area",
    "sampling_interval",
    "latitude",
    "longitude",
    "altitude",
    "station_name",
    "number_concentration",
    "rain_rate",
    "reflectivity",
    "water_content",
    "n0",
    "d0",
    "drops",
    "drops_corrected",
    "rain_amount",
    "ombrometer_rate",
    "ombrometer_amount",
    "zr_a",
    "zr_b",
    "zr_intervals",
    "precipitation_intervals",
    "precipitation_amount",
    "max_rain_rate",
    "minute_status",
    "raw_counts",
    "activity_factor",
    "ombrometer_reading",
    "ombrometer_value",
    "wind",
    "temperature",
    "minutes_no_line",
    "minutes_ombrometer_only",
    "minutes_dry",
    "minutes_too_few_drops",
    "minutes_test_signal",
    "minutes_accepted",
};

}  // namespace

std::string_view KeyOf(Quantity quantity) { return kKeys[static_cast<std::size_t>(quantity)]; }

Quantity MinutesOf(int status) {
  return static_cast<Quantity>(static_cast<int>(Quantity::kMinutesNoLine) + status);
}

const Variable& Schema::Get(Quantity quantity) const {
  for (const Variable& v : variables) {
    if (v.quantity == quantity) return v;
  }
  // Every quantity has an entry (the schema's own tests check it).
  std::abort();
}

const Schema& DayFileSchema() {
  static const Schema schema = Build();
  return schema;
}

std::string Title(std::int32_t k) {
  return "Drop size distributions and rain parameters of one day, " + std::to_string(k) +
         "-minute intervals";
}

std::string TimeUnits(std::int32_t year, std::int32_t month, std::int32_t day) {
  char text[64];
  std::snprintf(text, sizeof text, "minutes since %04d-%02d-%02d 00:00:00", year, month, day);
  return text;
}

std::string SchemaJson(const Schema& schema) {
  std::string out = "{\n  \"dimensions\": {";
  static constexpr std::array<std::string_view, kDimensions> kKeys = {"time", "bounds", "diameter"};
  for (std::size_t d = 0; d < kDimensions; ++d) {
    if (d > 0) out += ", ";
    AppendJsonString(out, kKeys[d]);
    out += ": ";
    AppendJsonString(out, schema.dimension_names[d]);
  }
  out += "},\n  \"fill\": {\"byte\": " + std::to_string(kFillByte) +
         ", \"int\": " + std::to_string(kFillInt) + ", \"float\": " + JsonFloat(kFillFloat) +
         "},\n  \"status\": [";
  for (std::size_t s = 0; s < kMinuteStatusNames.size(); ++s) {
    if (s > 0) out += ", ";
    AppendJsonString(out, kMinuteStatusNames[s]);
  }
  out += "],\n  \"conventions\": ";
  AppendJsonString(out, kConventions);
  out += ",\n  \"feature_type\": ";
  AppendJsonString(out, kFeatureType);
  out += ",\n  \"variables\": [";
  auto field = [&out](std::string_view key) {
    out += ", ";
    AppendJsonString(out, key);
    out += ": ";
  };
  for (std::size_t i = 0; i < schema.variables.size(); ++i) {
    const Variable& v = schema.variables[i];
    out += i > 0 ? ",\n    {" : "\n    {";
    AppendJsonString(out, "key");
    out += ": ";
    AppendJsonString(out, KeyOf(v.quantity));
    field("name");
    AppendJsonString(out, v.name);
    field("type");
    AppendJsonString(out, TypeName(v.type));
    field("dimensions");
    out += '[';
    for (std::size_t d = 0; d < v.dimensions.size(); ++d) {
      if (d > 0) out += ", ";
      AppendJsonString(out, schema.DimensionName(v.dimensions[d]));
    }
    out += ']';
    field("pass");
    AppendJsonString(out, PassName(v.pass));
    field("when_known");
    out += v.presence == Presence::kWhenKnown ? "true" : "false";
    field("role");
    AppendJsonString(out, RoleName(v.role));
    field("fill");
    out += v.fill ? "true" : "false";
    field("unknown");
    AppendJsonString(out, UnknownName(v.unknown));
    field("status_flags");
    out += v.status_flags ? "true" : "false";
    field("dated_units");
    out += v.dated_units ? "true" : "false";
    field("attributes");
    out += '{';
    bool first = true;
    auto attribute = [&](std::string_view key, std::string_view value) {
      if (!first) out += ", ";
      first = false;
      AppendJsonString(out, key);
      out += ": ";
      AppendJsonString(out, value);
    };
    if (!v.standard_name.empty()) attribute("standard_name", v.standard_name);
    if (!v.long_name.empty()) attribute("long_name", v.long_name);
    if (v.units && !v.dated_units) attribute("units", *v.units);
    if (!v.comment.empty()) attribute("comment", v.comment);
    if (!v.cell_methods.empty()) attribute("cell_methods", v.cell_methods);
    if (v.bounds) attribute("bounds", schema.Name(*v.bounds));
    if (!v.ancillary_variables.empty()) {
      std::string names;
      for (const Quantity q : v.ancillary_variables) {
        if (!names.empty()) names += ' ';
        names += schema.Name(q);
      }
      attribute("ancillary_variables", names);
    }
    for (const auto& [key, value] : v.attributes) attribute(key, value);
    out += '}';
    if (v.scale_factor) {
      field("scale_factor");
      out += JsonFloat(*v.scale_factor);
    }
    out += '}';
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace dsdeval::dayfile
