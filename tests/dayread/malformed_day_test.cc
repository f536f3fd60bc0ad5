// dsdplot on netCDF day files that dsdnc wrote and the test then spoiled:
// corrupt bytes that crash or hang the library, a cut file, variables of
// the wrong type, rank or length, shapes whose size wraps, statuses beyond
// the enumeration, bounds that are no numbers; and the day files on which
// the fuzzer crashed the library. Every one must end in exit status 1 and
// one line naming the file (a file the fuzzer found may also read
// cleanly), soon, for the day page and for a campaign read by one process
// or by several, and no reading process may outlive a dsdplot that is
// stopped.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dayread/nc_day_stream.h"
#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/sanitizers.h"

namespace {

using dsdtest::TempDir;

// ----- Spoiling a day file -----

void Nc(int rc, const char* what) {
  if (rc != NC_NOERR) throw std::runtime_error(std::string(what) + ": " + nc_strerror(rc));
}

// Opens `path` for writing, lets `change` define (define mode) and then
// write (data mode), and closes it.
void Modify(const std::string& path, const std::function<void(int)>& define,
            const std::function<void(int)>& write = {}) {
  int ncid = 0;
  Nc(nc_open(path.c_str(), NC_WRITE, &ncid), "open");
  Nc(nc_redef(ncid), "redef");
  define(ncid);
  Nc(nc_enddef(ncid), "enddef");
  if (write) write(ncid);
  Nc(nc_close(ncid), "close");
}

int VarId(int ncid, const char* name) {
  int varid = 0;
  Nc(nc_inq_varid(ncid, name, &varid), name);
  return varid;
}

int DimId(int ncid, const char* name) {
  int dimid = 0;
  Nc(nc_inq_dimid(ncid, name, &dimid), name);
  return dimid;
}

// nc_copy_var() refuses a variable of strings (the station name, the radar
// band names): its definition, attributes and values one by one.
void CopyStringVariable(int in, int varid, int out) {
  char name[NC_MAX_NAME + 1] = {};
  int ndims = 0;
  int natts = 0;
  int dims[NC_MAX_VAR_DIMS] = {};
  Nc(nc_inq_var(in, varid, name, nullptr, &ndims, dims, &natts), "string variable");
  std::size_t count = 1;
  for (int d = 0; d < ndims; ++d) {
    std::size_t length = 0;
    Nc(nc_inq_dimlen(in, dims[d], &length), name);
    count *= length;
  }
  int copy = 0;
  Nc(nc_def_var(out, name, NC_STRING, ndims, dims, &copy), name);
  for (int a = 0; a < natts; ++a) {
    char att[NC_MAX_NAME + 1] = {};
    Nc(nc_inq_attname(in, varid, a, att), att);
    Nc(nc_copy_att(in, varid, att, out, copy), att);
  }
  std::vector<char*> values(count, nullptr);
  Nc(nc_get_var_string(in, varid, values.data()), name);
  std::vector<const char*> texts(values.begin(), values.end());
  const int put = nc_put_var_string(out, copy, texts.data());
  nc_free_string(count, values.data());
  Nc(put, name);
}

// A copy of `from` that the library rewrote: dsdnc's own files, made in
// memory, open only for reading.
void CopyThroughTheLibrary(const std::string& from, const std::string& to) {
  int in = 0;
  int out = 0;
  int dims = 0;
  int vars = 0;
  int atts = 0;
  Nc(nc_open(from.c_str(), NC_NOWRITE, &in), "open");
  Nc(nc_create(to.c_str(), NC_NETCDF4 | NC_CLOBBER, &out), "create");
  Nc(nc_inq(in, &dims, &vars, &atts, nullptr), "inq");
  int records = 0;
  int record_ids[NC_MAX_DIMS] = {};
  Nc(nc_inq_unlimdims(in, &records, record_ids), "unlimited dimensions");
  for (int i = 0; i < atts; ++i) {
    char name[NC_MAX_NAME + 1] = {};
    Nc(nc_inq_attname(in, NC_GLOBAL, i, name), "attribute");
    Nc(nc_copy_att(in, NC_GLOBAL, name, out, NC_GLOBAL), name);
  }
  for (int i = 0; i < dims; ++i) {
    char name[NC_MAX_NAME + 1] = {};
    std::size_t length = 0;
    int id = 0;
    Nc(nc_inq_dim(in, i, name, &length), "dimension");
    const bool record = std::find(record_ids, record_ids + records, i) != record_ids + records;
    Nc(nc_def_dim(out, name, record ? NC_UNLIMITED : length, &id), name);
  }
  for (int i = 0; i < vars; ++i) {
    nc_type type = NC_NAT;
    Nc(nc_inq_vartype(in, i, &type), "type");
    if (type == NC_STRING) {
      CopyStringVariable(in, i, out);
    } else {
      Nc(nc_copy_var(in, i, out), "variable");
    }
  }
  Nc(nc_close(out), "close");
  Nc(nc_close(in), "close");
}

// Moves the variable aside and defines one of that name over `dims`.
int Redefine(int ncid, const char* name, nc_type type, const std::vector<int>& dims) {
  Nc(nc_rename_var(ncid, VarId(ncid, name), (std::string("old_") + name).c_str()), "rename");
  int varid = 0;
  Nc(nc_def_var(ncid, name, type, static_cast<int>(dims.size()), dims.data(), &varid), name);
  return varid;
}

int NewDim(int ncid, const char* name, std::size_t length) {
  int dimid = 0;
  Nc(nc_def_dim(ncid, name, length, &dimid), name);
  return dimid;
}

void PutFloats(int ncid, const char* name, std::size_t count, float value) {
  const std::vector<float> values(count, value);
  Nc(nc_put_var_float(ncid, VarId(ncid, name), values.data()), name);
}

// Writes `values` over a variable of minutes since the epoch.
void PutMinutes(int ncid, const char* name, const std::vector<long long>& values) {
  Nc(nc_put_var_longlong(ncid, VarId(ncid, name), values.data()), name);
}

// The time and day axes of a 1-minute day file for the day `day` days after
// 1970-01-01, each minute's start shifted by shift(minute).
void Redate(int ncid, long long day, const std::function<long long(long long)>& shift = {}) {
  const long long midnight = day * 1440;
  std::vector<long long> time(1440);
  std::vector<long long> bounds(2 * 1440);
  for (long long m = 0; m < 1440; ++m) {
    time[m] = midnight + m + (shift ? shift(m) : 0);
    bounds[2 * m] = time[m];
    bounds[2 * m + 1] = time[m] + 1;
  }
  PutMinutes(ncid, "time", time);
  PutMinutes(ncid, "time_bnds", bounds);
  PutMinutes(ncid, "day", {midnight});
  PutMinutes(ncid, "day_bnds", {midnight, midnight + 1440});
}

// The objects of the file's global heap (the dimension lists of the
// variables live there): where each one's 8-byte size field lies.
std::vector<std::size_t> HeapObjectSizes(const std::string& bytes) {
  std::vector<std::size_t> fields;
  const std::size_t heap = bytes.find("GCOL");
  if (heap == std::string::npos || heap + 16 > bytes.size()) return fields;
  auto u64 = [&bytes](std::size_t at) {
    std::uint64_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);  // little-endian as the file
    return v;
  };
  const std::uint64_t end = heap + u64(heap + 8);
  for (std::size_t at = heap + 16; at + 16 <= end && at + 16 <= bytes.size();) {
    const auto index = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                  static_cast<unsigned char>(bytes[at + 1]) << 8);
    if (index == 0) break;  // the free space
    fields.push_back(at + 8);
    at += 16 + (u64(at + 8) + 7) / 8 * 8;
  }
  return fields;
}

