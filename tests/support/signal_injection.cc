/*
 * Builds strace command lines that put a signal, an error or a delay at a chosen system call, and
 * runs whole batches of such cases. The With... functions run nothing: they write strace's options
 * and pass the command to UnderStrace(), which turns it into strace's trailing arguments.
 * CallsHolding() makes a plain traced run to learn call numbers,
 * EndingSignalsAtCreationsAndRenames() turns such numbers into cases, RunWithSignals() runs them,
 * and EndedAsSignalEnds() judges how a run ended.
 */
#include "support/signal_injection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/sanitizers.h"

namespace dsdtest {

namespace {

// `command` under strace with the options `strace_args` before it. The leak
// checker of a sanitized build cannot run in a traced process and would
// turn a normal exit into a failure of its own: it is left out there.
Command UnderStrace(Command command, std::vector<std::string> strace_args) {
  // The inherited options are kept and detect_leaks=0 goes last, because the sanitizer lets a
  // later setting override an earlier one: "a=1" becomes "a=1:detect_leaks=0".
  if (kSanitized) {
    const char* options = std::getenv("ASAN_OPTIONS");
    command.env.push_back(
        "ASAN_OPTIONS=" + (options != nullptr ? std::string(options) + ":" : std::string()) +
        "detect_leaks=0");
  }
  // The "--" ends strace's own options, so a program argument that begins with a dash is not taken
  // for one. Program and arguments are copied here, before the lines below overwrite both.
  strace_args.push_back("--");
  strace_args.push_back(command.program);
  strace_args.insert(strace_args.end(), command.args.begin(), command.args.end());
  command.program = kStrace;
  command.args = std::move(strace_args);
  return command;
}

}  // namespace

namespace {

bool EndsAsSignalEnds(const ProcessResult& run, int signal_number) {
  if (signal_number == SIGXFSZ) return run.exit_status == 0;
  if (run.signal == signal_number) return true;
  // For these three the sanitizer's own handler may print a report and exit with an error code, so
  // no signal shows in the result. The text "Sanitizer" in the error output tells that exit from
  // an ordinary failure of the program.
  const bool sanitizer_reports =
      signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE;
  return kSanitized && sanitizer_reports && run.exit_status > 0 &&
         run.err.find("Sanitizer") != std::string::npos;
}

}  // namespace

::testing::AssertionResult EndedAsSignalEnds(const ProcessResult& run, int signal_number) {
  if (EndsAsSignalEnds(run, signal_number)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "exit " << run.exit_status << ", signal " << run.signal << ": " << run.err;
}

std::string SignalAtCall::What() const {
  return std::string(calls) + " " + std::to_string(nth) + ", signal " +
         std::to_string(signal_number);
}

std::vector<SignalAtCall> EndingSignalsAtCreationsAndRenames(const std::vector<int>& creations,
                                                             int renames) {
  std::vector<SignalAtCall> signals;
  for (const int signal_number : kEndingSignals) {
    // Creations {2, 5} and 3 renames give 5 cases for each of the 17 signals, 85 in all; at a
    // creation only SIGXFSZ lets the run complete.
    for (const int nth : creations) {
      signals.push_back({kOpenCall, nth, signal_number, signal_number == SIGXFSZ});
    }
    for (int nth = 1; nth <= renames; ++nth) {
      signals.push_back({kRenameCalls, nth, signal_number, true});
    }
  }
  return signals;
}

std::vector<SignalledRun> RunWithSignals(
    const std::vector<SignalAtCall>& signals,
    const std::function<Command(const std::filesystem::path& dir)>& prepare) {
  std::vector<SignalledRun> runs;
  std::vector<Command> commands;
  for (const SignalAtCall& signal : signals) {
    // The run owns its folder through a pointer, so the folder stays in place while the vector
    // grows and lasts until the caller drops the run.
    runs.push_back({signal, std::make_unique<TempDir>(), {}});
    Command command = prepare(runs.back().dir->path());
    if (signal.signal_number == SIGALRM) command.timeout_seconds = 0;
    commands.push_back(WithSignalAtCall(command, signal.calls, signal.signal_number, signal.nth));
  }
  // Results are matched to runs by index, so `commands` must keep the order of `runs`.
  std::vector<ProcessResult> results = RunProcesses(commands, 12);
  for (std::size_t i = 0; i < runs.size(); ++i) runs[i].result = std::move(results[i]);
  return runs;
}

std::string RenameFailure::What() const {
  return std::string(error_name) + " at rename " + std::to_string(nth) +
         (earlier ? ", earlier results" : ", no earlier results");
}

std::vector<RenameFailure> RenameFailures(int renames) {
  const struct {
    const char* error_name;
    int error;
  } kErrors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}};
  std::vector<RenameFailure> failures;
  // The number of cases is four times `renames`: 3 renames give 12, the six for ENOSPC first, and
  // within each error those with earlier results first.
  for (const auto& e : kErrors) {
    for (const bool earlier : {true, false}) {
      for (int nth = 1; nth <= renames; ++nth) {
        failures.push_back({e.error_name, e.error, earlier, nth});
      }
    }
  }
  return failures;
}

