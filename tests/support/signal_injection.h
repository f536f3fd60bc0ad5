// A signal or a failure at an exact point of a run: the program runs under
// strace from the distribution, which sends the signal as the program enters
// its Nth call of a kind (the Nth read, the Nth rename), or makes that call
// fail with a given errno without making it. Tests of what a signal or a
// failing call at a given step leaves behind use it in place of timing a
// kill() or of a real fault of the file system.
#ifndef DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_
#define DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace dsdtest {

// Where strace is; a test checks it with DSDTEST_NEED_CLIENT first.
inline constexpr char kStrace[] = "/usr/bin/strace";

// System calls as strace names them; "?" skips a name the system lacks.
inline constexpr std::string_view kRenameCalls = "?rename,?renameat,?renameat2";
inline constexpr std::string_view kReadCalls = "read";
inline constexpr std::string_view kOpenCall = "openat";
inline constexpr std::string_view kLinkCalls = "?link,?linkat";

// Every catchable signal whose default action ends a process: the programs
// hold them while a result set takes its names (the crash signals as sent by
// another process), except SIGXFSZ, which they ignore.
inline constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGABRT,
                                         SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                         SIGPROF, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

// Whether `run` ended as `signal_number` ends a program of this build: by
// that signal; SIGXFSZ not at all (exit 0); in a sanitized build a SIGSEGV,
// SIGBUS or SIGFPE may instead end it through the sanitizer's report. A
// failure tells how the run did end.
::testing::AssertionResult EndedAsSignalEnds(const ProcessResult& run, int signal_number);

// A signal sent as the program enters its `nth` call of `calls`.
struct SignalAtCall {
  std::string_view calls;
  int nth = 0;
  int signal_number = 0;
  // Whether the run still completes its files: the signal came at a rename,
  // over which the programs hold it, or it is SIGXFSZ, which they ignore.
  bool completes = false;

  // "CALLS NTH, signal NUMBER", for a trace of the case.
  std::string What() const;
};

// Every signal of kEndingSignals in turn, each at every creation of a
// temporary (`creations`, the numbers of those openat calls, as
// CallsHolding() finds them) and then at each of the first `renames`
// renames.
std::vector<SignalAtCall> EndingSignalsAtCreationsAndRenames(const std::vector<int>& creations,
                                                             int renames);

// One run of RunWithSignals(): where its signal came, the folder it ran
// in, and how it ended.
struct SignalledRun {
  SignalAtCall signal;
  std::unique_ptr<TempDir> dir;
  ProcessResult result;
};

// For each of `signals`, a fresh folder that `prepare` fills and returns the
// program's command for; that command runs under strace with the signal,
// twelve runs at a time. A command for SIGALRM runs without the child's
// alarm, which would read as a hang of its own.
std::vector<SignalledRun> RunWithSignals(
    const std::vector<SignalAtCall>& signals,
    const std::function<Command(const std::filesystem::path& dir)>& prepare);

// A rename that fails with `error_name` (`error` its errno) at the
// program's `nth` rename, in a folder that does or does not hold
// `earlier` results of the day.
struct RenameFailure {
  const char* error_name;
  int error;
  bool earlier;
  int nth;

  // "NAME at rename NTH, earlier results" (or ", no earlier results").
  std::string What() const;
};

// A full disk (ENOSPC) and an I/O error (EIO) at each of the first
// `renames` renames, with earlier results and without.
std::vector<RenameFailure> RenameFailures(int renames);

// `command` run under strace, `signal_number` sent to the program as it
// enters its `nth` call (counted from 1) of `calls`; each call of the list
// is counted on its own. strace ends the way the program ends, by the same
// signal where a signal ended it.
Command WithSignalAtCall(Command command, std::string_view calls, int signal_number, int nth);

// `command` run under strace, its `nth` call of `calls` failing with
// `error_name` ("ENOSPC", "EIO") instead of being made.
Command WithErrorAtCall(Command command, std::string_view calls, std::string_view error_name,
                        int nth);

// `command` run under strace, its `nth` call (counted from 1) of `calls`
// on the file `path` (an absolute name) failing with the error
// `error_name` ("EIO") instead of being made. Calls on other files are not
// counted; calls of the program's child processes are.
Command WithErrorAtCallOn(Command command, std::string_view calls, std::string_view error_name,
                          int nth, const std::string& path);

// `command` run under strace with every injection of `injections`, each one
// as strace's -e inject takes it after "=" ("?link,?linkat:error=EPERM",
// "?rename:error=EIO:when=3"); `traced` lists every call they name.
Command WithInjections(Command command, std::string_view traced,
                       const std::vector<std::string>& injections);

// `command` run under strace, each call of `calls` from its `from_nth` on
// held back for `microseconds` before it is made: a step that is over in a
// moment (the renames of a commit) then lasts long enough for another run's
// step to fall between its calls.
Command WithDelayFromCall(Command command, std::string_view calls, int from_nth, int microseconds);

// Runs `command` once under strace and returns the numbers (counted from 1,
// as WithSignalAtCall() counts them) of its calls of `call`, a single system
// call, whose line in strace's log holds every text of `marks`: the openat
// calls that create a temporary, say. The run's files stay where it wrote
// them.
std::vector<int> CallsHolding(Command command, std::string_view call,
                              const std::vector<std::string>& marks);

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_