void SetU64(std::string* bytes, std::size_t at, std::uint64_t value) {
  std::memcpy(bytes->data() + at, &value, sizeof value);
}

struct Spoil {
  const char* name;
  std::function<void(const std::string& path)> apply;
  // How the reason of the error line starts: the check that must refuse
  // the file, not another that happens to fail later.
  std::string reason;
  // Spoils the bytes dsdnc wrote rather than a file the library rewrote
  // (which lays out its heap otherwise).
  bool of_bytes = false;
};

void PrintTo(const Spoil& s, std::ostream* os) { *os << s.name; }

const std::vector<Spoil>& Spoils() {
  static const std::vector<Spoil> spoils = {
      // A heap object said to be 4 bytes longer than it is sends the
      // library round the heap for ever.
      {"endless_heap_walk",
       [](const std::string& path) {
         std::string bytes = dsdtest::ReadFile(path);
         const std::vector<std::size_t> sizes = HeapObjectSizes(bytes);
         ASSERT_FALSE(sizes.empty()) << "no global heap in " << path;
         const std::size_t at = sizes[sizes.size() / 2];
         std::uint64_t size = 0;
         std::memcpy(&size, bytes.data() + at, sizeof size);
         SetU64(&bytes, at, size + 4);
         dsdtest::WriteFile(path, bytes);
       },
       "the netCDF library ran for more than 3 s of CPU time on it", true},
      {"cut_in_half",
       [](const std::string& path) {
         const std::string bytes = dsdtest::ReadFile(path);
         dsdtest::WriteFile(path, bytes.substr(0, bytes.size() / 2));
       },
       "not a netCDF file: ", true},
      // Read with a start and count of one element each, the library
      // would write a second index past them.
      {"rank_two_series",
       [](const std::string& path) {
         Modify(path, [](int nc) {
           Redefine(nc, "ombrometer_amount", NC_FLOAT, {DimId(nc, "time"), NewDim(nc, "one", 1)});
         });
       },
       "variable 'ombrometer_amount' has 2 dimensions, expected 1 (time)"},
      // 32 x (2^59 + 45) values wrap a 64-bit count to exactly 1440.
      {"shape_that_wraps",
       [](const std::string& path) {
         Modify(path, [](int nc) {
           const int varid = Redefine(nc, "R", NC_FLOAT,
                                      {NewDim(nc, "a", 32), NewDim(nc, "b", (1ull << 59) + 45)});
           const std::size_t chunks[] = {1, 1024};
           Nc(nc_def_var_chunking(nc, varid, NC_CHUNKED, chunks), "chunking");
         });
       },
       "variable 'R' has 2 dimensions, expected 1 (time)"},
      {"series_one_longer",
       [](const std::string& path) {
         Modify(
             path, [](int nc) { Redefine(nc, "R", NC_FLOAT, {NewDim(nc, "time_long", 1441)}); },
             [](int nc) { PutFloats(nc, "R", 1441, 1.0f); });
       },
       "variable 'R' stands on 'time_long' of 1441 where the day file has 'time' of 1440"},
      {"class_table_one_longer",
       [](const std::string& path) {
         Modify(
             path,
             [](int nc) {
               Redefine(nc, "diameter_bin_lower", NC_FLOAT, {NewDim(nc, "classes_long", 21)});
             },
             [](int nc) { PutFloats(nc, "diameter_bin_lower", 21, 0.5f); });
       },
       "variable 'diameter_bin_lower' stands on 'classes_long' of 21 where the day file has "
       "'diameter_bin_center' of 20"},
      // N(D) over 21 classes, one more than the instrument has.
      {"nd_one_class_longer",
       [](const std::string& path) {
         Modify(path, [](int nc) {
           Redefine(nc, "drop_number_concentration", NC_FLOAT,
                    {DimId(nc, "time"), NewDim(nc, "classes_long", 21)});
         });
       },
       "variable 'drop_number_concentration' stands on 'classes_long' of 21 where the day file "
       "has 'diameter_bin_center' of 20"},
      // The diameter dimension of 19 classes (its coordinate variable and
      // the old dimension moved aside).
      {"nineteen_classes",
       [](const std::string& path) {
         Modify(path, [](int nc) {
           Nc(nc_rename_var(nc, VarId(nc, "diameter_bin_center"), "old_center"), "rename");
           Nc(nc_rename_dim(nc, DimId(nc, "diameter_bin_center"), "old_classes"), "rename");
           NewDim(nc, "diameter_bin_center", 19);
         });
       },
       "diameter_bin_center has 19 classes, expected 20"},
      {"series_of_doubles",
       [](const std::string& path) {
         Modify(path, [](int nc) { Redefine(nc, "Z", NC_DOUBLE, {DimId(nc, "time")}); });
       },
       "variable 'Z' is of type double, expected float"},
      {"status_six",
       [](const std::string& path) {
         Modify(
             path, [](int) {},
             [](int nc) {
               const std::size_t minute = 700;
               const signed char six = 6;
               Nc(nc_put_var1_schar(nc, VarId(nc, "minute_status"), &minute, &six), "status");
             });
       },
       "minute_status[700] is 6, not one of 0..5"},
      {"class_bound_not_a_number",
       [](const std::string& path) {
         Modify(
             path, [](int) {},
             [](int nc) {
               const std::size_t cls = 3;
               const float nan = std::numeric_limits<float>::quiet_NaN();
               Nc(nc_put_var1_float(nc, VarId(nc, "diameter_bin_lower"), &cls, &nan), "bound");
             });
       },
       "size class 4 has a diameter or bound that is not a number"},
      // A station name that declares two gigabytes: refused for its length,
      // never taken for a file without a station.
      {"station_too_long_to_read",
       [](const std::string& path) {
         Modify(path, [](int nc) {
           const int name = NewDim(nc, "name_length", std::size_t{1} << 31);
           // In place of the file's own station name.
           const int varid = Redefine(nc, "station_name", NC_CHAR, {name});
           const std::size_t chunk = 1 << 20;
           Nc(nc_def_var_chunking(nc, varid, NC_CHUNKED, &chunk), "chunking");
         });
       },
       "variable 'station_name' holds 2147483648 bytes, more than 65536"},
  };
  return spoils;
}

