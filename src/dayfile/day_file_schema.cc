/*
 * Describes once, as data, the variables a day file can hold: name, type, dimensions, attributes
 * and when a value is unknown. Small makers set the fields common to one kind of variable, Build()
 * strings them together in order, and DayFileSchema() keeps the one result for the program.
 * SchemaJson() prints a schema as JSON, with KeyOf() and the name functions turning enumerators
 * into text. Bounds and ancillary variables are referred to by Quantity, so their names are looked
 * up only when text is made. N(D) must be in the list before the quantities derived from it are
 * added.
 */
#include "dayfile/day_file_schema.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "base/calendar.h"
#include "dayfile/minute_status.h"

namespace dsdeval::dayfile {

namespace {

using enum Dimension;
using Q = Quantity;

// Shared by zr_a and zr_b. The fitted line is log10 Z = intercept + slope * log10 R, so an
// intercept of 2.3 means a = 10^2.3, about 200, and b is the slope as it stands.
constexpr std::string_view kFitComment =
    "Z = a R^b with Z in mm6 m-3 and R in mm h-1, fitted by least squares of log10 Z on "
    "log10 R over the day's intervals with R >= 1 mm h-1 (zr_intervals), in single "
    "precision; a = 10^intercept, b = slope. The fill value where the day has fewer than 2 "
    "such intervals: no line is fitted through fewer points.";

constexpr std::string_view kFitMethods =
    "day: mean (comment: least-squares fit over the intervals of the day)";

// FromDrops() gives this text to its variables. By its rule a 5-minute interval with one accepted
// minute of 10 mm h-1 and four minutes without a line holds 10 / 5 = 2 mm h-1, not 10, and is
// incomplete, as 1 + 0 + 0 is not 5.
constexpr std::string_view kDropsComment =
    "The fill value where the drops were not observed: in a 1-minute interval whose minute "
    "has no line, only the ombrometer value or the test signal; in a longer interval only "
    "when none of its minutes was observed (accepted, dry or too_few_drops). Every other "
    "interval holds the value that the text result files print: the mean over all its "
    "minutes, minutes without data counting as no rain. Complete intervals are those with "
    "minutes_accepted + minutes_dry + minutes_too_few_drops == averaging_length.";

constexpr std::string_view kOmbrometerComment =
    "The fill value where no minute of the interval has a line; otherwise the mean over all "
    "its minutes, minutes without a line counting as 0.";

constexpr std::string_view kStationComment =
    "The name given with --station; \"unnamed\" when none was given.";

// The three limits are exclusive: a line of 7 full-form fields, a total of 10 and a share of
// exactly 70% do not fall under the status named beside them.
constexpr std::string_view kStatusComment =
    "no_line: no line for the minute; ombrometer_only: fewer than 7 full-form fields; "
    "dry: a drop total of 0; too_few_drops: a total below 10; test_signal: more than 70% "
    "of the drops in classes 6 to 8; accepted: counts corrected and evaluated. Of several "
    "lines for one minute, an accepted one stands, otherwise the last one counts.";

// The base of the other makers. What it does not set keeps the default of Variable until a later
// maker or Build() changes it. `dims` is taken by value so that it can be moved in.
Variable Make(Q quantity, std::string_view name, ValueType type, std::vector<Dimension> dims) {
  Variable v;
  v.quantity = quantity;
  v.name = name;
  v.type = type;
  v.dimensions = std::move(dims);
  return v;
}

// An empty `dims` makes a scalar coordinate, as for sampling_area. The role set here is what
// IsAuxiliaryCoordinate() tests first.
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

// One value of the pass per day, along the day axis.
Variable PerDay(Q quantity, std::string_view name, ValueType type, std::string_view long_name,
                std::string_view units, std::string_view cell_methods) {
  // No fill value and no status variables are set here; the Z-R coefficients, which a day may
  // lack, add theirs in Build().
  Variable v = Make(quantity, name, type, {kDay});
  v.cell_methods = cell_methods;
  v.role = Role::kSummary;
  v.long_name = long_name;
  v.units = units;
  return v;
}

Variable Station(Q quantity, std::string_view name, ValueType type, std::string_view standard_name,
                 std::string_view long_name, std::string_view units) {
  Variable v = Axis(quantity, name, type, {}, long_name, units);
  v.standard_name = standard_name;
  // The position is optional, so lat, lon and alt keep this; station_name is set to kAlways in
  // Build().
  v.presence = Presence::kWhenKnown;
  return v;
}

// The status variables every quantity points to; a file names those it has.
std::vector<Quantity> StatusVariables() {
  std::vector<Quantity> status = {Q::kMinuteStatus};
  for (int s = 0; s < kMinuteStatuses; ++s) status.push_back(MinutesOf(s));
  return status;
}

// A quantity over the time axis that the minutes' status qualifies.
Variable Quantity_(Q quantity, std::string_view name, ValueType type, std::string_view long_name,
                   std::string_view units, std::string_view cell_methods, Unknown unknown) {
  Variable v = Series(quantity, name, type, long_name, units);
  v.cell_methods = cell_methods;
  v.unknown = unknown;
  // Derived so that the two cannot disagree: a quantity that is never unknown, such as
  // rain_amount, gets no fill value, and one that can be unknown has one.
  v.fill = unknown != Unknown::kNever;
  v.ancillary_variables = StatusVariables();
  return v;
}

// A quantity from the drops: unknown where no drops were observed.
Variable FromDrops(Q quantity, std::string_view name, ValueType type, std::string_view long_name,
                   std::string_view units, std::string_view cell_methods) {
  Variable v =
      Quantity_(quantity, name, type, long_name, units, cell_methods, Unknown::kWithoutDrops);
  v.comment = kDropsComment;
  return v;
}

// The per-minute variables of the 1-minute file.
void AddMinutes(std::vector<Variable>& vars) {
  // Made with Series() and not Quantity_(), so that the status does not name itself among its own
  // ancillary variables.
  Variable status = Series(Q::kMinuteStatus, "minute_status", ValueType::kByte,
                           "what became of the minute's records", "");
  // A status has no unit at all, which differs from the "1" of a plain number; the JSON then holds
  // no units entry.
  status.units.reset();
  status.pass = Pass::kMinute;
  status.status_flags = true;
  status.comment = kStatusComment;
  vars.push_back(std::move(status));

  Variable counts = Quantity_(Q::kRawCounts, "raw_counts", ValueType::kInt,
                              "drop counts of the minute as the correction saw them", "1",
                              "time: sum", Unknown::kWithoutCounts);
  counts.dimensions = {kTime, kDiameter};
  counts.pass = Pass::kMinute;
  counts.comment =
      "Counts of the line whose status the minute shows, after the short forms and with the "
      "fields the line does not give kept from earlier lines; the fill value for a minute "
      "without a line or with only the ombrometer value.";
  vars.push_back(std::move(counts));

  Variable activity = Quantity_(Q::kActivityFactor, "activity_factor", ValueType::kFloat,
                                "N(D) factor of the activity field (-field/100)", "1",
                                "time: point", Unknown::kWithoutCounts);
  activity.pass = Pass::kMinute;
  vars.push_back(std::move(activity));
  Variable reading = Quantity_(Q::kOmbrometerReading, "ombrometer_reading", ValueType::kInt,
                               "ombrometer reading as logged, in tenths, of the minute's last line",
                               "1", "time: point", Unknown::kWithoutLine);
  reading.pass = Pass::kMinute;
  vars.push_back(std::move(reading));
  Variable value = Quantity_(Q::kOmbrometerValue, "ombrometer_value", ValueType::kFloat,
                             "ombrometer value of the minute as the evaluation uses it", "mm h-1",
                             "time: point", Unknown::kWithoutLine);
  value.pass = Pass::kMinute;
  vars.push_back(std::move(value));
  // The logger gives wind and temperature in tenths of a unit it does not
  // name: the files give the value, not a unit.
  for (const auto& [quantity, name, long_name] : {
           std::tuple{Q::kWind, "wind", "wind as logged"},
           std::tuple{Q::kTemperature, "temperature", "temperature as logged"},
       }) {
    Variable v = Quantity_(quantity, name, ValueType::kInt, long_name, "", "time: point",
                           Unknown::kWithoutLine);
    v.units.reset();
    v.pass = Pass::kMinute;
    // A stored 123 thus reads as 123 * 0.1 = 12.3.
    v.scale_factor = 0.1;
    v.comment =
        "Stored in tenths as the logger writes them; scale_factor gives the logger's own "
        "value. The logger does not state the unit.";
    vars.push_back(std::move(v));
  }
}

// The minutes of each status per interval, in the 5-minute file.
void AddStatusCounts(std::vector<Variable>& vars) {
  // Static, so that the composed names are built once and live as long as the program; a Variable
  // that merely refers to the text then stays valid after this function returns.
  static const std::array<std::string, kMinuteStatuses> names = [] {
    std::array<std::string, kMinuteStatuses> n;
    for (int s = 0; s < kMinuteStatuses; ++s) {
      n[s] = "minutes_" + std::string(kMinuteStatusNames[s]);
    }
    return n;
  }();
  static const std::array<std::string, kMinuteStatuses> long_names = [] {
    std::array<std::string, kMinuteStatuses> n;
    for (int s = 0; s < kMinuteStatuses; ++s) {
      n[s] = "minutes of the interval with the status " + std::string(kMinuteStatusNames[s]);
    }
    return n;
  }();
  // names[s] and MinutesOf(s) must mean the same status, which holds while the Quantity
  // enumerators run in the order of kMinuteStatusNames.
  for (int s = 0; s < kMinuteStatuses; ++s) {
    Variable v = Series(MinutesOf(s), names[s], ValueType::kInt, long_names[s], "min");
    v.pass = Pass::kInterval;
    v.cell_methods = "time: sum";
    vars.push_back(std::move(v));
  }
}

// The radar bands of the reflectivity and attenuation: the frequency axis,
// with each band's name and the |K|^2 its radars assume beside it.
//
// The axis names the band names in its own coordinates attribute. CDO reads
// no text variable and warns of each it meets as a variable of its own; named
// by the axis, the band names are a coordinate of it, which CDO leaves out
// without a word, while xarray keeps them as a coordinate of every variable
// along the axis.
void AddRadarBands(std::vector<Variable>& vars) {
  constexpr std::string_view kBandNames = "radar_band";
  Variable f = Axis(Q::kFrequency, "frequency", ValueType::kFloat, {kFrequency},
                    "frequency of the radar band", "GHz");
  f.standard_name = "radiation_frequency";
  f.attributes = {{"coordinates", kBandNames}};
  vars.push_back(std::move(f));
  Variable band = Axis(Q::kRadarBand, kBandNames, ValueType::kString, {kFrequency},
                       "name of the radar band", "");
  band.units.reset();
  vars.push_back(std::move(band));
  Variable k2 = Axis(Q::kRadarKSquared, "radar_k_squared", ValueType::kFloat, {kFrequency},
                     "|K|^2 of water that radars of the band assume", "1");
  // For a refractive index of 9 without absorption the formula gives K = 80/83, so |K|^2 is about
  // 0.93.
  k2.comment =
      "K = (m^2 - 1)/(m^2 + 2) of the refractive index m of water, by convention 0.93 at S, C, "
      "X and Ku band, 0.92 at Ka and 0.75 at W band; it scales the equivalent reflectivity.";
  vars.push_back(std::move(k2));
}

// A quantity that the interval's N(D) gives beyond the evaluation.
struct SpectrumParameter {
  Q quantity;
  std::string_view name;
  std::string_view long_name;
  std::string_view units;
  // Becomes the comment attribute; the formula is text for the reader and nothing here computes
  // it.
  std::string_view definition;
};

// The variable of `p`, per interval: unknown wherever N(D) (already in
// `vars`) is, naming the same status variables, and the fill value where
// the distribution does not define it.
Variable OfSpectrum(const std::vector<Variable>& vars, const SpectrumParameter& p) {
  // Copying from the N(D) entry keeps both in step if its rule changes. The entry is used
  // directly, so Build() has to push N(D) before it calls AddDropSizeParameters() or
  // AddPolarimetricVariables().
  const auto spectrum = std::find_if(vars.begin(), vars.end(), [](const Variable& v) {
    return v.quantity == Q::kNumberConcentration;
  });
  Variable v = Series(p.quantity, p.name, ValueType::kFloat, p.long_name, p.units);
  v.comment = p.definition;
  // Set apart from `unknown`, because a value can be undefined even when N(D) is known: Dm = M_4 /
  // M_3 has no value when both moments are 0.
  v.fill = true;
  v.unknown = spectrum->unknown;
  v.ancillary_variables = spectrum->ancillary_variables;
  // The mean is taken of N(D) and the parameter follows from it; for a ratio such as Dm that
  // differs from the mean of per-minute values.
  v.cell_methods = "time: mean (comment: of N(D))";
  return v;
}

// What the interval's N(D) gives beyond the evaluation; without drops the
// quantities that are 0 hold 0 and the others the fill value.
void AddDropSizeParameters(std::vector<Variable>& vars) {
  // Without drops the fill value, unless the definition says 0.
  // Each comment is short: a longer attribute makes HDF5 give the
  // variable's header a block of its own, some 4 KB in every file. The
  // docs/day-files.md gives the formulas at length, with their references.
  static constexpr std::array<SpectrumParameter, 12> kParameters = {{
      {Q::kTotalConcentration, "Nt", "total drop number concentration", "m-3",
       "M_0, M_n = sum N(D_i) D_i^n dD_i over the classes; 0 without drops"},
      {Q::kMassWeightedDiameter, "Dm", "mass-weighted mean drop diameter", "mm", "M_4 / M_3"},
      {Q::kMassSpectrumWidth, "sigma_m", "standard deviation of the mass spectrum about Dm", "mm",
       "sqrt( sum N(D_i) D_i^3 (D_i - Dm)^2 dD_i / M_3 )"},
      {Q::kNormalizedIntercept, "Nw", "normalized intercept of the gamma distribution", "m-3 mm-1",
       "4^4/6 M_3^5 / M_4^4"},
      {Q::kGammaShape, "mu", "shape of the normalized gamma distribution", "1",
       "(Dm/sigma_m)^2 - 4; fill value also when sigma_m = 0"},
      {Q::kGammaSlope, "Lambda", "slope of the normalized gamma distribution", "mm-1",
       "(4 + mu) / Dm"},
      {Q::kMedianVolumeDiameter, "D50", "median volume diameter", "mm",
       "where sum N(D_i) D_i^3 dD_i reaches M_3 / 2, linear in the class between its bounds"},
      {Q::kMaximumDiameter, "Dmax", "upper boundary of the largest size class with drops", "mm",
       "diameter_bin_upper of the largest class with N(D) > 0"},
      {Q::kKineticEnergyFlux, "kinetic_energy_flux", "kinetic energy flux of the rain", "J m-2 h-1",
       "sum N(D_i) dD_i v_i m_i v_i^2 / 2 * 3600, m_i = 1000 pi D_i^3 / 6; 0 without drops"},
      {Q::kKineticEnergyPerMm, "kinetic_energy_per_mm", "kinetic energy of the rain per mm",
       "J m-2 mm-1", "kinetic_energy_flux / R"},
      {Q::kRadarReflectivity, "reflectivity", "equivalent radar reflectivity factor of the band",
       "dBZ",
       "10 log10( lambda^4 / (pi^5 K^2) sum sigma_b N(D_i) dD_i ), sigma_b Mie, spheres of D_i"},
      {Q::kSpecificAttenuation, "specific_attenuation",
       "specific attenuation of the band by the rain", "dB km-1",
       "10 log10(e) 10^3 sum sigma_ext N(D_i) dD_i, sigma_ext Mie (m2), spheres of D_i"},
  }};
  // The definitions build on one another: with Dm = 2 mm and sigma_m = 0.5 mm, mu is (2 / 0.5)^2 -
  // 4 = 12 and Lambda is (4 + 12) / 2 = 8 mm-1.
  for (const SpectrumParameter& p : kParameters) {
    Variable v = OfSpectrum(vars, p);
    // These two depend on the wavelength and get one value per band; the other ten keep the
    // {kTime} of Series().
    if (p.quantity == Q::kRadarReflectivity || p.quantity == Q::kSpecificAttenuation) {
      v.dimensions = {kTime, kFrequency};
    }
    if (p.quantity == Q::kRadarReflectivity) v.standard_name = "equivalent_reflectivity_factor";
    // Read after the dimensions are final: two dimensions mean a band quantity, whose Mie cross
    // sections depend on the refractive index of water and so on the drop temperature.
    v.drop_temperature = v.dimensions.size() == 2;
    vars.push_back(std::move(v));
  }
}

// The polarimetric variables of each interval and band, from its N(D) as
// the sphere variables are: unknown where N(D) is, the fill value also
// without drops. The README gives the assumptions (shape, canting, beam)
// and the references; each comment gives the formula, sums over the
// classes with N_i dD_i in m-3, lambda and S in mm, < > the average over
// the drops' orientations, (back) and (0) the directions back to the
// radar and forward.
void AddPolarimetricVariables(std::vector<Variable>& vars) {
  static constexpr std::array<SpectrumParameter, 8> kParameters = {{
      {Q::kReflectivityH, "reflectivity_h", "horizontal reflectivity factor of oblate drops", "dBZ",
       "10 log10( lambda^4 / (pi^5 K^2) sum sigma_hh N dD ), sigma_hh = 4 pi <|S_hh(back)|^2>"},
      {Q::kDifferentialReflectivity, "differential_reflectivity", "differential reflectivity", "dB",
       "10 log10( sum sigma_hh N dD / sum sigma_vv N dD )"},
      {Q::kSpecificDifferentialPhase, "specific_differential_phase", "specific differential phase",
       "deg km-1", "1e-3 (180/pi) lambda sum Re<S_hh(0) - S_vv(0)> N dD"},
      {Q::kSpecificAttenuationH, "specific_attenuation_h",
       "specific attenuation at horizontal polarisation", "dB km-1",
       "10 log10(e) 1e-3 2 lambda sum Im<S_hh(0)> N dD"},
      {Q::kSpecificDifferentialAttenuation, "specific_differential_attenuation",
       "specific differential attenuation", "dB km-1",
       "10 log10(e) 1e-3 2 lambda sum Im<S_hh(0) - S_vv(0)> N dD"},
      {Q::kCopolarCorrelation, "copolar_correlation", "copolar correlation coefficient", "1",
       "|sum <S_hh S_vv*>(back) N dD| / sqrt( sum <|S_hh|^2> N dD sum <|S_vv|^2> N dD )"},
      {Q::kBackscatterDifferentialPhase, "backscatter_differential_phase",
       "backscatter differential phase", "degree",
       "arg( sum <S_hh S_vv*>(back) N dD ), backscatter alignment: 0 for spheres"},
      {Q::kLinearDepolarizationRatio, "linear_depolarization_ratio", "linear depolarization ratio",
       "dB", "10 log10( sum <|S_vh(back)|^2> N dD / sum <|S_hh(back)|^2> N dD )"},
  }};
  // The ratios in the table are logarithmic: a horizontal sum twice the vertical one gives a
  // differential reflectivity of 10 log10(2), about 3 dB, and spheres give 0 dB.
  for (const SpectrumParameter& p : kParameters) {
    Variable v = OfSpectrum(vars, p);
    v.dimensions = {kTime, kFrequency};
    v.drop_temperature = true;
    vars.push_back(std::move(v));
  }
}

// The order of the push_back calls is the order of the variables in the schema and in
// SchemaJson(). An entry that needs more than its maker sets is changed as a local first and then
// moved in.
Schema Build() {
  Schema schema;
  // Indexed by the value of Dimension, so the order has to be that of the enum. A coordinate
  // variable with exactly one of these names is the axis itself, which is why the diameter
  // dimension bears the name diameter_bin_center; nv has no variable of its own.
  schema.dimension_names = {"time", "nv", "diameter_bin_center", "frequency", "day"};
  std::vector<Variable>& vars = schema.variables;

  Variable time = Axis(Q::kTime, "time", ValueType::kInt64, {kTime},
                       "start of the averaging interval", kEpochMinutesUnits);
  time.standard_name = "time";
  time.bounds = Q::kTimeBounds;
  time.attributes = {{"calendar", "standard"}, {"axis", "T"}};
  vars.push_back(std::move(time));
  Variable bounds = Axis(Q::kTimeBounds, "time_bnds", ValueType::kInt64, {kTime, kBounds},
                         "start and end of the averaging interval", kEpochMinutesUnits);
  bounds.attributes = {{"calendar", "standard"}};
  vars.push_back(std::move(bounds));
  Variable day =
      Axis(Q::kDay, "day", ValueType::kInt64, {kDay}, "start of the day", kEpochMinutesUnits);
  day.bounds = Q::kDayBounds;
  day.attributes = {{"calendar", "standard"}};
  vars.push_back(std::move(day));
  Variable day_bounds = Axis(Q::kDayBounds, "day_bnds", ValueType::kInt64, {kDay, kBounds},
                             "start and end of the day", kEpochMinutesUnits);
  day_bounds.attributes = {{"calendar", "standard"}};
  vars.push_back(std::move(day_bounds));

  // Bears the name of the diameter dimension and is therefore its axis, not an auxiliary
  // coordinate like the other class tables.
  Variable center = ClassTable(Q::kDiameterCenter, "diameter_bin_center",
                               "mean drop diameter of the size class (16% below nominal)", "mm");
  center.comment = "All drop diameters are used 16% smaller than the nominal class boundaries.";
  center.bounds = Q::kDiameterBounds;
  vars.push_back(std::move(center));
  Variable diameter_bounds =
      Axis(Q::kDiameterBounds, "diameter_bnds", ValueType::kFloat, {kDiameter, kBounds},
           "lower and upper boundary of the size class (16% below nominal, the last upper one "
           "nominal)",
           "mm");
  vars.push_back(std::move(diameter_bounds));
  vars.push_back(ClassTable(Q::kDiameterLower, "diameter_bin_lower",
                            "lower boundary of the size class (16% below nominal)", "mm"));
  vars.push_back(ClassTable(
      Q::kDiameterUpper, "diameter_bin_upper",
      "upper boundary of the size class (16% below nominal, the last one nominal)", "mm"));
  vars.push_back(
      ClassTable(Q::kDiameterWidth, "diameter_bin_width", "width of the size class", "mm"));
  vars.push_back(ClassTable(Q::kFallVelocity, "fall_velocity",
                            "fall speed of a drop of the mean diameter", "m s-1"));
  // Scalars of the whole file: with no dimensions they fit beside a variable of any shape in
  // DimensionsWithin().
  vars.push_back(Axis(Q::kSamplingArea, "sampling_area", ValueType::kFloat, {},
                      "sampling area of the sensor", "m2"));
  vars.push_back(Axis(Q::kSamplingInterval, "sampling_interval", ValueType::kFloat, {},
                      "duration of one minute record", "s"));
  // kDropsComment refers to this variable by its file name, so renaming it means changing that
  // text too.
  vars.push_back(Axis(Q::kAveragingLength, "averaging_length", ValueType::kInt, {},
                      "length of the averaging interval", "min"));
  AddRadarBands(vars);

  vars.push_back(Station(Q::kLatitude, "lat", ValueType::kFloat, "latitude",
                         "latitude of the station", "degrees_north"));
  vars.push_back(Station(Q::kLongitude, "lon", ValueType::kFloat, "longitude",
                         "longitude of the station", "degrees_east"));
  Variable alt =
      Station(Q::kAltitude, "alt", ValueType::kFloat, "altitude", "altitude of the station", "m");
  alt.attributes = {{"positive", "up"}};
  vars.push_back(std::move(alt));
  Variable name =
      Station(Q::kStationName, "station_name", ValueType::kString, "", "name of the station", "");
  name.units.reset();
  // Overrides the kWhenKnown of Station(): by kStationComment a file without a given name says
  // "unnamed".
  name.presence = Presence::kAlways;
  name.attributes = {{"cf_role", "timeseries_id"}};
  name.comment = kStationComment;
  vars.push_back(std::move(name));

  Variable nd =
      FromDrops(Q::kNumberConcentration, "drop_number_concentration", ValueType::kFloat,
                "mean drop size distribution N(D) of the interval", "m-3 mm-1", "time: mean");
  nd.dimensions = {kTime, kDiameter};
  vars.push_back(std::move(nd));
  Variable r = FromDrops(Q::kRainRate, "R", ValueType::kFloat, "rain rate from the drops", "mm h-1",
                         "time: mean");
  r.standard_name = "lwe_precipitation_rate";
  vars.push_back(std::move(r));
  Variable z = FromDrops(Q::kReflectivity, "Z", ValueType::kFloat,
                         "radar reflectivity factor from the drops", "dBZ", "time: mean");
  z.standard_name = "equivalent_reflectivity_factor";
  vars.push_back(std::move(z));
  Variable w = FromDrops(Q::kWaterContent, "W", ValueType::kFloat, "liquid water content", "mg m-3",
                         "time: mean");
  w.standard_name = "mass_concentration_of_liquid_water_in_air";
  vars.push_back(std::move(w));
  vars.push_back(FromDrops(Q::kN0, "N0", ValueType::kFloat,
                           "N_0 of the exponential distribution with the interval's W and Z",
                           "m-3 mm-1", "time: mean"));
  vars.push_back(FromDrops(Q::kD0, "D0", ValueType::kFloat,
                           "D_0 of the exponential distribution with the interval's W and Z", "mm",
                           "time: mean"));
  vars.push_back(FromDrops(Q::kDrops, "number_of_drops", ValueType::kInt,
                           "raw drop total of the interval", "1", "time: sum"));
  vars.push_back(
      FromDrops(Q::kDropsCorrected, "number_of_drops_corrected", ValueType::kInt,
                "dead-time corrected drop total of the interval (classes with two or more drops)",
                "1", "time: sum"));
  // A running total has a value in each interval, hence kNever. At 12 mm h-1 a 5-minute interval
  // adds 12 * 5 / 60 = 1 mm, and one without drops repeats the total before it.
  vars.push_back(Quantity_(Q::kRainAmount, "rain_amount", ValueType::kFloat,
                           "running rain amount of the day from the drops", "mm",
                           "time: sum (comment: from the day's midnight to the interval's end)",
                           Unknown::kNever));
  // Made with Quantity_() since its rule is kWithoutLine: a minute with only the ombrometer value
  // has no observed drops but still counts here, so the comment is the ombrometer's own.
  Variable omb_rate = Quantity_(Q::kOmbrometerRate, "ombrometer_rate", ValueType::kFloat,
                                "mean ombrometer value of the interval", "mm h-1", "time: mean",
                                Unknown::kWithoutLine);
  omb_rate.comment = kOmbrometerComment;
  vars.push_back(std::move(omb_rate));
  vars.push_back(Quantity_(Q::kOmbrometerAmount, "ombrometer_amount", ValueType::kFloat,
                           "running ombrometer amount of the day", "mm",
                           "time: sum (comment: from the day's midnight to the interval's end)",
                           Unknown::kNever));
  AddDropSizeParameters(vars);
  AddPolarimetricVariables(vars);

  for (const auto& [quantity, fit_name, long_name] : {
           std::tuple{Q::kZrA, "zr_a", "coefficient a of the fitted Z-R relation"},
           std::tuple{Q::kZrB, "zr_b", "exponent b of the fitted Z-R relation"},
       }) {
    Variable v = PerDay(quantity, fit_name, ValueType::kFloat, long_name, "1", kFitMethods);
    v.comment = kFitComment;
    // PerDay() sets no fill value, so it is set by hand along with the rule; a day with only one
    // interval of R >= 1 mm h-1 takes it.
    v.fill = true;
    v.unknown = Unknown::kWithoutFit;
    v.ancillary_variables = {Q::kZrIntervals};
    vars.push_back(std::move(v));
  }
  // No fill value: a day without a fit still has a count, 0 or 1, which tells why zr_a and zr_b
  // are missing.
  vars.push_back(PerDay(Q::kZrIntervals, "zr_intervals", ValueType::kInt,
                        "number of intervals in the Z-R fit", "1",
                        "day: sum (comment: of the intervals with R >= 1 mm h-1)"));
  vars.push_back(PerDay(Q::kPrecipitationIntervals, "precipitation_intervals", ValueType::kInt,
                        "number of intervals with drops", "1",
                        "day: sum (comment: of the intervals with drops)"));
  Variable amount = PerDay(Q::kPrecipitationAmount, "precipitation_amount", ValueType::kFloat,
                           "rain amount of the day from the drops", "mm", "day: sum");
  amount.standard_name = "lwe_thickness_of_precipitation_amount";
  vars.push_back(std::move(amount));
  vars.push_back(PerDay(Q::kMaxRainRate, "max_rain_rate", ValueType::kFloat,
                        "largest rain rate of an interval", "mm h-1", "day: maximum"));

  // Adding the status variables last does no harm to the entries that already name them, since
  // those hold Quantities and the names are looked up when the JSON is made.
  AddMinutes(vars);
  AddStatusCounts(vars);
  return schema;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // char may be signed, and then a UTF-8 byte such as 0xC3 would be negative and be escaped as
    // if below 0x20.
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

// Without a default case the compiler can warn when an enumerator is added and not handled; the
// return after the switch is reached only for a value outside the enum. The same holds for the
// three name functions that follow.
std::string_view TypeName(ValueType type) {
  switch (type) {
    case ValueType::kByte:
      return "byte";
    case ValueType::kInt:
      return "int";
    case ValueType::kInt64:
      return "int64";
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
    case Unknown::kWithoutFit:
      return "without_fit";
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
  // Six digits are tried first, and nine always suffice for an IEEE single. For 16777216 six and
  // seven digits read back as 16777200 and 16777220; eight give 16777216 and end the loop.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    // Read back with strtof, not strtod: the text has to hit the same float, not the same double,
    // or 0.1f would not stop at "0.1".
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// Read by position in KeyOf(), so the order must be that of Quantity, and a new enumerator needs
// its key at the same place. The keys are not the file names: the quantity keyed "reflectivity" is
// the variable Z, while the variable named reflectivity has the key "radar_reflectivity".
constexpr std::array<std::string_view, kQuantities> kKeys = {
    "time",
    "time_bounds",
    "day",
    "day_bounds",
    "averaging_length",
    "diameter_center",
    "diameter_lower",
    "diameter_upper",
    "diameter_width",
    "diameter_bounds",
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
    "frequency",
    "radar_band",
    "radar_k_squared",
    "total_concentration",
    "mass_weighted_diameter",
    "mass_spectrum_width",
    "normalized_intercept",
    "gamma_shape",
    "gamma_slope",
    "median_volume_diameter",
    "maximum_diameter",
    "kinetic_energy_flux",
    "kinetic_energy_per_mm",
    "radar_reflectivity",
    "specific_attenuation",
    "reflectivity_h",
    "differential_reflectivity",
    "specific_differential_phase",
    "specific_attenuation_h",
    "specific_differential_attenuation",
    "copolar_correlation",
    "backscatter_differential_phase",
    "linear_depolarization_ratio",
};

// One JSON object of text attributes, in the order the writer writes them.
class JsonAttributes {
 public:
  // The braces follow the object's life: the opening one is written here, the closing one when it
  // goes out of scope. Nothing else may be appended to `out` in between, and `out` has to outlive
  // the object.
  explicit JsonAttributes(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonAttributes() { out_ += '}'; }
  JsonAttributes(const JsonAttributes&) = delete;
  JsonAttributes& operator=(const JsonAttributes&) = delete;

  void Add(std::string_view key, std::string_view value) {
    if (value.empty()) return;
    // Tested after the empty check, so a skipped first attribute leaves no stray comma.
    if (!first_) out_ += ", ";
    first_ = false;
    AppendJsonString(out_, key);
    out_ += ": ";
    AppendJsonString(out_, value);
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// The fixed attributes come first, then those of v.attributes as given. These must not repeat a
// fixed name, or the object would hold it twice.
void AppendAttributesJson(std::string& out, const Schema& schema, const Variable& v) {
  JsonAttributes attributes(out);
  attributes.Add("standard_name", v.standard_name);
  attributes.Add("long_name", v.long_name);
  if (v.units) attributes.Add("units", *v.units);
  attributes.Add("comment", v.comment);
  attributes.Add("cell_methods", v.cell_methods);
  if (v.bounds) attributes.Add("bounds", schema.Name(*v.bounds));
  // One string with single spaces between the names, for zr_a just "zr_intervals". It stays empty,
  // and Add() then leaves it out, when the variable names none.
  std::string names;
  for (const Quantity q : v.ancillary_variables) {
    if (!names.empty()) names += ' ';
    names += schema.Name(q);
  }
  attributes.Add("ancillary_variables", names);
  for (const auto& [key, value] : v.attributes) attributes.Add(key, value);
}

void AppendVariableJson(std::string& out, const Schema& schema, const Variable& v) {
  // Writes the key and colon only; the caller appends the value right after it, which `text` and
  // `flag` do for strings and booleans.
  auto field = [&out](std::string_view key, bool first = false) {
    if (!first) out += ", ";
    AppendJsonString(out, key);
    out += ": ";
  };
  auto text = [&](std::string_view key, std::string_view value) {
    field(key);
    AppendJsonString(out, value);
  };
  auto flag = [&](std::string_view key, bool value) {
    field(key);
    out += value ? "true" : "false";
  };
  out += '{';
  field("key", true);
  AppendJsonString(out, KeyOf(v.quantity));
  text("name", v.name);
  text("type", TypeName(v.type));
  field("dimensions");
  out += '[';
  for (std::size_t d = 0; d < v.dimensions.size(); ++d) {
    if (d > 0) out += ", ";
    AppendJsonString(out, schema.DimensionName(v.dimensions[d]));
  }
  out += ']';
  text("pass", PassName(v.pass));
  flag("when_known", v.presence == Presence::kWhenKnown);
  text("role", RoleName(v.role));
  flag("auxiliary", IsAuxiliaryCoordinate(schema, v));
  // Narrower than the line before: lat is true in both, diameter_bin_lower only in the first.
  flag("named_by_each_variable", IsAuxiliaryCoordinate(schema, v) && NamedByEachVariable(v));
  flag("fill", v.fill);
  text("unknown", UnknownName(v.unknown));
  flag("status_flags", v.status_flags);
  flag("drop_temperature", v.drop_temperature);
  field("attributes");
  // The JsonAttributes in there closes its brace on return, so scale_factor lands beside the
  // attributes object, as a number, and not in it.
  AppendAttributesJson(out, schema, v);
  if (v.scale_factor) {
    field("scale_factor");
    char digits[32];
    // 17 digits carry a double exactly: 0.1 is written as 0.10000000000000001.
    std::snprintf(digits, sizeof digits, "%.17g", *v.scale_factor);
    out += digits;
  }
  out += '}';
}

}  // namespace

std::string_view KeyOf(Quantity quantity) { return kKeys[static_cast<std::size_t>(quantity)]; }

// Needs the enumerators from kMinutesNoLine on to be consecutive and in status order, and `status`
// to lie from 0 to kMinuteStatuses - 1. Status 2 gives the third of them, which kKeys calls
// "minutes_dry".
Quantity MinutesOf(int status) {
  return static_cast<Quantity>(static_cast<int>(Quantity::kMinutesNoLine) + status);
}

// Searches from the front and returns the first match, so a quantity should occur once. The
// reference points into `variables` and is valid while the schema lives unchanged.
const Variable& Schema::Get(Quantity quantity) const {
  for (const Variable& v : variables) {
    if (v.quantity == quantity) return v;
  }
  // Every quantity has an entry (the schema's own tests check it).
  std::abort();
}

// Three tests in turn. radar_k_squared passes them: it is a coordinate, no dimension has its name
// and it runs along frequency only. The frequency variable fails on its name, time_bnds on its
// time dimension. A scalar such as lat passes the last test, as none_of holds for an empty list.
bool IsAuxiliaryCoordinate(const Schema& schema, const Variable& variable) {
  if (variable.role != Role::kCoordinate) return false;
  for (const std::string_view dimension : schema.dimension_names) {
    if (variable.name == dimension) return false;
  }
  // What runs along a record dimension (the bounds of the time and day
  // axes) is combined with it.
  return std::ranges::none_of(variable.dimensions, IsRecordDimension);
}

bool NamedByEachVariable(const Variable& coordinate) {
  return coordinate.quantity == Q::kLatitude || coordinate.quantity == Q::kLongitude ||
         coordinate.quantity == Q::kAltitude;
}

// True when the coordinate's dimensions all occur in the variable's, in any order: radar_k_squared
// along frequency fits specific_attenuation along time and frequency, but not R along time. A
// scalar fits every variable, as all_of holds for an empty list.
bool DimensionsWithin(const Variable& coordinate, const Variable& variable) {
  return std::ranges::all_of(coordinate.dimensions, [&variable](Dimension d) {
    return std::ranges::find(variable.dimensions, d) != variable.dimensions.end();
  });
}

// Built at the first call and kept until the program ends, so references into it stay valid; C++
// runs this initialization once even when several threads call.
const Schema& DayFileSchema() {
  static const Schema schema = Build();
  return schema;
}

std::string Title(std::int32_t k) {
  return "Drop size distributions and rain parameters of one day, " + std::to_string(k) +
         "-minute intervals";
}

std::string SchemaJson(const Schema& schema) {
  std::string out = "{\n  \"dimensions\": {";
  // Hides the kKeys of the quantities inside this function. These are the keys per Dimension, in
  // enum order, with the file's names as values: "diameter" maps to "diameter_bin_center".
  static constexpr std::array<std::string_view, kDimensions> kKeys = {"time", "bounds", "diameter",
                                                                      "frequency", "day"};
  for (std::size_t d = 0; d < kDimensions; ++d) {
    if (d > 0) out += ", ";
    AppendJsonString(out, kKeys[d]);
    out += ": ";
    AppendJsonString(out, schema.dimension_names[d]);
  }
  out += "},\n  \"record_dimensions\": [";
  // Testing d > 0 would not do here: skipped dimensions write nothing, so the comma depends on
  // whether one was written before.
  bool first = true;
  for (std::size_t d = 0; d < kDimensions; ++d) {
    if (!IsRecordDimension(static_cast<Dimension>(d))) continue;
    if (!first) out += ", ";
    first = false;
    AppendJsonString(out, schema.dimension_names[d]);
  }
  // std::to_string() writes the byte as a number and not as a character; the float needs
  // JsonFloat(), as to_string() would give it with six fixed decimals.
  out += "],\n  \"fill\": {\"byte\": " + std::to_string(kFillByte) +
         ", \"int\": " + std::to_string(kFillInt) + ", \"int64\": " + std::to_string(kFillInt64) +
         ", \"float\": " + JsonFloat(kFillFloat) + "},\n  \"status\": [";
  // The position in this array is the status number, the same one that MinutesOf() takes.
  for (std::size_t s = 0; s < kMinuteStatusNames.size(); ++s) {
    if (s > 0) out += ", ";
    AppendJsonString(out, kMinuteStatusNames[s]);
  }
  out += "],\n  \"unnamed_station\": ";
  AppendJsonString(out, kUnnamedStation);
  out += ",\n  \"conventions\": ";
  AppendJsonString(out, kConventions);
  out += ",\n  \"feature_type\": ";
  AppendJsonString(out, kFeatureType);
  out += ",\n  \"variables\": [";
  for (std::size_t i = 0; i < schema.variables.size(); ++i) {
    out += i > 0 ? ",\n    " : "\n    ";
    AppendVariableJson(out, schema, schema.variables[i]);
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace dsdeval::dayfile
