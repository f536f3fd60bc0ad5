#include "dayread/reading_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

dsdeval::Status LimitError(const char* what) {
  return dsdeval::Status::Error(std::string("its reading process could not limit its ") + what +
                                " (" + std::strerror(errno) + ")");
}

// Lowers the soft limit of `resource` to `value` (never raises it above
// the hard limit); an error names the limit by `what`.
dsdeval::Status LowerLimit(int resource, rlim_t value, const char* what, SetLimitCall set_limit) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return LimitError(what);
  if (limit.rlim_max != RLIM_INFINITY && value > limit.rlim_max) value = limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= value) return dsdeval::Status::Ok();
  limit.rlim_cur = value;
  if (set_limit(resource, &limit) != 0) return LimitError(what);
  return dsdeval::Status::Ok();
}

}  // namespace

int SetLimit(int resource, const rlimit* limit) {
  return ::setrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}

std::uint64_t ReadingAddressSpace(const char* statm) {
  const int fd = ::open(statm, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kReadingMemoryBytes;
  char text[128] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  std::uint64_t pages = 0;
  ssize_t digits = 0;
  // More than 15 digits of pages would be no address space of this machine.
  for (; digits < got && digits < 16 && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    pages = pages * 10 + static_cast<std::uint64_t>(text[digits] - '0');
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  if (digits == 0 || digits == 16 || page <= 0) return kReadingMemoryBytes;
  return pages * static_cast<std::uint64_t>(page) + kReadingMemoryBytes;
}

std::int32_t CpuSecondsForFile(std::uint64_t bytes) {
  // At most a few thousand seconds however large the file: the wall-clock
  // limit ends a read long before.
  const std::uint64_t more = std::min<std::uint64_t>(
      (bytes + kReadingBytesPerCpuSecond - 1) / kReadingBytesPerCpuSecond, 1u << 20);
  return kReadingCpuSeconds + static_cast<std::int32_t>(more);
}

dsdeval::Status EnterReadingProcess(pid_t parent, SetLimitCall set_limit) {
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
  if (dsdeval::Status s = LowerLimit(RLIMIT_CORE, 0, "core dumps", set_limit); !s.ok()) return s;
  if (!kLimitAddressSpace) return dsdeval::Status::Ok();
  return LowerLimit(RLIMIT_AS, static_cast<rlim_t>(ReadingAddressSpace()), "address space",
                    set_limit);
}

dsdeval::Status AllowCpuForOneFile(std::int32_t seconds, SetLimitCall set_limit) {
  rusage usage{};
  rlimit limit{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0) {
    return LimitError("CPU time");
  }
  const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  // The limit counts whole seconds: the next file gets between seconds - 1
  // and `seconds` seconds.
  rlim_t soft = used + static_cast<rlim_t>(seconds);
  if (limit.rlim_max != RLIM_INFINITY && soft > limit.rlim_max) soft = limit.rlim_max;
  limit.rlim_cur = soft;
  if (set_limit(RLIMIT_CPU, &limit) != 0) return LimitError("CPU time");
  return dsdeval::Status::Ok();
}

std::string ReadingProcessEnd(int wait_status, std::int32_t cpu_seconds) {
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    if (signal == SIGXCPU) {
      return "the netCDF library ran for more than " + std::to_string(cpu_seconds) +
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

std::string SecondsText(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

}  // namespace dsdplot