// ----- The days -----

dsdtest::Command Program(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& dir) {
  dsdtest::Command command;
  command.program = program;
  command.args = args;
  command.dir = dir;
  // A hang guard, in wall-clock time: a reading process ends after 2 s of CPU
  // time, but a machine loaded many times over its cores stretches that.
  command.timeout_seconds = 120;
  return command;
}

// The example day as dsdnc writes it, and copies of it dated day by day for
// campaigns, made once for all tests.
class Days {
 public:
  static const Days& Get() {
    static const Days days;
    return days;
  }
  // The example day as dsdnc wrote it, and as the library rewrote it.
  const std::string& day() const { return day_; }
  const std::string& writable() const { return writable_; }
  // Day `i` of a campaign: the example day on 2024-06-(1+i) or later (the
  // example itself is of 2023-08-23).
  std::string Dated(std::int32_t i) const { return (dir_.path() / Name(i)).string(); }
  const std::filesystem::path& dir() const { return dir_.path(); }

  static std::string Name(std::int32_t i) { return "d" + std::to_string(i) + "_c.01.nc"; }

  // A copy of day `i` named `name` in `dir`.
  static std::string CopyOf(const std::string& from, const std::filesystem::path& dir,
                            const std::string& name) {
    const std::filesystem::path to = dir / name;
    std::filesystem::copy_file(from, to);
    return to.string();
  }

