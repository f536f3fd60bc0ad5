#include "netcdf/netcdf_file.h"

#include <fcntl.h>
#include <hdf5.h>
#include <netcdf_mem.h>
#include <sys/file.h>
#include <unistd.h>

#if DSDEVAL_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "base/file_error.h"
#include "base/internal_error.h"

namespace dsdeval::netcdf {

static_assert(std::is_same_v<hid_t, std::int64_t>);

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

// The step of a failure to create the file, whose system reason is worded
// "cannot create".
constexpr std::string_view kCreateStep = "create the file";

// The start of a write of every value of a variable: a zero for each of its
// dimensions.
constexpr std::size_t kMostDimensions = 8;
const std::size_t* Origin(const std::vector<std::size_t>& shape) {
  static constexpr std::size_t kZeros[kMostDimensions] = {};
  if (shape.size() > kMostDimensions) InternalError("a variable of more than 8 dimensions");
  return kZeros;
}

// The conversion buffer of a string write: HDF5's default, 1 MB and a
// second of the same size, each cleared, costs more than the file's other
// values together.
constexpr std::size_t kStringBufferBytes = 4096;

// Whether this build deflates whole chunks itself (with libdeflate).
#if DSDEVAL_LIBDEFLATE
constexpr bool kDirectChunks = true;
#else
constexpr bool kDirectChunks = false;
#endif

// HDF5's shuffle filter: the first byte of every value, then the second of
// every value, and so on.
void Shuffle(const unsigned char* values, std::size_t count, std::size_t size,
             std::vector<unsigned char>& out) {
  out.resize(count * size);
  for (std::size_t b = 0; b < size; ++b) {
    unsigned char* to = out.data() + b * count;
    for (std::size_t i = 0; i < count; ++i) to[i] = values[i * size + b];
  }
}

// The zlib stream of `in` at kDeflateLevel, as HDF5's deflate filter
// stores it; its length, 0 where it could not be made.
std::size_t Deflate(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
#if DSDEVAL_LIBDEFLATE
  static libdeflate_compressor* const compressor = libdeflate_alloc_compressor(kDeflateLevel);
  if (compressor == nullptr) return 0;
  out.resize(libdeflate_zlib_compress_bound(compressor, in.size()));
  return libdeflate_zlib_compress(compressor, in.data(), in.size(), out.data(), out.size());
#else
  static_cast<void>(in);
  static_cast<void>(out);
  return 0;
#endif
}

// Whether another program holds the file open for writing through HDF5,
// which locks a file it writes (flock, exclusive) and refuses to open one
// locked so: a shared lock cannot be had then.
bool HeldForWriting(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  static_cast<void>(::close(fd));  // and with it the lock, when one was had
  return held;
}

// The HDF5 file that netCDF-C has just created: the one open file that no
// failed builder left (-1 if there is none such).
hid_t NewestFile() {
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
void KeepCompactHeaders(hid_t file) {
  if (file < 0) return;
  static_cast<void>(H5Fset_libver_bounds(file, H5F_LIBVER_EARLIEST, H5F_LIBVER_V18));
}
// "_NCProperties" of the root group: the versions of netCDF-C and HDF5.
bool WriteProperties(hid_t file) {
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
int CreateCompactFile(const std::string& path) {
  const hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
  const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  bool ok = fcpl >= 0 && fapl >= 0 && H5Pset_istore_k(fcpl, 1) >= 0 &&
            H5Pset_link_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED) >= 0 &&
            H5Pset_libver_bounds(fapl, H5F_LIBVER_EARLIEST, H5F_LIBVER_V18) >= 0;
  const hid_t file = ok ? H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fcpl, fapl) : -1;
  ok = file >= 0 && WriteProperties(file);
  if (file >= 0 && H5Fclose(file) < 0) ok = false;
  if (fapl >= 0) H5Pclose(fapl);
  if (fcpl >= 0) H5Pclose(fcpl);
  return ok ? NC_NOERR : NC_EHDFERR;
}

}  // namespace

Status LibraryError(std::string_view verb, std::string_view name, std::string_view what, int code) {
  std::string reason(what);
  reason += ": ";
  reason += nc_strerror(code);
  return FileError(verb, name, reason);
}

bool LibraryFailed() { return library_failed; }

FileReader::~FileReader() {
  if (open_) static_cast<void>(nc_close(ncid_));
}

Status FileReader::Open(const std::string& path) {
  const int rc = nc_open(path.c_str(), NC_NOWRITE, &ncid_);
  if (rc != NC_NOERR) {
    if (HeldForWriting(path)) return Fail("the file is held open for writing by another program");
    return Fail(std::string("not a netCDF file: ") + nc_strerror(rc));
  }
  open_ = true;
  return Status::Ok();
}

Status FileReader::Check(int code, std::string_view what, std::string_view object) const {
  if (code == NC_NOERR) return Status::Ok();
  std::string reason(what);
  reason += " '";
  reason += object;
  reason += "': ";
  reason += nc_strerror(code);
  return Fail(reason);
}

