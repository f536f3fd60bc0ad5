#include "nc/nc_file.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>

#include "grid/day_grid.h"
#include "nc/calendar_date.h"

namespace dsdeval {

static_assert(kUndefinedFloat == NC_FILL_FLOAT);

namespace {

// Deflate at its fastest level: the files hold mostly zeros and repeated
// fill values, which every level packs about equally well.
constexpr int kDeflateLevel = 1;
// A variable is deflated from this size on; below it the chunk index that
// deflate needs (about 2 KB) costs more than it saves.
constexpr std::size_t kCompressFrom = 4096;
// The file grows in memory by steps of this size.
constexpr std::size_t kImageStep = std::size_t{1} << 16;
// Each chunk is written once, whole: a small chunk cache is enough.
constexpr std::size_t kChunkCacheBytes = std::size_t{1} << 18;
constexpr std::size_t kChunkCacheSlots = 101;

constexpr std::array<std::string_view, 14> kOwnGlobalAttributes = {
    "Conventions",   "title",         "source",    "input_file",  "header_line_1",
    "header_line_2", "header_line_4", "history",   "featureType", "averaging_minutes",
    "station_name",  "latitude",      "longitude", "altitude"};

// The length of the file in a memory image, which may be longer: the end
// of file address that the HDF5 superblock records (after the base address
// it is counted from), or the whole image for a superblock this code does
// not know.
std::size_t FileLength(const NC_memio& image) {
  static constexpr std::string_view kSignature = "\x89HDF\r\n\x1a\n";
  const std::string_view file(static_cast<const char*>(image.memory), image.size);
  if (file.size() < 64 || file.substr(0, kSignature.size()) != kSignature) return image.size;
  // Versions 0 and 1 give the size of offsets at byte 13 and the base
  // address at byte 24 or 28, followed by the free-space address and the
  // end of file address; versions 2 and 3 the size at byte 9 and the base
  // address at byte 12, followed by the extension's and the end of file
  // address.
  const auto version = static_cast<unsigned char>(file[8]);
  std::size_t offset_size = 0;
  std::size_t base_at = 0;
  if (version == 0 || version == 1) {
    offset_size = static_cast<unsigned char>(file[13]);
    base_at = version == 0 ? 24 : 28;
  } else if (version == 2 || version == 3) {
    offset_size = static_cast<unsigned char>(file[9]);
    base_at = 12;
  } else {
    return image.size;
  }
  if (offset_size != 8) return image.size;
  auto address = [&](std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < offset_size; ++i) {
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
    }
    return value;
  };
  const std::uint64_t base = address(base_at);
  const std::uint64_t end = address(base_at + 2 * offset_size);
  if (base > image.size || end == 0 || end > image.size - base) return image.size;
  return static_cast<std::size_t>(base + end);
}

// A netCDF file being defined and filled in memory. The first failing call
// is remembered; every call after it does nothing.
class NcBuilder {
 public:
  explicit NcBuilder(std::string_view name) : name_(name) {
    Check(nc_set_chunk_cache(kChunkCacheBytes, kChunkCacheSlots, 0.75f), "set the chunk cache");
    if (status_.ok()) {
      Check(nc_create_mem(name_.c_str(), NC_NETCDF4, kImageStep, &ncid_), "create the file");
    }
    open_ = status_.ok();
  }
  ~NcBuilder() {
    if (open_) static_cast<void>(nc_abort(ncid_));
  }
  NcBuilder(const NcBuilder&) = delete;
  NcBuilder& operator=(const NcBuilder&) = delete;

  int Dimension(const char* name, std::size_t length) {
    int id = -1;
    if (status_.ok()) Check(nc_def_dim(ncid_, name, length, &id), name);
    return id;
  }

  int Variable(const char* name, nc_type type, std::initializer_list<int> dimensions) {
    int id = -1;
    if (!status_.ok()) return id;
    Check(
        nc_def_var(ncid_, name, type, static_cast<int>(dimensions.size()), dimensions.begin(), &id),
        name);
    // Every value is written, so none needs to be filled in first (a
    // string's fill cannot be turned off).
    if (status_.ok() && type != NC_STRING) {
      Check(nc_def_var_fill(ncid_, id, NC_NOFILL, nullptr), name);
    }
    return id;
  }

