/*
 * Runs programs for tests and reports their exit, output and peak memory. StartProcess connects
 * the three standard streams, forks, and learns through a close-on-exec pipe whether the child
 * reached exec; Wait reaps the child and reads back the captured streams. Captured output goes to
 * unnamed files, not pipes, so a child never blocks because nobody is reading yet. RunProcess,
 * RunProcesses and RunPairsInRounds are built on these two calls. Failures to start, to wait or to
 * finish in time are recorded as GoogleTest failures.
 */
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/files.h"

extern char** environ;

namespace dsdtest {

namespace fs = std::filesystem;

namespace {

// A descriptor of the test process, closed when the object goes away.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  // The source gives up its number, so the descriptor is closed once only.
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    // The old descriptor moves into `other` and is closed when that goes away; for a temporary
    // that is at the end of the statement.
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A copy of `fd` numbered 3 or above and closed on exec, so that it never
// collides with the standard streams it is connected to in the child.
OwnedFd Above2(int fd) {
  // No system call is made here, so errno from the failed open is still there for Connect to
  // report.
  if (fd < 0) return OwnedFd();
  return OwnedFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

// An unnamed temporary file, open for reading and writing.
OwnedFd UnnamedFile() {
  // A writable string, since mkstemp puts the final name in place of the X's. The name is unlinked
  // right away, so the file disappears with its last descriptor even if the test crashes.
  std::string name = (fs::temp_directory_path() / "dsdtest-io-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return OwnedFd();
  ::unlink(name.c_str());
  OwnedFd copy = Above2(fd);
  ::close(fd);
  return copy;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the rest is offered again on the next turn.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ReadFromStart(int fd) {
  std::string text;
  // The child shares the file offset with this descriptor, so after it has written, the offset
  // stands behind the output and must be set back. On an error the text read so far is returned.
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return text;
  std::array<char, 65536> block;
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block.data(), static_cast<std::size_t>(n));
  }
  return text;
}

// The descriptor that becomes standard stream `number` of the child (-1:
// the stream is closed there) and, for a captured stream, the file that
// receives it. `why` tells what failed when nothing could be opened.
struct Connection {
  OwnedFd fd;
  bool captured = false;
  bool closed = false;
  std::string why;
};

Connection Connect(const Stream& stream, int number, std::string_view input) {
  Connection c;
  switch (stream.kind) {
    case Stream::Kind::kClosed:
      c.closed = true;
      return c;
    case Stream::Kind::kDescriptor:
      c.fd = Above2(stream.fd);
      break;
    case Stream::Kind::kPath: {
      const int flags = number == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
      // The temporary OwnedFd closes the first descriptor at the end of the statement, after
      // Above2 has duplicated it.
      c.fd = Above2(OwnedFd(::open(stream.path.c_str(), flags | O_CLOEXEC, 0644)).get());
      break;
    }
    case Stream::Kind::kDefault:
      c.fd = UnnamedFile();
      c.captured = number != 0;
      // Standard input is a file filled with `input` and rewound, as the child would otherwise
      // start reading at its end. With empty input the child sees end of file at once.
      if (number == 0 && c.fd.get() >= 0 &&
          (!WriteAll(c.fd.get(), input) || ::lseek(c.fd.get(), 0, SEEK_SET) != 0)) {
        c.fd = OwnedFd();
      }
      break;
  }
  if (c.fd.get() < 0) c.why = std::strerror(errno);
  return c;
}

// The environment of the test with the entries of `additions` added, each
// replacing a variable of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& additions) {
  // An entry without '=' counts as a name as a whole.
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const std::string& addition : additions) {
      replaced = replaced || name_of(addition) == name_of(*entry);
    }
    if (!replaced) env.emplace_back(*entry);
  }
  env.insert(env.end(), additions.begin(), additions.end());
  return env;
}

// The pointers lead into `strings`, which must stay alive and unchanged until exec. The closing
// null is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Steps of the child between fork and exec; the first that fails is sent
// back to the test with its errno.
enum ChildStep : int { kConnect, kChdir, kLimit, kExec };

const char* StepName(int step) {
  switch (step) {
    case kConnect:
      return "connecting the standard streams";
    case kChdir:
      return "changing to the working directory";
    case kLimit:
      return "setting a resource limit";
    default:
      return "exec";
  }
}

}  // namespace

// Within single quotes the shell takes everything literally except the quote itself, so that one
// is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Builds a line for failure messages that can be pasted into a shell. Stream connections, input,
// limits and the timeout are not part of it.
std::string CommandLine(const Command& command) {
  std::string line;
  if (!command.dir.empty()) line = "cd " + ShellQuoted(command.dir.string()) + " && ";
  if (!command.env.empty()) {
    line += "env";
    for (const std::string& entry : command.env) line += " " + ShellQuoted(entry);
    line += " ";
  }
  line += ShellQuoted(command.program);
  for (const std::string& arg : command.args) line += " " + ShellQuoted(arg);
  return line;
}

