/*
 * Builds the netCDF file for one averaging pass of a day. PassFile selects from the schema the
 * variables that belong to the pass, gets a column of values for each from ValuesOf(), checks it,
 * puts fill values where nothing is known, and defines the variable. The data are queued meanwhile
 * and written only once the definitions have ended. BuildPassFile() returns the finished file as
 * bytes; WritePassFile() builds it through the output file's descriptor path, or goes by way of
 * BuildPassFile() when there is no such path. In both, Finish() must follow a successful Build().
 */
#include "nc/nc_file.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "base/utf8.h"
#include "dayfile/day_file_schema.h"
#include "dayfile/netcdf_type.h"
#include "grid/day_grid.h"
#include "nc/quantity_values.h"
#include "netcdf/netcdf_file.h"

namespace dsdeval {

// The schema's fill constants must equal the library's defaults, so that software which falls back
// on the default fill of a type recognises the same values as unknown. A difference stops the
// compilation.
static_assert(dayfile::kFillFloat == NC_FILL_FLOAT);
static_assert(dayfile::kFillInt == NC_FILL_INT);
static_assert(dayfile::kFillByte == NC_FILL_BYTE);
static_assert(dayfile::kFillInt64 == NC_FILL_INT64);

namespace {

using dayfile::Dimension;
using dayfile::NetcdfType;
using dayfile::Quantity;
using dayfile::Schema;
using dayfile::ValueType;
using dayfile::Variable;

// The bytes of one value of a type stored as numbers.
std::size_t ValueBytes(ValueType type) {
  switch (type) {
    case ValueType::kByte:
      return 1;
    case ValueType::kInt64:
      return 8;
    case ValueType::kInt:
    case ValueType::kFloat:
    // Strings share the 4 here although they are not stored as numbers; Define() asks for this
    // size for each variable that has a dimension, whatever its type.
    case ValueType::kString:
      return 4;
  }
  return 4;
}

// Compares the alternative the column holds with the one the schema type calls for. Build() relies
// on it before Define() picks the netCDF type from the schema and the Put() overload from the
// column.
bool Holds(const Column& column, ValueType type) {
  switch (type) {
    case ValueType::kByte:
      return std::holds_alternative<std::vector<signed char>>(column);
    case ValueType::kInt:
      return std::holds_alternative<std::vector<std::int32_t>>(column);
    case ValueType::kInt64:
      return std::holds_alternative<std::vector<std::int64_t>>(column);
    case ValueType::kFloat:
      return std::holds_alternative<std::vector<float>>(column);
    case ValueType::kString:
      // Text may come as one string for a scalar or as a list with one string per element; Fits()
      // then decides whether the form suits the shape.
      return std::holds_alternative<std::string>(column) ||
             std::holds_alternative<std::vector<std::string>>(column);
  }
  return false;
}

// The variables of the file, as the schema lists them, and their values.
class PassFile {
 public:
  // Keeps references to the builder, schema, day, pass and description, so these must outlive the
  // object.
  PassFile(netcdf::FileBuilder& nc, const Schema& schema, const ClassTables& tables,
           const DayRecord& day, const PassRecord& pass, const DsdRecord& dsd,
           const FileDescription& description)
      : nc_(nc),
        schema_(schema),
        day_(day),
        pass_(pass),
        description_(description),
        evaluated_{tables, day, pass, dsd, description} {}

  Status Build() {
    for (const Variable& v : schema_.variables) {
      // The list must be complete before anything is defined, because the "coordinates" and
      // "ancillary_variables" attributes are made by searching it.
      if (Schema::InPass(v, pass_.k) && Present(v)) present_.push_back(&v);
    }
    DefineGlobalAttributes();
    // Dimensions come before variables, since Define() looks up their ids in dims_.
    DefineDimensions();
    for (const Variable* v : present_) {
      Column values = ValuesOf(v->quantity, evaluated_);
      // Put() gets numeric data as a bare pointer with a shape, so a column that is too short
      // would be read past its end. Type and count are therefore checked before the variable is
      // defined.
      if (!Holds(values, v->type) || !Fits(*v, values)) {
        return Status::Error("cannot build '" + nc_.name() + "': internal error: the values of '" +
                             std::string(v->name) + "' are not of its type");
      }
      MarkUnknown(*v, values);
      Define(*v, std::move(values));
    }
    // netCDF takes definitions and data in separate phases, so the queued writes run only now, in
    // file order. The Ok below says that the columns matched the schema; the callers take the
    // file's final status from Finish().
    nc_.EndDefinitions();
    for (const auto& put : puts_) put();
    return Status::Ok();
  }

