#include "dayread/reading_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DSDEVAL_SANITIZED_READING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define DSDEVAL_SANITIZED_READING 1
#endif
#endif

#ifdef DSDEVAL_SANITIZED_READING
#include <sanitizer/common_interface_defs.h>
#endif

namespace dsdplot {

namespace {

#ifdef DSDEVAL_SANITIZED_READING
// The sanitizers reserve terabytes of address space for their shadow
// memory, so a limit of the address space would stop them, not the
// library; there the CPU limit alone bounds a runaway reading process.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

// A sanitizer's death callback set by the parent (a fuzzer's, which saves
// the input as the parent's crash) is not the reading process's to run: a
// fault it finds there ends only the reading process.
void DropInheritedDeathCallback() {
#ifdef DSDEVAL_SANITIZED_READING
  __sanitizer_set_death_callback(nullptr);
#endif
}

// The signals whose handlers a child inherits from dsdplot (its clean-up
// on SIGTERM and the like, a sanitizer's report of a crash): each takes its
// default action, so the parent sees by what signal the child ended. An
// ignored one stays ignored.
constexpr int kHandledSignals[] = {SIGHUP,  SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGXCPU,
                                   SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT};

// The address space the process already has, in bytes, from /proc; 0 when
// it cannot be told.
std::uint64_t AddressSpaceInUse() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  std::uint64_t pages = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
    pages = pages * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? pages * static_cast<std::uint64_t>(page) : 0;
}

// Lowers the soft limit of `resource` to `value` (never raises it above
// the hard limit).
void LowerLimit(int resource, rlim_t value) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return;
  if (limit.rlim_max != RLIM_INFINITY && value > limit.rlim_max) value = limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= value) return;
  limit.rlim_cur = value;
  static_cast<void>(::setrlimit(resource, &limit));
}

}  // namespace

void EnterReadingProcess(pid_t parent) {
  // The parent may have ended between fork() and prctl(): then no signal
  // would come.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
  for (const int signal : kHandledSignals) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
      action = {};
      action.sa_handler = SIG_DFL;
      static_cast<void>(::sigaction(signal, &action, nullptr));
    }
  }
  // Not even the library's own diagnostics: the parent's line is the one.
  if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
    static_cast<void>(::dup2(null, STDERR_FILENO));
    ::close(null);
  }
  DropInheritedDeathCallback();
  LowerLimit(RLIMIT_CORE, 0);
  if (kLimitAddressSpace) {
    const std::uint64_t in_use = AddressSpaceInUse();
    if (in_use > 0) LowerLimit(RLIMIT_AS, static_cast<rlim_t>(in_use + kReadingMemoryBytes));
  }
}

void AllowCpuForOneFile() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return;
  const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  rlimit limit{};
  if (::getrlimit(RLIMIT_CPU, &limit) != 0) return;
  // The limit counts whole seconds: the next file gets between
  // kReadingCpuSeconds - 1 and kReadingCpuSeconds seconds.
  rlim_t soft = used + static_cast<rlim_t>(kReadingCpuSeconds);
  if (limit.rlim_max != RLIM_INFINITY && soft > limit.rlim_max) soft = limit.rlim_max;
  limit.rlim_cur = soft;
  static_cast<void>(::setrlimit(RLIMIT_CPU, &limit));
}

std::string ReadingProcessEnd(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    if (signal == SIGXCPU) {
      return "the netCDF library ran for more than " + std::to_string(kReadingCpuSeconds) +
             " s of CPU time on it";
    }
    if (signal == SIGKILL) return "the process that read it was killed";
    const char* name = ::strsignal(signal);
    return std::string("the netCDF library crashed on it (") +
           (name != nullptr ? std::string(name) : "signal " + std::to_string(signal)) + ")";
  }
  if (WIFEXITED(wait_status)) {
    return "the process that read it ended early (exit status " +
           std::to_string(WEXITSTATUS(wait_status)) + ")";
  }
  return "the process that read it ended early";
}

}  // namespace dsdplot
