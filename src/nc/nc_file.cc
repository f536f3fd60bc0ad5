#include "nc/nc_file.h"

#include <hdf5.h>
#include <netcdf.h>
#include <netcdf_mem.h>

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

namespace dsdeval {

static_assert(dayfile::kFillFloat == NC_FILL_FLOAT);
static_assert(dayfile::kFillInt == NC_FILL_INT);
static_assert(dayfile::kFillByte == NC_FILL_BYTE);
static_assert(dayfile::kFillInt64 == NC_FILL_INT64);

namespace {

// Deflate at its fastest level: the files hold mostly zeros and repeated
// fill values, which every level packs about equally well.
constexpr int kDeflateLevel = 1;
// A variable is deflated from this size on; below it the chunk index that
// deflate needs (about 2 KB) costs more than it saves.
constexpr std::size_t kCompressFrom = 4096;
// The file grows in memory by steps of this size.
constexpr std::size_t kImageStep = std::size_t{1} << 16;
// The path the library gets for a file built in memory. It never names a
// file: netCDF-C removes the path of a file aborted while it is defined (a
// refused name, running out of memory), which must not touch an earlier
// result, nor any other file. Below /dev/null, which is no folder, no file
// can exist.
constexpr char kInMemoryPath[] = "/dev/null/dsdnc-in-memory.nc";
// Each chunk is written once, whole: a small chunk cache is enough.
constexpr std::size_t kChunkCacheBytes = std::size_t{1} << 18;
constexpr std::size_t kChunkCacheSlots = 101;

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

// Set once a netCDF call has failed (see NetcdfLibraryFailed()).
constinit bool library_failed = false;

// The system's reason (an errno value) that HDF5 gave with the latest
// failure of one of its calls, 0 for none. HDF5 writes it into the text of
// the failure, "..., errno = 28, error message = '...'", when a call of the
// system failed below it: a write on a full disk or beyond the file size
// limit.
constinit int hdf5_system_error = 0;

herr_t FindSystemError(unsigned /*position*/, const H5E_error2_t* entry, void* /*data*/) {
  static constexpr std::string_view kErrno = "errno = ";
  if (hdf5_system_error != 0 || entry == nullptr || entry->desc == nullptr) return 0;
  const char* at = std::strstr(entry->desc, kErrno.data());
  if (at == nullptr) return 0;
  int value = 0;
  for (at += kErrno.size(); *at >= '0' && *at <= '9' && value < 100000; ++at) {
    value = value * 10 + (*at - '0');
  }
  hdf5_system_error = value;
  return 0;
}

// HDF5 calls this with the stack of a failure before it is cleared: the
// innermost entry that names an errno is the system's reason.
herr_t KeepSystemError(hid_t stack, void* /*data*/) {
  static_cast<void>(H5Ewalk2(stack, H5E_WALK_UPWARD, FindSystemError, nullptr));
  return 0;
}

// netCDF-C turns HDF5's report of failures off when it starts (here, if it
// has not yet); this puts a silent one in its place that only keeps the
// system's reason.
void WatchSystemErrors() {
  static_cast<void>(nc_initialize());
  static_cast<void>(H5Eset_auto2(H5E_DEFAULT, KeepSystemError, nullptr));
}

// The HDF5 files of builders that failed. Such a file is never handed back
// to the libraries (nc_abort on a file whose write failed crashes in HDF5):
// it stays open in them, unused, until the process ends without their
// clean-up (NetcdfLibraryFailed()). Its temporary is removed and emptied by
// the output file set, so it holds no space.
std::vector<hid_t>& AbandonedFiles() {
  static std::vector<hid_t> files;
  return files;
}

// A netCDF file being defined and filled, through `path` or, where that is
// empty, in memory. A file that netCDF-C creates by a path records the
// creation order of the root group's links; one built in memory does not,
// and netCDF-C refuses to open it for writing. The first failing call is
// remembered; every call after it does nothing.
class NcBuilder {
 public:
  NcBuilder(std::string_view name, const std::string& path)
      : name_(name), in_memory_(path.empty()) {
    Check(nc_set_chunk_cache(kChunkCacheBytes, kChunkCacheSlots, 0.75f), "set the chunk cache");
    // Without the tracking of the attributes' creation order, each
    // variable's attributes stay in its object header. With it, HDF5 moves
    // the attributes of a variable with more than eight into a heap and two
    // indexes of their own, about 2.3 KB a variable, and spends a sixth of
    // the file's instructions on them. Readers list the attributes in the
    // order the header holds them: the order written, except where HDF5
    // moves some into a further block of a header that outgrew its first.
    // The root group's header has the newer format (KeepCompactHeaders()):
    // readers list its attributes, more than eight, by HDF5's name index.
    constexpr int kMode = NC_NETCDF4 | NC_NOATTCREORD;
    WatchSystemErrors();
    if (status_.ok() && in_memory_) {
      Check(nc_create_mem(kInMemoryPath, kMode, kImageStep, &ncid_), kCreateStep);
    } else if (status_.ok()) {
      Check(CreateCompactFile(path), kCreateStep);
      if (status_.ok()) Check(nc_open(path.c_str(), NC_WRITE | kMode, &ncid_), kCreateStep);
    }
    open_ = status_.ok();
    if (open_) {
      hdf5_file_ = NewestFile();
      if (!in_memory_) KeepCompactHeaders(hdf5_file_);
    }
  }
  // The HDF5 file that netCDF-C has just created: the one open file that no
  // failed builder left (-1 if there is none such).
  static hid_t NewestFile() {
    const ssize_t count = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE);
    if (count <= 0) return -1;
    std::vector<hid_t> files(static_cast<std::size_t>(count));
    const ssize_t listed = H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_FILE, files.size(), files.data());
    files.resize(static_cast<std::size_t>(std::max<ssize_t>(listed, 0)));
    const std::vector<hid_t>& abandoned = AbandonedFiles();
    for (const hid_t file : files) {
      if (std::ranges::find(abandoned, file) == abandoned.end()) return file;
    }
    return -1;
  }
  // netCDF-C opens a file with HDF5's newer object header format allowed.
  // In that format a variable with more than eight attributes keeps them in
  // a heap and two indexes of their own (about 2.3 KB a variable and a sixth
  // of the instructions); the lowest format bound lets every object it
  // creates keep the older headers, which hold all attributes (see
  // CreateCompactFile()). A failure here only costs bytes.
  static void KeepCompactHeaders(hid_t file) {
    if (file < 0) return;
    static_cast<void>(H5Fset_libver_bounds(file, H5F_LIBVER_EARLIEST, H5F_LIBVER_V18));
  }
  // Creates the empty HDF5 file that netCDF-C then fills. Every variable
  // along a record dimension is chunked, and each chunked variable has an
  // index of its chunks: in the older format a B-tree node of 2K entries,
  // 2 KB at HDF5's default K of 32, where one entry holds the day's only
  // chunk. K = 1 makes the node 112 bytes. The root group tracks the
  // creation order of its links, without which netCDF-C refuses to write
  // the file; every other object keeps the older header format, which
  // holds all of a variable's attributes in its header (the newer one moves
  // those of a variable with more than eight into a heap and two indexes,
  // about 2.3 KB a variable and a sixth of the instructions). The file's
  // provenance (_NCProperties), which netCDF-C writes only into the files
  // it creates itself, is written here in its form.
  static int CreateCompactFile(const std::string& path) {
    const hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
    const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
    bool ok =
        fcpl >= 0 && fapl >= 0 && H5Pset_istore_k(fcpl, 1) >= 0 &&
        H5Pset_link_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED) >= 0 &&
        H5Pset_libver_bounds(fapl, H5F_LIBVER_EARLIEST, H5F_LIBVER_V18) >= 0;
    const hid_t file = ok ? H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fcpl, fapl) : -1;
    ok = file >= 0 && WriteProperties(file);
    if (file >= 0 && H5Fclose(file) < 0) ok = false;
    if (fapl >= 0) H5Pclose(fapl);
    if (fcpl >= 0) H5Pclose(fcpl);
    return ok ? NC_NOERR : NC_EHDFERR;
  }

  // "_NCProperties" of the root group: the versions of netCDF-C and HDF5.
  static bool WriteProperties(hid_t file) {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned release = 0;
    if (H5get_libversion(&major, &minor, &release) < 0) return false;
    std::string netcdf(nc_inq_libvers());
    if (const std::size_t blank = netcdf.find(' '); blank != std::string::npos) {
      netcdf.resize(blank);
    }
    const std::string text = "version=2,netcdf=" + netcdf + ",hdf5=" + std::to_string(major) + "." +
                             std::to_string(minor) + "." + std::to_string(release);
    const hid_t type = H5Tcopy(H5T_C_S1);
    const hid_t space = H5Screate(H5S_SCALAR);
    bool ok = type >= 0 && space >= 0 && H5Tset_size(type, text.size()) >= 0 &&
              H5Tset_strpad(type, H5T_STR_NULLTERM) >= 0;
    const hid_t attribute =
        ok ? H5Acreate2(file, "_NCProperties", type, space, H5P_DEFAULT, H5P_DEFAULT) : -1;
    ok = attribute >= 0 && H5Awrite(attribute, type, text.data()) >= 0;
    if (attribute >= 0 && H5Aclose(attribute) < 0) ok = false;
    if (space >= 0) H5Sclose(space);
    if (type >= 0) H5Tclose(type);
    return ok;
  }

  // A file left unfinished without a failure of the libraries (an exception
  // of this code) is aborted; one on which a call failed is abandoned.
  ~NcBuilder() {
    if (open_ && status_.ok()) static_cast<void>(nc_abort(ncid_));
  }
  NcBuilder(const NcBuilder&) = delete;
  NcBuilder& operator=(const NcBuilder&) = delete;

  // A length of NC_UNLIMITED makes a record dimension.
  int Dimension(const char* name, std::size_t length) {
    int id = -1;
    if (status_.ok()) Check(nc_def_dim(ncid_, name, length, &id), name);
    return id;
  }

  int Variable(const char* name, nc_type type, const std::vector<int>& dimensions) {
    int id = -1;
    if (!status_.ok()) return id;
    Check(
        nc_def_var(ncid_, name, type, static_cast<int>(dimensions.size()), dimensions.data(), &id),
        name);
    // Every value is written, so none needs to be filled in first (a
    // string's fill cannot be turned off).
    if (status_.ok() && type != NC_STRING) {
      Check(nc_def_var_fill(ncid_, id, NC_NOFILL, nullptr), name);
    }
    return id;
  }

  // Stores `var` (of the lengths `shape`, values of `size` bytes) in one
  // chunk, the whole day, where it has a record dimension (which needs
  // chunks) or is large enough for deflate to pay; shuffled and deflated
  // only in the latter case: the chunk's index takes about 2 KB of the file.
  void Store(int var, const std::vector<std::size_t>& shape, std::size_t size, bool record) {
    std::size_t bytes = size;
    for (const std::size_t length : shape) bytes *= length;
    const bool deflate = bytes >= kCompressFrom;
    if (!status_.ok() || !(record || deflate)) return;
    Check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, shape.data()), "chunking");
    if (status_.ok() && deflate) {
      Check(nc_def_var_deflate(ncid_, var, 1, 1, kDeflateLevel), "deflate");
    }
  }

  void FillValue(int var, float value) {
    if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
  }
  void FillValue(int var, signed char value) {
    if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
  }
  void FillValue(int var, std::int32_t value) {
    if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
  }
  void FillValue(int var, long long value) {
    if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
  }

  // ASCII text is a character attribute, as CF prefers. Other text (UTF-8
  // by then) is a string attribute: netCDF-C marks only those as UTF-8 for
  // HDF5, and readers that go by that mark (h5py, so xarray's h5netcdf
  // engine) would not decode a character attribute's other bytes.
  void Text(int var, const char* name, std::string_view text) {
    if (!status_.ok()) return;
    // A string attribute ends at a NUL byte, a character attribute keeps it.
    const bool ascii =
        std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || text.find('\0') != std::string_view::npos) {
      Check(nc_put_att_text(ncid_, var, name, text.size(), text.data()), name);
      return;
    }
    const std::string value(text);
    const char* values[] = {value.c_str()};
    Check(nc_put_att_string(ncid_, var, name, 1, values), name);
  }
  void Int(int var, const char* name, std::int32_t value) {
    if (status_.ok()) Check(nc_put_att_int(ncid_, var, name, NC_INT, 1, &value), name);
  }
  void Float(int var, const char* name, float value) {
    if (status_.ok()) Check(nc_put_att_float(ncid_, var, name, NC_FLOAT, 1, &value), name);
  }
  void Double(int var, const char* name, double value) {
    if (status_.ok()) Check(nc_put_att_double(ncid_, var, name, NC_DOUBLE, 1, &value), name);
  }
  void Bytes(int var, const char* name, const signed char* values, std::size_t count) {
    if (status_.ok()) Check(nc_put_att_schar(ncid_, var, name, NC_BYTE, count, values), name);
  }

  void EndDefinitions() {
    if (status_.ok()) Check(nc_enddef(ncid_), "end of the definitions");
  }

  // Each writes the whole extent `shape` from the origin: a variable along a
  // record dimension has no length before its values are written.
  void Put(int var, const std::vector<std::size_t>& shape, const float* values) {
    if (status_.ok()) {
      Check(nc_put_vara_float(ncid_, var, Origin(shape), shape.data(), values), "values");
    }
  }
  void Put(int var, const std::vector<std::size_t>& shape, const std::int32_t* values) {
    if (status_.ok()) {
      Check(nc_put_vara_int(ncid_, var, Origin(shape), shape.data(), values), "values");
    }
  }
  void Put(int var, const std::vector<std::size_t>& shape, const std::int64_t* values) {
    static_assert(sizeof(long long) == sizeof(std::int64_t));
    if (status_.ok()) {
      Check(nc_put_vara_longlong(ncid_, var, Origin(shape), shape.data(),
                                 reinterpret_cast<const long long*>(values)),
            "values");
    }
  }
  void Put(int var, const std::vector<std::size_t>& shape, const signed char* values) {
    if (status_.ok()) {
      Check(nc_put_vara_schar(ncid_, var, Origin(shape), shape.data(), values), "values");
    }
  }
  void Put(int var, const std::vector<std::size_t>& /*shape*/, const std::string& text) {
    const char* value = text.c_str();
    if (status_.ok()) Check(nc_put_var_string(ncid_, var, &value), "values");
  }
  void Put(int var, const std::vector<std::size_t>& /*shape*/,
           const std::vector<std::string>& texts) {
    std::vector<const char*> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) values.push_back(text.c_str());
    if (status_.ok()) Check(nc_put_var_string(ncid_, var, values.data()), "values");
  }

  // Closes the file; one built in memory hands over its bytes.
  Status Finish(std::string& bytes) {
    if (!status_.ok()) return status_;
    open_ = false;
    if (in_memory_) return FinishInMemory(bytes);
    Check(nc_close(ncid_), "close the file");
    return status_;
  }

  // The name of the file in messages.
  const std::string& name() const { return name_; }

 private:
  Status FinishInMemory(std::string& bytes) {
    NC_memio image{};
    Check(nc_close_memio(ncid_, &image), "close the file");
    const std::unique_ptr<void, decltype(&std::free)> memory(image.memory, &std::free);
    if (!status_.ok()) return status_;
    bytes.assign(static_cast<const char*>(image.memory), FileLength(image));
    return Status::Ok();
  }

  // Keeps the first failure: the system's reason where HDF5 gave one
  // ("cannot write 'day_c.01.nc': No space left on device"), otherwise the
  // step and netCDF-C's reason.
  void Check(int code, std::string_view what) {
    if (!status_.ok()) return;
    if (code == NC_NOERR) {
      hdf5_system_error = 0;  // one that a call overcame is no reason
      return;
    }
    library_failed = true;
    if (hdf5_file_ >= 0) AbandonedFiles().push_back(hdf5_file_);
    std::string message = "cannot ";
    if (hdf5_system_error != 0) {
      message += what == kCreateStep ? "create" : "write";
      message += " '";
      message += name_;
      message += "': ";
      message += std::strerror(hdf5_system_error);
    } else {
      message += "build '";
      message += name_;
      message += "': ";
      message += what;
      message += ": ";
      message += nc_strerror(code);
    }
    status_ = Status::Error(std::move(message));
  }

  static constexpr std::string_view kCreateStep = "create the file";

  // The start of a write of every value of a variable: a zero for each of
  // its dimensions (the day file's variables have at most two).
  static const std::size_t* Origin(const std::vector<std::size_t>& /*shape*/) {
    static constexpr std::size_t kZeros[dayfile::kDimensions] = {};
    return kZeros;
  }

  std::string name_;
  bool in_memory_;
  int ncid_ = -1;
  bool open_ = false;
  hid_t hdf5_file_ = -1;  // netCDF-C's file in HDF5, once created
  Status status_;
};

