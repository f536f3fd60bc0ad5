#include "driver/run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/printable.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "evaluation/pass.h"
#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "io/output_file_set.h"
#include "naming/file_names.h"
#include "report/console_report.h"
#include "report/result_files.h"
#include "tables/class_tables.h"

namespace dsdeval {

namespace {

constexpr std::array<std::int32_t, 2> kPassLengths = {1, 5};

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Writes the error line of a failure; returns the exit status.
int Fail(std::FILE* out, std::FILE* err, const Status& status) {
  std::fflush(out);
  std::string line = "dsdeval: error: ";
  line += status.message();
  line += '\n';
  Put(err, line);
  std::fflush(err);
  return kExitFailure;
}

Status FlushConsole(std::FILE* out) {
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) {
    return Status::Error(std::string("cannot write to standard output: ") +
                         std::strerror(errno != 0 ? errno : EIO));
  }
  return Status::Ok();
}

// The result files that earlier FILEs of the same command wrote, so that a
// later one does not replace them. Names are compared without their "."
// components and repeated '/', so that "./out/x" and "out//x" are seen to
// be "out/x"; ".." is left as it is, since the folder before it may be a
// link.
class ClaimedResults {
 public:
  // The raw minute file whose results `result` would replace, if any.
  const std::string* OwnerOf(std::string_view result) const {
    if (owners_.empty()) return nullptr;
    const auto found = owners_.find(Key(result));
    return found == owners_.end() ? nullptr : &found->second;
  }
  void Claim(std::string_view result, std::string_view raw_file) {
    owners_.emplace(Key(result), raw_file);
  }

 private:
  static std::string Key(std::string_view name) {
    std::string key = name.substr(0, 1) == "/" ? "/" : "";
    while (!name.empty()) {
      const std::size_t slash = std::min(name.find('/'), name.size());
      const std::string_view part = name.substr(0, slash);
      name.remove_prefix(std::min(slash + 1, name.size()));
      if (part.empty() || part == ".") continue;
      if (!key.empty() && key.back() != '/') key += '/';
      key += part;
    }
    return key;
  }

  std::map<std::string, std::string, std::less<>> owners_;
};

// Everything a run owns, alive from its start to its end.
struct RunState {
  ClassTables tables;
  DayGrid grid;
  DayDate date;
  std::string indsn;
  std::array<ResultFiles::Names, 2> names;
  std::array<ResultFiles, 2> passes;
  OutputFileSet results;  // the six files, taking their names together
};

// The evaluation of one day.
class Run {
 public:
  Run(std::FILE* out, std::FILE* err, std::string_view output_dir)
      : out_(out), err_(err), output_dir_(output_dir) {}

  // The console dialogue: the name is asked for on `in`.
  int Dialogue(std::FILE* in);
  // A FILE of the command line; `claimed` holds the results of the earlier
  // ones and gets this one's, when it is given.
  int Argument(std::string_view arg, ClaimedResults* claimed);

 private:
  Status AskForName(std::FILE* in);
  void NameResults();
  Status CheckClaims(const ClaimedResults& claimed) const;
  Status ReadRawFile(const std::string& name);
  Status EvaluatePasses();
  Status Finish();
  int Fail(const Status& status) { return dsdeval::Fail(out_, err_, status); }
  void Say(std::string_view text) { Put(out_, text); }

  std::FILE* out_;
  std::FILE* err_;
  std::string_view output_dir_;  // empty: beside the raw minute file
  // Not value-initialized: every member starts zeroed by its own
  // initializers, and the day grid is not worth zeroing twice.
  std::unique_ptr<RunState> state_{new RunState};
};

Status Run::AskForName(std::FILE* in) {
  Say(FreeFormLine().Text("Eingabedatei ?").Finish());
  std::fflush(out_);
  std::string typed;
  switch (ReadTypedLine(in, typed)) {
    case ConsoleRead::kError:
      return Status::Error("cannot read the file name from standard input");
    case ConsoleRead::kEnd:
      return Status::Error("no file name given on standard input");
    case ConsoleRead::kLine:
      break;
  }
  state_->indsn = CompleteName(TypedName(typed));
  Say(FreeFormLine().Text(EchoText(state_->indsn)).Finish());
  return CheckName(state_->indsn);
}

void Run::NameResults() {
  RunState& s = *state_;
  for (std::size_t p = 0; p < kPassLengths.size(); ++p) {
    for (std::size_t f = 0; f < kResultSuffixes.size(); ++f) {
      s.names[p][f] = ResultName(s.indsn, kPassLengths[p], kResultSuffixes[f], output_dir_);
    }
  }
}

Status Run::CheckClaims(const ClaimedResults& claimed) const {
  for (const ResultFiles::Names& names : state_->names) {
    for (const std::string& name : names) {
      if (const std::string* owner = claimed.OwnerOf(name)) {
        return Status::Error("'" + Printable(OpenName(state_->indsn)) +
                             "' is not evaluated: its result file '" + Printable(name) +
                             "' would replace that of '" + Printable(*owner) + "'");
      }
    }
  }
  return Status::Ok();
}

Status Run::ReadRawFile(const std::string& name) {
  RunState& s = *state_;
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!raw) {
    return Status::Error("cannot open '" + Printable(name) + "': " + std::strerror(errno));
  }
  // The reader's block goes back to the heap before the result files take
  // their buffers from it.
  LineReader reader(raw.get());
  ConsoleReporter reporter(out_, err_, name);
  const Status status = ReadDay(reader, s.tables, s.grid, s.date, reporter);
  if (!status.ok()) {
    return Status::Error("cannot read '" + Printable(name) + "': " + status.message());
  }
  return Status::Ok();
}