Command WithSignalAtCall(Command command, std::string_view calls, int signal_number, int nth) {
  const std::string set(calls);
  // SIGTERM (15) at the third openat gives "inject=openat:signal=15:when=3". The log goes to
  // /dev/null and -qq silences strace's own messages, so the program's error output stays as it
  // was. Without -f, calls of child processes are not counted.
  return UnderStrace(std::move(command),
                     {"-o", "/dev/null", "-qq", "-e", "trace=" + set, "-e",
                      "inject=" + set + ":signal=" + std::to_string(signal_number) +
                          ":when=" + std::to_string(nth)});
}

Command WithErrorAtCall(Command command, std::string_view calls, std::string_view error_name,
                        int nth) {
  const std::string set(calls);
  return UnderStrace(std::move(command), {"-o", "/dev/null", "-qq", "-e", "trace=" + set, "-e",
                                          "inject=" + set + ":error=" + std::string(error_name) +
                                              ":when=" + std::to_string(nth)});
}

Command WithErrorAtCallOn(Command command, std::string_view calls, std::string_view error_name,
                          int nth, const std::string& path) {
  const std::string set(calls);
  return UnderStrace(
      std::move(command),
      {"-o", "/dev/null", "-qq", "-f", "-P", path, "-e", "trace=" + set, "-e",
       "inject=" + set + ":error=" + std::string(error_name) + ":when=" + std::to_string(nth)});
}

Command WithInjections(Command command, std::string_view traced,
                       const std::vector<std::string>& injections) {
  std::vector<std::string> args = {"-o", "/dev/null", "-qq", "-e", "trace=" + std::string(traced)};
  // Each injection gets an -e of its own, so calls of one run can fail in different ways; one
  // without "when=" applies to every call it names.
  for (const std::string& injection : injections) {
    args.push_back("-e");
    args.push_back("inject=" + injection);
  }
  return UnderStrace(std::move(command), std::move(args));
}

Command WithDelayFromCall(Command command, std::string_view calls, int from_nth, int microseconds) {
  const std::string set(calls);
  return UnderStrace(std::move(command),
                     {"-o", "/dev/null", "-qq", "-e", "trace=" + set, "-e",
                      "inject=" + set + ":delay_enter=" + std::to_string(microseconds) +
                          ":when=" + std::to_string(from_nth) + "+"});
}

std::vector<int> CallsHolding(Command command, std::string_view call,
                              const std::vector<std::string>& marks) {
  // The log lies in a folder of its own, apart from the files of the run, and is removed with it
  // on return.
  const TempDir log_dir;
  const std::string log = log_dir.File("calls.log");
  const ProcessResult run = RunProcess(
      UnderStrace(std::move(command), {"-o", log, "-qq", "-e", "trace=" + std::string(call)}));
  EXPECT_EQ(run.exit_status, 0) << "the reference run failed: " << run.err;
  std::vector<int> found;
  std::istringstream lines(ReadFile(log));
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Without -f strace puts no process number before a call, so the name must open the line. A
    // list such as "read,openat" would match no line, hence the single call.
    if (line.rfind(std::string(call) + "(", 0) != 0) continue;  // a signal or an exit
    // Counted before the marks are checked, since strace's "when=" counts every call: if only the
    // second and third openat lines hold the mark, the result is {2, 3}. With no marks, every call
    // is returned.
    ++number;
    bool all = true;
    for (const std::string& mark : marks) all = all && line.find(mark) != std::string::npos;
    if (all) found.push_back(number);
  }
  return found;
}

}  // namespace dsdtest
