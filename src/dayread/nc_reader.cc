#include "dayread/nc_reader.h"

#include <netcdf.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/instrument.h"
#include "dayfile/netcdf_type.h"
#include "dayread/nc_day_check.h"
#include "netcdf/netcdf_file.h"

namespace dsdplot {

using dsdeval::Status;
using dsdeval::dayfile::Dimension;
using dsdeval::dayfile::NetcdfType;
using dsdeval::dayfile::Quantity;
using dsdeval::dayfile::Schema;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The longest text taken from a file: the station's name and the time axis'
// units are a few dozen bytes; a declared length beyond this is refused
// before anything is allocated for it.
constexpr std::size_t kMostTextBytes = dsdeval::dayfile::kMostTextBytes;

// One open netCDF file; every failure names it. Each variable is checked
// against the shape the schema declares (type, rank, the names and lengths
// of its dimensions) before a value of it is read, and every read names the
// exact extent it fills, so that no file can make the library write beyond
// the buffer given.
class NcFile {
 public:
  NcFile(const CheckedFile& file, const Schema& schema)
      : file_(file), schema_(schema), reader_(file.name()) {}

  // By the path of the descriptor that was checked, never by the name.
  Status Open() {
    if (Status s = reader_.Open(file_.path()); !s.ok()) return s;
    ncid_ = reader_.id();
    return Status::Ok();
  }

  Status Fail(const std::string& text) const { return reader_.Fail(text); }

  const Schema& schema() const { return schema_; }
  std::string NameOf(Quantity quantity) const { return std::string(schema_.Name(quantity)); }

  // Sets the number of intervals that Dimension::kTime stands for.
  void SetIntervals(std::size_t intervals) { intervals_ = intervals; }

  Status DimensionLength(Dimension dimension, std::size_t* length) const {
    const std::string name = Name(dimension);
    int dimid = 0;
    if (nc_inq_dimid(ncid_, name.c_str(), &dimid) != NC_NOERR) {
      return Fail("no dimension '" + name + "'; not a day file of dsdnc?");
    }
    return Check(nc_inq_dimlen(ncid_, dimid, length), "dimension", name.c_str());
  }

  Status Floats(Quantity quantity, float* out, std::size_t capacity) const {
    const std::string name = NameOf(quantity);
    int varid = 0;
    std::size_t count = 0;
    if (Status s = Variable(quantity, NC_FLOAT, &varid, &count); !s.ok()) return s;
    if (count > capacity) return TooLong(name.c_str(), count, capacity);
    if (Status s = Read(quantity,
                        [&](const std::size_t* start, const std::size_t* extent) {
                          return nc_get_vara_float(ncid_, varid, start, extent, out);
                        });
        !s.ok()) {
      return s;
    }
    float fill = dsdeval::dayfile::kFillFloat;
    if (Status s = FillValue(name.c_str(), varid, &fill); !s.ok()) return s;
    MarkMissing(fill, out, count);
    return Status::Ok();
  }

  Status Floats(Quantity quantity, std::vector<float>* out) const {
    out->resize(Count(quantity));
    return Floats(quantity, out->data(), out->size());
  }

  // Counts and codes, of the integer type the schema gives them.
  Status Ints(Quantity quantity, std::int32_t* out, std::size_t capacity) const {
    const std::string name = NameOf(quantity);
    int varid = 0;
    std::size_t count = 0;
    if (Status s = Variable(quantity, NetcdfType(schema_.Get(quantity).type), &varid, &count);
        !s.ok()) {
      return s;
    }
    if (count > capacity) return TooLong(name.c_str(), count, capacity);
    static_assert(sizeof(int) == sizeof(std::int32_t));
    return Read(quantity, [&](const std::size_t* start, const std::size_t* extent) {
      return nc_get_vara_int(ncid_, varid, start, extent, reinterpret_cast<int*>(out));
    });
  }

  Status Ints(Quantity quantity, std::vector<std::int32_t>* out) const {
    out->resize(Count(quantity));
    return Ints(quantity, out->data(), out->size());
  }