  static constexpr std::int32_t kMany = 40;

 private:
  Days() {
    std::filesystem::copy_file(dsdtest::ExampleDay(), dir_.path() / "day.dsd");
    const dsdtest::ProcessResult run =
        dsdtest::RunProcess(Program(dsdtest::DsdncPath(), {"day.dsd"}, dir_.path()));
    if (run.exit_status != 0) throw std::runtime_error("dsdnc failed: " + run.err);
    day_ = (dir_.path() / "day_c.01.nc").string();
    writable_ = (dir_.path() / "rewritten_c.01.nc").string();
    CopyThroughTheLibrary(day_, writable_);
    // 2024-06-01 and 2024-07-01 are days 19875 and 19905 of the epoch.
    for (std::int32_t i = 0; i < kMany; ++i) {
      const std::string copy = CopyOf(writable_, dir_.path(), Name(i));
      const long long day = (i < 28 ? 19875 : 19905) + i % 28;
      Modify(
          copy, [](int) {}, [day](int nc) { Redate(nc, day); });
    }
  }

  TempDir dir_;
  std::string day_;
  std::string writable_;
};

dsdtest::ProcessResult Dsdplot(const std::vector<std::string>& args,
                               const std::filesystem::path& dir) {
  return dsdtest::RunProcess(Program(dsdtest::DsdplotPath(), args, dir));
}

// The one line of a file that cannot be read, its reason starting with
// `reason`.
void ExpectRefused(const dsdtest::ProcessResult& run, const std::string& file,
                   const std::string& reason = "") {
  EXPECT_EQ(run.exit_status, 1) << "signal " << run.signal;
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(run.err.rfind("dsdplot: error: cannot read '" + file + "': " + reason, 0), 0u)
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

class MalformedDayTest : public testing::TestWithParam<Spoil> {
 protected:
  // A copy of the day spoiled as the case says: of dsdnc's own file (dated
  // 2023-08-23) or of the rewritten `dated` one.
  std::string Spoiled(const std::string& dated, const std::string& name) {
    const Spoil& spoil = GetParam();
    const std::string path =
        Days::CopyOf(spoil.of_bytes ? Days::Get().day() : dated, dir_.path(), name);
    spoil.apply(path);
    return path;
  }

  TempDir dir_;
};

// The CPU seconds that the children of this process that ended and were
// waited for (and theirs) used so far.
double ChildrenCpuSeconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The wait for a reading process's answer in the tests of spoiled days: the
// refusals they expect come from the file or from the process's CPU time,
// never from dsdplot's default 30 s wait, which a machine loaded many times
// over its cores can stretch a reading process's 2 s of CPU time beyond.
// Below the 120 s alarm of Program().
const std::vector<std::string> kPatientRead = {"--read-timeout", "100"};

// `args` after kPatientRead.
std::vector<std::string> Patiently(const std::vector<std::string>& args) {
  std::vector<std::string> all = kPatientRead;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Guards against a crash, a hang or a page drawn from a file the day page
// cannot trust. The work is measured in CPU time (dsdplot's and its reading
// process's), which a loaded machine does not stretch; a hang that uses no
// CPU ends at the process's alarm.
TEST_P(MalformedDayTest, DayPageRefusesIt) {
  const std::string file = Spoiled(Days::Get().writable(), "day_c.01.nc");
  const double cpu_before = ChildrenCpuSeconds();
  ExpectRefused(Dsdplot(Patiently({file}), dir_.path()), file, GetParam().reason);
  EXPECT_LT(ChildrenCpuSeconds() - cpu_before, 15.0);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "day_c.01.svg"));
}

// Guards against a campaign read by one process that dies with the file
// or names another.
TEST_P(MalformedDayTest, CampaignOfAFewDaysRefusesIt) {
  const Days& days = Days::Get();
  const std::string bad = Spoiled(days.Dated(1), Days::Name(1));
  const std::vector<std::string> args = {"--campaign", "season.svg", days.Dated(0), bad,
                                         days.Dated(2)};
  ASSERT_EQ(dsdplot::NcReadWorkers(3), 1);
  ExpectRefused(Dsdplot(Patiently(args), dir_.path()), bad, GetParam().reason);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "season.svg"));
}

// Guards against the reading processes of a large campaign losing the
// file's name or its reason ("ended early").
TEST_P(MalformedDayTest, CampaignReadInSeveralProcessesRefusesIt) {
  const Days& days = Days::Get();
  std::vector<std::string> args = {"--campaign", "season.svg"};
  std::string bad;
  for (std::int32_t i = 0; i < Days::kMany; ++i) {
    args.push_back(i == 30 ? (bad = Spoiled(days.Dated(i), Days::Name(i))) : days.Dated(i));
  }
  ASSERT_GT(dsdplot::NcReadWorkers(Days::kMany), 1) << "one process would read the days";
  ExpectRefused(Dsdplot(Patiently(args), dir_.path()), bad, GetParam().reason);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "season.svg"));
}