  // Stores `var` (of `rows` by `columns` values of `size` bytes) in one
  // chunk, shuffled and deflated, when it is large enough for that to pay:
  // the chunk's index takes about 2 KB of the file.
  void Compress(int var, std::size_t rows, std::size_t columns, std::size_t size) {
    if (!status_.ok() || rows * columns * size < kCompressFrom) return;
    const std::array<std::size_t, 2> chunk = {rows, columns};
    Check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, chunk.data()), "chunking");
    if (status_.ok()) Check(nc_def_var_deflate(ncid_, var, 1, 1, kDeflateLevel), "deflate");
  }

  void FillValue(int var, float value) {
    if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
  }
  void FillValue(int var, std::int32_t value) {
    if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
  }

  void Text(int var, const char* name, std::string_view text) {
    if (status_.ok()) Check(nc_put_att_text(ncid_, var, name, text.size(), text.data()), name);
  }
  void Int(int var, const char* name, std::int32_t value) {
    if (status_.ok()) Check(nc_put_att_int(ncid_, var, name, NC_INT, 1, &value), name);
  }
  void Float(int var, const char* name, float value) {
    if (status_.ok()) Check(nc_put_att_float(ncid_, var, name, NC_FLOAT, 1, &value), name);
  }
  void Bytes(int var, const char* name, const signed char* values, std::size_t count) {
    if (status_.ok()) Check(nc_put_att_schar(ncid_, var, name, NC_BYTE, count, values), name);
  }

  void EndDefinitions() {
    if (status_.ok()) Check(nc_enddef(ncid_), "end of the definitions");
  }

  void Put(int var, const float* values) {
    if (status_.ok()) Check(nc_put_var_float(ncid_, var, values), "values");
  }
  void Put(int var, const std::int32_t* values) {
    if (status_.ok()) Check(nc_put_var_int(ncid_, var, values), "values");
  }
  void Put(int var, const signed char* values) {
    if (status_.ok()) Check(nc_put_var_schar(ncid_, var, values), "values");
  }
  void Put(int var, const std::string& text) {
    const char* value = text.c_str();
    if (status_.ok()) Check(nc_put_var_string(ncid_, var, &value), "values");
  }

  // Closes the file and hands over its bytes.
  Status Finish(std::string& bytes) {
    if (!status_.ok()) return status_;
    NC_memio image{};
    open_ = false;
    Check(nc_close_memio(ncid_, &image), "close the file");
    const std::unique_ptr<void, decltype(&std::free)> memory(image.memory, &std::free);
    if (!status_.ok()) return status_;
    bytes.assign(static_cast<const char*>(image.memory), FileLength(image));
    return Status::Ok();
  }

 private:
  void Check(int code, std::string_view what) {
    if (code == NC_NOERR || !status_.ok()) return;
    std::string message = "cannot build '";
    message += name_;
    message += "': ";
    message += what;
    message += ": ";
    message += nc_strerror(code);
    status_ = Status::Error(std::move(message));
  }

  std::string name_;
  int ncid_ = -1;
  bool open_ = false;
  Status status_;
};

// The attributes every variable carries.
void Describe(NcBuilder& nc, int var, std::string_view long_name, std::string_view units) {
  nc.Text(var, "long_name", long_name);
  nc.Text(var, "units", units);
}

struct Dimensions {
  int time = -1;
  int nv = -1;
  int diameter = -1;
};

// The scalar station coordinates given, and the coordinates attribute that
// names them.
struct StationVariables {
  int name = -1;
  int latitude = -1;
  int longitude = -1;
  int altitude = -1;
  std::string coordinates;
};

// The variables of the file and the values they get.
class PassFile {
 public:
  PassFile(NcBuilder& nc, const ClassTables& tables, const DayRecord& day, const PassRecord& pass,
           const FileDescription& description)
      : nc_(nc), tables_(tables), day_(day), pass_(pass), description_(description) {}

  void Build() {
    DefineGlobalAttributes();
    DefineDimensions();
    DefineAxes();
    DefineStation();
    DefineIntervals();
    DefineSummary();
    if (pass_.k == 1) {
      DefineMinutes();
    } else {
      DefineStatusCounts();
    }
    nc_.EndDefinitions();
    for (const auto& put : puts_) put();
  }

 private:
  // Values to write once the definitions end: owned, or the pass's own.
  template <typename T>
  void Later(int var, std::vector<T> values) {
    puts_.emplace_back([this, var, values = std::move(values)] { nc_.Put(var, values.data()); });
  }
  template <typename T>
  void LaterFrom(int var, const std::vector<T>& values) {
    puts_.emplace_back([this, var, data = values.data()] { nc_.Put(var, data); });
  }

