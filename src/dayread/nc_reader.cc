#include "dayread/nc_reader.h"

#include <netcdf.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace dsdplot {

using dsdeval::Status;
using dsdeval::dayfile::Dimension;
using dsdeval::dayfile::Quantity;
using dsdeval::dayfile::Schema;

namespace {

constexpr std::int32_t kDayMinutes = 1440;

// The name of a variable or dimension, as the netCDF calls want it.
std::string NameOf(const Schema& schema, Quantity quantity) {
  return std::string(schema.Name(quantity));
}
std::string NameOf(const Schema& schema, Dimension dimension) {
  return std::string(schema.DimensionName(dimension));
}

// A stored fill value is a value nobody knows.
void DecodeFill(float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i] == dsdeval::dayfile::kFillFloat) values[i] = std::nanf("");
  }
}

// One open netCDF file; every failure names it.
class NcFile {
 public:
  explicit NcFile(const std::string& file) : file_(file) {}
  ~NcFile() {
    if (open_) static_cast<void>(nc_close(ncid_));
  }
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;

  Status Open() {
    std::error_code ec;
    if (std::filesystem::is_directory(file_, ec)) return Fail("is a directory");
    if (!std::filesystem::exists(file_, ec)) return Fail("cannot open: No such file or directory");
    // A FIFO or a device could block the open or never end.
    if (!std::filesystem::is_regular_file(file_, ec)) return Fail("is not a regular file");
    const int rc = nc_open(file_.c_str(), NC_NOWRITE, &ncid_);
    if (rc != NC_NOERR) return Fail(std::string("cannot open as netCDF: ") + nc_strerror(rc));
    open_ = true;
    return Status::Ok();
  }

  Status Fail(const std::string& text) const { return Status::Error(file_ + ": " + text); }

  bool HasVariable(const char* name) const {
    int varid = 0;
    return nc_inq_varid(ncid_, name, &varid) == NC_NOERR;
  }

  Status DimensionLength(const char* name, std::size_t* length) const {
    int dimid = 0;
    if (nc_inq_dimid(ncid_, name, &dimid) != NC_NOERR) {
      return Fail(std::string("no dimension '") + name + "'; not a day file of dsdnc?");
    }
    const int rc = nc_inq_dimlen(ncid_, dimid, length);
    if (rc != NC_NOERR) return Fail(std::string("dimension '") + name + "': " + nc_strerror(rc));
    return Status::Ok();
  }

