#include "nc/nc_command.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "evaluation/pass.h"
#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "naming/file_names.h"
#include "nc/calendar_date.h"
#include "nc/day_record.h"
#include "nc/pass_record.h"
#include "nc/result_file.h"
#include "report/console_report.h"
#include "tables/class_tables.h"

namespace dsdeval {

namespace {

constexpr int kFailure = 1;
constexpr std::array<std::int32_t, 2> kPassLengths = {1, 5};
constexpr std::string_view kVersion = DSDNC_VERSION;

constexpr std::string_view kUsage =
    "usage: dsdnc [--output-dir DIR] [--date YYYY-MM-DD] [--station NAME]\n"
    "             [--latitude DEG] [--longitude DEG] [--altitude M]\n"
    "             [--attribute NAME=VALUE]... FILE...\n"
    "\n"
    "Evaluates each raw minute file FILE (\".dsd\" is added as dsdeval adds it) in\n"
    "1-minute and 5-minute intervals, as dsdeval does, and writes the two passes as\n"
    "CF netCDF-4 files X_c.01.nc and X_c.05.nc beside the input (X as in dsdeval's\n"
    "result names), or into DIR.\n"
    "\n"
    "  --output-dir DIR        write the files into DIR\n"
    "  --date YYYY-MM-DD       the day of the time axis, in place of the header's date\n"
    "  --station NAME          station name (variable station_name)\n"
    "  --latitude DEG          station latitude, degrees north (variable lat)\n"
    "  --longitude DEG         station longitude, degrees east (variable lon)\n"
    "  --altitude M            station altitude, m (variable alt)\n"
    "  --attribute NAME=VALUE  a global text attribute (may be repeated)\n"
    "  --help                  show this text\n"
    "  --version               show the version\n";

Status OptionError(std::string_view option, std::string_view value, std::string_view problem) {
  std::string message(option);
  message += " '";
  message += value;
  message += "' ";
  message += problem;
  return Status::Error(std::move(message));
}

// A number within [low, high]: the whole text, finite.
std::optional<float> ParseNumber(std::string_view text, float low, float high) {
  float value = 0.0f;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A name that netCDF and the CF conventions take for an attribute: a letter,
// then letters, digits and underscores.
bool IsAttributeName(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name[0])) return false;
  return std::ranges::all_of(
      name, [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

Status TakeOption(std::string_view option, std::string_view value, NcOptions& o) {
  if (option == "--output-dir") {
    if (value.empty()) return Status::Error("--output-dir needs a folder name");
    o.output_dir = std::string(value);
  } else if (option == "--date") {
    o.date = ParseIsoDate(value);
    if (!o.date) return OptionError(option, value, "is not a calendar date of the form YYYY-MM-DD");
  } else if (option == "--station") {
    o.station.name = std::string(value);
  } else if (option == "--latitude") {
    o.station.latitude = ParseNumber(value, -90.0f, 90.0f);
    if (!o.station.latitude) return OptionError(option, value, "is not a number from -90 to 90");
  } else if (option == "--longitude") {
    o.station.longitude = ParseNumber(value, -180.0f, 360.0f);
    if (!o.station.longitude) {
      return OptionError(option, value, "is not a number from -180 to 360");
    }
  } else if (option == "--altitude") {
    o.station.altitude = ParseNumber(value, -1.0e6f, 1.0e6f);
    if (!o.station.altitude) return OptionError(option, value, "is not a number of metres");
  } else {
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) {
      return OptionError(option, value, "is not of the form NAME=VALUE");
    }
    const std::string_view name = value.substr(0, equals);
    if (!IsAttributeName(name)) {
      return OptionError(option, value,
                         "needs a NAME of a letter followed by letters, digits and '_'");
    }
    if (IsOwnGlobalAttribute(name)) {
      return OptionError(option, value, "sets an attribute that dsdnc writes itself");
    }
    o.attributes.emplace_back(std::string(name), std::string(value.substr(equals + 1)));
  }
  return Status::Ok();
}

bool TakesValue(std::string_view option) {
  static constexpr std::array<std::string_view, 7> kWithValue = {
      "--output-dir", "--date",     "--station",  "--latitude",
      "--longitude",  "--altitude", "--attribute"};
  return std::ranges::find(kWithValue, option) != kWithValue.end();
}

// The completed name of a FILE argument, as a typed name is completed.

std::string Quantities(const DayDate& date) {
  std::string month = std::to_string(date.monat);
  if (date.monat == 0) month += " (no known month name)";
  return "day " + std::to_string(date.itag) + ", month " + month + ", year " +
         std::to_string(date.jahr);
}

// Everything one day owns while it is evaluated.
struct DayState {
  DayGrid grid;
  DayRecord record;
};

class NcRun {
 public:
  NcRun(const NcOptions& options, std::FILE* out, std::FILE* err)
      : options_(options), out_(out), err_(err), tables_(BuildClassTables()) {}

  // Evaluates one FILE argument and writes its two files.
  Status Day(const std::string& argument);
  void Fail(const Status& status);
  Status FlushConsole();

 private:
  Status ReadRawFile(const std::string& name, DayState& day);
  // What the files tell besides the evaluation; fails without a calendar
  // date for the time axis.
  Status Describe(const std::string& name, const DayRecord& record,
                  FileDescription& description) const;
  // Both passes, their console summaries and their files.
  Status EvaluatePasses(const std::string& indsn, const DayState& day,
                        const FileDescription& description);

  const NcOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  ClassTables tables_;
};

void NcRun::Fail(const Status& status) {
  std::fflush(out_);
  std::string line = "dsdnc: error: ";
  line += status.message();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

Status NcRun::ReadRawFile(const std::string& name, DayState& day) {
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!raw) return Status::Error("cannot open '" + name + "': " + std::strerror(errno));
  LineReader reader(raw.get());
  ConsoleReporter console(out_, err_, name);
  DayRecorder recorder(console, day.record);
  DayDate date;
  const Status status = ReadDay(reader, tables_, day.grid, date, recorder);
  if (!status.ok()) return Status::Error("cannot read '" + name + "': " + status.message());
  return Status::Ok();
}

Status NcRun::Describe(const std::string& name, const DayRecord& record,
                       FileDescription& description) const {
  description.input_file = std::string(OwnName(name));
  description.version = std::string(kVersion);
  description.station = options_.station;
  description.attributes = options_.attributes;
  description.date = options_.date ? *options_.date : record.date;
  if (IsCalendarDate(description.date)) return Status::Ok();
  const std::string problem =
      record.has_date
          ? "the header's date (" + Quantities(description.date) + ") is not a calendar date"
          : "the file has no date line";
  return Status::Error("'" + name + "': " + problem + "; give the day with --date YYYY-MM-DD");
}

Status NcRun::EvaluatePasses(const std::string& indsn, const DayState& day,
                             const FileDescription& description) {
  ConsoleSummary console(out_);
  std::array<std::string, kPassLengths.size()> names;
  std::array<std::string, kPassLengths.size()> files;
  for (std::size_t p = 0; p < kPassLengths.size(); ++p) {
    const std::int32_t k = kPassLengths[p];
    PassRecord pass(k);
    PassRecorder recorder(pass);
    const std::array<PassSink*, 2> sinks = {&console, &recorder};
    if (Status status = EvaluatePass(day.grid, tables_, k, sinks); !status.ok()) return status;
    names[p] = NcResultName(indsn, k, options_.output_dir);
    if (Status status = BuildPassFile(names[p], tables_, day.record, pass, description, files[p]);
        !status.ok()) {
      return status;
    }
  }
  // Both files of the day, now that both are built, and only together.
  return WriteResultFiles(names, files);
}

Status NcRun::Day(const std::string& argument) {
  std::string indsn;
  if (Status status = CompleteArgument(argument, indsn); !status.ok()) return status;
  const std::string name(OpenName(indsn));
  const auto day = std::make_unique<DayState>();
  if (Status status = ReadRawFile(name, *day); !status.ok()) return status;
  FileDescription description;
  if (Status status = Describe(name, day->record, description); !status.ok()) return status;
  return EvaluatePasses(indsn, *day, description);
}

Status NcRun::FlushConsole() {
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    return Status::Error(std::string("cannot write to standard output: ") +
                         std::strerror(errno != 0 ? errno : EIO));
  }
  return Status::Ok();
}

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

Status ParseNcOptions(const std::vector<std::string>& args, NcOptions& options) {
  bool files_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (files_only || arg.size() < 2 || arg.substr(0, 2) != "--") {
      options.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      files_only = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      const std::size_t equals = arg.find('=');
      const std::string_view option = arg.substr(0, equals);
      if (!TakesValue(option)) {
        return Status::Error("unknown option '" + std::string(arg) + "' (see dsdnc --help)");
      }
      std::string_view value;
      if (equals != std::string_view::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Status::Error(std::string(option) + " needs a value");
      }
      if (Status status = TakeOption(option, value, options); !status.ok()) return status;
    }
  }
  if (!options.help && !options.version && options.files.empty()) {
    return Status::Error("no raw minute file given (see dsdnc --help)");
  }
  return Status::Ok();
}

std::string NcResultName(const std::string& indsn, std::int32_t k,
                         const std::optional<std::string>& output_dir) {
  // The text result name of a checked name is never cut: its stem leaves
  // room for "_c.", two digits and a letter.
  std::string name = ResultName(indsn, k, 't', output_dir ? *output_dir : std::string_view());
  name.pop_back();
  name += ".nc";
  return name;
}

int RunDsdnc(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  NcOptions options;
  if (Status status = ParseNcOptions(args, options); !status.ok()) {
    Put(err, "dsdnc: error: " + status.message() + "\n");
    return kFailure;
  }
  if (options.help) {
    Put(out, kUsage);
    return std::fflush(out) == 0 ? 0 : kFailure;
  }
  if (options.version) {
    Put(out, "dsdnc " + std::string(kVersion) + "\n");
    return std::fflush(out) == 0 ? 0 : kFailure;
  }
  NcRun run(options, out, err);
  int exit_status = 0;
  for (const std::string& file : options.files) {
    if (Status status = run.Day(file); !status.ok()) {
      run.Fail(status);
      exit_status = kFailure;
    }
  }
  if (Status status = run.FlushConsole(); !status.ok()) {
    run.Fail(status);
    exit_status = kFailure;
  }
  return exit_status;
}

}  // namespace dsdeval