  std::size_t Intervals() const { return static_cast<std::size_t>(pass_.intervals); }

  void DefineGlobalAttributes();
  void DefineDimensions();
  void DefineAxes();
  void DefineStation();
  void DefineIntervals();
  void DefineSummary();
  void DefineMinutes();
  void DefineStatusCounts();
  // A variable over the time axis, with the station coordinates.
  int TimeVariable(const char* name, nc_type type, std::string_view long_name,
                   std::string_view units);
  int ClassTable(const char* name, std::string_view long_name, std::string_view units,
                 std::vector<float> values);

  NcBuilder& nc_;
  const ClassTables& tables_;
  const DayRecord& day_;
  const PassRecord& pass_;
  const FileDescription& description_;
  Dimensions dims_;
  StationVariables station_;
  std::vector<std::function<void()>> puts_;
};

void PassFile::DefineGlobalAttributes() {
  const FileDescription& d = description_;
  const std::string k = std::to_string(pass_.k);
  nc_.Text(NC_GLOBAL, "Conventions", "CF-1.10");
  nc_.Text(NC_GLOBAL, "title",
           "Drop size distributions and rain parameters of one day, " + k + "-minute intervals");
  nc_.Text(NC_GLOBAL, "source", "dsdnc " + d.version);
  nc_.Text(NC_GLOBAL, "input_file", d.input_file);
  for (const int line : {1, 2, 4}) {
    // The text as in the file, without the carriage return of its line end.
    std::string text = day_.header_lines[static_cast<std::size_t>(line)];
    std::erase(text, '\r');
    const std::string name = "header_line_" + std::to_string(line);
    nc_.Text(NC_GLOBAL, name.c_str(), text);
  }
  nc_.Text(NC_GLOBAL, "history", "dsdnc: evaluated " + d.input_file);
  nc_.Text(NC_GLOBAL, "featureType", "timeSeries");
  nc_.Int(NC_GLOBAL, "averaging_minutes", pass_.k);
  if (d.station.name) nc_.Text(NC_GLOBAL, "station_name", *d.station.name);
  if (d.station.latitude) nc_.Float(NC_GLOBAL, "latitude", *d.station.latitude);
  if (d.station.longitude) nc_.Float(NC_GLOBAL, "longitude", *d.station.longitude);
  if (d.station.altitude) nc_.Float(NC_GLOBAL, "altitude", *d.station.altitude);
  for (const auto& [name, value] : d.attributes) nc_.Text(NC_GLOBAL, name.c_str(), value);
}

void PassFile::DefineDimensions() {
  dims_.time = nc_.Dimension("time", Intervals());
  dims_.nv = nc_.Dimension("nv", 2);
  dims_.diameter = nc_.Dimension("diameter_bin_center", kClasses);
}

void PassFile::DefineAxes() {
  const std::string units = "minutes since " + IsoDate(description_.date) + " 00:00:00";
  const int time = nc_.Variable("time", NC_INT, {dims_.time});
  nc_.Text(time, "standard_name", "time");
  Describe(nc_, time, "start of the averaging interval", units);
  nc_.Text(time, "calendar", "standard");
  nc_.Text(time, "axis", "T");
  nc_.Text(time, "bounds", "time_bnds");
  nc_.Compress(time, Intervals(), 1, 4);
  const int bounds = nc_.Variable("time_bnds", NC_INT, {dims_.time, dims_.nv});
  nc_.Compress(bounds, Intervals(), 2, 4);
  Describe(nc_, bounds, "start and end of the averaging interval", units);
  nc_.Text(bounds, "calendar", "standard");
  std::vector<std::int32_t> starts(Intervals());
  std::vector<std::int32_t> ends(2 * Intervals());
  for (std::size_t i = 0; i < Intervals(); ++i) {
    starts[i] = static_cast<std::int32_t>(i) * pass_.k;
    ends[2 * i] = starts[i];
    ends[2 * i + 1] = starts[i] + pass_.k;
  }
  Later(time, std::move(starts));
  Later(bounds, std::move(ends));

  std::vector<float> center(kClasses);
  std::vector<float> lower(kClasses);
  std::vector<float> upper(kClasses);
  std::vector<float> width(kClasses);
  std::vector<float> speed(kClasses);
  for (std::size_t c = 0; c < kClasses; ++c) {
    center[c] = tables_.dm[c + 1];
    lower[c] = tables_.dg[c + 1];
    upper[c] = tables_.dg[c + 2];
    width[c] = tables_.dwidth[c + 1];
    speed[c] = tables_.vel[c + 1];
  }
  const int dm =
      ClassTable("diameter_bin_center", "mean drop diameter of the size class (16% below nominal)",
                 "mm", std::move(center));
  nc_.Text(dm, "comment",
           "All drop diameters are used 16% smaller than the nominal class boundaries.");
  ClassTable("diameter_bin_lower", "lower boundary of the size class (16% below nominal)", "mm",
             std::move(lower));
  ClassTable("diameter_bin_upper",
             "upper boundary of the size class (16% below nominal, the last one nominal)", "mm",
             std::move(upper));
  ClassTable("diameter_bin_width", "width of the size class", "mm", std::move(width));
  ClassTable("fall_velocity", "fall speed of a drop of the mean diameter", "m s-1",
             std::move(speed));

  const int area = nc_.Variable("sampling_area", NC_FLOAT, {});
  Describe(nc_, area, "sampling area of the sensor", "m2");
  Later(area, std::vector<float>{tables_.area});
  const int interval = nc_.Variable("sampling_interval", NC_FLOAT, {});
  Describe(nc_, interval, "duration of one minute record", "s");
  Later(interval, std::vector<float>{tables_.tint});
  const int length = nc_.Variable("averaging_length", NC_INT, {});
  Describe(nc_, length, "length of the averaging interval", "min");
  Later(length, std::vector<std::int32_t>{pass_.k});
}

