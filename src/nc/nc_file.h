// One pass of a day as a netCDF-4 file following the CF conventions.
//
// WritePassFile() writes the file of a pass: the regular time axis of every
// interval of the day with its bounds, the class geometry as coordinates,
// the per-interval values of the pass at full single precision, the pass
// summary as scalars, the station coordinates given, and the global
// attributes. The file of the 1-minute pass also carries every minute's
// status, counts and logged fields; that of the 5-minute pass the number of
// minutes of each status per interval. The per-class variables are stored
// with shuffle and deflate. Nothing in the bytes depends on the clock or the
// machine's state: the same input gives the same bytes (with the same
// netCDF-C and HDF5, whose versions the file records).
#ifndef DSDEVAL_NC_NC_FILE_H_
#define DSDEVAL_NC_NC_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/calendar.h"
#include "base/result.h"
#include "base/status.h"
#include "dayfile/day_file_schema.h"
#include "io/output_file_set.h"
#include "nc/day_record.h"
#include "nc/dsd_record.h"
#include "nc/pass_record.h"
#include "tables/class_tables.h"

namespace dsdeval {

// The station as given on the command line; each part only when given.
struct Station {
  std::optional<std::string> name;
  std::optional<float> latitude;   // degrees north
  std::optional<float> longitude;  // degrees east
  std::optional<float> altitude;   // m
};

// The temperature of the drops that the scattering assumes unless the
// command line gives another, degrees C.
inline constexpr float kDefaultDropTemperature = 10.0f;

// What a file tells besides the evaluation.
struct FileDescription {
  std::string input_file;  // the raw file's own name, without its folder
  std::string version;     // of dsdnc
  std::string history;     // the global attribute: the call that made the file
  CalendarDate date;       // the day of the time axis
  Station station;
  // The temperature of the drops that the scattering assumes, degrees C.
  float drop_temperature = kDefaultDropTemperature;
  // Further global text attributes, in the order given.
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Whether a netCDF call of this process has failed. A library that failed,
// above all for want of memory, can be left in a state that its own
// clean-up at the end of the process trips over (HDF5's crashes there): a
// program that saw a failure ends without that clean-up.
bool NetcdfLibraryFailed();

// The names of the global attributes that dsdnc writes itself.
bool IsOwnGlobalAttribute(std::string_view name);

// Writes the file of `pass` into `file`, the day file's layout; `dsd` holds
// the drop size and radar parameters of its intervals (RecordDsd()).
// netCDF-C writes it through the file's descriptor path, so that netCDF-C
// opens it for writing later (to add an attribute, or append); where the
// system has no /proc/self/fd it is built in memory (BuildPassFile()), and
// netCDF-C opens such a file for reading only.
Status WritePassFile(OutputFile& file, const ClassTables& tables, const DayRecord& day,
                     const PassRecord& pass, const DsdRecord& dsd,
                     const FileDescription& description);

// The file of `pass` built in memory (named `name` in messages); `dsd` holds
// the drop size and radar parameters of its intervals (RecordDsd()). The
// layout is that of `schema` (the day file's, unless a test gives another).
Result<std::string> BuildPassFile(std::string_view name, const ClassTables& tables,
                                  const DayRecord& day, const PassRecord& pass,
                                  const DsdRecord& dsd, const FileDescription& description,
                                  const dayfile::Schema& schema = dayfile::DayFileSchema());

}  // namespace dsdeval

#endif  // DSDEVAL_NC_NC_FILE_H_