using dayfile::Dimension;
using dayfile::NetcdfType;
using dayfile::Quantity;
using dayfile::Schema;
using dayfile::ValueType;
using dayfile::Variable;

// The values of one variable, of the type its schema entry gives.
using Column =
    std::variant<std::vector<signed char>, std::vector<std::int32_t>, std::vector<std::int64_t>,
                 std::vector<float>, std::string, std::vector<std::string>>;

// The bytes of one value of a type stored as numbers.
std::size_t ValueBytes(ValueType type) {
  switch (type) {
    case ValueType::kByte:
      return 1;
    case ValueType::kInt64:
      return 8;
    case ValueType::kInt:
    case ValueType::kFloat:
    case ValueType::kString:
      return 4;
  }
  return 4;
}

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
      return std::holds_alternative<std::string>(column) ||
             std::holds_alternative<std::vector<std::string>>(column);
  }
  return false;
}

// The variables of the file, as the schema lists them, and their values.
class PassFile {
 public:
  PassFile(NcBuilder& nc, const Schema& schema, const ClassTables& tables, const DayRecord& day,
           const PassRecord& pass, const DsdRecord& dsd, const FileDescription& description)
      : nc_(nc),
        schema_(schema),
        tables_(tables),
        day_(day),
        pass_(pass),
        dsd_(dsd),
        description_(description) {}