Status FileReader::Fail(std::string_view reason) const { return FileError("read", name_, reason); }

FileBuilder::FileBuilder(std::string_view name, const std::string& path)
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

FileBuilder::~FileBuilder() {
  if (open_ && status_.ok()) static_cast<void>(nc_abort(ncid_));
}

int FileBuilder::Dimension(const char* name, std::size_t length) {
  int id = -1;
  if (status_.ok()) Check(nc_def_dim(ncid_, name, length, &id), name);
  return id;
}

int FileBuilder::Variable(const char* name, nc_type type, const std::vector<int>& dimensions) {
  int id = -1;
  if (!status_.ok()) return id;
  Check(nc_def_var(ncid_, name, type, static_cast<int>(dimensions.size()), dimensions.data(), &id),
        name);
  // Every value is written, so none needs to be filled in first (a
  // string's fill cannot be turned off).
  if (status_.ok() && type != NC_STRING) {
    Check(nc_def_var_fill(ncid_, id, NC_NOFILL, nullptr), name);
  }
  return id;
}

void FileBuilder::Store(int var, const std::vector<std::size_t>& shape, std::size_t size,
                        bool record) {
  std::size_t bytes = size;
  for (const std::size_t length : shape) bytes *= length;
  const bool deflate = bytes >= kCompressFrom;
  if (!status_.ok() || !(record || deflate)) return;
  Check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, shape.data()), "chunking");
  if (status_.ok() && deflate) {
    Check(nc_def_var_deflate(ncid_, var, 1, 1, kDeflateLevel), "deflate");
  }
  if (status_.ok() && deflate && var >= 0) {
    if (stored_.size() <= static_cast<std::size_t>(var)) {
      stored_.resize(static_cast<std::size_t>(var) + 1);
    }
    stored_[static_cast<std::size_t>(var)] = Stored{true, record, size};
  }
}

bool FileBuilder::PutChunk(int var, const std::vector<std::size_t>& shape, const void* values) {
  if (!kDirectChunks || in_memory_ || hdf5_file_ < 0 || var < 0 ||
      static_cast<std::size_t>(var) >= stored_.size() ||
      !stored_[static_cast<std::size_t>(var)].deflated || shape.size() > kMostDimensions) {
    return false;
  }
  const Stored& stored = stored_[static_cast<std::size_t>(var)];
  std::size_t count = 1;
  for (const std::size_t length : shape) count *= length;
  const std::size_t bytes = count * stored.value_bytes;
  Shuffle(static_cast<const unsigned char*>(values), count, stored.value_bytes, shuffled_);
  const std::size_t packed = Deflate(shuffled_, deflated_);
  // A chunk that deflate does not make smaller is HDF5's to store (it keeps
  // such a chunk unfiltered and says so in the chunk's filter mask).
  if (packed == 0 || packed >= bytes) return false;
  char var_name[NC_MAX_NAME + 1] = {};
  if (nc_inq_varname(ncid_, var, var_name) != NC_NOERR) return false;
  const hid_t object = H5Dopen2(hdf5_file_, var_name, H5P_DEFAULT);
  if (object < 0) return false;
  std::array<hsize_t, kMostDimensions> extent{};
  for (std::size_t d = 0; d < shape.size(); ++d) extent[d] = shape[d];
  herr_t written = 0;
  // A variable along the record dimension has no length until its values
  // are written: it grows to the whole day first.
  if (stored.record) written = H5Dset_extent(object, extent.data());
  if (written >= 0) {
    const std::array<hsize_t, kMostDimensions> origin{};
    written = H5Dwrite_chunk(object, H5P_DEFAULT, 0, origin.data(), packed, deflated_.data());
  }
  if (H5Dclose(object) < 0) written = -1;
  Check(written >= 0 ? NC_NOERR : NC_EHDFERR, "values");
  return true;
}

void FileBuilder::FillValue(int var, float value) {
  if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
}
void FileBuilder::FillValue(int var, signed char value) {
  if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
}
void FileBuilder::FillValue(int var, std::int32_t value) {
  if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
}
void FileBuilder::FillValue(int var, long long value) {
  if (status_.ok()) Check(nc_def_var_fill(ncid_, var, 0, &value), "_FillValue");
}

