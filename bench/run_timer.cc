// run_timer: runs programs many times in turns and reports, for each, the
// median wall time and the median CPU time (user and system) of its runs and
// its peak resident memory.
//
// Usage: run_timer RUNS DIR STDIN_FILE -- PROGRAM [ARG...] [-- PROGRAM [ARG...]]...
//
// Every run starts in DIR with STDIN_FILE on standard input and its output
// discarded. Round r runs the programs in the order given when r is even and
// in reverse when it is odd, so that none of them profits from its place.
// The wall time of a run is taken from just before the process is spawned
// to just after it has been reaped. The peak resident memory comes from one
// more, untimed run, read from the kernel's high-water mark of the program's
// own memory just before it exits: the figure that wait4() reports would
// also hold the memory of the process that started it. Output, one line per
// program in the order given: median wall time in microseconds, median CPU
// time in microseconds, peak resident memory in kilobytes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
  std::vector<char*> argv;  // ends with nullptr
  std::vector<long> wall_us;
  std::vector<long> cpu_us;
  long max_rss_kb = 0;
};

long Median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long Microseconds(const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; }

bool RunOnce(Program& program, const char* stdin_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_file, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.argv[0], &actions, nullptr, program.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "run_timer: cannot start %s\n", program.argv[0]);
    return false;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "run_timer: %s failed\n", program.argv[0]);
    return false;
  }
  program.wall_us.push_back(static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(end - start).count()));
  program.cpu_us.push_back(Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime));
  return true;
}

// The "VmHWM" line of /proc/PID/status, in kilobytes.
long HighWaterKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// Runs the program once under ptrace, stopped just before it exits, and
// takes its peak resident memory.
bool MeasureMemory(Program& program, const char* stdin_file) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int in = open(stdin_file, O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) _exit(127);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(program.argv[0], program.argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // stopped at the exec
  bool traced = WIFSTOPPED(status);
  if (traced) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    waitpid(pid, &status, 0);
    // Other stops (signals) are passed on until the exit.
    while (WIFSTOPPED(status) && (status >> 8) != (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      ptrace(PTRACE_CONT, pid, nullptr,
             reinterpret_cast<void*>(static_cast<long>(WSTOPSIG(status))));
      waitpid(pid, &status, 0);
    }
    if (WIFSTOPPED(status)) {
      program.max_rss_kb = HighWaterKb(pid);
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      waitpid(pid, &status, 0);
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && program.max_rss_kb > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::string(argv[4]) != "--") {
    std::fprintf(stderr,
                 "usage: run_timer RUNS DIR STDIN_FILE -- PROGRAM [ARG...] [-- PROGRAM...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* dir = argv[2];
  const char* stdin_file = argv[3];
  std::vector<Program> programs;
  for (int i = 4; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      programs.emplace_back();
      continue;
    }
    programs.back().argv.push_back(argv[i]);
  }
  for (Program& program : programs) {
    if (program.argv.empty()) return 2;
    program.argv.push_back(nullptr);
  }
  if (runs < 1 || chdir(dir) != 0) {
    std::fprintf(stderr, "run_timer: bad run count or directory\n");
    return 2;
  }
  for (int round = 0; round < runs; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      Program& program = programs[round % 2 == 0 ? i : programs.size() - 1 - i];
      if (!RunOnce(program, stdin_file)) return 1;
    }
  }
  for (Program& program : programs) {
    if (!MeasureMemory(program, stdin_file)) {
      std::fprintf(stderr, "run_timer: cannot measure the memory of %s\n", program.argv[0]);
      return 1;
    }
  }
  for (const Program& program : programs) {
    std::printf("%ld %ld %ld\n", Median(program.wall_us), Median(program.cpu_us),
                program.max_rss_kb);
  }
  return 0;
}