  // The variable's id after checking that it holds exactly count values.
  Status Variable(const char* name, std::size_t count, int* varid) const {
    if (nc_inq_varid(ncid_, name, varid) != NC_NOERR) {
      return Fail(std::string("no variable '") + name + "'; not a day file of dsdnc?");
    }
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS];
    if (nc_inq_varndims(ncid_, *varid, &ndims) != NC_NOERR || ndims > NC_MAX_VAR_DIMS ||
        nc_inq_vardimid(ncid_, *varid, dims) != NC_NOERR) {
      return Fail(std::string("variable '") + name + "': cannot read its shape");
    }
    std::size_t values = 1;
    for (int i = 0; i < ndims; ++i) {
      std::size_t length = 0;
      if (nc_inq_dimlen(ncid_, dims[i], &length) != NC_NOERR) {
        return Fail(std::string("variable '") + name + "': cannot read its shape");
      }
      values *= length;
    }
    if (values != count) {
      return Fail(std::string("variable '") + name + "' holds " + std::to_string(values) +
                  " values, expected " + std::to_string(count));
    }
    return Status::Ok();
  }

  Status Floats(const char* name, std::size_t count, float* out) const {
    int varid = 0;
    if (Status s = Variable(name, count, &varid); !s.ok()) return s;
    if (Status s = Check(nc_get_var_float(ncid_, varid, out), name); !s.ok()) return s;
    DecodeFill(out, count);
    return Status::Ok();
  }

  // The last of count values.
  Status LastFloat(const char* name, std::size_t count, float* out) const {
    int varid = 0;
    if (Status s = Variable(name, count, &varid); !s.ok()) return s;
    const std::size_t start = count - 1;
    const std::size_t one = 1;
    if (Status s = Check(nc_get_vara_float(ncid_, varid, &start, &one, out), name); !s.ok()) {
      return s;
    }
    DecodeFill(out, 1);
    return Status::Ok();
  }

  Status Ints(const char* name, std::size_t count, std::int32_t* out) const {
    int varid = 0;
    if (Status s = Variable(name, count, &varid); !s.ok()) return s;
    static_assert(sizeof(int) == sizeof(std::int32_t));
    return Check(nc_get_var_int(ncid_, varid, reinterpret_cast<int*>(out)), name);
  }

  Status Floats(const char* name, std::vector<float>* out, std::size_t count) const {
    out->resize(count);
    return Floats(name, count, out->data());
  }

  Status Ints(const char* name, std::vector<std::int32_t>* out, std::size_t count) const {
    out->resize(count);
    return Ints(name, count, out->data());
  }

  // A text attribute of a variable (or NC_GLOBAL); false when it is absent
  // or not text.
  bool TextAttribute(int varid, const char* name, std::string* text) const {
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_att(ncid_, varid, name, &type, &length) != NC_NOERR) return false;
    if (type == NC_CHAR) {
      text->assign(length, '\0');
      if (length > 0 && nc_get_att_text(ncid_, varid, name, text->data()) != NC_NOERR) return false;
      while (!text->empty() && text->back() == '\0') text->pop_back();
      return true;
    }
    if (type == NC_STRING && length == 1) {
      char* value = nullptr;
      if (nc_get_att_string(ncid_, varid, name, &value) != NC_NOERR) return false;
      *text = value != nullptr ? value : "";
      static_cast<void>(nc_free_string(1, &value));
      return true;
    }
    return false;
  }

  // A scalar variable or a global attribute as text, for the station.
  bool StationValue(const char* variable, const char* attribute, std::string* text) const {
    int varid = 0;
    if (nc_inq_varid(ncid_, variable, &varid) == NC_NOERR) return VariableText(varid, text);
    if (TextAttribute(NC_GLOBAL, attribute, text)) return true;
    std::size_t length = 0;
    nc_type type = NC_NAT;
    if (nc_inq_att(ncid_, NC_GLOBAL, attribute, &type, &length) != NC_NOERR || length != 1) {
      return false;
    }
    if (type == NC_FLOAT) {
      float value = 0.0f;
      if (nc_get_att_float(ncid_, NC_GLOBAL, attribute, &value) != NC_NOERR) return false;
      return Number(value, text);
    }
    double value = 0.0;
    if (nc_get_att_double(ncid_, NC_GLOBAL, attribute, &value) != NC_NOERR) return false;
    return Number(value, text);
  }

  int id() const { return ncid_; }

 private:
  Status Check(int rc, const char* name) const {
    if (rc == NC_NOERR) return Status::Ok();
    return Fail(std::string("variable '") + name + "': " + nc_strerror(rc));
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

  bool VariableText(int varid, std::string* text) const {
    nc_type type = NC_NAT;
    int ndims = 0;
    if (nc_inq_vartype(ncid_, varid, &type) != NC_NOERR ||
        nc_inq_varndims(ncid_, varid, &ndims) != NC_NOERR) {
      return false;
    }
    if (type == NC_STRING && ndims == 0) {
      char* value = nullptr;
      if (nc_get_var_string(ncid_, varid, &value) != NC_NOERR) return false;
      *text = value != nullptr ? value : "";
      static_cast<void>(nc_free_string(1, &value));
      return true;
    }
    if (type == NC_CHAR && ndims == 1) {
      int dim = 0;
      std::size_t length = 0;
      if (nc_inq_vardimid(ncid_, varid, &dim) != NC_NOERR ||
          nc_inq_dimlen(ncid_, dim, &length) != NC_NOERR) {
        return false;
      }
      text->assign(length, '\0');
      if (length > 0 && nc_get_var_text(ncid_, varid, text->data()) != NC_NOERR) return false;
      while (!text->empty() && text->back() == '\0') text->pop_back();
      return true;
    }
    if (ndims != 0) return false;
    if (type == NC_FLOAT) {
      float value = 0.0f;
      if (nc_get_var_float(ncid_, varid, &value) != NC_NOERR) return false;
      return Number(value, text);
    }
    double value = 0.0;
    if (nc_get_var_double(ncid_, varid, &value) != NC_NOERR) return false;
    return Number(value, text);
  }

  const std::string& file_;
  int ncid_ = -1;
  bool open_ = false;
};

bool TakeNumber(std::string_view* text, std::size_t digits, std::int32_t* value) {
  if (text->size() < digits) return false;
  std::int32_t v = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  text->remove_prefix(digits);
  return true;
}

bool TakeChar(std::string_view* text, char c) {
  if (text->empty() || text->front() != c) return false;
  text->remove_prefix(1);
  return true;
}

