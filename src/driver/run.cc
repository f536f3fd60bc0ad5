#include "driver/run.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/printable.h"
#include "command/output_folder.h"
#include "command/program_output.h"
#include "command/raw_minute_file.h"
#include "command/result_claims.h"
#include "command/run_inputs.h"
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

constexpr std::string_view kProgram = "dsdeval";

using PassNames = std::array<ResultFiles::Names, 2>;

// The six result names of the raw minute file `indsn`, by pass.
PassNames ResultNamesOf(std::string_view indsn, std::string_view output_dir) {
  PassNames names;
  for (std::size_t p = 0; p < kAveragingLengths.size(); ++p) {
    for (std::size_t f = 0; f < kResultSuffixes.size(); ++f) {
      names[p][f] = ResultName(indsn, kAveragingLengths[p], kResultSuffixes[f], output_dir);
    }
  }
  return names;
}

// Fails when a result file of one of the days `indsns` is one of their raw
// minute files.
Status CheckNoInputWrittenOver(std::span<const std::string> indsns, std::string_view output_dir) {
  RunInputs inputs;
  for (const std::string& indsn : indsns) inputs.Add(std::string(OpenName(indsn)));
  for (const std::string& indsn : indsns) {
    for (const ResultFiles::Names& names : ResultNamesOf(indsn, output_dir)) {
      if (Status status = inputs.CheckOutputs(names); !status.ok()) return status;
    }
  }
  return Status::Ok();
}

// Everything a run owns, alive from its start to its end.
struct RunState {
  ClassTables tables;
  DayGrid grid;
  DayDate date;
  std::string indsn;
  PassNames names;
  std::array<ResultFiles, 2> passes;
  OutputFileSet results;  // the six files, taking their names together
};

// The evaluation of one day.
class Run {
 public:
  Run(const ProgramOutput& output, std::string_view output_dir)
      : output_(output), out_(output.out()), err_(output.err()), output_dir_(output_dir) {}

  // The console dialogue: the name is asked for on `in`.
  int Dialogue(std::FILE* in);
  // A FILE of the command line; `claimed` holds the results of the earlier
  // ones and gets this one's, when it is given.
  int Argument(std::string_view arg, ResultClaims* claimed);

 private:
  Status AskForName(std::FILE* in);
  void NameResults();
  Status ReadRawFile(const std::string& name);
  Status EvaluatePasses();
  Status Finish();
  int Fail(const Status& status) { return output_.Fail(status); }
  void Say(std::string_view text) { output_.Say(text); }

  const ProgramOutput& output_;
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

void Run::NameResults() { state_->names = ResultNamesOf(state_->indsn, output_dir_); }

Status Run::ReadRawFile(const std::string& name) {
  RunState& s = *state_;
  Result<OpenedFile> raw = OpenRawMinuteFile(name);
  if (!raw.ok()) return raw.status();
  // The reader's block goes back to the heap before the result files take
  // their buffers from it.
  LineReader reader(raw.value().get());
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
  for (std::size_t p = 0; p < kAveragingLengths.size(); ++p) {
    if (Status status = s.passes[p].Open(s.names[p], s.date, s.tables, s.results); !status.ok()) {
      return status;
    }
    const std::array<PassSink*, 2> sinks = {&console, &s.passes[p]};
    if (Status status = EvaluatePass(s.grid, s.tables, kAveragingLengths[p], sinks); !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

Status Run::Finish() {
  if (Status status = state_->results.Commit(); !status.ok()) return status;
  if (Status status = output_.FlushConsole(); !status.ok()) return status;
  // Warnings that did not reach the user make the run a failure too.
  return output_.FlushWarnings();
}

int Run::Dialogue(std::FILE* in) {
  state_->tables = BuildClassTables();
  if (Status status = AskForName(in); !status.ok()) return Fail(status);
  NameResults();
  const std::string indsn[] = {state_->indsn};
  if (Status status = CheckNoInputWrittenOver(indsn, output_dir_); !status.ok()) {
    return output_.FailUsage(status);
  }
  if (Status status = ReadRawFile(std::string(OpenName(state_->indsn))); !status.ok()) {
    return Fail(status);
  }
  if (Status status = EvaluatePasses(); !status.ok()) return Fail(status);
  if (Status status = Finish(); !status.ok()) return Fail(status);
  return kExitOk;
}

int Run::Argument(std::string_view arg, ResultClaims* claimed) {
  RunState& s = *state_;
  s.tables = BuildClassTables();
  Result<std::string> completed = CompleteArgument(arg);
  if (!completed.ok()) return Fail(completed.status());
  s.indsn = std::move(completed).value();
  NameResults();
  const std::string raw_file(OpenName(s.indsn));
  if (claimed != nullptr) {
    for (const ResultFiles::Names& names : s.names) {
      if (Status status = claimed->Check(raw_file, names); !status.ok()) return Fail(status);
    }
  }
  if (Status status = ReadRawFile(raw_file); !status.ok()) return Fail(status);
  if (claimed != nullptr) {
    // From here on, files of this day may be written.
    for (const ResultFiles::Names& names : s.names) claimed->Claim(raw_file, names);
  }
  if (Status status = EvaluatePasses(); !status.ok()) return Fail(status);
  if (Status status = Finish(); !status.ok()) return Fail(status);
  return kExitOk;
}

// The folder for the result files; empty: beside each raw minute file.
std::string_view OutputDir(const CommandLine& command) {
  return command.output_dir ? std::string_view(*command.output_dir) : std::string_view();
}

int EvaluateFiles(const CommandLine& command, const ProgramOutput& output) {
  const std::string_view output_dir = OutputDir(command);
  const bool several = command.files.size() > 1;
  ResultClaims claimed;
  int exit_status = kExitOk;
  for (const std::string& file : command.files) {
    // Out before the warnings of the file, which go unbuffered to standard
    // error.
    if (several) output.Heading(ArgumentOpenName(file));
    if (Run(output, output_dir).Argument(file, several ? &claimed : nullptr) != kExitOk) {
      exit_status = kExitFailure;
    }
  }
  return exit_status;
}

}  // namespace

int RunDsdeval(std::FILE* in, std::FILE* out, std::FILE* err) {
  const ProgramOutput output(kProgram, out, err);
  return Run(output, {}).Dialogue(in);
}

int RunDsdevalCommand(const std::vector<std::string_view>& args, std::FILE* in, std::FILE* out,
                      std::FILE* err) {
  const ProgramOutput output(kProgram, out, err);
  CommandLine command;
  if (Status status = ParseCommandLine(args, command); !status.ok()) {
    return output.FailUsage(status);
  }
  switch (command.action) {
    case CommandLine::Action::kHelp:
      return output.Show(HelpText());
    case CommandLine::Action::kVersion:
      return output.Show(VersionText());
    case CommandLine::Action::kEvaluate:
      break;
  }
  if (command.output_dir) {
    if (Status status = CheckOutputFolder(*command.output_dir); !status.ok()) {
      return output.Fail(status);
    }
  }
  if (command.files.empty()) return Run(output, OutputDir(command)).Dialogue(in);
  // Names that cannot be completed fail on their own, when their turn comes.
  std::vector<std::string> indsns;
  for (const std::string& file : command.files) {
    if (Result<std::string> indsn = CompleteArgument(file); indsn.ok()) {
      indsns.push_back(std::move(indsn).value());
    }
  }
  if (Status status = CheckNoInputWrittenOver(indsns, OutputDir(command)); !status.ok()) {
    return output.FailUsage(status);
  }
  return EvaluateFiles(command, output);
}

}  // namespace dsdeval