  Status Build() {
    for (const Variable& v : schema_.variables) {
      if (Schema::InPass(v, pass_.k) && Present(v)) present_.push_back(&v);
    }
    DefineGlobalAttributes();
    DefineDimensions();
    for (const Variable* v : present_) {
      Column values = ValuesOf(v->quantity);
      if (!Holds(values, v->type) || !Fits(*v, values)) {
        return Status::Error("cannot build '" + nc_.name() + "': internal error: the values of '" +
                             std::string(v->name) + "' are not of its type");
      }
      MarkUnknown(*v, values);
      Define(*v, std::move(values));
    }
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
        return kClasses;
      case Dimension::kFrequency:
        return physics::kRadarBands.size();
      case Dimension::kDay:
        return 1;
    }
    return 0;
  }

  // Whether the values fill the variable's shape exactly.
  bool Fits(const Variable& v, const Column& values) const {
    std::size_t count = 1;
    for (const Dimension d : v.dimensions) count *= Length(d);
    return std::visit(
        [&](const auto& data) {
          if constexpr (std::is_same_v<std::decay_t<decltype(data)>, std::string>) {
            return count == 1;
          } else {
            return data.size() == count;
          }
        },
        values);
  }

  bool Present(const Variable& v) const {
    if (v.presence == dayfile::Presence::kAlways) return true;
    const Station& s = description_.station;
    switch (v.quantity) {
      case Quantity::kLatitude:
        return s.latitude.has_value();
      case Quantity::kLongitude:
        return s.longitude.has_value();
      case Quantity::kAltitude:
        return s.altitude.has_value();
      default:
        return true;
    }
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
  Column ValuesOf(Quantity q) const;
  Column DropSizeValues(Quantity q) const;
  std::vector<std::int32_t> StatusCounts(int status) const;

  NcBuilder& nc_;
  const Schema& schema_;
  const ClassTables& tables_;
  const DayRecord& day_;
  const PassRecord& pass_;
  const DsdRecord& dsd_;
  const FileDescription& description_;
  std::array<int, dayfile::kDimensions> dims_{};
  std::vector<const Variable*> present_;  // the variables of this file, in file order
  std::vector<std::function<void()>> puts_;
};

