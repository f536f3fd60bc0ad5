#include "nc/nc_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

#include "base/calendar.h"
#include "base/file_error.h"
#include "base/printable.h"
#include "base/utf8.h"
#include "base/version.h"
#include "command/exit_status.h"
#include "command/options.h"
#include "command/output_folder.h"
#include "command/output_layout.h"
#include "command/program_output.h"
#include "command/raw_minute_file.h"
#include "command/result_claims.h"
#include "command/run_inputs.h"
#include "command/run_manifest.h"
#include "command/up_to_date.h"
#include "dayfile/day_file_schema.h"
#include "evaluation/pass.h"
#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "io/output_file_set.h"
#include "naming/file_names.h"
#include "nc/attribute_name.h"
#include "nc/day_record.h"
#include "nc/dsd_record.h"
#include "nc/pass_record.h"
#include "report/console_report.h"
#include "tables/class_tables.h"

namespace dsdeval {

namespace {

constexpr std::string_view kProgram = "dsdnc";

// The help before and after the options.
constexpr std::string_view kUsageStart =
    "usage: dsdnc [--output-dir DIR] [--skip-existing] [--manifest FILE]\n"
    "             [--date YYYY-MM-DD | --date-from-name] [--station NAME]\n"
    "             [--latitude DEG] [--longitude DEG] [--altitude M]\n"
    "             [--attribute NAME=VALUE]... [--drop-temperature DEG_C]\n"
    "             [--] FILE...\n"
    "       dsdnc --help\n"
    "       dsdnc --version\n"
    "\n"
    "Evaluates each raw minute file FILE (\".dsd\" is added as dsdeval adds it) in\n"
    "1-minute and 5-minute intervals, as dsdeval does, and writes the two passes as\n"
    "CF netCDF-4 files X_c.01.nc and X_c.05.nc beside the input (X as in dsdeval's\n"
    "result names), or into DIR. With several files, the console lines of each\n"
    "follow a line \"==> NAME <==\", NAME the file as opened. A FILE whose name holds\n"
    "a date other than its header's gets a warning naming both.\n"
    "\n";

constexpr std::string_view kUsageEnd =
    "\n"
    "Exit status: 0 when every day was written, 1 when one could not be,\n"
    "2 for an unknown or misused option.\n";

Status OptionError(std::string_view option, std::string_view value, std::string_view problem) {
  return Status::Error(std::string(option) + " '" + Printable(value) + "' " + std::string(problem));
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

Status TakeOutputDir(std::string_view value, NcOptions& o) {
  if (value.empty()) return Status::Error("--output-dir needs a folder name");
  o.output_dir = std::string(value);
  return Status::Ok();
}

Status TakeSkipExisting(std::string_view /*value*/, NcOptions& o) {
  o.skip_existing = true;
  return Status::Ok();
}

Status TakeManifest(std::string_view value, NcOptions& o) {
  if (value.empty()) return Status::Error("--manifest needs a file name");
  o.manifest = std::string(value);
  return Status::Ok();
}

Status TakeDate(std::string_view value, NcOptions& o) {
  o.date = ParseIsoDate(value);
  if (!o.date) return OptionError("--date", value, "is not a calendar date of the form YYYY-MM-DD");
  return Status::Ok();
}

Status TakeDateFromName(std::string_view /*value*/, NcOptions& o) {
  o.date_from_name = true;
  return Status::Ok();
}

// What a text option gives: the station's name, or an attribute's value.
struct TextPart {
  std::string_view noun;     // "a name"
  std::string_view subject;  // what the problem is said of: "" (the argument itself)
};

// Fails when `text`, the `part` of the option's argument `argument`, is no
// text a day file may hold: longer than its readers take, not valid UTF-8,
// or with a control character.
Status CheckFileText(std::string_view option, std::string_view argument, const TextPart& part,
                     std::string_view text) {
  if (text.size() > dayfile::kMostTextBytes) {
    // Too long to show in a message line.
    return Status::Error(std::string(option) + ": " + std::string(part.noun) + " of " +
                         std::to_string(text.size()) + " bytes is longer than the " +
                         std::to_string(dayfile::kMostTextBytes) + " bytes a day file may hold");
  }
  const std::optional<Utf8Problem> problem = FindUtf8Problem(text);
  if (!problem) return Status::Ok();
  const bool control = problem->kind == Utf8Problem::Kind::kControl;
  return OptionError(option, argument,
                     std::string(part.subject) +
                         (control ? "holds a control character" : "is not valid UTF-8") +
                         " at byte offset " + std::to_string(problem->offset));
}

Status TakeStation(std::string_view value, NcOptions& o) {
  if (Status checked = CheckFileText("--station", value, {"a name", ""}, value); !checked.ok()) {
    return checked;
  }
  o.station.name = std::string(value);
  return Status::Ok();
}

Status TakeLatitude(std::string_view value, NcOptions& o) {
  o.station.latitude = ParseNumber(value, -90.0f, 90.0f);
  if (!o.station.latitude) {
    return OptionError("--latitude", value, "is not a number from -90 to 90");
  }
  return Status::Ok();
}

Status TakeLongitude(std::string_view value, NcOptions& o) {
  o.station.longitude = ParseNumber(value, -180.0f, 360.0f);
  if (!o.station.longitude) {
    return OptionError("--longitude", value, "is not a number from -180 to 360");
  }
  return Status::Ok();
}

Status TakeAltitude(std::string_view value, NcOptions& o) {
  o.station.altitude = ParseNumber(value, -1.0e6f, 1.0e6f);
  if (!o.station.altitude) return OptionError("--altitude", value, "is not a number of metres");
  return Status::Ok();
}

Status TakeAttribute(std::string_view value, NcOptions& o) {
  constexpr std::string_view kOption = "--attribute";
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos) {
    return OptionError(kOption, value, "is not of the form NAME=VALUE");
  }
  const std::string_view name = value.substr(0, equals);
  if (Status checked = CheckAttributeName(name); !checked.ok()) {
    return OptionError(kOption, value, checked.message());
  }
  if (IsOwnGlobalAttribute(name)) {
    return OptionError(kOption, value, "sets an attribute that dsdnc writes itself");
  }
  // A file holds an attribute once; which of two values was meant is not
  // for dsdnc to guess.
  if (std::ranges::any_of(o.attributes, [name](const auto& a) { return a.first == name; })) {
    return OptionError(kOption, value, "gives the attribute '" + std::string(name) + "' twice");
  }
  const std::string_view text = value.substr(equals + 1);
  if (Status checked = CheckFileText(kOption, value, {"a value", "has a value that "}, text);
      !checked.ok()) {
    return checked;
  }
  o.attributes.emplace_back(std::string(name), std::string(text));
  return Status::Ok();
}

Status TakeDropTemperature(std::string_view value, NcOptions& o) {
  const std::optional<float> t = ParseNumber(value, -20.0f, 50.0f);
  if (!t) return OptionError("--drop-temperature", value, "is not a number from -20 to 50");
  o.drop_temperature = *t;
  return Status::Ok();
}

Status TakeNothing(std::string_view /*value*/, NcOptions& /*options*/) { return Status::Ok(); }

// An option and what its value does to the options of the run; a new option
// is one entry here.
struct NcOption {
  Option option;
  Status (*take)(std::string_view value, NcOptions& options);
  bool shapes_file;  // recorded in the files' history
};

constexpr NcOption kNcOptions[] = {
    {{.name = "--output-dir",
      .value = "DIR",
      .missing = "a folder name must follow",
      .help = "write the files into the existing folder DIR; DIR may\nhold {station}, {year} "
              "and {month} (the station name,\nthe day's year and month): the folder before "
              "the first\nof them must exist, the others are made as needed"},
     TakeOutputDir,
     false},
    {{.name = "--skip-existing", .help = "skip a FILE whose two files exist and are newer than it"},
     TakeSkipExisting,
     false},
    {{.name = "--manifest",
      .value = "FILE",
      .missing = "a file name must follow",
      .help = "write one tab-separated line per FILE into FILE:\nthe raw file, ok, skipped "
              "or failed, the two files\nand the error line"},
     TakeManifest,
     false},
    {{.name = "--date",
      .value = "YYYY-MM-DD",
      .missing = "a date must follow",
      .help = "the day of the time axis, in place of the header's date\n(for one FILE only)"},
     TakeDate,
     true},
    {{.name = "--date-from-name",
      .help = "each FILE's day from the date YYYY-MM-DD or YYYYMMDD in\nits name, in place of the "
              "header's date"},
     TakeDateFromName,
     true},
    {{.name = "--station",
      .value = "NAME",
      .missing = "a station name must follow",
      .help = "station name (variable station_name)"},
     TakeStation,
     true},
    {{.name = "--latitude",
      .value = "DEG",
      .missing = "a latitude must follow",
      .help = "station latitude, degrees north (variable lat)"},
     TakeLatitude,
     true},
    {{.name = "--longitude",
      .value = "DEG",
      .missing = "a longitude must follow",
      .help = "station longitude, degrees east (variable lon)"},
     TakeLongitude,
     true},
    {{.name = "--altitude",
      .value = "M",
      .missing = "an altitude must follow",
      .help = "station altitude, m (variable alt)"},
     TakeAltitude,
     true},
    {{.name = "--attribute",
      .value = "NAME=VALUE",
      .missing = "NAME=VALUE must follow",
      .repeatable = true,
      .help = "a global text attribute (may be repeated)"},
     TakeAttribute,
     true},
    {{.name = "--drop-temperature",
      .value = "DEG_C",
      .missing = "a temperature must follow",
      .help = "temperature of the drops for the radar bands' scattering,\ndegrees C from -20 to 50 "
              "(default 10)"},
     TakeDropTemperature,
     true},
    {{.name = "--help", .help = "show this help and exit"}, TakeNothing, false},
    {{.name = "--version", .help = "show the name and version and exit"}, TakeNothing, false},
};

constexpr auto kOptions = [] {
  std::array<Option, std::size(kNcOptions)> options{};
  // `!=`: cppcheck reads `i < options...` as the start of a template's
  // argument list and stops at a syntax error.
  for (std::size_t i = 0; i != options.size(); ++i) options[i] = kNcOptions[i].option;
  return options;
}();

const NcOption& Entry(const Option* option) {
  return kNcOptions[static_cast<std::size_t>(option - kOptions.data())];
}

// `text` as one word of a command line for a POSIX shell.
std::string ShellWord(std::string_view text) {
  const bool plain = !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("+,-./:=_@%").find(c) != std::string_view::npos;
  });
  if (plain) return std::string(text);
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The options that shaped the files, as a command line would give them.
std::string ShapingOptions(const Arguments& arguments) {
  std::string text;
  for (const Arguments::Given& given : arguments.given()) {
    if (!Entry(given.option).shapes_file) continue;
    text += ' ';
    text += given.option->name;
    text += ' ';
    text += ShellWord(given.value);
  }
  return text;
}

std::string Quantities(const DayDate& date) {
  std::string month = std::to_string(date.monat);
  if (date.monat == 0) month += " (no known month name)";
  return "day " + std::to_string(date.itag) + ", month " + month + ", year " +
         std::to_string(date.jahr);
}

using DayFileNames = std::array<std::string, kAveragingLengths.size()>;

// The names of the two day files of the raw minute file `indsn` in `folder`
// ("" for beside it).
DayFileNames DayFileNamesOf(std::string_view indsn, std::string_view folder) {
  DayFileNames names;
  for (std::size_t p = 0; p < kAveragingLengths.size(); ++p) {
    names[p] = NcResultName(indsn, kAveragingLengths[p], folder);
  }
  return names;
}

// The raw minute files of the FILEs; names that cannot be completed fail
// on their own, in their turn.
RunInputs InputsOf(const NcOptions& options) {
  RunInputs inputs;
  for (const std::string& file : options.files) {
    Result<std::string> indsn = CompleteArgument(file);
    if (indsn.ok()) inputs.Add(std::string(OpenName(indsn.value())));
  }
  return inputs;
}

// Fails when the manifest or a day file of one of the FILEs is one of their
// raw minute files. Day files whose folder takes the day's date are known
// only once the day's header is, and are checked then.
Status CheckNoInputWrittenOver(const NcOptions& options, const RunInputs& inputs,
                               const std::optional<OutputLayout>& layout) {
  if (options.manifest) {
    if (Status status = inputs.CheckOutput(*options.manifest); !status.ok()) return status;
  }
  if (layout && layout->needs_date()) return Status::Ok();
  const std::string folder = layout ? layout->Folder(0, 0) : std::string();
  for (const std::string& file : options.files) {
    Result<std::string> indsn = CompleteArgument(file);
    if (!indsn.ok()) continue;
    if (Status status = inputs.CheckOutputs(DayFileNamesOf(indsn.value(), folder)); !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

// The header's date as a calendar's fields (month 0 when no month name
// matched, which no calendar date has).
CalendarDate HeaderDate(const DayDate& date) { return {date.jahr, date.monat, date.itag}; }

// The failure of a day without a calendar date for its time axis.
Status NoCalendarDate(const std::string& name, bool has_date, const DayDate& date) {
  const std::string problem =
      has_date ? "the header's date (" + Quantities(date) + ") is not a calendar date"
               : "the file has no date line";
  return FileError("date", name, problem + "; give the day with --date YYYY-MM-DD");
}

// The failure of --date-from-name on a name without a date.
Status NoDateInName(const std::string& name) {
  return Status::Error("'" + Printable(name) +
                       "': the name holds no date YYYY-MM-DD or YYYYMMDD of a day, which "
                       "--date-from-name takes");
}

// Takes the header's date and nothing else of the input phase.
class DateOnly : public InputReporter {
 public:
  DateOnly() : InputReporter(false) {}
  void HeaderLine(std::int64_t /*number*/, std::string_view /*text*/) override {}
  void Date(const DayDate& /*date*/) override {}
  void TestSignal(std::int32_t /*hour*/, std::int32_t /*minute*/, std::int32_t /*itest*/,
                  std::int32_t /*ntot*/) override {}
  void Warning(std::int64_t /*line_number*/, std::string_view /*text*/) override {}
  void MinuteLine(const MinuteLineEvent& /*event*/) override {}
  void LineSkipped(std::int64_t /*line_number*/, SkipReason /*reason*/) override {}
};

// The date of the header of the raw minute file `name` alone, read before
// the day is; fails without a calendar date.
Result<CalendarDate> HeaderDateOf(const std::string& name) {
  Result<OpenedFile> raw = OpenRawMinuteFile(name);
  if (!raw.ok()) return raw.status();
  LineReader reader(raw.value().get());
  DateOnly reporter;
  std::string_view line;
  int read = 0;
  while (read < 3 && reader.Next(line) == LineReader::Outcome::kLine) ++read;
  const bool has_date = read == 3;
  const DayDate date = has_date ? ReadDate(line, reporter) : DayDate{};
  if (!has_date || !IsCalendarDate(HeaderDate(date))) return NoCalendarDate(name, has_date, date);
  return HeaderDate(date);
}

// Everything one day owns while it is evaluated.
struct DayState {
  DayGrid grid;
  DayRecord record;
};

// What became of one FILE, for the manifest and the count.
struct DayDone {
  std::string raw;                   // the name as opened
  std::vector<std::string> results;  // empty while they are not known
  bool skipped = false;
};

class NcRun {
 public:
  NcRun(const NcOptions& options, const ProgramOutput& output, const RunInputs& inputs,
        const std::optional<OutputLayout>& layout)
      : options_(options),
        output_(output),
        inputs_(inputs),
        layout_(layout),
        tables_(BuildClassTables()),
        classes_(FileClasses(tables_)),
        scattering_(classes_, static_cast<double>(options.drop_temperature)) {}

  // Evaluates one FILE argument and writes its two files, or skips it when
  // they are up to date; refuses a FILE whose files an earlier one wrote,
  // and claims its own.
  Status Day(const std::string& argument, ResultClaims& claimed, DayDone& done);

 private:
  // The folder of the day's files ("" for beside the input).
  Result<std::string> ResultFolder(const std::string& name) const;
  Status ReadRawFile(const std::string& name, DayState& day);
  // What the files tell besides the evaluation; fails without a calendar
  // date for the time axis.
  Status Describe(const std::string& name, const DayRecord& record,
                  FileDescription& description) const;
  // Both passes, their console summaries and their files.
  Status EvaluatePasses(const DayFileNames& names, const DayState& day,
                        const FileDescription& description);

  const NcOptions& options_;
  const ProgramOutput& output_;
  const RunInputs& inputs_;
  const std::optional<OutputLayout>& layout_;
  ClassTables tables_;
  // The class geometry of the files and its scattering in every radar
  // band, computed once for all days.
  std::vector<physics::SizeClass> classes_;
  BandScattering scattering_;
};

Result<std::string> NcRun::ResultFolder(const std::string& name) const {
  if (!layout_) return std::string();
  if (!layout_->needs_date()) return layout_->Folder(0, 0);
  CalendarDate date;
  if (options_.date) {
    date = *options_.date;
  } else if (options_.date_from_name) {
    const std::optional<CalendarDate> named = DateInName(name);
    if (!named) return NoDateInName(name);
    date = *named;
  } else {
    // The header alone: the folder is known before the day is read.
    Result<CalendarDate> header = HeaderDateOf(name);
    if (!header.ok()) return header.status();
    date = header.value();
  }
  return layout_->Folder(date.year, date.month);
}

Status NcRun::ReadRawFile(const std::string& name, DayState& day) {
  Result<OpenedFile> raw = OpenRawMinuteFile(name);
  if (!raw.ok()) return raw.status();
  LineReader reader(raw.value().get());
  ConsoleReporter console(output_.out(), output_.err(), name);
  DayRecorder recorder(console, day.record);
  DayDate date;
  const Status status = ReadDay(reader, tables_, day.grid, date, recorder);
  if (!status.ok()) {
    return Status::Error("cannot read '" + Printable(name) + "': " + status.message());
  }
  return Status::Ok();
}

Status NcRun::Describe(const std::string& name, const DayRecord& record,
                       FileDescription& description) const {
  // Text in a netCDF file is UTF-8; a name in another encoding is stored
  // with its ill-formed bytes replaced.
  description.input_file = ValidUtf8(OwnName(name));
  description.version = std::string(ProjectVersion());
  description.history =
      "dsdnc" + options_.shaping_options + ": evaluated " + description.input_file;
  description.station = options_.station;
  description.attributes = options_.attributes;
  description.drop_temperature = options_.drop_temperature;
  const CalendarDate header = HeaderDate(record.date);
  const std::optional<CalendarDate> named = DateInName(name);
  if (options_.date_from_name && !named) return NoDateInName(name);
  description.date = options_.date ? *options_.date : options_.date_from_name ? *named : header;
  if (named && record.has_date && IsCalendarDate(header) && *named != header) {
    // A warning that cannot be written does not fail the day.
    (void)std::fprintf(output_.err(),
                       "%s: warning: the name's date %s differs from the header's date %s; the "
                       "files are of %s\n",
                       Printable(name).c_str(), IsoDate(*named).c_str(), IsoDate(header).c_str(),
                       IsoDate(description.date).c_str());
  }
  if (IsCalendarDate(description.date)) return Status::Ok();
  return NoCalendarDate(name, record.has_date, record.date);
}

Status NcRun::EvaluatePasses(const DayFileNames& names, const DayState& day,
                             const FileDescription& description) {
  ConsoleSummary console(output_.out());
  std::vector<PassRecord> passes;
  std::vector<DsdRecord> dsds;
  passes.reserve(kAveragingLengths.size());
  for (const std::int32_t k : kAveragingLengths) {
    PassRecord& pass = passes.emplace_back(k);
    PassRecorder recorder(pass);
    const std::array<PassSink*, 2> sinks = {&console, &recorder};
    if (Status status = EvaluatePass(day.grid, tables_, k, sinks); !status.ok()) return status;
    dsds.push_back(RecordDsd(pass, classes_, scattering_));
  }
  // Temporaries of these names that a killed run left behind go first.
  for (const std::string& name : names) static_cast<void>(RemoveStaleTemporaries(name));
  // Both files of the day take their names together, or neither does.
  OutputFileSet set;
  for (std::size_t p = 0; p < kAveragingLengths.size(); ++p) {
    Result<OutputFile*> file = set.Add(names[p]);
    if (!file.ok()) return file.status();
    if (Status status =
            WritePassFile(*file.value(), tables_, day.record, passes[p], dsds[p], description);
        !status.ok()) {
      return status;
    }
  }
  return set.Commit();
}

Status NcRun::Day(const std::string& argument, ResultClaims& claimed, DayDone& done) {
  Result<std::string> indsn = CompleteArgument(argument);
  if (!indsn.ok()) return indsn.status();
  const std::string name(OpenName(indsn.value()));
  done.raw = name;
  Result<std::string> folder = ResultFolder(name);
  if (!folder.ok()) return folder.status();
  const DayFileNames names = DayFileNamesOf(indsn.value(), folder.value());
  done.results.assign(names.begin(), names.end());
  if (layout_ && layout_->needs_date()) {
    if (Status status = inputs_.CheckOutputs(names); !status.ok()) return status;
  }
  if (Status status = claimed.Check(name, names); !status.ok()) return status;
  if (options_.skip_existing && ResultsUpToDate(name, names)) {
    claimed.Claim(name, names);
    done.skipped = true;
    output_.Say("skipped: '" + Printable(names[0]) + "' and '" + Printable(names[1]) +
                "' are newer than '" + Printable(name) + "'\n");
    return Status::Ok();
  }
  const auto day = std::make_unique<DayState>();
  if (Status status = ReadRawFile(name, *day); !status.ok()) return status;
  // From here on, files of this day may be written.
  claimed.Claim(name, names);
  FileDescription description;
  if (Status status = Describe(name, day->record, description); !status.ok()) return status;
  if (layout_) {
    if (Status status = layout_->MakeFolders(folder.value()); !status.ok()) return status;
  }
  return EvaluatePasses(names, *day, description);
}

// Finishes one FILE: its failure, or console lines and warnings that could
// not be written, give its error line, which comes back.
Status FinishDay(const Status& day, const ProgramOutput& output) {
  Status result = day;
  if (result.ok()) result = output.FlushConsole();
  if (result.ok()) result = output.FlushWarnings();
  if (!result.ok()) output.Fail(result);
  return result;
}

// The manifest of the run, its name claimed so that no day's file replaces
// it.
Result<std::unique_ptr<RunManifest>> CreateManifest(const NcOptions& options,
                                                    ResultClaims& claimed) {
  Result<std::unique_ptr<RunManifest>> created = RunManifest::Create(*options.manifest);
  if (!created.ok()) return created.status();
  const std::string manifest_name[] = {*options.manifest};
  claimed.Claim("--manifest", manifest_name);
  return created;
}

// The days of a run by what became of them.
struct DayTally {
  int written = 0;
  int skipped = 0;
  int failed = 0;

  RunManifest::Outcome Count(const Status& day, const DayDone& done) {
    if (!day.ok()) {
      ++failed;
      return RunManifest::Outcome::kFailed;
    }
    if (done.skipped) {
      ++skipped;
      return RunManifest::Outcome::kSkipped;
    }
    ++written;
    return RunManifest::Outcome::kOk;
  }

  // The console's last line of a run that counts its days.
  std::string Line() const {
    return "days: " + std::to_string(written) + " written, " + std::to_string(skipped) +
           " skipped, " + std::to_string(failed) + " failed\n";
  }
};

// The manifest line of one FILE; a failure to write it comes back from the
// manifest's Commit().
void RecordDay(RunManifest& manifest, const std::string& file, RunManifest::Outcome outcome,
               const Status& day, DayDone& done) {
  if (done.results.empty()) done.results.resize(kAveragingLengths.size());
  const std::string error_line =
      day.ok() ? std::string() : std::string(kProgram) + ": error: " + day.message();
  static_cast<void>(
      manifest.Add(done.raw.empty() ? file : done.raw, outcome, done.results, error_line));
}

}  // namespace

Result<NcOptions> ParseNcOptions(const std::vector<std::string_view>& args) {
  Result<Arguments> arguments = ParseArguments(kOptions, args);
  if (!arguments.ok()) return arguments.status();
  NcOptions options;
  options.help = arguments.value().Has("--help");
  options.version = arguments.value().Has("--version");
  if (options.help || options.version) return options;
  for (const Arguments::Given& given : arguments.value().given()) {
    const NcOption& entry = Entry(given.option);
    if (Status status = entry.take(given.value, options); !status.ok()) {
      return status;
    }
  }
  options.files = arguments.value().files();
  if (options.files.empty()) return Status::Error("no raw minute file given");
  if (options.date && options.date_from_name) {
    return Status::Error("--date and --date-from-name both give the day's date: give one");
  }
  if (options.date && options.files.size() > 1) {
    return Status::Error("--date gives one day its date, but " +
                         std::to_string(options.files.size()) +
                         " FILEs are given: each would get it in place of its own");
  }
  options.shaping_options = ShapingOptions(arguments.value());
  return options;
}

int RunDsdnc(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err) {
  const ProgramOutput output(kProgram, out, err);
  Result<NcOptions> parsed = ParseNcOptions(args);
  if (!parsed.ok()) return output.FailUsage(parsed.status());
  const NcOptions& options = parsed.value();
  if (options.help) {
    return output.Show(std::string(kUsageStart) + OptionsHelp(kOptions) + std::string(kUsageEnd));
  }
  if (options.version) return output.Show("dsdnc " + std::string(ProjectVersion()) + "\n");
  std::optional<OutputLayout> layout;
  if (options.output_dir) {
    Result<OutputLayout> parsed_layout =
        OutputLayout::Parse(*options.output_dir, options.station.name);
    if (!parsed_layout.ok()) return output.FailUsage(parsed_layout.status());
    layout = std::move(parsed_layout.value());
    if (Status status = CheckOutputFolder(layout->base_folder()); !status.ok()) {
      return output.Fail(status);
    }
  }
  const RunInputs inputs = InputsOf(options);
  if (Status status = CheckNoInputWrittenOver(options, inputs, layout); !status.ok()) {
    return output.FailUsage(status);
  }
  ResultClaims claimed;
  std::unique_ptr<RunManifest> manifest;
  if (options.manifest) {
    Result<std::unique_ptr<RunManifest>> created = CreateManifest(options, claimed);
    if (!created.ok()) return output.Fail(created.status());
    manifest = std::move(created.value());
  }
  NcRun run(options, output, inputs, layout);
  DayTally tally;
  for (const std::string& file : options.files) {
    if (options.files.size() > 1) output.Heading(ArgumentOpenName(file));
    DayDone done;
    const Status day = FinishDay(run.Day(file, claimed, done), output);
    const RunManifest::Outcome outcome = tally.Count(day, done);
    if (manifest) RecordDay(*manifest, file, outcome, day, done);
  }
  int exit_status = tally.failed > 0 ? kExitFailure : kExitOk;
  if (manifest) {
    // A line that could not be written comes back from Commit().
    if (Status status = manifest->Commit(); !status.ok()) exit_status = output.Fail(status);
  }
  if (options.skip_existing || options.manifest) {
    output.Say(tally.Line());
    if (Status status = output.FlushConsole(); !status.ok()) exit_status = output.Fail(status);
  }
  return exit_status;
}

}  // namespace dsdeval