 private:
  std::size_t Intervals() const { return static_cast<std::size_t>(pass_.intervals); }
  std::size_t Length(Dimension d) const {
    switch (d) {
      case Dimension::kTime:
        return Intervals();
      case Dimension::kBounds:
        return 2;
      case Dimension::kDiameter:
        return kSizeClasses;
      case Dimension::kFrequency:
        return physics::kRadarBands.size();
      case Dimension::kDay:
        return 1;
    }
    return 0;
  }

  // Whether the values fill the variable's shape exactly.
  bool Fits(const Variable& v, const Column& values) const {
    // The count starts at 1, so a variable without dimensions needs exactly one value. With 288
    // intervals, a variable over time and bounds needs 288 * 2 = 576.
    std::size_t count = 1;
    for (const Dimension d : v.dimensions) count *= Length(d);
    return std::visit(
        [&](const auto& data) {
          // A std::string also has a size(), but that is its number of characters; the whole
          // string counts as one value.
          if constexpr (std::is_same_v<std::decay_t<decltype(data)>, std::string>) {
            return count == 1;
          } else {
            return data.size() == count;
          }
        },
        values);
  }

  // A variable that is not always present is left out only if its quantity has a test on the
  // description and that test fails; without a test it stays in.
  bool Present(const Variable& v) const {
    if (v.presence == dayfile::Presence::kAlways) return true;
    const KnownFunction known = ValueEntry(v.quantity).known;
    return known == nullptr || known(description_);
  }

  void DefineGlobalAttributes();
  void DefineDimensions();
  bool UnknownInterval(dayfile::Unknown rule, std::size_t interval) const;
  void MarkUnknown(const Variable& v, Column& values) const;
  void Define(const Variable& v, Column values);
  void DefineFill(int var, ValueType type);
  void DefineAttributes(int var, const Variable& v);
  void DefineStatusFlags(int var);
  bool InFile(Quantity q) const;
  std::string Coordinates(const Variable& v) const;

