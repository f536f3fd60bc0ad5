// The layout of a day file (X_c.01.nc and X_c.05.nc), declared once as data.
//
// DayFileSchema() lists the dimensions and, in file order, every variable a
// day file may hold: its name, value type, dimensions, which pass's file
// carries it, when it is present, its attributes (standard and long name,
// units, comment, cell methods, flags, scale factor), whether it declares a
// fill value and which minutes make it unknown. Attributes that name other
// variables (bounds, ancillary variables) refer to them by Quantity, so a
// renamed variable is renamed everywhere. The writer iterates the table, the
// readers look variables up by Quantity, and the test fixtures read the same
// table as JSON (SchemaJson()); nothing here depends on the netCDF library.
//
// Every file of every day has the same time axis: int64 minutes since
// 1970-01-01 00:00:00 (kEpochMinutesUnits of base/calendar.h), the record
// dimension, so that tools that join files along it (ncrcat, cdo
// mergetime, xarray) need not convert a value. What describes a whole day
// (the Z-R fit, the day's amount) lies on a second record dimension `day`
// of length 1, with the day's start as its coordinate, so that the same
// tools join it one value per day.
//
// Adding a variable is its Quantity, one entry in the table
// (day_file_schema.cc) and one in the value table of the writer
// (nc/quantity_values.h), which the build checks to hold every quantity.
#ifndef DSDEVAL_DAYFILE_DAY_FILE_SCHEMA_H_
#define DSDEVAL_DAYFILE_DAY_FILE_SCHEMA_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/instrument.h"

namespace dsdeval::dayfile {

enum class ValueType : std::uint8_t { kByte, kInt, kInt64, kFloat, kString };

// The fill value of each type: the netCDF defaults, which every client
// decodes as missing.
inline constexpr float kFillFloat = 9.9692099683868690e+36f;
inline constexpr std::int32_t kFillInt = -2147483647;
inline constexpr std::int8_t kFillByte = -127;
inline constexpr std::int64_t kFillInt64 = -9223372036854775806;

// kTime and kDay are record (unlimited) dimensions; a day file holds
// 1440 / k intervals along kTime and one day along kDay.
enum class Dimension : std::uint8_t { kTime, kBounds, kDiameter, kFrequency, kDay };
inline constexpr int kDimensions = 5;
inline constexpr bool IsRecordDimension(Dimension d) {
  return d == Dimension::kTime || d == Dimension::kDay;
}

// Everything a variable can hold; the writer takes its values by this.
enum class Quantity : std::uint8_t {
  kTime,
  kTimeBounds,
  kDay,
  kDayBounds,
  kAveragingLength,
  kDiameterCenter,
  kDiameterLower,
  kDiameterUpper,
  kDiameterWidth,
  kDiameterBounds,
  kFallVelocity,
  kSamplingArea,
  kSamplingInterval,
  kLatitude,
  kLongitude,
  kAltitude,
  kStationName,
  kNumberConcentration,
  kRainRate,
  kReflectivity,
  kWaterContent,
  kN0,
  kD0,
  kDrops,
  kDropsCorrected,
  kRainAmount,
  kOmbrometerRate,
  kOmbrometerAmount,
  kZrA,
  kZrB,
  kZrIntervals,
  kPrecipitationIntervals,
  kPrecipitationAmount,
  kMaxRainRate,
  kMinuteStatus,
  kRawCounts,
  kActivityFactor,
  kOmbrometerReading,
  kOmbrometerValue,
  kWind,
  kTemperature,
  kMinutesNoLine,  // then one per status, in the order of MinuteStatus
  kMinutesOmbrometerOnly,
  kMinutesDry,
  kMinutesTooFewDrops,
  kMinutesTestSignal,
  kMinutesAccepted,
  // The radar bands, and what the interval's N(D) gives beyond the
  // evaluation (per interval, in both files).
  kFrequency,
  kRadarBand,
  kRadarKSquared,
  kTotalConcentration,
  kMassWeightedDiameter,
  kMassSpectrumWidth,
  kNormalizedIntercept,
  kGammaShape,
  kGammaSlope,
  kMedianVolumeDiameter,
  kMaximumDiameter,
  kKineticEnergyFlux,
  kKineticEnergyPerMm,
  kRadarReflectivity,
  kSpecificAttenuation,
  // The polarimetric variables of oblate, canted drops (T-matrix), per
  // interval and band.
  kReflectivityH,
  kDifferentialReflectivity,
  kSpecificDifferentialPhase,
  kSpecificAttenuationH,
  kSpecificDifferentialAttenuation,
  kCopolarCorrelation,
  kBackscatterDifferentialPhase,
  kLinearDepolarizationRatio,
};
inline constexpr int kQuantities = static_cast<int>(Quantity::kLinearDepolarizationRatio) + 1;

// The variable counting the minutes of `status` per interval.
Quantity MinutesOf(int status);

// A fixed key of each quantity ("rain_rate", "minute_status" ...), which
// stays when a variable is renamed: tools outside C++ find values by it.
std::string_view KeyOf(Quantity quantity);

// Which pass's file holds a variable.
enum class Pass : std::uint8_t { kBoth, kMinute, kInterval };

// When a variable is in a file.
enum class Presence : std::uint8_t {
  kAlways,
  kWhenKnown,  // only when its value is given (the station's coordinates)
};

// Which minutes make a per-minute or per-interval value unknown, so that it
// holds the fill value.
enum class Unknown : std::uint8_t {
  kNever,
  kWithoutLine,    // a minute without a line; an interval all of whose minutes have none
  kWithoutDrops,   // a minute whose drops were not observed; an interval with no such minute
  kWithoutCounts,  // a minute without a line or with only the ombrometer value
  kWithoutFit,     // a day whose Z-R fit has fewer than kFitIntervals intervals
};

// The fewest intervals that give a Z-R fit: through one point no line is
// determined (its slope is 0/0).
inline constexpr std::int32_t kFitIntervals = 2;

// What the variable is to a client.
enum class Role : std::uint8_t {
  kCoordinate,  // an axis, the class geometry, the station
  kData,        // a quantity over the time axis
  kSummary,     // one value of the pass per day, along kDay
};

struct Variable {
  std::string_view name;
  std::vector<Dimension> dimensions;
  std::string_view standard_name;
  std::string_view long_name;
  // Absent for text and flag variables.
  std::optional<std::string_view> units;
  std::string_view comment;
  std::string_view cell_methods;
  std::vector<Quantity> ancillary_variables;
  // Further fixed text attributes (axis, calendar, positive, cf_role, the
  // frequency axis's coordinates).
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  // In double precision, so that a packed 15 decodes as 1.5 and not as
  // the float nearest 0.1 times 15.
  std::optional<double> scale_factor;
  std::optional<Quantity> bounds;
  Quantity quantity = Quantity::kTime;
  ValueType type = ValueType::kFloat;
  Pass pass = Pass::kBoth;
  Presence presence = Presence::kAlways;
  Role role = Role::kData;
  Unknown unknown = Unknown::kNever;
  bool fill = false;          // declares the type's fill value
  bool status_flags = false;  // flag_values and flag_meanings of MinuteStatus
  // The values depend on the drops' temperature that the scattering
  // assumes, which the file then gives as the attribute drop_temperature.
  bool drop_temperature = false;
};

struct Schema {
  std::array<std::string_view, kDimensions> dimension_names;
  std::vector<Variable> variables;  // in file order, one per Quantity