INSTANTIATE_TEST_SUITE_P(Spoils, MalformedDayTest, testing::ValuesIn(Spoils()),
                         [](const testing::TestParamInfo<Spoil>& p) { return p.param.name; });

// The dated copies themselves are good days: the failures above are the
// spoils' alone.
TEST(MalformedDayBaseTest, UnspoiledDaysAreDrawn) {
  const Days& days = Days::Get();
  TempDir dir;
  for (const std::string& from : {days.day(), days.writable()}) {
    std::filesystem::remove(dir.path() / "day_c.01.nc");
    const std::string day = Days::CopyOf(from, dir.path(), "day_c.01.nc");
    const dsdtest::ProcessResult page = Dsdplot({day}, dir.path());
    EXPECT_EQ(page.exit_status, 0) << page.err;
  }
  std::vector<std::string> args = {"--campaign", "season.svg"};
  for (std::int32_t i = 0; i < Days::kMany; ++i) args.push_back(days.Dated(i));
  const dsdtest::ProcessResult campaign = Dsdplot(args, dir.path());
  EXPECT_EQ(campaign.exit_status, 0) << campaign.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "season.svg"));
}

// Guards against a time axis taken for a day it does not hold: with each
// check of the reader a file that only that check refuses (the example day
// is day 19592 of the epoch, 2023-08-23).
TEST(MalformedTimeAxisTest, DayPageRefusesATimeAxisOfNoSingleDay) {
  const auto units = [](const char* text) {
    return [text](int nc) {
      Nc(nc_put_att_text(nc, VarId(nc, "time"), "units", std::strlen(text), text), "units");
    };
  };
  const struct {
    const char* name;
    std::function<void(int)> define;
    std::function<void(int)> write;
    const char* reason;
  } cases[] = {
      {"units of the day itself",
       units("minutes since 2023-08-23 00:00:00"),
       {},
       "time units \"minutes since 2023-08-23 00:00:00\" are not"},
      {"units of another epoch time", units("minutes since 1970-01-01 06:00:00"), {}, "time units"},
      {"hours since the epoch", units("hours since 1970-01-01 00:00:00"), {}, "time units"},
      {"a start after midnight", [](int) {},
       [](int nc) { Redate(nc, 19592, [](long long) { return 7; }); },
       "time[0] is 28212487, not the midnight"},
      {"a day before the year 1", [](int) {}, [](int nc) { Redate(nc, -719163); },
       "not the midnight of a day of the years 1 to 9999"},
      {"a day after the year 9999", [](int) {}, [](int nc) { Redate(nc, 2932897); },
       "not the midnight of a day of the years 1 to 9999"},
      {"a minute beyond the day", [](int) {},
       [](int nc) { Redate(nc, 19592, [](long long m) { return m == 1439 ? 1 : 0; }); },
       "time[1439] is 28213920, expected 28213919 (2023-08-23)"},
      {"minutes out of order", [](int) {},
       [](int nc) { Redate(nc, 19592, [](long long m) { return m == 3   ? 1
                                                               : m == 4 ? -1
                                                                        : 0; }); },
       "time[3] is 28212484, expected 28212483"},
      {"a day axis of the next day", [](int) {},
       [](int nc) {
         Redate(nc, 19592);
         PutMinutes(nc, "day", {28213920});
       },
       "day is 28213920, not the day's start 28212480 (2023-08-23)"},
      {"two days on the day axis", [](int) {},
       [](int nc) {
         const long long starts[] = {28212480, 28213920};
         const std::size_t origin = 0;
         const std::size_t two = 2;
         Nc(nc_put_vara_longlong(nc, VarId(nc, "day"), &origin, &two, starts), "day");
       },
       "day has 2 days, expected 1"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "day_c.01.nc");
    const std::string file = Days::CopyOf(Days::Get().writable(), dir.path(), "day_c.01.nc");
    Modify(file, c.define, c.write);
    const dsdtest::ProcessResult run = Dsdplot({file}, dir.path());
    ExpectRefused(run, file);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

// Guards against a crash of the library in the drawing process: every
// object of the global heap in turn said to be exabytes long. The library
// reads some of them without harm; where it fails or crashes, dsdplot
// still ends with its one line.
TEST(MalformedDayHeapTest, HugeHeapObjectsNeverTakeDsdplotDown) {
  TempDir dir;
  const std::string original = dsdtest::ReadFile(Days::Get().day());
  const std::vector<std::size_t> sizes = HeapObjectSizes(original);
  ASSERT_FALSE(sizes.empty());
  std::int32_t refused = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE("heap object " + std::to_string(i));
    std::string bytes = original;
    SetU64(&bytes, sizes[i], std::uint64_t{1} << 60);
    const std::string file = dir.File("day_c.01.nc");
    dsdtest::WriteFile(file, bytes);
    const dsdtest::ProcessResult run = Dsdplot({file}, dir.path());
    ASSERT_EQ(run.signal, 0);
    if (run.exit_status == 0) continue;
    ExpectRefused(run, file);
    ++refused;
  }
  EXPECT_GT(refused, 0) << "no object's size mattered to the library";
}

// ----- Day files the fuzzer found -----

// The 5-minute file of a shower (fuzz/corpus/nc_day/shower_c.05.nc) with
// its global heap changed by the fuzzer until netCDF-C crashed on it, kept
// in tests/dayread/data.
struct Finding {
  const char* name;
  const char* file;
};

void PrintTo(const Finding& f, std::ostream* os) { *os << f.file; }

const Finding kFindings[] = {
    // Object 25 said to be 0xffffffff80000008 bytes long: its end wraps
    // past 2^64.
    {"heap_object_size_wraps", "fuzz_heap_object_size_wraps_c.05.nc"},
    // Objects 2 and 13 said to be 4 bytes long, object 17 none and object
    // 15 some exabytes; a dimension reference 8 bytes off; two bits of the
    // values flipped.
    {"heap_objects_resized", "fuzz_heap_objects_resized_c.05.nc"},
    // The same, and object 11 said to be 7 bytes long.
    {"heap_objects_resized_odd_size", "fuzz_heap_objects_resized_odd_size_c.05.nc"},
};

class FuzzFindingTest : public testing::TestWithParam<Finding> {
 protected:
  TempDir dir_;
};

// Guards against a day file that crashes the library taking dsdplot down
// with it: read as dsdplot reads it, for the day page and for a campaign,
// it ends in the one line that refuses the file (and no page) or in a clean
// read, never in a signal or a second line.
TEST_P(FuzzFindingTest, RefusedInOneLineOrReadCleanly) {
  const std::string name = GetParam().file;
  const std::string file = Days::CopyOf(
      (dsdtest::SourceDir() / "tests" / "dayread" / "data" / name).string(), dir_.path(), name);
  const std::string day_page = name.substr(0, name.size() - 3) + ".svg";
  const struct {
    std::vector<std::string> args;
    std::string page;
  } runs[] = {{{file}, day_page}, {{"--campaign", "season.svg", file}, "season.svg"}};
  for (const auto& [args, page] : runs) {
    SCOPED_TRACE(args.front());
    const dsdtest::ProcessResult run = Dsdplot(args, dir_.path());
    ASSERT_EQ(run.signal, 0);
    if (run.exit_status == 0) {
      EXPECT_TRUE(run.err.empty()) << run.err;
      EXPECT_TRUE(std::filesystem::exists(dir_.path() / page)) << page;
      continue;
    }
    ExpectRefused(run, file);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / page)) << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Findings, FuzzFindingTest, testing::ValuesIn(kFindings),
                         [](const testing::TestParamInfo<Finding>& p) { return p.param.name; });

