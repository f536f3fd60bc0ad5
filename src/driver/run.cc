#include "driver/run.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "driver/console.h"
#include "evaluation/interval_evaluation.h"
#include "grid/day_grid.h"
#include "input/raw_file.h"
#include "report/result_files.h"
#include "tables/class_tables.h"

namespace dsdeval {

namespace {

constexpr int kFailure = 1;

// Everything a run owns, alive from its start to its end.
struct RunState {
  ClassTables tables;
  DayGrid grid;
  DayDate date;
  std::string indsn;
  std::array<ResultFiles, 2> passes;
};

class Run {
 public:
  Run(std::FILE* in, std::FILE* out, std::FILE* err) : in_(in), out_(out), err_(err) {}

  int Execute();

 private:
  int Fail(std::string_view message);
  void Say(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }
  bool AskForName();
  int EvaluatePass(ResultFiles& files, std::int32_t k);
  int Finish();

  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  // Not value-initialized: every member starts zeroed by its own
  // initializers, and the day grid is not worth zeroing twice.
  std::unique_ptr<RunState> state_{new RunState};
};

int Run::Fail(std::string_view message) {
  std::fflush(out_);
  std::string line = "dsdeval: error: ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
  return kFailure;
}

bool Run::AskForName() {
  Say(FreeFormLine().Text("Eingabedatei ?").Finish());
  std::fflush(out_);
  std::string typed;
  const ConsoleRead read = ReadTypedLine(in_, typed);
  if (read != ConsoleRead::kLine) return false;
  state_->indsn = CompleteName(TypedName(typed));
  Say(FreeFormLine().Text(EchoText(state_->indsn)).Finish());
  return true;
}

int Run::EvaluatePass(ResultFiles& files, std::int32_t k) {
  RunState& s = *state_;
  std::string error = files.Open(s.indsn, k, s.tables);
  if (!error.empty()) return Fail(error);
  PassTotals totals;
  IntervalValues values;
  for (std::int32_t first = 0; first < kMinutesPerDay; first += k) {
    if (!EvaluateInterval(s.grid, s.tables, k, first, values, totals)) continue;
    error = files.WriteRecords(s.date, values, totals);
    if (!error.empty()) return Fail(error);
  }
  FitZr(totals);
  const std::string block = SummaryBlock(k, totals);
  Say("\n");
  Say(block);
  error = files.WriteSummary(block);
  if (!error.empty()) return Fail(error);
  return 0;
}

int Run::Finish() {
  for (ResultFiles& files : state_->passes) {
    const std::string error = files.Close();
    if (!error.empty()) return Fail(error);
  }
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    return Fail(std::string("cannot write to standard output: ") +
                std::strerror(errno != 0 ? errno : EIO));
  }
  return 0;
}

int Run::Execute() {
  RunState& s = *state_;
  s.tables = BuildClassTables();
  if (!AskForName()) {
    if (std::ferror(in_)) return Fail("cannot read the file name from standard input");
    return Fail("no file name given on standard input");
  }
  const std::string refusal = NameRefusal(s.indsn);
  if (!refusal.empty()) return Fail(refusal);

  const std::string name(OpenName(s.indsn));
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!raw) return Fail("cannot open '" + name + "': " + std::strerror(errno));
  {
    // The reader's block goes back to the heap before the result files
    // take their buffers from it.
    LineReader reader(raw.get());
    const InputSinks sinks{out_, err_, name};
    int read_error = 0;
    if (ReadDay(reader, s.tables, s.grid, s.date, sinks, read_error) == InputStatus::kReadError) {
      return Fail("cannot read '" + name + "': " + std::strerror(read_error));
    }
  }

  std::int32_t k = 1;
  for (ResultFiles& files : s.passes) {
    if (const int status = EvaluatePass(files, k); status != 0) return status;
    k += 4;
  }
  return Finish();
}

}  // namespace

int RunDsdeval(std::FILE* in, std::FILE* out, std::FILE* err) {
  return Run(in, out, err).Execute();
}

}  // namespace dsdeval