int PassFile::ClassTable(const char* name, std::string_view long_name, std::string_view units,
                         std::vector<float> values) {
  const int var = nc_.Variable(name, NC_FLOAT, {dims_.diameter});
  Describe(nc_, var, long_name, units);
  Later(var, std::move(values));
  return var;
}

void PassFile::DefineStation() {
  const Station& s = description_.station;
  auto name = [this](const char* var) {
    if (!station_.coordinates.empty()) station_.coordinates += ' ';
    station_.coordinates += var;
  };
  // A scalar coordinate of the station: its variable, described and with
  // its value written when the data are.
  auto coordinate = [this, &name](const char* var, const char* standard_name, const char* long_name,
                                  const char* units, float value) {
    const int id = nc_.Variable(var, NC_FLOAT, {});
    nc_.Text(id, "standard_name", standard_name);
    Describe(nc_, id, long_name, units);
    Later(id, std::vector<float>{value});
    name(var);
    return id;
  };
  if (s.latitude) {
    station_.latitude =
        coordinate("lat", "latitude", "latitude of the station", "degrees_north", *s.latitude);
  }
  if (s.longitude) {
    station_.longitude =
        coordinate("lon", "longitude", "longitude of the station", "degrees_east", *s.longitude);
  }
  if (s.altitude) {
    station_.altitude = coordinate("alt", "altitude", "altitude of the station", "m", *s.altitude);
    nc_.Text(station_.altitude, "positive", "up");
  }
  if (s.name) {
    station_.name = nc_.Variable("station_name", NC_STRING, {});
    nc_.Text(station_.name, "cf_role", "timeseries_id");
    Describe(nc_, station_.name, "name of the station", "1");
    puts_.emplace_back([this, text = *s.name] { nc_.Put(station_.name, text); });
    name("station_name");
  }
}

int PassFile::TimeVariable(const char* name, nc_type type, std::string_view long_name,
                           std::string_view units) {
  const int var = nc_.Variable(name, type, {dims_.time});
  nc_.Compress(var, Intervals(), 1, type == NC_BYTE ? 1 : 4);
  Describe(nc_, var, long_name, units);
  if (!station_.coordinates.empty()) nc_.Text(var, "coordinates", station_.coordinates);
  return var;
}