// ----- Values that cannot be drawn -----

// Z of 3e38 in every interval (numbers, but no scale of the page can place
// them) and R not known in every tenth interval.
void MakeUndrawable(const std::string& path) {
  Modify(
      path, [](int) {},
      [](int nc) {
        PutFloats(nc, "Z", 1440, 3.0e38f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (std::size_t i = 0; i < 1440; i += 10) {
          Nc(nc_put_var1_float(nc, VarId(nc, "R"), &i, &nan), "R");
        }
      });
}

void ExpectNoNonFiniteNumbers(const std::string& page) {
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.find("nan"), std::string::npos);
  EXPECT_EQ(page.find("inf"), std::string::npos);
}

// Guards against y1="-nan" in the pages: what cannot be placed is left out.
TEST(UndrawableValuesTest, PagesLeaveThemOut) {
  const Days& days = Days::Get();
  TempDir dir;
  const std::string day = Days::CopyOf(days.writable(), dir.path(), "day_c.01.nc");
  MakeUndrawable(day);
  const dsdtest::ProcessResult page = Dsdplot({day}, dir.path());
  EXPECT_EQ(page.exit_status, 0) << page.err;
  ExpectNoNonFiniteNumbers(dsdtest::ReadFile(dir.path() / "day_c.01.svg"));

  const std::string first = Days::CopyOf(days.Dated(0), dir.path(), Days::Name(0));
  MakeUndrawable(first);
  const dsdtest::ProcessResult campaign =
      Dsdplot({"--campaign", "season.svg", first, days.Dated(1)}, dir.path());
  EXPECT_EQ(campaign.exit_status, 0) << campaign.err;
  ExpectNoNonFiniteNumbers(dsdtest::ReadFile(dir.path() / "season.svg"));
}

// ----- Under a memory limit -----