  // Minutes since the epoch, of the 64-bit type of the time axes.
  Status Int64s(Quantity quantity, std::vector<std::int64_t>* out) const {
    out->resize(Count(quantity));
    int varid = 0;
    std::size_t count = 0;
    if (Status s = Variable(quantity, NC_INT64, &varid, &count); !s.ok()) return s;
    if (count > out->size()) return TooLong(NameOf(quantity).c_str(), count, out->size());
    static_assert(sizeof(long long) == sizeof(std::int64_t));
    return Read(quantity, [&](const std::size_t* start, const std::size_t* extent) {
      return nc_get_vara_longlong(ncid_, varid, start, extent,
                                  reinterpret_cast<long long*>(out->data()));
    });
  }

  // The last value of a series along the time axis.
  Status LastFloat(Quantity quantity, float* out) const {
    const std::string name = NameOf(quantity);
    int varid = 0;
    std::size_t count = 0;
    if (Status s = Variable(quantity, NC_FLOAT, &varid, &count); !s.ok()) return s;
    if (schema_.Get(quantity).dimensions.size() != 1 || count == 0) {
      return Fail("variable '" + name + "' is no series of values");
    }
    const std::size_t start = count - 1;
    const std::size_t one = 1;
    if (Status s =
            Check(nc_get_vara_float(ncid_, varid, &start, &one, out), "variable", name.c_str());
        !s.ok()) {
      return s;
    }
    float fill = dsdeval::dayfile::kFillFloat;
    if (Status s = FillValue(name.c_str(), varid, &fill); !s.ok()) return s;
    MarkMissing(fill, out, 1);
    return Status::Ok();
  }

  // A text attribute of a variable (or NC_GLOBAL). *found is false when it
  // is absent or holds no text; a failure to read one that is there is an
  // error.
  Status TextAttribute(int varid, const char* name, std::string* text, bool* found) const {
    *found = false;
    nc_type type = NC_NAT;
    std::size_t length = 0;
    const int rc = nc_inq_att(ncid_, varid, name, &type, &length);
    if (rc == NC_ENOTATT) return Status::Ok();
    if (Status s = Check(rc, "attribute", name); !s.ok()) return s;
    if (type == NC_CHAR) {
      if (length > kMostTextBytes) return TextTooLong("attribute", name, length);
      text->assign(length, '\0');
      if (length > 0) {
        if (Status s = Check(nc_get_att_text(ncid_, varid, name, text->data()), "attribute", name);
            !s.ok()) {
          return s;
        }
      }
      TrimNulls(text);
      *found = true;
      return Status::Ok();
    }
    if (type == NC_STRING && length == 1) {
      char* value = nullptr;
      if (Status s = Check(nc_get_att_string(ncid_, varid, name, &value), "attribute", name);
          !s.ok()) {
        return s;
      }
      Status taken = TakeString(value, "attribute", name, text);
      static_cast<void>(nc_free_string(1, &value));
      *found = taken.ok();
      return taken;
    }
    return Status::Ok();
  }

  // One part of the station: the scalar variable, or else the global
  // attribute. *found is false when the file has neither.
  Status StationValue(const char* variable, const char* attribute, std::string* text,
                      bool* found) const {
    *found = false;
    int varid = 0;
    const int rc = nc_inq_varid(ncid_, variable, &varid);
    if (rc == NC_NOERR) return VariableText(variable, varid, text, found);
    if (rc != NC_ENOTVAR) return Check(rc, "variable", variable);
    if (Status s = TextAttribute(NC_GLOBAL, attribute, text, found); !s.ok() || *found) return s;
    nc_type type = NC_NAT;
    std::size_t length = 0;
    const int att = nc_inq_att(ncid_, NC_GLOBAL, attribute, &type, &length);
    if (att == NC_ENOTATT) return Status::Ok();
    if (Status s = Check(att, "attribute", attribute); !s.ok()) return s;
    if (length != 1 || type == NC_CHAR || type == NC_STRING || type > NC_MAX_ATOMIC_TYPE) {
      return Fail(std::string("attribute '") + attribute + "' is neither a text nor one number");
    }
    if (type == NC_FLOAT) {
      float value = 0.0f;
      if (Status s =
              Check(nc_get_att_float(ncid_, NC_GLOBAL, attribute, &value), "attribute", attribute);
          !s.ok()) {
        return s;
      }
      *found = Number(value, text);
      return Status::Ok();
    }
    double value = 0.0;
    if (Status s =
            Check(nc_get_att_double(ncid_, NC_GLOBAL, attribute, &value), "attribute", attribute);
        !s.ok()) {
      return s;
    }
    *found = Number(value, text);
    return Status::Ok();
  }

