/*
 * Ties each quantity of the day file to the function that draws its column of values from an
 * evaluated pass. Many of these functions are templates over a pointer to member, so one body
 * serves several quantities and the member chosen fixes the element type. Columns are flat: where
 * a quantity has a second dimension, such as the class or the two bounds, that one varies fastest.
 * The functions only read the pass, its day, the tables and the description, while the drop size
 * and radar columns come ready from RecordDsd(). The table stands in the enumeration's order,
 * checked at compile time, and QuantityValueTable() hands it out.
 */
#include "nc/quantity_values.h"

#include <cstddef>

#include "base/calendar.h"
#include "base/instrument.h"
#include "dayfile/minute_status.h"
#include "physics/radar.h"

namespace dsdeval {

namespace {

using Q = dayfile::Quantity;
using Optional = std::optional<double>;

std::size_t Intervals(const EvaluatedPass& e) { return static_cast<std::size_t>(e.pass.intervals); }

// The start of each interval, or each interval's start and end side by
// side, in minutes since the epoch.
Column TimeAxis(const EvaluatedPass& e, bool bounds) {
  const std::int64_t midnight = MinutesSinceEpoch(e.description.date);
  const std::int32_t k = e.pass.k;
  std::vector<std::int64_t> out;
  out.reserve(bounds ? 2 * Intervals(e) : Intervals(e));
  for (std::size_t i = 0; i < Intervals(e); ++i) {
    // Widened before the multiplication, so the sum is formed in 64 bits. With k = 5, interval 2
    // starts at midnight + 10 and, with bounds, is followed by its end, midnight + 15.
    const std::int64_t start = midnight + static_cast<std::int64_t>(i) * k;
    out.push_back(start);
    if (bounds) out.push_back(start + k);
  }
  return out;
}

Column Time(const EvaluatedPass& e) { return TimeAxis(e, false); }
Column TimeBounds(const EvaluatedPass& e) { return TimeAxis(e, true); }
Column Day(const EvaluatedPass& e) {
  // The braces make a vector of one element; parentheses would ask for that many zeros instead.
  // The other single values below are built the same way.
  return std::vector<std::int64_t>{MinutesSinceEpoch(e.description.date)};
}
Column DayBounds(const EvaluatedPass& e) {
  const std::int64_t midnight = MinutesSinceEpoch(e.description.date);
  return std::vector<std::int64_t>{midnight, midnight + std::int64_t{kMinutesPerDay}};
}
Column AveragingLength(const EvaluatedPass& e) { return std::vector<std::int32_t>{e.pass.k}; }

// A class table of the tables, which count classes from 1; `offset` 1
// takes each class's upper boundary from the boundaries.
template <auto Table, std::size_t Offset = 0>
Column ClassTable(const EvaluatedPass& e) {
  // Entry 0 of a table belongs to no class, hence the `+ 1` in the next line. For class 1 the
  // offset 0 gives dg[1], its lower boundary, and the offset 1 gives dg[2], its upper one; the
  // last class then reads dg[kSizeClasses + 1].
  const float* table = (e.tables.*Table).data() + Offset;
  return std::vector<float>(table + 1, table + 1 + kSizeClasses);
}
// Lower and upper boundary side by side, class by class. The upper value of one class and the
// lower value of the next are the same element of `dg`, so neighbouring classes meet without a gap
// from rounding.
Column DiameterBounds(const EvaluatedPass& e) {
  std::vector<float> out;
  for (std::size_t c = 1; c <= kSizeClasses; ++c) {
    out.push_back(e.tables.dg[c]);
    out.push_back(e.tables.dg[c + 1]);
  }
  return out;
}
Column SamplingArea(const EvaluatedPass& e) { return std::vector<float>{e.tables.area}; }
Column SamplingInterval(const EvaluatedPass& e) { return std::vector<float>{e.tables.tint}; }

// The station's coordinates, present only when given.
template <auto Part>
Column StationPart(const EvaluatedPass& e) {
  // The fill value keeps the call valid for a part that was not given; StationKnows() is what
  // tells the two cases apart.
  return std::vector<float>{(e.description.station.*Part).value_or(kUndefinedFloat)};
}
template <auto Part>
bool StationKnows(const FileDescription& d) {
  // Asks the description alone, so the answer is to be had without an evaluated pass.
  return (d.station.*Part).has_value();
}
Column StationName(const EvaluatedPass& e) {
  // Unlike the coordinates, the name has no presence test in the table: a station without one gets
  // the fixed text.
  return e.description.station.name.value_or(std::string(dayfile::kUnnamedStation));
}

// A series of the pass as it recorded it.
template <auto Series>
Column PassSeries(const EvaluatedPass& e) {
  return e.pass.*Series;
}
Column ZrA(const EvaluatedPass& e) { return std::vector<float>{e.pass.zr_coefficient}; }
template <auto Total>
Column PassTotal(const EvaluatedPass& e) {
  using T = std::decay_t<decltype(e.pass.totals.*Total)>;
  // `decltype` of a member reached through a const reference is itself a const reference, which no
  // vector can hold; `std::decay_t` leaves the plain type, so counts and amounts each keep their
  // own.
  return std::vector<T>{e.pass.totals.*Total};
}

// A value per minute of the day from its facts.
template <auto Fact>
Column PerMinute(const EvaluatedPass& e) {
  using T = std::decay_t<decltype(e.day.minutes[0].*Fact)>;
  // One element per minute whatever the averaging length is, since the facts belong to the day and
  // not to the pass.
  std::vector<T> out(kMinutesPerDay);
  for (std::size_t m = 0; m < kMinutesPerDay; ++m) out[m] = e.day.minutes[m].*Fact;
  return out;
}
Column MinuteStatusValues(const EvaluatedPass& e) {
  std::vector<signed char> out(kMinutesPerDay);
  for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
    // The status goes out as its number in the enumeration, in `signed char`, the C type of a
    // netCDF byte.
    out[m] = static_cast<signed char>(e.day.minutes[m].status);
  }
  return out;
}
Column RawCounts(const EvaluatedPass& e) {
  std::vector<std::int32_t> out(std::size_t{kMinutesPerDay} * kSizeClasses);
  for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
    const MinuteFacts& f = e.day.minutes[m];
    const bool line = Logged(f.status);
    for (std::size_t c = 0; c < kSizeClasses; ++c) {
      // A minute whose status is not a logged one gets zeros whatever its `counts` hold. A row of
      // zeros therefore does not by itself tell a missing line from a minute without drops; the
      // status does.
      out[m * kSizeClasses + c] = line ? f.counts[c] : 0;
    }
  }
  return out;
}