void FileBuilder::Text(int var, const char* name, std::string_view text) {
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
void FileBuilder::Int(int var, const char* name, std::int32_t value) {
  if (status_.ok()) Check(nc_put_att_int(ncid_, var, name, NC_INT, 1, &value), name);
}
void FileBuilder::Float(int var, const char* name, float value) {
  if (status_.ok()) Check(nc_put_att_float(ncid_, var, name, NC_FLOAT, 1, &value), name);
}
void FileBuilder::Double(int var, const char* name, double value) {
  if (status_.ok()) Check(nc_put_att_double(ncid_, var, name, NC_DOUBLE, 1, &value), name);
}
void FileBuilder::Bytes(int var, const char* name, const signed char* values, std::size_t count) {
  if (status_.ok()) Check(nc_put_att_schar(ncid_, var, name, NC_BYTE, count, values), name);
}

void FileBuilder::EndDefinitions() {
  if (status_.ok()) Check(nc_enddef(ncid_), "end of the definitions");
}

void FileBuilder::Put(int var, const std::vector<std::size_t>& shape, const float* values) {
  if (status_.ok() && !PutChunk(var, shape, values)) {
    Check(nc_put_vara_float(ncid_, var, Origin(shape), shape.data(), values), "values");
  }
}
void FileBuilder::Put(int var, const std::vector<std::size_t>& shape, const std::int32_t* values) {
  if (status_.ok() && !PutChunk(var, shape, values)) {
    Check(nc_put_vara_int(ncid_, var, Origin(shape), shape.data(), values), "values");
  }
}
void FileBuilder::Put(int var, const std::vector<std::size_t>& shape, const std::int64_t* values) {
  static_assert(sizeof(long long) == sizeof(std::int64_t));
  if (status_.ok() && !PutChunk(var, shape, values)) {
    Check(nc_put_vara_longlong(ncid_, var, Origin(shape), shape.data(),
                               reinterpret_cast<const long long*>(values)),
          "values");
  }
}
void FileBuilder::Put(int var, const std::vector<std::size_t>& shape, const signed char* values) {
  if (status_.ok() && !PutChunk(var, shape, values)) {
    Check(nc_put_vara_schar(ncid_, var, Origin(shape), shape.data(), values), "values");
  }
}
void FileBuilder::Put(int var, const std::vector<std::size_t>& /*shape*/, const std::string& text) {
  const char* value = text.c_str();
  if (status_.ok() && !PutStrings(var, &value)) {
    Check(nc_put_var_string(ncid_, var, &value), "values");
  }
}
void FileBuilder::Put(int var, const std::vector<std::size_t>& /*shape*/,
                      const std::vector<std::string>& texts) {
  std::vector<const char*> values;
  values.reserve(texts.size());
  for (const std::string& text : texts) values.push_back(text.c_str());
  if (status_.ok() && !PutStrings(var, values.data())) {
    Check(nc_put_var_string(ncid_, var, values.data()), "values");
  }
}

bool FileBuilder::PutStrings(int var, const char* const* values) {
  if (in_memory_ || hdf5_file_ < 0) return false;
  char var_name[NC_MAX_NAME + 1] = {};
  if (nc_inq_varname(ncid_, var, var_name) != NC_NOERR) return false;
  const hid_t dataset = H5Dopen2(hdf5_file_, var_name, H5P_DEFAULT);
  if (dataset < 0) return false;
  const hid_t stored = H5Dget_type(dataset);
  const hid_t memory = H5Tcopy(H5T_C_S1);
  const hid_t transfer = H5Pcreate(H5P_DATASET_XFER);
  // The string's characters keep the set of the stored type; the
  // conversion goes through a buffer of kStringBufferBytes.
  bool ok = stored >= 0 && memory >= 0 && transfer >= 0 && H5Tis_variable_str(stored) > 0 &&
            H5Tset_size(memory, H5T_VARIABLE) >= 0 &&
            H5Tset_cset(memory, H5Tget_cset(stored)) >= 0 &&
            H5Pset_buffer(transfer, kStringBufferBytes, nullptr, nullptr) >= 0;
  const bool handled = ok;
  if (ok) ok = H5Dwrite(dataset, memory, H5S_ALL, H5S_ALL, transfer, values) >= 0;
  if (transfer >= 0) H5Pclose(transfer);
  if (memory >= 0) H5Tclose(memory);
  if (stored >= 0) H5Tclose(stored);
  if (H5Dclose(dataset) < 0) ok = false;
  if (handled) Check(ok ? NC_NOERR : NC_EHDFERR, "values");
  return handled;
}

Status FileBuilder::Finish(std::string& bytes) {
  if (!status_.ok()) return status_;
  open_ = false;
  if (in_memory_) return FinishInMemory(bytes);
  Check(nc_close(ncid_), "close the file");
  return status_;
}

Status FileBuilder::FinishInMemory(std::string& bytes) {
  NC_memio image{};
  Check(nc_close_memio(ncid_, &image), "close the file");
  const std::unique_ptr<void, decltype(&std::free)> memory(image.memory, &std::free);
  if (!status_.ok()) return status_;
  bytes.assign(static_cast<const char*>(image.memory), FileLength(image));
  return Status::Ok();
}

void FileBuilder::Check(int code, std::string_view what) {
  if (!status_.ok()) return;
  if (code == NC_NOERR) {
    hdf5_system_error = 0;  // one that a call overcame is no reason
    return;
  }
  library_failed = true;
  if (hdf5_file_ >= 0) AbandonedFiles().push_back(hdf5_file_);
  if (hdf5_system_error != 0) {
    status_ = FileError(what == kCreateStep ? "create" : "write", name_,
                        std::strerror(hdf5_system_error));
  } else {
    status_ = LibraryError("build", name_, what, code);
  }
}

}  // namespace dsdeval::netcdf