  Status VariableId(const char* name, int* varid) const {
    const int rc = nc_inq_varid(ncid_, name, varid);
    if (rc == NC_ENOTVAR) {
      return Fail(std::string("no variable '") + name + "'; not a day file of dsdnc?");
    }
    return Check(rc, "variable", name);
  }

 private:
  using Dimensions = std::vector<Dimension>;

  std::size_t Length(Dimension dimension) const {
    switch (dimension) {
      case Dimension::kTime:
        return intervals_;
      case Dimension::kBounds:
        return 2;
      case Dimension::kDiameter:
        return static_cast<std::size_t>(dsdeval::kSizeClasses);
      case Dimension::kFrequency:
        return static_cast<std::size_t>(dsdeval::kRadarBandCount);
      case Dimension::kDay:
        return 1;
    }
    return 0;
  }
  std::string Name(Dimension dimension) const {
    return std::string(schema_.DimensionName(dimension));
  }

  // The values the schema gives the variable: at most 1440 x 20.
  std::size_t Count(Quantity quantity) const {
    std::size_t count = 1;
    for (const Dimension d : schema_.Get(quantity).dimensions) count *= Length(d);
    return count;
  }

  // Checks the variable's type, rank and dimensions against the schema;
  // *count is the number of values it holds.
  Status Variable(Quantity quantity, nc_type type, int* varid, std::size_t* count) const {
    const std::string name_text = NameOf(quantity);
    const char* name = name_text.c_str();
    const Dimensions& axes = schema_.Get(quantity).dimensions;
    if (NetcdfType(schema_.Get(quantity).type) != type || axes.size() > 2) {
      return Fail(std::string("variable '") + name + "' is not read as " + TypeName(type));
    }
    if (Status s = VariableId(name, varid); !s.ok()) return s;
    nc_type actual = NC_NAT;
    int rank = 0;
    if (Status s = Check(nc_inq_vartype(ncid_, *varid, &actual), "variable", name); !s.ok()) {
      return s;
    }
    if (actual != type) {
      return Fail(std::string("variable '") + name + "' is of type " + TypeName(actual) +
                  ", expected " + TypeName(type));
    }
    if (Status s = Check(nc_inq_varndims(ncid_, *varid, &rank), "variable", name); !s.ok()) {
      return s;
    }
    if (rank != static_cast<int>(axes.size())) {
      return Fail(std::string("variable '") + name + "' has " + std::to_string(rank) +
                  " dimensions, expected " + std::to_string(axes.size()) + Dims(axes));
    }
    std::array<int, 2> dims{};
    if (rank > 0) {
      if (Status s = Check(nc_inq_vardimid(ncid_, *varid, dims.data()), "variable", name);
          !s.ok()) {
        return s;
      }
    }
    std::size_t values = 1;
    std::size_t i = 0;
    for (const Dimension axis : axes) {
      char dim_name[NC_MAX_NAME + 1] = {};
      std::size_t length = 0;
      if (Status s = Check(nc_inq_dim(ncid_, dims[i], dim_name, &length), "variable", name);
          !s.ok()) {
        return s;
      }
      if (Name(axis) != dim_name || length != Length(axis)) {
        return Fail(std::string("variable '") + name + "' stands on " + Shape(dim_name, length) +
                    " where the day file has " + Shape(Name(axis), Length(axis)));
      }
      values *= length;  // each length checked, so no product can wrap
      ++i;
    }
    *count = values;
    return Status::Ok();
  }