  netcdf::FileBuilder& nc_;
  const Schema& schema_;
  const DayRecord& day_;
  const PassRecord& pass_;
  const FileDescription& description_;
  // The inputs bundled in the form that ValuesOf() takes.
  const EvaluatedPass evaluated_;
  // The netCDF dimension ids, indexed by the Dimension value; valid after DefineDimensions().
  std::array<int, dayfile::kDimensions> dims_{};
  std::vector<const Variable*> present_;  // the variables of this file, in file order
  // The data writes waiting for the end of the definitions. Each owns its values but uses this
  // object's builder, so they must run while the object exists.
  std::vector<std::function<void()>> puts_;
};

void PassFile::DefineGlobalAttributes() {
  const FileDescription& d = description_;
  nc_.Text(NC_GLOBAL, "Conventions", dayfile::kConventions);
  nc_.Text(NC_GLOBAL, "title", dayfile::Title(pass_.k));
  nc_.Text(NC_GLOBAL, "source", "dsdnc " + d.version);
  nc_.Text(NC_GLOBAL, "input_file", d.input_file);
  // The number in the attribute's name is the index into header_lines: header_line_4 holds the
  // element at index 4.
  for (const int line : {1, 2, 4}) {
    // The text as in the file, without the carriage return of its line end.
    std::string text = day_.header_lines[static_cast<std::size_t>(line)];
    std::erase(text, '\r');
    // Text in a netCDF file is UTF-8; a header in another encoding (a
    // logger's Latin-1) keeps its ASCII, its other bytes replaced.
    text = ValidUtf8(text);
    const std::string name = "header_line_" + std::to_string(line);
    nc_.Text(NC_GLOBAL, name.c_str(), text);
  }
  nc_.Text(NC_GLOBAL, "history", d.history);
  // A time series is a feature only at a known place.
  if (d.station.latitude && d.station.longitude) {
    nc_.Text(NC_GLOBAL, "featureType", dayfile::kFeatureType);
  }
  nc_.Int(NC_GLOBAL, "averaging_minutes", pass_.k);
  // A station detail that was not given leaves its attribute out, so a reader can tell "not given"
  // from a value.
  if (d.station.name) nc_.Text(NC_GLOBAL, "station_name", *d.station.name);
  if (d.station.latitude) nc_.Float(NC_GLOBAL, "latitude", *d.station.latitude);
  if (d.station.longitude) nc_.Float(NC_GLOBAL, "longitude", *d.station.longitude);
  if (d.station.altitude) nc_.Float(NC_GLOBAL, "altitude", *d.station.altitude);
  for (const auto& [name, value] : d.attributes) nc_.Text(NC_GLOBAL, name.c_str(), value);
  // The auxiliary coordinates that the variables do not name themselves (the
  // class geometry, the sampling constants, the station's name, the bands):
  // a client that combines days keeps them once, as coordinates.
  std::string unnamed;
  for (const Variable* c : present_) {
    // Coordinates that data variables list in their own "coordinates" attribute are skipped;
    // Coordinates() handles those with the same test reversed.
    if (!dayfile::IsAuxiliaryCoordinate(schema_, *c) || dayfile::NamedByEachVariable(*c)) {
      continue;
    }
    if (!unnamed.empty()) unnamed += ' ';
    unnamed += c->name;
  }
  if (!unnamed.empty()) nc_.Text(NC_GLOBAL, "coordinates", unnamed);
}

void PassFile::DefineDimensions() {
  for (int d = 0; d < dayfile::kDimensions; ++d) {
    const auto dim = static_cast<Dimension>(d);
    const std::string name(schema_.DimensionName(dim));
    // Every dimension is defined, whether or not a present variable uses it. A record dimension is
    // unlimited, so its length comes from the data written and not from Length().
    dims_[static_cast<std::size_t>(d)] =
        nc_.Dimension(name.c_str(), dayfile::IsRecordDimension(dim) ? NC_UNLIMITED : Length(dim));
  }
}

// Defines one variable with its storage, fill value and attributes, and queues the write of its
// values.
void PassFile::Define(const Variable& v, Column values) {
  const std::string name(v.name);
  std::vector<int> dims;
  std::vector<std::size_t> shape;
  bool record = false;
  for (const Dimension d : v.dimensions) {
    dims.push_back(dims_[static_cast<std::size_t>(d)]);
    shape.push_back(Length(d));
    record = record || dayfile::IsRecordDimension(d);
  }
  const int var = nc_.Variable(name.c_str(), NetcdfType(v.type), dims);
  // Storage is set only for variables with a shape; a scalar has no extent to lay out.
  if (!shape.empty()) nc_.Store(var, shape, ValueBytes(v.type), record);
  if (v.fill) DefineFill(var, v.type);
  DefineAttributes(var, v);
  // The closure takes over shape and values because both are locals that are gone before the write
  // runs. All columns of the file thus stay in memory until Build() has worked through the queue.
  puts_.emplace_back([this, var, shape = std::move(shape), values = std::move(values)] {
    std::visit(
        [&](const auto& data) {
          using T = std::decay_t<decltype(data)>;
          // Strings are handed over as objects, numbers as a pointer whose length Fits() has
          // already matched to the shape.
          if constexpr (std::is_same_v<T, std::string> ||
                        std::is_same_v<T, std::vector<std::string>>) {
            nc_.Put(var, shape, data);
          } else {
            nc_.Put(var, shape, data.data());
          }
        },
        values);
  });
}

// The argument's C++ type selects the FillValue() overload, hence the casts: std::int64_t, for
// instance, is plain long on some platforms and long long on others. Strings get no fill value.
void PassFile::DefineFill(int var, ValueType type) {
  switch (type) {
    case ValueType::kByte:
      nc_.FillValue(var, static_cast<signed char>(dayfile::kFillByte));
      break;
    case ValueType::kInt:
      nc_.FillValue(var, dayfile::kFillInt);
      break;
    case ValueType::kInt64:
      nc_.FillValue(var, static_cast<long long>(dayfile::kFillInt64));
      break;
    case ValueType::kFloat:
      nc_.FillValue(var, dayfile::kFillFloat);
      break;
    case ValueType::kString:
      break;
  }
}

void PassFile::DefineAttributes(int var, const Variable& v) {
  if (!v.standard_name.empty()) nc_.Text(var, "standard_name", v.standard_name);
  if (!v.long_name.empty()) nc_.Text(var, "long_name", v.long_name);
  if (v.units) nc_.Text(var, "units", *v.units);
  if (v.scale_factor) nc_.Double(var, "scale_factor", *v.scale_factor);
  for (const auto& [key, text] : v.attributes) nc_.Text(var, std::string(key).c_str(), text);
  if (v.bounds) nc_.Text(var, "bounds", schema_.Name(*v.bounds));
  if (v.status_flags) DefineStatusFlags(var);
  if (!v.cell_methods.empty()) nc_.Text(var, "cell_methods", v.cell_methods);
  std::string ancillary;
  for (const Quantity q : v.ancillary_variables) {
    // Only variables in this file are named, so the attribute cannot point to one that this pass
    // or description leaves out.
    if (!InFile(q)) continue;
    if (!ancillary.empty()) ancillary += ' ';
    ancillary += schema_.Name(q);
  }
  if (!ancillary.empty()) nc_.Text(var, "ancillary_variables", ancillary);
  if (!v.comment.empty()) nc_.Text(var, "comment", v.comment);
  if (const std::string coordinates = Coordinates(v); !coordinates.empty()) {
    nc_.Text(var, "coordinates", coordinates);
  }
  if (v.drop_temperature) nc_.Float(var, "drop_temperature", description_.drop_temperature);
}

// The flag values are the indexes 0, 1, 2 and so on into kMinuteStatusNames, so the order of the
// names must follow the numbering of the statuses. The meanings are separated by blanks, so a name
// must not contain one.
void PassFile::DefineStatusFlags(int var) {
  std::array<signed char, kMinuteStatuses> flags{};
  std::string meanings;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    flags[i] = static_cast<signed char>(i);
    if (i > 0) meanings += ' ';
    meanings += kMinuteStatusNames[i];
  }
  nc_.Bytes(var, "flag_values", flags.data(), flags.size());
  nc_.Text(var, "flag_meanings", meanings);
}

// An interval is unknown when every one of its minutes is.
bool PassFile::UnknownInterval(dayfile::Unknown rule, std::size_t interval) const {
  const auto k = static_cast<std::size_t>(pass_.k);
  // Interval i covers the minutes i * k to (i + 1) * k - 1: with k = 5, interval 2 covers minutes
  // 10 to 14. The first minute that is known under the rule settles the answer.
  for (std::size_t m = interval * k; m < (interval + 1) * k; ++m) {
    const MinuteStatus status = day_.minutes[m].status;
    switch (rule) {
      case dayfile::Unknown::kNever:
        return false;
      case dayfile::Unknown::kWithoutLine:
        if (Logged(status)) return false;
        break;
      case dayfile::Unknown::kWithoutDrops:
        if (Observed(status)) return false;
        break;
      case dayfile::Unknown::kWithoutCounts:
        // A minute with only the ombrometer is logged but has no counts, so it does not make the
        // interval known under this rule.
        if (Logged(status) && status != MinuteStatus::kOmbrometerOnly) return false;
        break;
      // The fit belongs to the whole day and is judged in MarkUnknown(), not by interval.
      case dayfile::Unknown::kWithoutFit:
        return false;
    }
  }
  return true;
}

// Puts the fill value into every row of the time axis that the variable's
// rule makes unknown, and into a value of the day's fit that has too few
// intervals.
void PassFile::MarkUnknown(const Variable& v, Column& values) const {
  if (v.unknown == dayfile::Unknown::kWithoutFit) {
    // Exactly kFitIntervals intervals are enough to keep the fit; with fewer, each value of a
    // float column is replaced.
    if (pass_.totals.nreg >= dayfile::kFitIntervals) return;
    if (auto* fit = std::get_if<std::vector<float>>(&values)) {
      std::ranges::fill(*fit, dayfile::kFillFloat);
    }
    return;
  }
  // Rows can be matched to intervals only where time is the first dimension; other variables keep
  // their values.
  if (v.unknown == dayfile::Unknown::kNever || v.dimensions.empty() ||
      v.dimensions[0] != Dimension::kTime) {
    return;
  }
  // The number of consecutive values that belong to one interval. For time by bounds it is 2, so
  // interval 3 owns the elements 6 and 7.
  std::size_t row = 1;
  for (std::size_t d = 1; d < v.dimensions.size(); ++d) row *= Length(v.dimensions[d]);
  std::visit(
      [&](auto& data) {
        using T = std::decay_t<decltype(data)>;
        // Text columns have no fill value and pass through unchanged.
        if constexpr (!std::is_same_v<T, std::string> &&
                      !std::is_same_v<T, std::vector<std::string>>) {
          using Value = typename T::value_type;
          Value fill{};
          // These must be the same constants that DefineFill() declares for the type, or readers
          // would take the marked rows for measurements.
          if constexpr (std::is_same_v<Value, float>) {
            fill = dayfile::kFillFloat;
          } else if constexpr (std::is_same_v<Value, std::int32_t>) {
            fill = dayfile::kFillInt;
          } else if constexpr (std::is_same_v<Value, std::int64_t>) {
            fill = dayfile::kFillInt64;
          } else {
            fill = static_cast<signed char>(dayfile::kFillByte);
          }
          for (std::size_t i = 0; i < Intervals() && (i + 1) * row <= data.size(); ++i) {
            if (!UnknownInterval(v.unknown, i)) continue;
            std::fill(data.begin() + static_cast<std::ptrdiff_t>(i * row),
                      data.begin() + static_cast<std::ptrdiff_t>((i + 1) * row), fill);
          }
        }
      },
      values);
}

bool PassFile::InFile(Quantity q) const {
  return std::ranges::any_of(present_, [q](const Variable* v) { return v->quantity == q; });
}

// Lists the auxiliary coordinates that apply to the variable, separated by blanks. One applies
// only if its dimensions lie within the variable's own; a coordinate variable itself gets an empty
// list, and DefineAttributes() then writes no attribute.
std::string PassFile::Coordinates(const Variable& v) const {
  std::string names;
  if (v.role == dayfile::Role::kCoordinate) return names;
  for (const Variable* c : present_) {
    if (!dayfile::IsAuxiliaryCoordinate(schema_, *c) || !dayfile::NamedByEachVariable(*c) ||
        !dayfile::DimensionsWithin(*c, v)) {
      continue;
    }
    if (!names.empty()) names += ' ';
    names += c->name;
  }
  return names;
}

}  // namespace