std::string FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty PATH entry means the current directory: "/bin::/opt" searches /bin, then ".", then
    // /opt.
    const std::string candidate =
        (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(name);
    struct stat info {};
    // Directories can pass the X_OK test too, hence the check for a regular file.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

// What a started child needs until it is waited for.
struct RunningProcess::State {
  pid_t pid = -1;
  std::string shown;
  int timeout_seconds = 0;
  std::array<Connection, 3> streams;
};

RunningProcess::RunningProcess() = default;
RunningProcess::RunningProcess(RunningProcess&&) noexcept = default;
RunningProcess& RunningProcess::operator=(RunningProcess&&) noexcept = default;

RunningProcess::~RunningProcess() {
  // Wait sets pid to -1 once the child is reaped, so a number the system may have given to another
  // process is not killed. The check also keeps kill from being called with -1, which would signal
  // every process it may reach.
  if (state_ == nullptr || state_->pid <= 0) return;
  ::kill(state_->pid, SIGKILL);
  int status = 0;
  // Collects the killed child so that it does not stay behind as a zombie.
  while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
  }
}

pid_t RunningProcess::pid() const { return state_ != nullptr ? state_->pid : -1; }

// On failure it records a test failure and returns a process without state, for which Wait gives a
// default result.
RunningProcess StartProcess(const Command& command) {
  RunningProcess process;
  auto state = std::make_unique<RunningProcess::State>();
  state->shown = CommandLine(command);
  state->timeout_seconds = command.timeout_seconds;
  const std::string& shown = state->shown;
  // The search uses the PATH of the test, not one set in command.env. A relative path with a slash
  // is resolved by the child after it has changed to command.dir.
  const std::string path = command.program.find('/') == std::string::npos
                               ? FindProgram(command.program)
                               : command.program;
  if (path.empty()) {
    ADD_FAILURE() << "cannot run " << shown << ": " << command.program << " is not in PATH";
    return process;
  }
  std::array<Connection, 3>& streams = state->streams;
  const std::array<const Stream*, 3> wanted = {&command.stdin_from, &command.stdout_to,
                                               &command.stderr_to};
  for (int i = 0; i < 3; ++i) {
    streams[i] = Connect(*wanted[i], i, command.input);
    if (!streams[i].closed && streams[i].fd.get() < 0) {
      ADD_FAILURE() << "cannot run " << shown << ": standard stream " << i << ": "
                    << streams[i].why;
      return process;
    }
  }

  // Everything the child needs is built before the fork: between fork and
  // exec it only makes system calls.
  std::vector<std::string> argv_strings{command.program};
  argv_strings.insert(argv_strings.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_strings = ChildEnvironment(command.env);
  const std::vector<char*> argv = Pointers(argv_strings);
  const std::vector<char*> envp = Pointers(env_strings);
  const std::string dir = command.dir.string();
  std::vector<struct rlimit> limits;
  for (const ResourceLimit& limit : command.limits) {
    // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again.
    limits.push_back({static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)});
  }

  std::array<int, 2> pipe_ends{};
  if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot run " << shown << ": pipe: " << std::strerror(errno);
    return process;
  }
  // If the test itself runs with a standard stream closed, the pipe could get a number below 3,
  // which dup2 would overwrite in the child.
  OwnedFd report_in = Above2(pipe_ends[0]);
  OwnedFd report_out = Above2(pipe_ends[1]);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  // The child's peak memory starts from what this process holds when it
  // forks, so the figure is an upper bound of the program's own; giving
  // back what the test no longer uses keeps that bound tight.
  ::malloc_trim(0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int report = report_out.get();
    // Sends step and errno in one write and leaves by _exit, which skips the exit handlers and the
    // stdio buffers copied from the test.
    const auto fail = [report](int step) {
      const std::array<int, 2> what = {step, errno};
      [[maybe_unused]] const ssize_t ignored = ::write(report, what.data(), sizeof what);
      ::_exit(127);
    };
    for (int i = 0; i < 3; ++i) {
      if (streams[i].closed) {
        ::close(i);
      } else if (::dup2(streams[i].fd.get(), i) < 0) {
        fail(kConnect);
      }
    }
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) fail(kChdir);
    // A test started as a shell's background job ignores SIGINT and
    // SIGQUIT; the program gets the default actions whatever the test got.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      if (signal_number != SIGKILL && signal_number != SIGSTOP) ::signal(signal_number, SIG_DFL);
    }
    // The signal mask is inherited through exec; a signal blocked in the test would stay blocked
    // in the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (std::size_t i = 0; i < limits.size(); ++i) {
      if (::setrlimit(command.limits[i].resource, &limits[i]) != 0) fail(kLimit);
      // Has to follow the loop that restores the default actions. An ignored signal stays ignored
      // after exec, so writing past the size limit fails with an error instead of killing the
      // program.
      if (command.limits[i].resource == RLIMIT_FSIZE) ::signal(SIGXFSZ, SIG_IGN);
    }
    // The alarm keeps running through exec, and the default action of SIGALRM, restored above,
    // ends the program.
    if (command.timeout_seconds > 0) ::alarm(static_cast<unsigned>(command.timeout_seconds));
    ::execve(path.c_str(), argv.data(), envp.data());
    fail(kExec);
  }
  // While this process held a write end, the read below would never see the end of the pipe and
  // would hang after a successful exec.
  report_out = OwnedFd();
  if (pid < 0) {
    ADD_FAILURE() << "cannot run " << shown << ": fork: " << std::strerror(errno);
    return process;
  }

  // The report pipe closes on exec; a step that failed before it says so.
  std::array<int, 2> failed_step{};
  ssize_t reported = 0;
  do {
    // Blocks until the child execs or fails. A successful exec closes the pipe and gives 0 bytes;
    // a failed step gives its number and errno.
    reported = ::read(report_in.get(), failed_step.data(), sizeof failed_step);
  } while (reported < 0 && errno == EINTR);
  state->pid = pid;
  if (reported > 0) {
    ADD_FAILURE() << "cannot run " << shown << ": " << StepName(failed_step[0]) << ": "
                  << std::strerror(failed_step[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    state->pid = -1;
    return process;
  }
  process.state_ = std::move(state);
  return process;
}

ProcessResult Wait(RunningProcess& process) {
  ProcessResult result;
  // Covers a process that never started and one already waited for.
  if (process.state_ == nullptr || process.state_->pid <= 0) return result;
  RunningProcess::State& state = *process.state_;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the resource usage of this one child, so runs in parallel do not mix their peak
  // memory.
  while (::wait4(state.pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "cannot wait for " << state.shown << ": " << std::strerror(errno);
      return result;
    }
  }
  state.pid = -1;
  result.started = true;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Without a timeout of ours, a death by SIGALRM is reported as an ordinary signal.
  result.timed_out = state.timeout_seconds > 0 && result.signal == SIGALRM;
  result.max_rss_kb = usage.ru_maxrss;
  if (state.streams[1].captured) result.out = ReadFromStart(state.streams[1].fd.get());
  if (state.streams[2].captured) result.err = ReadFromStart(state.streams[2].fd.get());
  if (result.timed_out) {
    ADD_FAILURE() << "hang: " << state.shown << " was killed after " << state.timeout_seconds
                  << " s";
  }
  return result;
}

ProcessResult RunProcess(const Command& command) {
  RunningProcess process = StartProcess(command);
  return Wait(process);
}

// Results keep the order of `commands`. A batch starts when the whole previous one has ended: 5
// commands, 2 at once, run as 2, 2 and 1.
std::vector<ProcessResult> RunProcesses(const std::vector<Command>& commands, std::size_t at_once) {
  std::vector<ProcessResult> results(commands.size());
  if (at_once == 0) at_once = 1;
  for (std::size_t first = 0; first < commands.size(); first += at_once) {
    const std::size_t end = std::min(commands.size(), first + at_once);
    std::vector<RunningProcess> running;
    running.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) running.push_back(StartProcess(commands[i]));
    for (std::size_t i = first; i < end; ++i) results[i] = Wait(running[i - first]);
  }
  return results;
}

// `start` must return exactly two commands per round, because the results are picked by position:
// round d of a batch owns runs 2d and 2d + 1. `rounds_at_once` must be positive, or the loop would
// not advance.
void RunPairsInRounds(int rounds, int rounds_at_once, const RoundStart& start,
                      const RoundCheck& check) {
  for (int first = 0; first < rounds; first += rounds_at_once) {
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<Command> commands;
    for (int round = first; round < std::min(rounds, first + rounds_at_once); ++round) {
      // TempDir can be neither copied nor moved, so the vector holds pointers. The folders live
      // until every check of the batch is done.
      dirs.push_back(std::make_unique<TempDir>());
      for (Command& command : start(dirs.back()->path())) commands.push_back(std::move(command));
    }
    const std::vector<ProcessResult> runs = RunProcesses(commands, commands.size());
    for (std::size_t d = 0; d < dirs.size(); ++d) {
      SCOPED_TRACE("round " + std::to_string(first + static_cast<int>(d)));
      check(dirs[d]->path(), runs[2 * d], runs[2 * d + 1]);
    }
  }
}

}  // namespace dsdtest