  // Reads the whole extent of a variable whose dimensions are checked (at
  // most two), with a start and a count for each.
  template <typename Get>
  Status Read(Quantity quantity, Get get) const {
    std::array<std::size_t, 2> start{};
    std::array<std::size_t, 2> extent{};
    std::size_t i = 0;
    for (const Dimension axis : schema_.Get(quantity).dimensions) extent[i++] = Length(axis);
    return Check(get(start.data(), extent.data()), "variable", NameOf(quantity).c_str());
  }

  // The variable's _FillValue when it has one of its own type.
  Status FillValue(const char* name, int varid, float* fill) const {
    nc_type type = NC_NAT;
    std::size_t length = 0;
    const int rc = nc_inq_att(ncid_, varid, "_FillValue", &type, &length);
    if (rc == NC_ENOTATT) return Status::Ok();
    if (Status s = Check(rc, "variable", name); !s.ok()) return s;
    if (type != NC_FLOAT || length != 1) {
      return Fail(std::string("variable '") + name + "' has a _FillValue of another type");
    }
    return Check(nc_get_att_float(ncid_, varid, "_FillValue", fill), "variable", name);
  }

  // Fill values and values that are no numbers stand for "not known".
  static void MarkMissing(float fill, float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!std::isfinite(values[i]) || values[i] == fill) values[i] = kNaN;
    }
  }

  Status TooLong(const char* name, std::size_t count, std::size_t capacity) const {
    return Fail(std::string("variable '") + name + "' holds " + std::to_string(count) +
                " values, expected " + std::to_string(capacity));
  }

  Status TextTooLong(const char* what, const char* name, std::size_t length) const {
    return Fail(std::string(what) + " '" + name + "' holds " + std::to_string(length) +
                " bytes, more than " + std::to_string(kMostTextBytes));
  }

  Status TakeString(const char* value, const char* what, const char* name,
                    std::string* text) const {
    const std::size_t length = value != nullptr ? std::strlen(value) : 0;
    if (length > kMostTextBytes) return TextTooLong(what, name, length);
    text->assign(value != nullptr ? value : "", length);
    return Status::Ok();
  }

  Status Check(int rc, const char* what, const char* name) const {
    return reader_.Check(rc, what, name);
  }

  static void TrimNulls(std::string* text) {
    while (!text->empty() && text->back() == '\0') text->pop_back();
  }

  static std::string Shape(const std::string& name, std::size_t length) {
    return "'" + name + "' of " + std::to_string(length);
  }

  std::string Dims(const Dimensions& axes) const {
    if (axes.empty()) return "";
    std::string text = " (";
    for (const Dimension axis : axes) {
      if (text.size() > 2) text += ", ";
      text += Name(axis);
    }
    return text + ")";
  }

  static std::string TypeName(nc_type type) {
    switch (type) {
      case NC_BYTE:
        return "byte";
      case NC_CHAR:
        return "char";
      case NC_SHORT:
        return "short";
      case NC_INT:
        return "int";
      case NC_FLOAT:
        return "float";
      case NC_DOUBLE:
        return "double";
      case NC_UBYTE:
        return "ubyte";
      case NC_USHORT:
        return "ushort";
      case NC_UINT:
        return "uint";
      case NC_INT64:
        return "int64";
      case NC_UINT64:
        return "uint64";
      case NC_STRING:
        return "string";
      default:
        return "a type of its own (" + std::to_string(type) + ")";
    }
  }

  // The shortest text that reads back as the stored value, so a coordinate
  // given as 11.1 and stored in single precision shows as 11.1. A value that
  // is not finite or is the fill value is no value.
  template <typename T>
  static bool Number(T value, std::string* text) {
    const auto stored = static_cast<double>(value);
    if (!std::isfinite(value) || stored == static_cast<double>(dsdeval::dayfile::kFillFloat) ||
        stored == NC_FILL_DOUBLE) {
      return false;
    }
    char digits[64];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    if (result.ec != std::errc()) return false;
    text->assign(digits, result.ptr);
    return true;
  }

  // A station variable as text: a scalar string, a text along one
  // dimension, or a scalar number.
  Status VariableText(const char* name, int varid, std::string* text, bool* found) const {
    *found = true;
    nc_type type = NC_NAT;
    int rank = 0;
    if (Status s = Check(nc_inq_vartype(ncid_, varid, &type), "variable", name); !s.ok()) return s;
    if (Status s = Check(nc_inq_varndims(ncid_, varid, &rank), "variable", name); !s.ok()) return s;
    if (type == NC_STRING && rank == 0) {
      char* value = nullptr;
      if (Status s = Check(nc_get_var_string(ncid_, varid, &value), "variable", name); !s.ok()) {
        return s;
      }
      Status taken = TakeString(value, "variable", name, text);
      static_cast<void>(nc_free_string(1, &value));
      return taken;
    }
    if (type == NC_CHAR && rank == 1) {
      int dim = 0;
      std::size_t length = 0;
      if (Status s = Check(nc_inq_vardimid(ncid_, varid, &dim), "variable", name); !s.ok()) {
        return s;
      }
      if (Status s = Check(nc_inq_dimlen(ncid_, dim, &length), "variable", name); !s.ok()) return s;
      if (length > kMostTextBytes) return TextTooLong("variable", name, length);
      text->assign(length, '\0');
      if (length > 0) {
        const std::size_t start = 0;
        if (Status s = Check(nc_get_vara_text(ncid_, varid, &start, &length, text->data()),
                             "variable", name);
            !s.ok()) {
          return s;
        }
      }
      TrimNulls(text);
      return Status::Ok();
    }
    if (rank != 0 || type == NC_CHAR || type == NC_STRING || type > NC_MAX_ATOMIC_TYPE) {
      return Fail(std::string("variable '") + name + "' is neither a text nor one number");
    }
    if (type == NC_FLOAT) {
      float value = 0.0f;
      if (Status s = Check(nc_get_var_float(ncid_, varid, &value), "variable", name); !s.ok()) {
        return s;
      }
      *found = Number(value, text);
      return Status::Ok();
    }
    double value = 0.0;
    if (Status s = Check(nc_get_var_double(ncid_, varid, &value), "variable", name); !s.ok()) {
      return s;
    }
    *found = Number(value, text);
    return Status::Ok();
  }

  const CheckedFile& file_;
  const Schema& schema_;
  dsdeval::netcdf::FileReader reader_;
  int ncid_ = -1;
  std::size_t intervals_ = 0;
};

