// The values of every quantity of a day file, from the evaluated day.
//
// The schema (dayfile/day_file_schema.h) declares each variable's layout on
// the standard library alone; what gives its values needs the evaluated
// day's types (the class tables, the minutes and passes that nc records),
// which lie above it in the module graph. So the value functions are a
// table of their own here, keyed by Quantity: QuantityValueTable() holds one
// entry per Quantity in the enumeration's order, and a static check fails
// the build when an entry is missing or out of place. The writer takes every
// variable's values through ValuesOf(); nothing else in nc knows a variable.
//
// A quantity of one interval's N(D) (the moments, the kinetic energy, the
// scattering in each band) gives its entry a function of that interval's
// drop size parameters (IntervalDsd) or of one band's scattering
// (BandDsd), with the value it takes in an interval without drops;
// RecordDsd() (nc/dsd_record.h) runs these for every interval, and the
// physics itself lives in physics/. Adding such a variable is its schema
// entry, its function in physics/ and one entry here.
#ifndef DSDEVAL_NC_QUANTITY_VALUES_H_
#define DSDEVAL_NC_QUANTITY_VALUES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "dayfile/day_file_schema.h"
#include "nc/day_record.h"
#include "nc/dsd_record.h"
#include "nc/nc_file.h"
#include "nc/pass_record.h"
#include "physics/moments.h"
#include "physics/polarimetry.h"
#include "tables/class_tables.h"

namespace dsdeval {

// What the value functions read: the evaluated day and one pass of it.
struct EvaluatedPass {
  const ClassTables& tables;
  const DayRecord& day;
  const PassRecord& pass;
  const DsdRecord& dsd;
  const FileDescription& description;
};

// The values of one variable, of the type its schema entry gives, in the
// order of its dimensions (the last one running fastest).
using Column =
    std::variant<std::vector<signed char>, std::vector<std::int32_t>, std::vector<std::int64_t>,
                 std::vector<float>, std::string, std::vector<std::string>>;

// One interval with drops: its N(D) over the file's classes and the
// parameters ComputeDsdParameters() gives of it, in double precision.
struct IntervalDsd {
  std::span<const physics::SizeClass> classes;
  std::span<const double> concentration;  // N(D_i), m-3 mm-1
  const physics::DsdParameters& parameters;
  double rain_rate;  // mm h-1, as the pass recorded it
};

// One interval's scattering in one band.
struct BandDsd {
  std::optional<double> reflectivity;  // spheres, dBZ
  double specific_attenuation;         // spheres, dB km-1
  const physics::Polarimetry& polarimetry;
};

using ValueFunction = Column (*)(const EvaluatedPass&);
using KnownFunction = bool (*)(const FileDescription&);
using IntervalFunction = std::optional<double> (*)(const IntervalDsd&);
using BandFunction = std::optional<double> (*)(const BandDsd&);

struct QuantityValues {
  dayfile::Quantity quantity;
  // The values of the variable in the file of the pass.
  ValueFunction values = nullptr;
  // For a variable present only when known: whether the file holds it.
  KnownFunction known = nullptr;
  // For a quantity of an interval's N(D), one of these gives its value,
  // and without_drops its value in an interval without drops.
  IntervalFunction interval = nullptr;
  BandFunction band = nullptr;
  float without_drops = kUndefinedFloat;
};

const std::array<QuantityValues, dayfile::kQuantities>& QuantityValueTable();

inline const QuantityValues& ValueEntry(dayfile::Quantity quantity) {
  return QuantityValueTable()[static_cast<std::size_t>(quantity)];
}

inline Column ValuesOf(dayfile::Quantity quantity, const EvaluatedPass& evaluated) {
  return ValueEntry(quantity).values(evaluated);
}

}  // namespace dsdeval

#endif  // DSDEVAL_NC_QUANTITY_VALUES_H_