void PassFile::DefineIntervals() {
  const PassRecord& p = pass_;
  const int nd = nc_.Variable("drop_number_concentration", NC_FLOAT, {dims_.time, dims_.diameter});
  Describe(nc_, nd, "mean drop size distribution N(D) of the interval", "m-3 mm-1");
  if (!station_.coordinates.empty()) nc_.Text(nd, "coordinates", station_.coordinates);
  nc_.Compress(nd, Intervals(), kClasses, 4);
  LaterFrom(nd, p.nd);

  const int r = TimeVariable("R", NC_FLOAT, "rain rate from the drops", "mm h-1");
  nc_.Text(r, "standard_name", "lwe_precipitation_rate");
  LaterFrom(r, p.rain_rate);
  const int z = TimeVariable("Z", NC_FLOAT, "radar reflectivity factor from the drops", "dBZ");
  nc_.Text(z, "standard_name", "equivalent_reflectivity_factor");
  nc_.FillValue(z, kUndefinedFloat);
  LaterFrom(z, p.reflectivity);
  const int w = TimeVariable("W", NC_FLOAT, "liquid water content", "mg m-3");
  nc_.Text(w, "standard_name", "mass_concentration_of_liquid_water_in_air");
  LaterFrom(w, p.water_content);
  const int n0 =
      TimeVariable("N0", NC_FLOAT,
                   "N_0 of the exponential distribution with the interval's W and Z", "m-3 mm-1");
  nc_.FillValue(n0, kUndefinedFloat);
  LaterFrom(n0, p.n0);
  const int d0 = TimeVariable(
      "D0", NC_FLOAT, "D_0 of the exponential distribution with the interval's W and Z", "mm");
  nc_.FillValue(d0, kUndefinedFloat);
  LaterFrom(d0, p.d0);
  const int drops = TimeVariable("number_of_drops", NC_INT, "raw drop total of the interval", "1");
  LaterFrom(drops, p.drops);
  const int corrected = TimeVariable(
      "number_of_drops_corrected", NC_INT,
      "dead-time corrected drop total of the interval (classes with two or more drops)", "1");
  LaterFrom(corrected, p.corrected_drops);
  const int amount =
      TimeVariable("rain_amount", NC_FLOAT, "running rain amount of the day from the drops", "mm");
  LaterFrom(amount, p.rain_amount);
  const int omb_rate =
      TimeVariable("ombrometer_rate", NC_FLOAT, "mean ombrometer value of the interval", "mm h-1");
  LaterFrom(omb_rate, p.ombrometer_rate);
  const int omb_amount =
      TimeVariable("ombrometer_amount", NC_FLOAT, "running ombrometer amount of the day", "mm");
  LaterFrom(omb_amount, p.ombrometer_amount);
}

void PassFile::DefineSummary() {
  static constexpr std::string_view kFit =
      "Z = a R^b with Z in mm6 m-3 and R in mm h-1, fitted by least squares of log10 Z on "
      "log10 R over the intervals with R >= 1 mm h-1, in single precision; a = 10^intercept, "
      "b = slope";
  const PassTotals& t = pass_.totals;
  const int a = nc_.Variable("zr_a", NC_FLOAT, {});
  Describe(nc_, a, "coefficient a of the fitted Z-R relation", "1");
  nc_.Text(a, "comment", kFit);
  Later(a, std::vector<float>{pass_.zr_coefficient});
  const int b = nc_.Variable("zr_b", NC_FLOAT, {});
  Describe(nc_, b, "exponent b of the fitted Z-R relation", "1");
  nc_.Text(b, "comment", kFit);
  Later(b, std::vector<float>{t.regb});
  const int n = nc_.Variable("zr_intervals", NC_INT, {});
  Describe(nc_, n, "number of intervals in the Z-R fit", "1");
  Later(n, std::vector<std::int32_t>{t.nreg});
  const int wet = nc_.Variable("precipitation_intervals", NC_INT, {});
  Describe(nc_, wet, "number of intervals with drops", "1");
  Later(wet, std::vector<std::int32_t>{t.nregen});
  const int amount = nc_.Variable("precipitation_amount", NC_FLOAT, {});
  Describe(nc_, amount, "rain amount of the day from the drops", "mm");
  nc_.Text(amount, "standard_name", "lwe_thickness_of_precipitation_amount");
  Later(amount, std::vector<float>{t.reratag});
  const int peak = nc_.Variable("max_rain_rate", NC_FLOAT, {});
  Describe(nc_, peak, "largest rain rate of an interval", "mm h-1");
  Later(peak, std::vector<float>{t.reramax});
}