// The units of every time axis: minutes since the epoch's midnight, as
// kEpochMinutesUnits or with the time of day left out or written
// "T00:00:00" or "00:00".
bool IsEpochMinutes(std::string_view units) {
  constexpr std::string_view kPrefix = "minutes since 1970-01-01";
  if (units.substr(0, kPrefix.size()) != kPrefix) return false;
  units.remove_prefix(kPrefix.size());
  if (units.empty()) return true;
  if (units.front() != ' ' && units.front() != 'T') return false;
  units.remove_prefix(1);
  return units == "00:00:00" || units == "00:00";
}

// The units of a time axis variable, which must be the epoch's.
Status CheckEpochUnits(const NcFile& nc, Quantity quantity) {
  const std::string name = nc.NameOf(quantity);
  int varid = 0;
  if (Status s = nc.VariableId(name.c_str(), &varid); !s.ok()) return s;
  std::string units;
  bool found = false;
  if (Status s = nc.TextAttribute(varid, "units", &units, &found); !s.ok()) return s;
  if (!found || !IsEpochMinutes(units)) {
    return nc.Fail(name + " units \"" + units + "\" are not \"" +
                   std::string(dsdeval::kEpochMinutesUnits) + "\"");
  }
  return Status::Ok();
}

// The day's date from the first interval's start, which must be a midnight
// of years 1 to 9999; every interval then starts k minutes after the one
// before, and the day axis holds that midnight.
Status ReadTimeValues(NcFile& nc, NcDay* day) {
  std::vector<std::int64_t> time;
  if (Status s = nc.Int64s(Quantity::kTime, &time); !s.ok()) return s;
  const std::int64_t midnight = time.front();
  const std::int64_t days = midnight / dsdeval::kMinutesPerDay;
  if (midnight % dsdeval::kMinutesPerDay != 0 || !dsdeval::IsDayNumber(days)) {
    return nc.Fail("time[0] is " + std::to_string(midnight) +
                   ", not the midnight of a day of the years 1 to 9999");
  }
  day->date = dsdeval::CivilFromDays(static_cast<std::int32_t>(days));
  day->dated = true;
  for (std::size_t i = 0; i < time.size(); ++i) {
    const std::int64_t expected = midnight + static_cast<std::int64_t>(i) * day->minutes;
    if (time[i] != expected) {
      return nc.Fail("time[" + std::to_string(i) + "] is " + std::to_string(time[i]) +
                     ", expected " + std::to_string(expected) + " (" + dsdeval::IsoDate(day->date) +
                     ")");
    }
  }
  std::vector<std::int64_t> start;
  if (Status s = nc.Int64s(Quantity::kDay, &start); !s.ok()) return s;
  if (start.front() != midnight) {
    return nc.Fail(nc.NameOf(Quantity::kDay) + " is " + std::to_string(start.front()) +
                   ", not the day's start " + std::to_string(midnight) + " (" +
                   dsdeval::IsoDate(day->date) + ")");
  }
  return Status::Ok();
}