// The minutes of `Status` in each interval.
template <int Status>
Column StatusCounts(const EvaluatedPass& e) {
  std::vector<std::int32_t> minutes(Intervals(e), 0);
  for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
    if (static_cast<int>(e.day.minutes[m].status) == Status) {
      // Integer division finds the interval: with k = 5, minute 7 counts for interval 1. The
      // averaging length has to divide the day, or the last minutes would index past the end of
      // `minutes`.
      ++minutes[m / static_cast<std::size_t>(e.pass.k)];
    }
  }
  return minutes;
}

// The radar bands' own figures.
template <auto Figure>
Column BandFigure(const EvaluatedPass& /*e*/) {
  std::vector<float> out;
  out.reserve(physics::kRadarBands.size());
  for (const physics::RadarBand& band : physics::kRadarBands) {
    // The figures are the same for every pass, which is why the parameter has no name. They are
    // narrowed to single precision for the file.
    out.push_back(static_cast<float>(band.*Figure));
  }
  return out;
}
Column BandNames(const EvaluatedPass& /*e*/) {
  std::vector<std::string> out;
  out.reserve(physics::kRadarBands.size());
  // Runs through the bands in the same order as BandFigure(), so that position b names the band
  // whose frequency stands at position b.
  for (const physics::RadarBand& band : physics::kRadarBands) out.emplace_back(band.name);
  return out;
}

// What RecordDsd() computed for a quantity of the intervals' N(D).
template <Q Quantity>
Column FromDsd(const EvaluatedPass& e) {
  // Only looks the column up: RecordDsd() must have run for this pass before.
  return e.dsd.Of(Quantity);
}

// For quantities that need neither a presence test nor a value per interval or band; the members
// left out take their defaults.
constexpr QuantityValues Values(Q quantity, ValueFunction values) { return {quantity, values}; }

template <Q Quantity, auto Part>
constexpr QuantityValues Station() {
  // Both functions are made from the same `Part`, so the value and its presence test cannot come
  // to speak of different coordinates.
  return {Quantity, &StationPart<Part>, &StationKnows<Part>};
}