// Guards against a day read short of memory being drawn as another (a
// station that could not be read taken for none, "another station"): under
// every limit of a sweep across the memory dsdplot needs, the day page and
// a campaign are either whole or refused with one line, never a crash.
TEST(MemoryLimitTest, EveryOutcomeIsOneLineOrTheWholeResult) {
  if (dsdtest::kSanitized) GTEST_SKIP() << "the sanitizers need their own address space";
  const Days& days = Days::Get();
  TempDir dir;
  const std::string day = Days::CopyOf(days.day(), dir.path(), "day_c.01.nc");
  const std::vector<std::vector<std::string>> runs = {
      {day}, {"--campaign", "season.svg", days.Dated(0), days.Dated(1), days.Dated(2)}};
  std::int32_t whole = 0;
  std::int32_t refused = 0;
  for (std::uint64_t mb = 30; mb <= 240; mb += 3) {
    for (const std::vector<std::string>& args : runs) {
      SCOPED_TRACE(std::to_string(mb) + " MB: " + args.front());
      dsdtest::Command command = Program(dsdtest::DsdplotPath(), args, dir.path());
      command.limits = {{RLIMIT_AS, mb << 20}};
      const dsdtest::ProcessResult run = dsdtest::RunProcess(command);
      ASSERT_EQ(run.signal, 0);
      if (run.exit_status == 127) continue;  // the program could not even be loaded
      if (run.exit_status == 0) {
        ++whole;
        EXPECT_TRUE(run.err.empty()) << run.err;
        if (args.size() > 1) {
          EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 5) << run.out;
        }
        continue;
      }
      ++refused;
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      EXPECT_EQ(run.err.rfind("dsdplot: error: ", 0), 0u) << run.err;
      EXPECT_EQ(run.err.find("another station"), std::string::npos) << run.err;
    }
  }
  EXPECT_GT(whole, 0) << "no limit left room to draw";
  EXPECT_GT(refused, 0) << "no limit was tight enough to matter";
}

// ----- Stopping dsdplot -----

// The line of /proc/PID/stat ("pid (name) state ppid ..."); read as a
// stream, as /proc gives its files no size.
std::string ProcStat(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  std::getline(in, line);
  return line;
}

// The processes whose parent is `pid`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t candidate = static_cast<pid_t>(std::atoi(entry->d_name));
    if (candidate <= 0) continue;
    const std::string stat = ProcStat(entry->d_name);
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    // "pid (name) state ppid ..."
    const pid_t parent = static_cast<pid_t>(std::atoi(stat.c_str() + paren + 4));
    if (parent == pid) children.push_back(candidate);
  }
  ::closedir(proc);
  return children;
}

bool Alive(pid_t pid) {
  const std::string stat = ProcStat(std::to_string(pid));
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] != 'Z';
}

// Stops dsdplot run with `args` once `readers` reading processes run, and
// expects each of them gone soon after.
void ExpectNoReaderOutlivesSigterm(const std::vector<std::string>& args,
                                   const std::filesystem::path& dir, std::size_t readers_expected) {
  dsdtest::RunningProcess run = dsdtest::StartProcess(Program(dsdtest::DsdplotPath(), args, dir));
  ASSERT_GT(run.pid(), 0);
  // Up to 10 s each for the readers to start and to end: a loaded machine
  // may take its time, a fault never ends them.
  std::vector<pid_t> readers;
  for (int tries = 0; tries < 2000 && readers.size() < readers_expected; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    readers = ChildrenOf(run.pid());
  }
  ASSERT_GE(readers.size(), readers_expected) << "the reading processes did not start";
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  const dsdtest::ProcessResult stopped = dsdtest::Wait(run);
  EXPECT_EQ(stopped.signal, SIGTERM);
  for (const pid_t reader : readers) {
    bool gone = false;
    for (int tries = 0; tries < 2000 && !gone; ++tries) {
      gone = !Alive(reader);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gone) << "reading process " << reader << " still runs";
  }
}

// Guards against reading processes left running as orphans (one stuck in
// the library's endless loop) when dsdplot is stopped: the day page's one
// and a large campaign's several.
TEST(MalformedDayStopTest, NoReadingProcessOutlivesAStoppedDsdplot) {
  const Days& days = Days::Get();
  TempDir dir;
  const std::string hanging = Days::CopyOf(days.day(), dir.path(), Days::Name(0));
  Spoils().front().apply(hanging);  // hangs the library
  {
    SCOPED_TRACE("day page");
    ExpectNoReaderOutlivesSigterm({hanging}, dir.path(), 1);
  }
  std::vector<std::string> args = {"--campaign", "season.svg", hanging};
  for (std::int32_t i = 1; i < Days::kMany; ++i) args.push_back(days.Dated(i));
  SCOPED_TRACE("campaign");
  ExpectNoReaderOutlivesSigterm(args, dir.path(), 2);
}

// ----- What is read, and for how long -----