Status ReadTimeAxis(NcFile& nc, NcDay* day) {
  std::size_t length = 0;
  if (Status s = nc.DimensionLength(Dimension::kTime, &length); !s.ok()) return s;
  std::int32_t k = 0;
  if (Status s = nc.Ints(Quantity::kAveragingLength, &k, 1); !s.ok()) return s;
  if (k != 1 && k != 5) {
    return nc.Fail("averaging_length is " + std::to_string(k) + ", expected 1 or 5");
  }
  if (length != static_cast<std::size_t>(dsdeval::kMinutesPerDay / k)) {
    return nc.Fail("time has " + std::to_string(length) + " intervals, expected " +
                   std::to_string(dsdeval::kMinutesPerDay / k) + " of " + std::to_string(k) +
                   " minutes");
  }
  std::size_t days = 0;
  if (Status s = nc.DimensionLength(Dimension::kDay, &days); !s.ok()) return s;
  if (days != 1) {
    return nc.Fail(std::string(nc.schema().DimensionName(Dimension::kDay)) + " has " +
                   std::to_string(days) + " days, expected 1");
  }
  day->minutes = k;
  day->intervals = dsdeval::kMinutesPerDay / k;
  nc.SetIntervals(length);
  for (const Quantity q : {Quantity::kTime, Quantity::kDay}) {
    if (Status s = CheckEpochUnits(nc, q); !s.ok()) return s;
  }
  return ReadTimeValues(nc, day);
}

// The values of one variable as doubles, all of them or the last.
Status ReadValues(const NcFile& nc, const dsdeval::dayfile::Variable& v, Extent extent,
                  std::vector<double>* out) {
  if (extent == Extent::kLast) {
    float last = 0.0f;
    if (Status s = nc.LastFloat(v.quantity, &last); !s.ok()) return s;
    out->assign(1, static_cast<double>(last));
    return Status::Ok();
  }
  if (v.type == dsdeval::dayfile::ValueType::kFloat) {
    std::vector<float> values;
    if (Status s = nc.Floats(v.quantity, &values); !s.ok()) return s;
    out->assign(values.begin(), values.end());
    return Status::Ok();
  }
  std::vector<std::int32_t> values;
  if (Status s = nc.Ints(v.quantity, &values); !s.ok()) return s;
  out->assign(values.begin(), values.end());
  return Status::Ok();
}

// Whether the reader makes the quantity from another rather than reading
// it: the minutes of each status in a 1-minute file, from minute_status.
bool Derived(Quantity quantity, std::int32_t k) {
  if (k != 1) return false;
  for (int s = 0; s < kStatusCount; ++s) {
    if (dsdeval::dayfile::MinutesOf(s) == quantity) return true;
  }
  return false;
}