void PassFile::DefineMinutes() {
  const std::size_t n = kMinutesPerDay;
  std::vector<signed char> status(n);
  std::vector<std::int32_t> counts(n * kClasses);
  std::vector<float> activity(n);
  std::vector<std::int32_t> reading(n);
  std::vector<float> value(n);
  std::vector<std::int32_t> wind(n);
  std::vector<std::int32_t> temperature(n);
  for (std::size_t m = 0; m < n; ++m) {
    const MinuteFacts& f = day_.minutes[m];
    status[m] = static_cast<signed char>(f.status);
    const bool line = f.status != MinuteStatus::kNoLine;
    for (std::size_t c = 0; c < kClasses; ++c) counts[m * kClasses + c] = line ? f.counts[c] : 0;
    activity[m] = line ? f.activity : kUndefinedFloat;
    reading[m] = line ? f.ombrometer_reading : NC_FILL_INT;
    value[m] = line ? f.ombrometer_value : kUndefinedFloat;
    wind[m] = line ? f.wind : NC_FILL_INT;
    temperature[m] = line ? f.temperature : NC_FILL_INT;
  }

  const int s = TimeVariable("minute_status", NC_BYTE, "what became of the minute's records", "1");
  std::array<signed char, kMinuteStatuses> flags{};
  std::string meanings;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    flags[i] = static_cast<signed char>(i);
    if (i > 0) meanings += ' ';
    meanings += kMinuteStatusNames[i];
  }
  nc_.Bytes(s, "flag_values", flags.data(), flags.size());
  nc_.Text(s, "flag_meanings", meanings);
  nc_.Text(s, "comment",
           "no_line: no line for the minute; ombrometer_only: fewer than 7 full-form fields; "
           "dry: a drop total of 0; too_few_drops: a total below 10; test_signal: more than 70% "
           "of the drops in classes 6 to 8; accepted: counts corrected and evaluated. Of several "
           "lines for one minute, an accepted one stands, otherwise the last one counts.");
  Later(s, std::move(status));

  const int c = nc_.Variable("raw_counts", NC_INT, {dims_.time, dims_.diameter});
  Describe(nc_, c, "drop counts of the minute as the correction saw them", "1");
  nc_.Text(c, "comment",
           "Counts of the line whose status the minute shows, after the short forms and with the "
           "fields the line does not give kept from earlier lines; 0 without a line.");
  if (!station_.coordinates.empty()) nc_.Text(c, "coordinates", station_.coordinates);
  nc_.Compress(c, n, kClasses, 4);
  Later(c, std::move(counts));

  const int a = TimeVariable("activity_factor", NC_FLOAT,
                             "N(D) factor of the activity field (-field/100)", "1");
  nc_.FillValue(a, kUndefinedFloat);
  Later(a, std::move(activity));
  const int r =
      TimeVariable("ombrometer_reading", NC_INT,
                   "ombrometer reading as logged, in tenths, of the minute's last line", "1");
  nc_.FillValue(r, std::int32_t{NC_FILL_INT});
  Later(r, std::move(reading));
  const int v = TimeVariable("ombrometer_value", NC_FLOAT,
                             "ombrometer value of the minute as the evaluation uses it", "mm h-1");
  nc_.FillValue(v, kUndefinedFloat);
  Later(v, std::move(value));
  const int w = TimeVariable("wind", NC_INT, "wind field as logged, in tenths", "1");
  nc_.FillValue(w, std::int32_t{NC_FILL_INT});
  Later(w, std::move(wind));
  const int t = TimeVariable("temperature", NC_INT, "temperature field as logged, in tenths", "1");
  nc_.FillValue(t, std::int32_t{NC_FILL_INT});
  Later(t, std::move(temperature));
}

void PassFile::DefineStatusCounts() {
  std::array<std::vector<std::int32_t>, kMinuteStatuses> minutes;
  for (auto& m : minutes) m.assign(Intervals(), 0);
  for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
    const auto status = static_cast<std::size_t>(day_.minutes[m].status);
    ++minutes[status][m / static_cast<std::size_t>(pass_.k)];
  }
  for (std::size_t s = 0; s < minutes.size(); ++s) {
    const std::string name = "minutes_" + std::string(kMinuteStatusNames[s]);
    const int var = TimeVariable(
        name.c_str(), NC_INT,
        "minutes of the interval with the status " + std::string(kMinuteStatusNames[s]), "min");
    Later(var, std::move(minutes[s]));
  }
}

}  // namespace

bool IsOwnGlobalAttribute(std::string_view name) {
  return std::ranges::find(kOwnGlobalAttributes, name) != kOwnGlobalAttributes.end();
}

Status BuildPassFile(std::string_view name, const ClassTables& tables, const DayRecord& day,
                     const PassRecord& pass, const FileDescription& description,
                     std::string& bytes) {
  NcBuilder nc(name);
  PassFile(nc, tables, day, pass, description).Build();
  return nc.Finish(bytes);
}

}  // namespace dsdeval