// A quantity of one interval's N(D); 0 without drops where 0 is the truth.
template <Q Quantity>
constexpr QuantityValues OfInterval(IntervalFunction value, float without = kUndefinedFloat) {
  // The initialiser goes by position: no presence test, then the interval function, no band
  // function, and last the value for an interval without drops. That value is the fill value
  // unless the entry passes another, as the total concentration does with 0.
  return {Quantity, &FromDsd<Quantity>, nullptr, value, nullptr, without};
}
template <Q Quantity>
constexpr QuantityValues OfBand(BandFunction value, float without = kUndefinedFloat) {
  // The same layout as OfInterval(), with the function in the band's place and the interval's left
  // null; exactly one of the two is set in such an entry.
  return {Quantity, &FromDsd<Quantity>, nullptr, nullptr, value, without};
}

// With the field as a template argument each instance is an ordinary function without captured
// state, which a constexpr table can hold. The optional result leaves room for a parameter that
// could not be formed.
template <auto Field>
Optional Parameter(const IntervalDsd& d) {
  return d.parameters.*Field;
}
template <auto Field>
Optional Polarimetric(const BandDsd& d) {
  return d.polarimetry.*Field;
}

using physics::DsdParameters;
using physics::Polarimetry;

// In the order of the enumeration Quantity.
constexpr std::array<QuantityValues, dayfile::kQuantities> kTable = {{
    Values(Q::kTime, Time),
    Values(Q::kTimeBounds, TimeBounds),
    Values(Q::kDay, Day),
    Values(Q::kDayBounds, DayBounds),
    Values(Q::kAveragingLength, AveragingLength),
    Values(Q::kDiameterCenter, ClassTable<&ClassTables::dm>),
    Values(Q::kDiameterLower, ClassTable<&ClassTables::dg>),
    Values(Q::kDiameterUpper, ClassTable<&ClassTables::dg, 1>),
    Values(Q::kDiameterWidth, ClassTable<&ClassTables::dwidth>),
    Values(Q::kDiameterBounds, DiameterBounds),
    Values(Q::kFallVelocity, ClassTable<&ClassTables::vel>),
    Values(Q::kSamplingArea, SamplingArea),
    Values(Q::kSamplingInterval, SamplingInterval),
    Station<Q::kLatitude, &dsdeval::Station::latitude>(),
    Station<Q::kLongitude, &dsdeval::Station::longitude>(),
    Station<Q::kAltitude, &dsdeval::Station::altitude>(),
    Values(Q::kStationName, StationName),
    Values(Q::kNumberConcentration, PassSeries<&PassRecord::nd>),
    Values(Q::kRainRate, PassSeries<&PassRecord::rain_rate>),
    Values(Q::kReflectivity, PassSeries<&PassRecord::reflectivity>),
    Values(Q::kWaterContent, PassSeries<&PassRecord::water_content>),
    Values(Q::kN0, PassSeries<&PassRecord::n0>),
    Values(Q::kD0, PassSeries<&PassRecord::d0>),
    Values(Q::kDrops, PassSeries<&PassRecord::drops>),
    Values(Q::kDropsCorrected, PassSeries<&PassRecord::corrected_drops>),
    Values(Q::kRainAmount, PassSeries<&PassRecord::rain_amount>),
    Values(Q::kOmbrometerRate, PassSeries<&PassRecord::ombrometer_rate>),
    Values(Q::kOmbrometerAmount, PassSeries<&PassRecord::ombrometer_amount>),
    Values(Q::kZrA, ZrA),
    Values(Q::kZrB, PassTotal<&PassTotals::regb>),
    Values(Q::kZrIntervals, PassTotal<&PassTotals::nreg>),
    Values(Q::kPrecipitationIntervals, PassTotal<&PassTotals::nregen>),
    Values(Q::kPrecipitationAmount, PassTotal<&PassTotals::reratag>),
    Values(Q::kMaxRainRate, PassTotal<&PassTotals::reramax>),
    Values(Q::kMinuteStatus, MinuteStatusValues),
    Values(Q::kRawCounts, RawCounts),
    Values(Q::kActivityFactor, PerMinute<&MinuteFacts::activity>),
    Values(Q::kOmbrometerReading, PerMinute<&MinuteFacts::ombrometer_reading>),
    Values(Q::kOmbrometerValue, PerMinute<&MinuteFacts::ombrometer_value>),
    Values(Q::kWind, PerMinute<&MinuteFacts::wind>),
    Values(Q::kTemperature, PerMinute<&MinuteFacts::temperature>),
    Values(Q::kMinutesNoLine, StatusCounts<0>),
    Values(Q::kMinutesOmbrometerOnly, StatusCounts<1>),
    Values(Q::kMinutesDry, StatusCounts<2>),
    Values(Q::kMinutesTooFewDrops, StatusCounts<3>),
    Values(Q::kMinutesTestSignal, StatusCounts<4>),
    Values(Q::kMinutesAccepted, StatusCounts<5>),
    Values(Q::kFrequency, BandFigure<&physics::RadarBand::frequency_ghz>),
    Values(Q::kRadarBand, BandNames),
    Values(Q::kRadarKSquared, BandFigure<&physics::RadarBand::k_squared>),
    OfInterval<Q::kTotalConcentration>(Parameter<&DsdParameters::nt>, 0.0f),
    OfInterval<Q::kMassWeightedDiameter>(Parameter<&DsdParameters::dm>),
    OfInterval<Q::kMassSpectrumWidth>(Parameter<&DsdParameters::sigma_m>),
    OfInterval<Q::kNormalizedIntercept>(Parameter<&DsdParameters::nw>),
    OfInterval<Q::kGammaShape>(Parameter<&DsdParameters::mu>),
    OfInterval<Q::kGammaSlope>(Parameter<&DsdParameters::lambda>),
    OfInterval<Q::kMedianVolumeDiameter>(Parameter<&DsdParameters::d50>),
    OfInterval<Q::kMaximumDiameter>(Parameter<&DsdParameters::dmax>),
    OfInterval<Q::kKineticEnergyFlux>(Parameter<&DsdParameters::kinetic_energy_flux>, 0.0f),
    OfInterval<Q::kKineticEnergyPerMm>([](const IntervalDsd& d) {
      // Needs the rain rate besides the flux, so Parameter<> does not fit. Without drops it takes
      // the fill value, while the flux itself goes to 0.
      return physics::KineticEnergyPerMm(d.parameters.kinetic_energy_flux, d.rain_rate);
    }),
    OfBand<Q::kRadarReflectivity>([](const BandDsd& d) { return d.reflectivity; }),
    OfBand<Q::kSpecificAttenuation>(
        [](const BandDsd& d) { return Optional(d.specific_attenuation); }, 0.0f),
    OfBand<Q::kReflectivityH>(Polarimetric<&Polarimetry::reflectivity_h>),
    OfBand<Q::kDifferentialReflectivity>(Polarimetric<&Polarimetry::differential_reflectivity>),
    OfBand<Q::kSpecificDifferentialPhase>(Polarimetric<&Polarimetry::specific_differential_phase>),
    OfBand<Q::kSpecificAttenuationH>(Polarimetric<&Polarimetry::specific_attenuation_h>),
    OfBand<Q::kSpecificDifferentialAttenuation>(
        Polarimetric<&Polarimetry::specific_differential_attenuation>),
    OfBand<Q::kCopolarCorrelation>(Polarimetric<&Polarimetry::copolar_correlation>),
    OfBand<Q::kBackscatterDifferentialPhase>(
        Polarimetric<&Polarimetry::backscatter_differential_phase>),
    OfBand<Q::kLinearDepolarizationRatio>(Polarimetric<&Polarimetry::linear_depolarization_ratio>),
}};

// Every quantity has its entry, at its own place: an entry left out makes
// the ones after it (or the value-initialised last) stand at another's.
// Each way of making an entry gives it its values (a test checks them: the
// sanitizers' builds cannot compare function addresses at compile time).
constexpr bool EveryQuantityInOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    // If the entry for value 3 were left out, position 3 would hold quantity 4 and fail here. A
    // value-initialised entry carries quantity 0, which is right at position 0 only.
    if (static_cast<std::size_t>(kTable[i].quantity) != i) return false;
  }
  return true;
}
static_assert(EveryQuantityInOrder(),
              "the value table needs one entry per Quantity, in the enumeration's order");

}  // namespace

// The table has static storage, so the reference stays valid; a quantity's entry is found by using
// its enumeration value as the index.
const std::array<QuantityValues, dayfile::kQuantities>& QuantityValueTable() { return kTable; }

}  // namespace dsdeval