// "minutes since YYYY-MM-DD", optionally followed by " 00:00:00" (or
// "T00:00:00"): the day starts at its midnight.
bool ParseTimeUnits(std::string_view units, CalendarDate* date) {
  constexpr std::string_view kPrefix = "minutes since ";
  if (units.substr(0, kPrefix.size()) != kPrefix) return false;
  units.remove_prefix(kPrefix.size());
  if (!TakeNumber(&units, 4, &date->year) || !TakeChar(&units, '-') ||
      !TakeNumber(&units, 2, &date->month) || !TakeChar(&units, '-') ||
      !TakeNumber(&units, 2, &date->day)) {
    return false;
  }
  if (!units.empty()) {
    if (units.front() != ' ' && units.front() != 'T') return false;
    units.remove_prefix(1);
    if (units != "00:00:00" && units != "00:00") return false;
  }
  return IsValidDate(*date);
}

Status ReadTimeAxis(const NcFile& nc, const Schema& schema, NcDay* day) {
  std::size_t length = 0;
  const std::string time_name = NameOf(schema, Quantity::kTime);
  if (Status s = nc.DimensionLength(NameOf(schema, Dimension::kTime).c_str(), &length); !s.ok()) {
    return s;
  }
  std::int32_t k = 0;
  if (Status s = nc.Ints(NameOf(schema, Quantity::kAveragingLength).c_str(), 1, &k); !s.ok()) {
    return s;
  }
  if (k != 1 && k != 5) {
    return nc.Fail("averaging_length is " + std::to_string(k) + ", expected 1 or 5");
  }
  if (length != static_cast<std::size_t>(kDayMinutes / k)) {
    return nc.Fail("time has " + std::to_string(length) + " intervals, expected " +
                   std::to_string(kDayMinutes / k) + " of " + std::to_string(k) + " minutes");
  }
  day->minutes = k;
  day->intervals = kDayMinutes / k;
  int varid = 0;
  if (Status s = nc.Variable(time_name.c_str(), length, &varid); !s.ok()) return s;
  std::string units;
  if (!nc.TextAttribute(varid, "units", &units) || !ParseTimeUnits(units, &day->date)) {
    return nc.Fail("time units \"" + units + "\" are not \"minutes since YYYY-MM-DD 00:00:00\"");
  }
  std::vector<std::int32_t> time;
  if (Status s = nc.Ints(time_name.c_str(), &time, length); !s.ok()) return s;
  for (std::size_t i = 0; i < time.size(); ++i) {
    if (time[i] != static_cast<std::int32_t>(i) * k) {
      return nc.Fail("time[" + std::to_string(i) + "] is " + std::to_string(time[i]) +
                     ", expected " + std::to_string(static_cast<std::int32_t>(i) * k));
    }
  }
  return Status::Ok();
}

Status ReadIntervals(const NcFile& nc, const Schema& schema, NcContent content, NcDay* day) {
  const auto n = static_cast<std::size_t>(day->intervals);
  const bool whole = content == NcContent::kWholeDay;
  const struct {
    Quantity quantity;
    std::vector<float>* values;
    bool read;
  } series[] = {{Quantity::kRainRate, &day->rain_rate, true},
                {Quantity::kReflectivity, &day->reflectivity, true},
                {Quantity::kWaterContent, &day->water_content, whole},
                {Quantity::kN0, &day->n0, whole},
                {Quantity::kD0, &day->d0, whole},
                {Quantity::kRainAmount, &day->rain_amount, whole},
                {Quantity::kOmbrometerRate, &day->ombrometer_rate, whole}};
  for (const auto& s : series) {
    if (!s.read) {
      s.values->clear();
      continue;
    }
    const std::string name = NameOf(schema, s.quantity);
    if (Status status = nc.Floats(name.c_str(), s.values, n); !status.ok()) return status;
  }
  const std::string amount = NameOf(schema, Quantity::kOmbrometerAmount);
  if (whole) {
    if (Status s = nc.Floats(amount.c_str(), &day->ombrometer_amount, n); !s.ok()) return s;
  } else {
    day->ombrometer_amount.resize(1);
    if (Status s = nc.LastFloat(amount.c_str(), n, day->ombrometer_amount.data()); !s.ok()) {
      return s;
    }
  }
  if (Status s = nc.Ints(NameOf(schema, Quantity::kDrops).c_str(), &day->drops, n); !s.ok()) {
    return s;
  }
  return nc.Floats(NameOf(schema, Quantity::kNumberConcentration).c_str(), &day->nd,
                   n * kNcClassCount);
}

