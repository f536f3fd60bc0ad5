// The one wrapper of netCDF-C: a netCDF-4 file opened for reading
// (FileReader) or created and filled (FileBuilder), every status of the
// library checked, and every failure worded "cannot VERB 'NAME': REASON"
// (base/file_error.h) with the name of the file as the user knows it.
//
// The day file's writer (nc/nc_file.cc) and reader (dayread/nc_reader.cc)
// use it; it knows nothing of their layout.
#ifndef DSDEVAL_NETCDF_NETCDF_FILE_H_
#define DSDEVAL_NETCDF_NETCDF_FILE_H_

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace dsdeval::netcdf {

// "cannot VERB 'NAME': WHAT: netCDF-C's reason for `code`".
Status LibraryError(std::string_view verb, std::string_view name, std::string_view what, int code);

// Whether a netCDF call of a FileBuilder of this process has failed. A
// library that failed, above all for want of memory, can be left in a state
// that its own clean-up at the end of the process trips over (HDF5's crashes
// there): a program that saw a failure ends without that clean-up.
bool LibraryFailed();

// A netCDF file open for reading, closed with the object. Every failure is
// "cannot read 'NAME': ...".
class FileReader {
 public:
  explicit FileReader(std::string_view name) : name_(name) {}
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens `path` (the file named name() in messages). A file that another
  // program holds open for writing through HDF5 is said to be so; any other
  // refusal is "not a netCDF file" with the library's reason.
  Status Open(const std::string& path);

  // The netCDF id of the open file.
  int id() const { return ncid_; }
  const std::string& name() const { return name_; }

  // Ok for NC_NOERR; otherwise "cannot read 'NAME': WHAT 'OBJECT': reason".
  Status Check(int code, std::string_view what, std::string_view object) const;
  // "cannot read 'NAME': REASON".
  Status Fail(std::string_view reason) const;

 private:
  std::string name_;
  int ncid_ = -1;
  bool open_ = false;
};

// A netCDF-4 file being defined and filled, through `path` or, where that is
// empty, in memory. A file created by a path records the creation order of
// the root group's links; one built in memory does not, and netCDF-C
// refuses to open it for writing. Every object keeps HDF5's older object
// format, which HDF5 1.8 readers read. The first failing call is remembered
// and every call after it does nothing; Finish() gives it.
class FileBuilder {
 public:
  FileBuilder(std::string_view name, const std::string& path);
  // A file left unfinished without a failure of the libraries (an exception
  // of this code) is aborted; one on which a call failed is abandoned (it
  // stays open in the libraries, unused, until the process ends).
  ~FileBuilder();
  FileBuilder(const FileBuilder&) = delete;
  FileBuilder& operator=(const FileBuilder&) = delete;

  // A length of NC_UNLIMITED makes a record dimension.
  int Dimension(const char* name, std::size_t length);
  // A variable whose every value will be written: none is filled in first.
  int Variable(const char* name, nc_type type, const std::vector<int>& dimensions);
  // Stores `var` (of the lengths `shape`, values of `size` bytes) in one
  // chunk, the whole day, where it has a record dimension (which needs
  // chunks) or is large enough for deflate to pay; shuffled and deflated
  // only in the latter case: the chunk's index takes about 2 KB of the file.
  // A deflated chunk is shuffled and deflated here (by libdeflate, where
  // the build has it) and written to HDF5 as it is, in the same filter
  // pipeline that HDF5 would give it: readers see the same variable.
  void Store(int var, const std::vector<std::size_t>& shape, std::size_t size, bool record);

  void FillValue(int var, float value);
  void FillValue(int var, signed char value);
  void FillValue(int var, std::int32_t value);
  void FillValue(int var, long long value);

  // ASCII text is a character attribute, as CF prefers. Other text (UTF-8
  // by then) is a string attribute: netCDF-C marks only those as UTF-8 for
  // HDF5, and readers that go by that mark (h5py, so xarray's h5netcdf
  // engine) would not decode a character attribute's other bytes.
  void Text(int var, const char* name, std::string_view text);
  void Int(int var, const char* name, std::int32_t value);
  void Float(int var, const char* name, float value);
  void Double(int var, const char* name, double value);
  void Bytes(int var, const char* name, const signed char* values, std::size_t count);

  void EndDefinitions();

  // Each writes the whole extent `shape` from the origin: a variable along a
  // record dimension has no length before its values are written.
  void Put(int var, const std::vector<std::size_t>& shape, const float* values);
  void Put(int var, const std::vector<std::size_t>& shape, const std::int32_t* values);
  void Put(int var, const std::vector<std::size_t>& shape, const std::int64_t* values);
  void Put(int var, const std::vector<std::size_t>& shape, const signed char* values);
  void Put(int var, const std::vector<std::size_t>& shape, const std::string& text);
  void Put(int var, const std::vector<std::size_t>& shape, const std::vector<std::string>& texts);

  // Closes the file; one built in memory hands over its bytes.
  Status Finish(std::string& bytes);

  // The name of the file in messages.
  const std::string& name() const { return name_; }

 private:
  // How a variable is stored: deflated variables get their chunk written
  // directly.
  struct Stored {
    bool deflated = false;
    bool record = false;
    std::size_t value_bytes = 0;
  };

  // Writes the whole of a deflated variable as one chunk that is deflated
  // here; false where it cannot (then the library's own path writes it).
  bool PutChunk(int var, const std::vector<std::size_t>& shape, const void* values);
  // Writes every value of a string variable through a small conversion
  // buffer; false where it cannot (then the library's own path writes it).
  bool PutStrings(int var, const char* const* values);
  Status FinishInMemory(std::string& bytes);
  // Keeps the first failure: the system's reason where HDF5 gave one
  // ("cannot write 'day_c.01.nc': No space left on device"), otherwise the
  // step and netCDF-C's reason ("cannot build 'NAME': STEP: REASON").
  void Check(int code, std::string_view what);

  std::string name_;
  bool in_memory_;
  int ncid_ = -1;
  bool open_ = false;
  std::int64_t hdf5_file_ = -1;  // netCDF-C's file in HDF5, once created
  std::vector<Stored> stored_;   // by variable id
  std::vector<unsigned char> shuffled_;
  std::vector<unsigned char> deflated_;
  Status status_;
};

}  // namespace dsdeval::netcdf

#endif  // DSDEVAL_NETCDF_NETCDF_FILE_H_
