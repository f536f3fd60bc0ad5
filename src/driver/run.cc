#include "driver/run.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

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

constexpr int kFailure = 1;
constexpr std::array<std::int32_t, 2> kPassLengths = {1, 5};

// Everything a run owns, alive from its start to its end.
struct RunState {
  ClassTables tables;
  DayGrid grid;
  DayDate date;
  std::string indsn;
  std::array<ResultFiles, 2> passes;
  OutputFileSet results;  // the six files, taking their names together
};

class Run {
 public:
  Run(std::FILE* in, std::FILE* out, std::FILE* err) : in_(in), out_(out), err_(err) {}

  int Execute();

 private:
  Status AskForName();
  Status ReadRawFile(const std::string& name);
  Status EvaluatePasses();
  Status Finish();
  int Fail(const Status& status);
  void Say(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }

  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  // Not value-initialized: every member starts zeroed by its own
  // initializers, and the day grid is not worth zeroing twice.
  std::unique_ptr<RunState> state_{new RunState};
};

int Run::Fail(const Status& status) {
  std::fflush(out_);
  std::string line = "dsdeval: error: ";
  line += status.message();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
  return kFailure;
}

Status Run::AskForName() {
  Say(FreeFormLine().Text("Eingabedatei ?").Finish());
  std::fflush(out_);
  std::string typed;
  switch (ReadTypedLine(in_, typed)) {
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

Status Run::ReadRawFile(const std::string& name) {
  RunState& s = *state_;
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!raw) return Status::Error("cannot open '" + name + "': " + std::strerror(errno));
  // The reader's block goes back to the heap before the result files take
  // their buffers from it.
  LineReader reader(raw.get());
  ConsoleReporter reporter(out_, err_, name);
  const Status status = ReadDay(reader, s.tables, s.grid, s.date, reporter);
  if (!status.ok()) return Status::Error("cannot read '" + name + "': " + status.message());
  return Status::Ok();
}

Status Run::EvaluatePasses() {
  RunState& s = *state_;
  ConsoleSummary console(out_);
  for (std::size_t p = 0; p < kPassLengths.size(); ++p) {
    const std::int32_t k = kPassLengths[p];
    ResultFiles::Names names;
    for (std::size_t f = 0; f < names.size(); ++f) {
      names[f] = ResultName(s.indsn, k, kResultSuffixes[f]);
    }
    if (Status status = s.passes[p].Open(names, s.date, s.tables, s.results); !status.ok()) {
      return status;
    }
    const std::array<PassSink*, 2> sinks = {&console, &s.passes[p]};
    if (Status status = EvaluatePass(s.grid, s.tables, k, sinks); !status.ok()) return status;
  }
  return Status::Ok();
}

Status Run::Finish() {
  if (Status status = state_->results.Commit(); !status.ok()) return status;
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    return Status::Error(std::string("cannot write to standard output: ") +
                         std::strerror(errno != 0 ? errno : EIO));
  }
  // Warnings that did not reach the user make the run a failure too.
  errno = 0;
  if (std::fflush(err_) != 0 || std::ferror(err_)) {
    return Status::Error(std::string("cannot write the warnings to standard error: ") +
                         std::strerror(errno != 0 ? errno : EIO));
  }
  return Status::Ok();
}

int Run::Execute() {
  state_->tables = BuildClassTables();
  if (Status status = AskForName(); !status.ok()) return Fail(status);
  if (Status status = ReadRawFile(std::string(OpenName(state_->indsn))); !status.ok()) {
    return Fail(status);
  }
  if (Status status = EvaluatePasses(); !status.ok()) return Fail(status);
  if (Status status = Finish(); !status.ok()) return Fail(status);
  return 0;
}

}  // namespace

int RunDsdeval(std::FILE* in, std::FILE* out, std::FILE* err) {
  return Run(in, out, err).Execute();
}

}  // namespace dsdeval