Status ReadStatus(const NcFile& nc, const Schema& schema, NcDay* day) {
  const auto n = static_cast<std::size_t>(day->intervals);
  day->status.assign(n, StatusMinutes{});
  std::vector<std::int32_t> values;
  if (day->minutes == 1) {
    if (Status s = nc.Ints(NameOf(schema, Quantity::kMinuteStatus).c_str(), &values, n); !s.ok()) {
      return s;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (values[i] < 0 || values[i] >= kStatusCount) {
        return nc.Fail("minute_status[" + std::to_string(i) + "] is " + std::to_string(values[i]) +
                       ", not one of 0..5");
      }
      day->status[i][static_cast<std::size_t>(values[i])] = 1;
    }
    return Status::Ok();
  }
  for (std::size_t s = 0; s < static_cast<std::size_t>(kStatusCount); ++s) {
    const std::string name = NameOf(schema, dsdeval::dayfile::MinutesOf(static_cast<int>(s)));
    if (Status status = nc.Ints(name.c_str(), &values, n); !status.ok()) return status;
    for (std::size_t i = 0; i < n; ++i) {
      if (values[i] < 0 || values[i] > day->minutes) {
        return nc.Fail(name + "[" + std::to_string(i) + "] is " + std::to_string(values[i]) +
                       ", not one of 0.." + std::to_string(day->minutes));
      }
      day->status[i][s] = values[i];
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t sum = 0;
    for (const std::int32_t m : day->status[i]) sum += m;
    if (sum != day->minutes) {
      return nc.Fail("the minutes_* of interval " + std::to_string(i) + " add up to " +
                     std::to_string(sum) + ", not " + std::to_string(day->minutes));
    }
  }
  return Status::Ok();
}

Status ReadSummary(const NcFile& nc, const Schema& schema, NcDay* day) {
  NcPassSummary& s = day->summary;
  const struct {
    Quantity quantity;
    float* value;
  } reals[] = {{Quantity::kZrA, &s.zr_a},
               {Quantity::kZrB, &s.zr_b},
               {Quantity::kPrecipitationAmount, &s.precipitation_amount},
               {Quantity::kMaxRainRate, &s.max_rain_rate}};
  for (const auto& r : reals) {
    if (Status status = nc.Floats(NameOf(schema, r.quantity).c_str(), 1, r.value); !status.ok()) {
      return status;
    }
  }
  if (Status status = nc.Ints(NameOf(schema, Quantity::kZrIntervals).c_str(), 1, &s.zr_intervals);
      !status.ok()) {
    return status;
  }
  return nc.Ints(NameOf(schema, Quantity::kPrecipitationIntervals).c_str(), 1,
                 &s.precipitation_intervals);
}

Status ReadClasses(const NcFile& nc, const Schema& schema, NcDay* day) {
  std::size_t length = 0;
  const std::string dimension = NameOf(schema, Dimension::kDiameter);
  if (Status s = nc.DimensionLength(dimension.c_str(), &length); !s.ok()) return s;
  if (length != static_cast<std::size_t>(kNcClassCount)) {
    return nc.Fail(dimension + " has " + std::to_string(length) + " classes, expected 20");
  }
  const struct {
    Quantity quantity;
    float* values;
  } tables[] = {{Quantity::kDiameterCenter, day->diameter_center.data()},
                {Quantity::kDiameterLower, day->diameter_lower.data()},
                {Quantity::kDiameterUpper, day->diameter_upper.data()}};
  for (const auto& t : tables) {
    if (Status s = nc.Floats(NameOf(schema, t.quantity).c_str(), kNcClassCount, t.values);
        !s.ok()) {
      return s;
    }
  }
  return Status::Ok();
}

void ReadStation(const NcFile& nc, const Schema& schema, NcDay* day) {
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
    const std::string variable = NameOf(schema, part.variable);
    if (!nc.StationValue(variable.c_str(), part.attribute, &value)) continue;
    if (!day->station.empty()) day->station += ", ";
    if (part.variable != parts[0].variable) day->station += variable + " ";
    day->station += value;
  }
}

}  // namespace

bool NcInputBuiltIn() { return true; }

Status ReadNcDay(const std::string& file, NcDay* day, NcContent content, const Schema& schema) {
  day->file = file;
  NcFile nc(day->file);
  if (Status s = nc.Open(); !s.ok()) return s;
  if (Status s = ReadTimeAxis(nc, schema, day); !s.ok()) return s;
  if (Status s = ReadClasses(nc, schema, day); !s.ok()) return s;
  if (Status s = ReadIntervals(nc, schema, content, day); !s.ok()) return s;
  if (Status s = ReadStatus(nc, schema, day); !s.ok()) return s;
  if (Status s = ReadSummary(nc, schema, day); !s.ok()) return s;
  ReadStation(nc, schema, day);
  return Status::Ok();
}

}  // namespace dsdplot