  const Variable& Get(Quantity quantity) const;
  std::string_view Name(Quantity quantity) const { return Get(quantity).name; }
  std::string_view DimensionName(Dimension dimension) const {
    return dimension_names[static_cast<std::size_t>(dimension)];
  }
  // Whether the file of a pass of k minutes holds the variable (presence
  // aside).
  static bool InPass(const Variable& variable, std::int32_t k) {
    return variable.pass == Pass::kBoth || (variable.pass == Pass::kMinute) == (k == 1);
  }
};

// The layout dsdnc writes and dsdplot reads.
const Schema& DayFileSchema();

// The station name of a file made without one.
inline constexpr std::string_view kUnnamedStation = "unnamed";

// The longest text a day file's reader takes from it (an attribute, the
// station's name): dsdplot refuses a file that holds a longer one, so dsdnc
// refuses a longer value on its command line.
inline constexpr std::size_t kMostTextBytes = 65536;

// Whether `variable` is an auxiliary coordinate: a coordinate that is not
// the variable of a dimension and does not run along a record axis (the
// class geometry, its bounds, the sampling constants, the station). A data variable
// names in its coordinates attribute every auxiliary coordinate present
// whose dimensions are among its own, so that combining days keeps them
// as coordinates instead of repeating them along the time axis.
bool IsAuxiliaryCoordinate(const Schema& schema, const Variable& variable);

// Whether each variable names the auxiliary coordinate `coordinate` in its
// own coordinates attribute: the station's position (lat, lon, alt), which
// the CF rules for time series want there. Every other auxiliary coordinate
// is named once, in the global coordinates attribute, which xarray reads as
// well and CDO does not: CDO tries to place each name of a variable's
// coordinates attribute on its grid and warns for each it cannot (the class
// geometry, the sampling constants, the station's name, the band names).
bool NamedByEachVariable(const Variable& coordinate);

// Whether every dimension of `coordinate` is one of `variable`'s.
bool DimensionsWithin(const Variable& coordinate, const Variable& variable);

// The fixed global attributes.
inline constexpr std::string_view kConventions = "CF-1.10";
inline constexpr std::string_view kFeatureType = "timeSeries";
// The names of the global attributes that dsdnc writes itself.
inline constexpr std::array<std::string_view, 15> kOwnGlobalAttributes = {
    "Conventions",   "title",         "source",    "input_file",  "header_line_1",
    "header_line_2", "header_line_4", "history",   "featureType", "averaging_minutes",
    "station_name",  "latitude",      "longitude", "altitude",    "coordinates"};
std::string Title(std::int32_t k);

// The schema as one JSON object, for tools and test fixtures outside C++:
// {"dimensions": {...}, "fill": {...}, "status": [...], "variables": [...]}.
std::string SchemaJson(const Schema& schema);

}  // namespace dsdeval::dayfile

#endif  // DSDEVAL_DAYFILE_DAY_FILE_SCHEMA_H_