void PassFile::DefineGlobalAttributes() {
  const FileDescription& d = description_;
  nc_.Text(NC_GLOBAL, "Conventions", dayfile::kConventions);
  nc_.Text(NC_GLOBAL, "title", dayfile::Title(pass_.k));
  nc_.Text(NC_GLOBAL, "source", "dsdnc " + d.version);
  nc_.Text(NC_GLOBAL, "input_file", d.input_file);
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
    dims_[static_cast<std::size_t>(d)] =
        nc_.Dimension(name.c_str(), dayfile::IsRecordDimension(dim) ? NC_UNLIMITED : Length(dim));
  }
}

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
  if (!shape.empty()) nc_.Store(var, shape, ValueBytes(v.type), record);
  if (v.fill) DefineFill(var, v.type);
  DefineAttributes(var, v);
  puts_.emplace_back([this, var, shape = std::move(shape), values = std::move(values)] {
    std::visit(
        [&](const auto& data) {
          using T = std::decay_t<decltype(data)>;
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
        if (Logged(status) && status != MinuteStatus::kOmbrometerOnly) return false;
        break;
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
    if (pass_.totals.nreg >= dayfile::kFitIntervals) return;
    if (auto* fit = std::get_if<std::vector<float>>(&values)) {
      std::ranges::fill(*fit, dayfile::kFillFloat);
    }
    return;
  }
  if (v.unknown == dayfile::Unknown::kNever || v.dimensions.empty() ||
      v.dimensions[0] != Dimension::kTime) {
    return;
  }
  std::size_t row = 1;
  for (std::size_t d = 1; d < v.dimensions.size(); ++d) row *= Length(v.dimensions[d]);
  std::visit(
      [&](auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (!std::is_same_v<T, std::string> &&
                      !std::is_same_v<T, std::vector<std::string>>) {
          using Value = typename T::value_type;
          Value fill{};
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

// A class table of the tables, which count classes from 1.
Column ClassTable(const float* table) {
  return std::vector<float>(table + 1, table + 1 + kClasses);
}

std::vector<std::int32_t> PassFile::StatusCounts(int status) const {
  std::vector<std::int32_t> minutes(Intervals(), 0);
  for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
    if (static_cast<int>(day_.minutes[m].status) == status) {
      ++minutes[m / static_cast<std::size_t>(pass_.k)];
    }
  }
  return minutes;
}

Column PassFile::ValuesOf(Quantity q) const {
  const PassRecord& p = pass_;
  const PassTotals& t = p.totals;
  const Station& s = description_.station;
  // A value per minute of the day from its facts.
  auto per_minute = [this](auto value) {
    using T = decltype(value(day_.minutes[0]));
    std::vector<T> out(kMinutesPerDay);
    for (std::size_t m = 0; m < kMinutesPerDay; ++m) out[m] = value(day_.minutes[m]);
    return out;
  };
  switch (q) {
    case Quantity::kTime:
    case Quantity::kTimeBounds: {
      const bool bounds = q == Quantity::kTimeBounds;
      const std::int64_t midnight = MinutesSinceEpoch(description_.date);
      std::vector<std::int64_t> out;
      out.reserve(bounds ? 2 * Intervals() : Intervals());
      for (std::size_t i = 0; i < Intervals(); ++i) {
        const std::int64_t start = midnight + static_cast<std::int64_t>(i) * p.k;
        out.push_back(start);
        if (bounds) out.push_back(start + p.k);
      }
      return out;
    }
    case Quantity::kDay:
      return std::vector<std::int64_t>{MinutesSinceEpoch(description_.date)};
    case Quantity::kDayBounds: {
      const std::int64_t midnight = MinutesSinceEpoch(description_.date);
      return std::vector<std::int64_t>{midnight, midnight + kMinutesOfDay};
    }
    case Quantity::kAveragingLength:
      return std::vector<std::int32_t>{p.k};
    case Quantity::kDiameterCenter:
      return ClassTable(tables_.dm.data());
    case Quantity::kDiameterLower:
      return ClassTable(tables_.dg.data());
    case Quantity::kDiameterUpper:
      return ClassTable(tables_.dg.data() + 1);
    case Quantity::kDiameterWidth:
      return ClassTable(tables_.dwidth.data());
    case Quantity::kDiameterBounds: {
      std::vector<float> out;
      for (std::size_t c = 1; c <= kClasses; ++c) {
        out.push_back(tables_.dg[c]);
        out.push_back(tables_.dg[c + 1]);
      }
      return out;
    }
    case Quantity::kFallVelocity:
      return ClassTable(tables_.vel.data());
    case Quantity::kSamplingArea:
      return std::vector<float>{tables_.area};
    case Quantity::kSamplingInterval:
      return std::vector<float>{tables_.tint};
    case Quantity::kLatitude:
      return std::vector<float>{s.latitude.value_or(kUndefinedFloat)};
    case Quantity::kLongitude:
      return std::vector<float>{s.longitude.value_or(kUndefinedFloat)};
    case Quantity::kAltitude:
      return std::vector<float>{s.altitude.value_or(kUndefinedFloat)};
    case Quantity::kStationName:
      return s.name.value_or(std::string(dayfile::kUnnamedStation));
    case Quantity::kNumberConcentration:
      return p.nd;
    case Quantity::kRainRate:
      return p.rain_rate;
    case Quantity::kReflectivity:
      return p.reflectivity;
    case Quantity::kWaterContent:
      return p.water_content;
    case Quantity::kN0:
      return p.n0;
    case Quantity::kD0:
      return p.d0;
    case Quantity::kDrops:
      return p.drops;
    case Quantity::kDropsCorrected:
      return p.corrected_drops;
    case Quantity::kRainAmount:
      return p.rain_amount;
    case Quantity::kOmbrometerRate:
      return p.ombrometer_rate;
    case Quantity::kOmbrometerAmount:
      return p.ombrometer_amount;
    case Quantity::kZrA:
      return std::vector<float>{p.zr_coefficient};
    case Quantity::kZrB:
      return std::vector<float>{t.regb};
    case Quantity::kZrIntervals:
      return std::vector<std::int32_t>{t.nreg};
    case Quantity::kPrecipitationIntervals:
      return std::vector<std::int32_t>{t.nregen};
    case Quantity::kPrecipitationAmount:
      return std::vector<float>{t.reratag};
    case Quantity::kMaxRainRate:
      return std::vector<float>{t.reramax};
    case Quantity::kMinuteStatus:
      return per_minute([](const MinuteFacts& f) { return static_cast<signed char>(f.status); });
    case Quantity::kRawCounts: {
      std::vector<std::int32_t> out(std::size_t{kMinutesPerDay} * kClasses);
      for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
        const MinuteFacts& f = day_.minutes[m];
        const bool line = Logged(f.status);
        for (std::size_t c = 0; c < kClasses; ++c) out[m * kClasses + c] = line ? f.counts[c] : 0;
      }
      return out;
    }
    case Quantity::kActivityFactor:
      return per_minute([](const MinuteFacts& f) { return f.activity; });
    case Quantity::kOmbrometerReading:
      return per_minute([](const MinuteFacts& f) { return f.ombrometer_reading; });
    case Quantity::kOmbrometerValue:
      return per_minute([](const MinuteFacts& f) { return f.ombrometer_value; });
    case Quantity::kWind:
      return per_minute([](const MinuteFacts& f) { return f.wind; });
    case Quantity::kTemperature:
      return per_minute([](const MinuteFacts& f) { return f.temperature; });
    case Quantity::kMinutesNoLine:
    case Quantity::kMinutesOmbrometerOnly:
    case Quantity::kMinutesDry:
    case Quantity::kMinutesTooFewDrops:
    case Quantity::kMinutesTestSignal:
    case Quantity::kMinutesAccepted:
      return StatusCounts(static_cast<int>(q) - static_cast<int>(Quantity::kMinutesNoLine));
    default:
      return DropSizeValues(q);
  }
  return std::string();
}

// The radar bands and what the interval's N(D) gives.
Column PassFile::DropSizeValues(Quantity q) const {
  switch (q) {
    case Quantity::kFrequency:
    case Quantity::kRadarKSquared: {
      std::vector<float> out;
      out.reserve(physics::kRadarBands.size());
      for (const physics::RadarBand& band : physics::kRadarBands) {
        out.push_back(
            static_cast<float>(q == Quantity::kFrequency ? band.frequency_ghz : band.k_squared));
      }
      return out;
    }
    case Quantity::kRadarBand: {
      std::vector<std::string> out;
      out.reserve(physics::kRadarBands.size());
      for (const physics::RadarBand& band : physics::kRadarBands) out.emplace_back(band.name);
      return out;
    }
    case Quantity::kTotalConcentration:
      return dsd_.nt;
    case Quantity::kMassWeightedDiameter:
      return dsd_.dm;
    case Quantity::kMassSpectrumWidth:
      return dsd_.sigma_m;
    case Quantity::kNormalizedIntercept:
      return dsd_.nw;
    case Quantity::kGammaShape:
      return dsd_.mu;
    case Quantity::kGammaSlope:
      return dsd_.lambda;
    case Quantity::kMedianVolumeDiameter:
      return dsd_.d50;
    case Quantity::kMaximumDiameter:
      return dsd_.dmax;
    case Quantity::kKineticEnergyFlux:
      return dsd_.kinetic_energy_flux;
    case Quantity::kKineticEnergyPerMm:
      return dsd_.kinetic_energy_per_mm;
    case Quantity::kRadarReflectivity:
      return dsd_.reflectivity;
    case Quantity::kSpecificAttenuation:
      return dsd_.specific_attenuation;
    case Quantity::kReflectivityH:
      return dsd_.reflectivity_h;
    case Quantity::kDifferentialReflectivity:
      return dsd_.differential_reflectivity;
    case Quantity::kSpecificDifferentialPhase:
      return dsd_.specific_differential_phase;
    case Quantity::kSpecificAttenuationH:
      return dsd_.specific_attenuation_h;
    case Quantity::kSpecificDifferentialAttenuation:
      return dsd_.specific_differential_attenuation;
    case Quantity::kCopolarCorrelation:
      return dsd_.copolar_correlation;
    case Quantity::kBackscatterDifferentialPhase:
      return dsd_.backscatter_differential_phase;
    case Quantity::kLinearDepolarizationRatio:
      return dsd_.linear_depolarization_ratio;
    default:
      break;
  }
  return std::string();
}

}  // namespace

bool NetcdfLibraryFailed() { return library_failed; }

bool IsOwnGlobalAttribute(std::string_view name) {
  return std::ranges::find(dayfile::kOwnGlobalAttributes, name) !=
         dayfile::kOwnGlobalAttributes.end();
}

Result<std::string> BuildPassFile(std::string_view name, const ClassTables& tables,
                                  const DayRecord& day, const PassRecord& pass,
                                  const DsdRecord& dsd, const FileDescription& description,
                                  const dayfile::Schema& schema) {
  NcBuilder nc(name, std::string());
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
  NcBuilder nc(file.name(), path.value());
  const Schema& schema = dayfile::DayFileSchema();
  if (Status s = PassFile(nc, schema, tables, day, pass, dsd, description).Build(); !s.ok()) {
    return s;
  }
  std::string no_bytes;
  return nc.Finish(no_bytes);
}

}  // namespace dsdeval