Status Run::EvaluatePasses() {
  RunState& s = *state_;
  ConsoleSummary console(out_);
  for (std::size_t p = 0; p < kPassLengths.size(); ++p) {
    if (Status status = s.passes[p].Open(s.names[p], s.date, s.tables, s.results); !status.ok()) {
      return status;
    }
    const std::array<PassSink*, 2> sinks = {&console, &s.passes[p]};
    if (Status status = EvaluatePass(s.grid, s.tables, kPassLengths[p], sinks); !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

Status Run::Finish() {
  if (Status status = state_->results.Commit(); !status.ok()) return status;
  if (Status status = FlushConsole(out_); !status.ok()) return status;
  // Warnings that did not reach the user make the run a failure too.
  errno = 0;
  if (std::fflush(err_) != 0 || std::ferror(err_)) {
    return Status::Error(std::string("cannot write the warnings to standard error: ") +
                         std::strerror(errno != 0 ? errno : EIO));
  }
  return Status::Ok();
}

int Run::Dialogue(std::FILE* in) {
  state_->tables = BuildClassTables();
  if (Status status = AskForName(in); !status.ok()) return Fail(status);
  NameResults();
  if (Status status = ReadRawFile(std::string(OpenName(state_->indsn))); !status.ok()) {
    return Fail(status);
  }
  if (Status status = EvaluatePasses(); !status.ok()) return Fail(status);
  if (Status status = Finish(); !status.ok()) return Fail(status);
  return kExitOk;
}

int Run::Argument(std::string_view arg, ClaimedResults* claimed) {
  RunState& s = *state_;
  s.tables = BuildClassTables();
  if (Status status = CompleteArgument(arg, s.indsn); !status.ok()) return Fail(status);
  NameResults();
  if (claimed != nullptr) {
    if (Status status = CheckClaims(*claimed); !status.ok()) return Fail(status);
  }
  const std::string raw_file(OpenName(s.indsn));
  if (Status status = ReadRawFile(raw_file); !status.ok()) return Fail(status);
  if (claimed != nullptr) {
    // From here on, files of this day may be written.
    for (const ResultFiles::Names& names : s.names) {
      for (const std::string& name : names) claimed->Claim(name, raw_file);
    }
  }
  if (Status status = EvaluatePasses(); !status.ok()) return Fail(status);
  if (Status status = Finish(); !status.ok()) return Fail(status);
  return kExitOk;
}

// The output folder must be a folder that exists: "DIR/." opens only then,
// and the system says why not otherwise.
Status CheckOutputDir(const std::string& dir) {
  errno = dir.empty() ? ENOENT : 0;
  std::FILE* folder = dir.empty() ? nullptr : std::fopen((dir + "/.").c_str(), "rb");
  if (folder != nullptr) {
    static_cast<void>(std::fclose(folder));  // opened for reading only
    return Status::Ok();
  }
  return Status::Error("cannot put the result files into '" + Printable(dir) +
                       "': " + std::strerror(errno != 0 ? errno : ENOTDIR));
}

// The line that names the file whose console lines follow.
std::string FileHeading(std::string_view arg) {
  std::string completed;
  const std::string_view name = CompleteArgument(arg, completed).ok() ? OpenName(completed) : arg;
  return "==> " + Printable(name) + " <==\n";
}

// The folder for the result files; empty: beside each raw minute file.
std::string_view OutputDir(const CommandLine& command) {
  return command.output_dir ? std::string_view(*command.output_dir) : std::string_view();
}

int EvaluateFiles(const CommandLine& command, std::FILE* out, std::FILE* err) {
  const std::string_view output_dir = OutputDir(command);
  const bool several = command.files.size() > 1;
  ClaimedResults claimed;
  int exit_status = kExitOk;
  for (const std::string& file : command.files) {
    if (several) {
      // Out before the warnings of the file, which go unbuffered to `err`.
      Put(out, FileHeading(file));
      std::fflush(out);
    }
    if (Run(out, err, output_dir).Argument(file, several ? &claimed : nullptr) != kExitOk) {
      exit_status = kExitFailure;
    }
  }
  return exit_status;
}

int Show(std::string_view text, std::FILE* out, std::FILE* err) {
  Put(out, text);
  if (Status status = FlushConsole(out); !status.ok()) return Fail(out, err, status);
  return kExitOk;
}

}  // namespace

int RunDsdeval(std::FILE* in, std::FILE* out, std::FILE* err) {
  return Run(out, err, {}).Dialogue(in);
}

int RunDsdevalCommand(const std::vector<std::string_view>& args, std::FILE* in, std::FILE* out,
                      std::FILE* err) {
  CommandLine command;
  if (Status status = ParseCommandLine(args, command); !status.ok()) {
    Put(err, "dsdeval: error: " + status.message() + "; see 'dsdeval --help'\n");
    std::fflush(err);
    return kExitUsage;
  }
  switch (command.action) {
    case CommandLine::Action::kHelp:
      return Show(HelpText(), out, err);
    case CommandLine::Action::kVersion:
      return Show(VersionText(), out, err);
    case CommandLine::Action::kEvaluate:
      break;
  }
  if (command.output_dir) {
    if (Status status = CheckOutputDir(*command.output_dir); !status.ok()) {
      return Fail(out, err, status);
    }
  }
  if (command.files.empty()) {
    return Run(out, err, OutputDir(command)).Dialogue(in);
  }
  return EvaluateFiles(command, out, err);
}

}  // namespace dsdeval