// Guards against the library opening the name again after the check: a
// FIFO put in its place between the check and the library's open would
// block the reading process for ever. The library reads the file that was
// checked, through its descriptor: with the file moved aside, the day is
// read; with the file gone (only the descriptor holds it), HDF5 cannot
// name the file it opened and the library refuses it. Neither waits on the
// FIFO.
TEST(CheckedFileTest, FifoPutInPlaceAfterTheCheckIsNotWhatIsRead) {
  for (const bool moved_aside : {true, false}) {
    SCOPED_TRACE(moved_aside ? "file moved aside" : "file replaced");
    TempDir dir;
    const std::string file = Days::CopyOf(Days::Get().day(), dir.path(), "day_c.01.nc");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string aside = moved_aside ? dir.File("moved_c.01.nc") : "";
    std::vector<dsdplot::NcDay> read;
    const auto start = std::chrono::steady_clock::now();
    const dsdeval::Status status = dsdplot::ReadNcDaysWith(
        {file}, dsdplot::NcContent::kWholeDay, 1,
        [&read](const dsdplot::NcDay& day) {
          read.push_back(day);
          return dsdeval::Status::Ok();
        },
        [&fifo, &aside](const dsdplot::CheckedFile& checked, dsdplot::NcDay* day) {
          const char* name = checked.name().c_str();
          if ((!aside.empty() && ::rename(name, aside.c_str()) != 0) ||
              ::rename(fifo.c_str(), name) != 0) {
            return dsdeval::Status::Error("the FIFO could not be put in place");
          }
          return dsdplot::ReadNcDayHere(checked, day);
        },
        std::chrono::milliseconds(30000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    EXPECT_TRUE(S_ISFIFO(now.st_mode)) << "the swap did not happen";
    if (!moved_aside) {
      EXPECT_EQ(status.message().rfind("cannot read '" + file + "': not a netCDF file: ", 0), 0u)
          << status.message();
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.message();
    ASSERT_EQ(read.size(), 1u);
    // The example day of examples/day.dsd: 23 August 2023, 1-minute pass.
    EXPECT_EQ(read[0].date.year, 2023);
    EXPECT_EQ(read[0].date.month, 8);
    EXPECT_EQ(read[0].date.day, 23);
    EXPECT_EQ(read[0].intervals, 1440);
  }
}

// Guards against a reading process that does not answer stalling dsdplot:
// with --read-timeout 1 the day page whose reading process is stopped (as
// one blocked in a read: no CPU time passes) and a campaign whose day
// makes the library loop (its CPU limit, 3 s, lies beyond 1 s) are refused
// soon after 1 s, naming the file. A loaded machine is allowed for.
TEST(ReadTimeoutTest, ReadingProcessWithoutAnswerIsEnded) {
  const Days& days = Days::Get();
  TempDir dir;
  const std::string hanging = Days::CopyOf(days.day(), dir.path(), Days::Name(0));
  Spoils().front().apply(hanging);  // the library loops on it
  std::vector<std::string> campaign = {"--read-timeout", "1", "--campaign", "season.svg"};
  for (std::int32_t i = 1; i < Days::kMany; ++i) campaign.push_back(days.Dated(i));
  campaign.insert(campaign.begin() + 4 + 20, hanging);
  for (const bool page : {true, false}) {
    SCOPED_TRACE(page ? "day page, its reading process stopped" : "campaign");
    const auto start = std::chrono::steady_clock::now();
    dsdtest::RunningProcess run = dsdtest::StartProcess(Program(
        dsdtest::DsdplotPath(),
        page ? std::vector<std::string>{"--read-timeout", "1", hanging} : campaign, dir.path()));
    ASSERT_GT(run.pid(), 0);
    for (int tries = 0; page && tries < 100; ++tries) {
      const std::vector<pid_t> readers = ChildrenOf(run.pid());
      if (!readers.empty()) {
        static_cast<void>(::kill(readers.front(), SIGSTOP));
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const dsdtest::ProcessResult result = dsdtest::Wait(run);
    const auto took = std::chrono::steady_clock::now() - start;
    ExpectRefused(result, hanging, "the process that read it gave no answer within 1 s");
    EXPECT_EQ(result.err.size(), result.err.find(" s\n") + 3) << result.err;
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "season.svg"));
  }
}

// Guards against a large valid file refused as a loop: a day with 20,000
// more scalar variables (7 MB; the library takes about 2 s of CPU time to
// open it) gets CPU time by its size and is drawn. The waits for the reading
// process and for dsdplot are set far above the default 30 s and 60 s, which
// a heavily loaded machine can stretch those 2 s of CPU time beyond: the CPU
// allowance is what is checked.
TEST(LargeDayTest, DayOfManyVariablesIsRead) {
  TempDir dir;
  const std::string file = Days::CopyOf(Days::Get().day(), dir.path(), "day_c.01.nc");
  constexpr int kExtra = 20000;
  std::vector<int> ids;
  Modify(
      file,
      [&ids](int nc) {
        for (int i = 0; i < kExtra; ++i) {
          const std::string name = "extra_" + std::to_string(i);
          ids.push_back(0);
          Nc(nc_def_var(nc, name.c_str(), NC_FLOAT, 0, nullptr, &ids.back()), "extra");
        }
      },
      [&ids](int nc) {
        for (const int id : ids) {
          const float value = 1.0f;
          Nc(nc_put_var_float(nc, id, &value), "extra");
        }
      });
  ASSERT_GT(std::filesystem::file_size(file), std::uintmax_t{6} << 20);
  dsdtest::Command command =
      Program(dsdtest::DsdplotPath(), {"--read-timeout", "240", file}, dir.path());
  command.timeout_seconds = 300;
  const dsdtest::ProcessResult run = dsdtest::RunProcess(command);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "day_c.01.svg"));
}

}  // namespace
