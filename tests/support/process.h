// Runs a program as a child process, without a shell, for tests that check
// what a user sees: standard output, standard error, exit status or the
// signal that ended it, and the peak memory it took.
//
// The child gets exactly the argument vector given, standard input from
// bytes (or a descriptor, or closed), a working directory, the environment
// of the test with some variables added or replaced, every signal at its
// default action and none blocked, resource limits, and an alarm: a child that runs longer is
// killed and the hang is reported as a test failure, so it never stalls the suite.
#ifndef DSDEVAL_TESTS_SUPPORT_PROCESS_H_
#define DSDEVAL_TESTS_SUPPORT_PROCESS_H_

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dsdtest {

// Where one standard stream of the child is connected. By default standard
// input reads Command::input and standard output and error are captured.
struct Stream {
  enum class Kind { kDefault, kClosed, kDescriptor, kPath };

  static Stream Closed() { return {Kind::kClosed, -1, {}}; }
  // A descriptor of the test; it stays open in the test and is the
  // test's to close.
  static Stream Descriptor(int fd) { return {Kind::kDescriptor, fd, {}}; }
  // A file, a device or a directory, opened for reading (standard input) or
  // for writing, created and truncated (standard output and error).
  static Stream Path(std::filesystem::path path) { return {Kind::kPath, -1, std::move(path)}; }

  Kind kind = Kind::kDefault;
  int fd = -1;
  std::filesystem::path path;
};

// A limit of setrlimit(2) for the child: RLIMIT_FSIZE, RLIMIT_AS, ... in
// the units of that limit. Under RLIMIT_FSIZE the child ignores SIGXFSZ, so
// a write past the limit fails with EFBIG instead of ending the process;
// the limit holds for the captured streams too, which are files.
struct ResourceLimit {
  int resource = 0;
  std::uint64_t value = 0;
};

struct Command {
  std::string program;            // a path, or a name looked up in PATH
  std::vector<std::string> args;  // the arguments after the program's name
  std::filesystem::path dir;      // working directory; empty: the test's own
  std::vector<std::string> env;   // "NAME=value" entries added to the test's environment
  std::string input;              // standard input, unless stdin_from says otherwise
  Stream stdin_from;
  Stream stdout_to;
  Stream stderr_to;
  std::vector<ResourceLimit> limits;
  int timeout_seconds = 60;  // wall time after which an alarm kills the child; 0: none
};

struct ProcessResult {
  bool started = false;  // false when the program could not be run at all
  int exit_status = -1;  // -1 when the process did not exit normally
  int signal = 0;        // the signal that ended it, 0 when it exited
  bool timed_out = false;
  std::string out;      // captured standard output
  std::string err;      // captured standard error
  long max_rss_kb = 0;  // peak resident memory of the child
};

// A child started by StartProcess() and not yet waited for; one that is
// never waited for is killed and reaped when the object goes away.
class RunningProcess {
 public:
  RunningProcess();
  RunningProcess(RunningProcess&&) noexcept;
  RunningProcess& operator=(RunningProcess&&) noexcept;
  ~RunningProcess();

  // -1 when the program could not be started (a failure of the test).
  pid_t pid() const;

 private:
  struct State;
  friend RunningProcess StartProcess(const Command& command);
  friend ProcessResult Wait(RunningProcess& process);

  std::unique_ptr<State> state_;
};

// Starts `command` without waiting for it, for tests that act on a running
// program (a signal at a chosen moment, two runs at once).
RunningProcess StartProcess(const Command& command);

// Waits for the child and collects what RunProcess() returns.
ProcessResult Wait(RunningProcess& process);

// Runs `command` and waits for it. A program that cannot be started, or
// that is killed for running past its timeout, is also reported as a
// failure of the current test.
ProcessResult RunProcess(const Command& command);

// Runs every command, `at_once` of them at a time, and returns their
// results in the order of `commands`; a failure to start or a timeout is a
// failure of the current test, as with RunProcess().
std::vector<ProcessResult> RunProcesses(const std::vector<Command>& commands, std::size_t at_once);

// Two runs at once in a fresh folder each, `rounds` times over, with
// `rounds_at_once` rounds side by side: `start` fills a round's folder and
// returns its two commands; once both have ended, `check` looks at what
// they left, under a trace naming the round ("round N", from 0).
using RoundStart = std::function<std::array<Command, 2>(const std::filesystem::path& dir)>;
using RoundCheck = std::function<void(const std::filesystem::path& dir, const ProcessResult& first,
                                      const ProcessResult& second)>;
void RunPairsInRounds(int rounds, int rounds_at_once, const RoundStart& start,
                      const RoundCheck& check);

// The full path of `name` found in PATH; empty when there is none.
std::string FindProgram(std::string_view name);

// `text` quoted for a POSIX shell, for showing a command in a message.
std::string ShellQuoted(std::string_view text);

// The command as one line that a shell would run the same way.
std::string CommandLine(const Command& command);

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_PROCESS_H_
