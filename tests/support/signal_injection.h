// A signal or a failure at an exact point of a run: the program runs under
// strace from the distribution, which sends the signal as the program enters
// its Nth call of a kind (the Nth read, the Nth rename), or makes that call
// fail with a given errno without making it. Tests of what a signal or a
// failing call at a given step leaves behind use it in place of timing a
// kill() or of a real fault of the file system.
#ifndef DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_
#define DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_

#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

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
// SIGBUS or SIGFPE may instead end it through the sanitizer's report.
bool EndedAsSignalEnds(const ProcessResult& run, int signal_number);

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