bool NetcdfLibraryFailed() { return netcdf::LibraryFailed(); }

// Lets a caller recognise names on the list of attributes the file sets itself. The match is
// exact, including upper and lower case.
bool IsOwnGlobalAttribute(std::string_view name) {
  return std::ranges::find(dayfile::kOwnGlobalAttributes, name) !=
         dayfile::kOwnGlobalAttributes.end();
}

Result<std::string> BuildPassFile(std::string_view name, const ClassTables& tables,
                                  const DayRecord& day, const PassRecord& pass,
                                  const DsdRecord& dsd, const FileDescription& description,
                                  const dayfile::Schema& schema) {
  netcdf::FileBuilder nc(name, std::string());
  // The temporary PassFile may go before Finish(), since Build() has already run the queued writes
  // that refer to it.
  if (Status s = PassFile(nc, schema, tables, day, pass, dsd, description).Build(); !s.ok()) {
    return s;
  }
  std::string bytes;
  if (Status s = nc.Finish(bytes); !s.ok()) return s;
  return bytes;
}

Status WritePassFile(OutputFile& file, const ClassTables& tables, const DayRecord& day,
                     const PassRecord& pass, const DsdRecord& dsd,
                     const FileDescription& description) {
  Result<std::string> path = file.DescriptorPath();
  if (!path.ok()) {
    // Without /proc/self/fd the file is built in memory and netCDF-C will
    // open it for reading only.
    Result<std::string> bytes = BuildPassFile(file.name(), tables, day, pass, dsd, description);
    if (!bytes.ok()) return bytes.status();
    return file.Write(bytes.value());
  }
  // With a path the builder works on the output file itself, so the finished file need not be held
  // as one block of bytes.
  netcdf::FileBuilder nc(file.name(), path.value());
  const Schema& schema = dayfile::DayFileSchema();
  if (Status s = PassFile(nc, schema, tables, day, pass, dsd, description).Build(); !s.ok()) {
    return s;
  }
  // Finish() takes a string for the bytes of a file built in memory; here the content goes to the
  // path and the string is dropped.
  std::string no_bytes;
  return nc.Finish(no_bytes);
}

}  // namespace dsdeval