// Every variable the content holds, in the schema's order.
Status ReadQuantities(const NcFile& nc, NcContent content, NcDay* day) {
  for (std::vector<double>& values : day->values) values.clear();
  for (const dsdeval::dayfile::Variable& v : nc.schema().variables) {
    const Extent extent = ExtentOf(content, v, day->minutes);
    if (extent == Extent::kNone || Derived(v.quantity, day->minutes)) continue;
    if (Status s = ReadValues(nc, v, extent, &(*day)[v.quantity]); !s.ok()) return s;
  }
  const std::vector<double>& drops = (*day)[Quantity::kDrops];
  day->with_drops.resize(drops.size());
  for (std::size_t i = 0; i < drops.size(); ++i) day->with_drops[i] = drops[i] > 0.0 ? 1 : 0;
  return Status::Ok();
}

// The minutes of each status per interval of a 1-minute file, from each
// minute's status, which must be one.
Status DeriveStatus(const NcFile& nc, NcDay* day) {
  if (day->minutes != 1) return Status::Ok();
  const auto n = static_cast<std::size_t>(day->intervals);
  for (int s = 0; s < kStatusCount; ++s) (*day)[dsdeval::dayfile::MinutesOf(s)].assign(n, 0.0);
  const std::vector<double>& status = (*day)[Quantity::kMinuteStatus];
  for (std::size_t i = 0; i < n; ++i) {
    // Checked before it indexes the interval's counts.
    const double value = status[i];
    if (!(value >= 0.0 && value < kStatusCount)) {
      return nc.Fail(nc.NameOf(Quantity::kMinuteStatus) + "[" + std::to_string(i) + "] is " +
                     std::to_string(static_cast<std::int64_t>(value)) + ", not one of 0.." +
                     std::to_string(kStatusCount - 1));
    }
    (*day)[dsdeval::dayfile::MinutesOf(static_cast<int>(value))][i] = 1.0;
  }
  return Status::Ok();
}

Status CheckClassCount(const NcFile& nc) {
  std::size_t length = 0;
  if (Status s = nc.DimensionLength(Dimension::kDiameter, &length); !s.ok()) return s;
  if (length != static_cast<std::size_t>(dsdeval::kSizeClasses)) {
    return nc.Fail(std::string(nc.schema().DimensionName(Dimension::kDiameter)) + " has " +
                   std::to_string(length) + " classes, expected " +
                   std::to_string(dsdeval::kSizeClasses));
  }
  return Status::Ok();
}

// The station as one text; a part the file does not give is left out, a
// part that cannot be read is an error (never taken for "not given").
Status ReadStation(const NcFile& nc, NcDay* day) {
  const struct {
    Quantity variable;
    const char* attribute;
  } parts[] = {{Quantity::kStationName, "station_name"},
               {Quantity::kLatitude, "latitude"},
               {Quantity::kLongitude, "longitude"},
               {Quantity::kAltitude, "altitude"}};
  day->station.clear();
  for (const auto& part : parts) {
    std::string value;
    bool found = false;
    const std::string variable = nc.NameOf(part.variable);
    if (Status s = nc.StationValue(variable.c_str(), part.attribute, &value, &found); !s.ok()) {
      return s;
    }
    if (!found) continue;
    // The name of a file made without --station names no station.
    if (part.variable == Quantity::kStationName && value == dsdeval::dayfile::kUnnamedStation) {
      continue;
    }
    if (!day->station.empty()) day->station += ", ";
    if (part.variable != parts[0].variable) day->station += variable + " ";
    day->station += value;
  }
  if (day->station.size() > kMostStationBytes) {
    return nc.Fail("the station's text holds more than " + std::to_string(kMostStationBytes) +
                   " bytes");
  }
  return Status::Ok();
}

}  // namespace

bool NcInputBuiltIn() { return true; }

Status ReadNcDayHere(const CheckedFile& file, NcDay* day, NcContent content, const Schema& schema) {
  day->file = file.name();
  NcFile nc(file, schema);
  if (Status s = nc.Open(); !s.ok()) return s;
  if (Status s = ReadTimeAxis(nc, day); !s.ok()) return s;
  if (Status s = CheckClassCount(nc); !s.ok()) return s;
  if (Status s = ReadQuantities(nc, content, day); !s.ok()) return s;
  if (Status s = DeriveStatus(nc, day); !s.ok()) return s;
  if (Status s = ReadStation(nc, day); !s.ok()) return s;
  return CheckNcDay(*day, content, schema);
}

}  // namespace dsdplot
