// The reading process: how it ends when the library crashes, loops or
// allocates without bound, what the parent says about each end, and that
// it never outlives its parent.
#include "dayread/reading_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/sanitizers.h"

namespace {

using dsdplot::AllowCpuForOneFile;
using dsdplot::EnterReadingProcess;
using dsdplot::ReadingProcessEnd;

// Runs `body` in a reading process and returns its wait status; *cpu is
// the CPU time it took, in seconds.
template <typename Body>
int InReadingProcess(Body body, double* cpu = nullptr) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!EnterReadingProcess(parent).ok()) ::_exit(98);
    if (!AllowCpuForOneFile(dsdplot::kReadingCpuSeconds).ok()) ::_exit(99);
    body();
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
  }
  if (cpu != nullptr) {
    *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  return status;
}

// Guards against a crash being reported as anything but a crash.
TEST(ReadingProcessTest, CrashIsNamedWithItsSignal) {
  const int status = InReadingProcess([] { ::raise(SIGSEGV); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadingProcessEnd(status),
            std::string("the netCDF library crashed on it (") + ::strsignal(SIGSEGV) + ")");
}

// Guards against an endless loop of the library stalling dsdplot: the CPU
// limit ends it after one file's allowance.
TEST(ReadingProcessTest, EndlessLoopEndsAtTheCpuLimit) {
  double cpu = 0.0;
  const int status = InReadingProcess(
      [] {
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
      },
      &cpu);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXCPU);
  EXPECT_GE(cpu, dsdplot::kReadingCpuSeconds - 1.0);
  EXPECT_LE(cpu, dsdplot::kReadingCpuSeconds + 0.5);
  EXPECT_EQ(ReadingProcessEnd(status),
            "the netCDF library ran for more than 2 s of CPU time on it");
}

// The CPU seconds this process has used.
double ProcessCpuSeconds() {
  return static_cast<double>(std::clock()) / static_cast<double>(CLOCKS_PER_SEC);
}

// Guards against the allowance adding up over the files of one process:
// each file gets its own. Each file spins for 0.9 s of CPU time, not of
// wall-clock time, so that on a loaded machine the three files still use
// more than one allowance together.
TEST(ReadingProcessTest, EachFileGetsItsOwnCpuAllowance) {
  const int status = InReadingProcess([] {
    for (int file = 0; file < 3; ++file) {
      if (!AllowCpuForOneFile(dsdplot::kReadingCpuSeconds).ok()) ::_exit(99);
      const double until = ProcessCpuSeconds() + 0.9;
      volatile std::uint64_t spin = 0;
      while (ProcessCpuSeconds() < until) spin = spin + 1;
    }
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadingProcessEnd(status);
}

// Guards against a library that allocates without bound taking the
// machine's memory: the address space ends at its limit.
TEST(ReadingProcessTest, MemoryEndsAtTheAddressSpaceLimit) {
  if (dsdtest::kSanitized) GTEST_SKIP() << "the sanitizers need their own address space";
  const int status = InReadingProcess([] {
    std::vector<char*> blocks;
    for (std::uint64_t total = 0; total < 4 * dsdplot::kReadingMemoryBytes; total += 1 << 20) {
      char* block = static_cast<char*>(std::malloc(1 << 20));
      if (block == nullptr) ::_exit(42);  // the limit held
      std::memset(block, 1, 1 << 20);
      blocks.push_back(block);
    }
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
}

// Guards against a reading process without an address-space limit when
// /proc cannot be read (a tmpfs over it, another mount namespace): the
// bound is then 512 MB in all, never none; with it, 512 MB more than the
// process has.
TEST(ReadingAddressSpaceTest, FixedBoundWithoutProc) {
  const dsdtest::TempDir dir;
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t fixed = std::uint64_t{512} << 20;
  const struct {
    const char* statm;  // the file's text; nullptr: no such file
    std::uint64_t bytes;
  } cases[] = {
      {nullptr, fixed},
      {"", fixed},
      {"garbage 1 2\n", fixed},
      {"25000 1200 800 1 0 300 0\n", 25000 * page + fixed},
      {"99999999999999999999 1 1\n", fixed},  // no address space of a machine
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statm != nullptr ? c.statm : "(no file)");
    const std::string path = dir.File("statm");
    std::filesystem::remove(path);
    if (c.statm != nullptr) dsdtest::WriteFile(path, c.statm);
    EXPECT_EQ(dsdplot::ReadingAddressSpace(path.c_str()), c.bytes);
  }
  EXPECT_GT(dsdplot::ReadingAddressSpace(), fixed) << "this machine's /proc/self/statm";
}

// Guards against a large valid file refused as a loop: each started MB of
// the file adds a second to the 2 s of CPU time.
TEST(ReadingCpuTest, AllowanceGrowsWithTheFile) {
  const std::uint64_t mb = std::uint64_t{1} << 20;
  const struct {
    std::uint64_t bytes;
    std::int32_t seconds;
  } cases[] = {{0, 2}, {1, 3}, {mb, 3}, {mb + 1, 4}, {208122, 3}, {6837623, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(dsdplot::CpuSecondsForFile(c.bytes), c.seconds) << c.bytes << " bytes";
  }
}

// A setrlimit() that refuses the one resource a test names.
int g_refused = -1;
int RefusingSetLimit(int resource, const rlimit* limit) {
  if (resource == g_refused) {
    errno = EPERM;
    return -1;
  }
  return dsdplot::SetLimit(resource, limit);
}

// The message of what `step` returns in a reading process.
template <typename Step>
std::string InChild(Step step) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    const std::string message = step().message();
    static_cast<void>(::write(ends[1], message.data(), message.size()));
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string message;
  char buffer[256];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, got);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return message;
}

// Guards against a reading process that runs without a limit because
// setrlimit() failed: the failure is an error naming the limit.
TEST(ReadingLimitTest, LimitThatCannotBeSetIsAnError) {
  const pid_t parent = ::getpid();
  const std::string refused = std::string(" (") + std::strerror(EPERM) + ")";
  g_refused = RLIMIT_CPU;
  EXPECT_EQ(InChild([] { return AllowCpuForOneFile(3, RefusingSetLimit); }),
            "its reading process could not limit its CPU time" + refused);
  EXPECT_EQ(InChild([parent] { return EnterReadingProcess(parent, RefusingSetLimit); }), "");
  if (!dsdtest::kSanitized) {
    g_refused = RLIMIT_AS;
    EXPECT_EQ(InChild([parent] { return EnterReadingProcess(parent, RefusingSetLimit); }),
              "its reading process could not limit its address space" + refused);
  }
}

// Guards against orphans: a reading process ends when its parent does.
TEST(ReadingProcessTest, EndsWithItsParent) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t parent = ::getpid();
    if (::fork() == 0) {
      static_cast<void>(EnterReadingProcess(parent));
      // Set up: only now may the parent end.
      const pid_t reader = ::getpid();
      static_cast<void>(::write(ends[1], &reader, sizeof reader));
      ::sleep(30);  // bounded, should the parent's end not reach it
      ::_exit(0);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(ends[1]);
  pid_t reader = 0;
  ASSERT_EQ(::read(ends[0], &reader, sizeof reader), static_cast<ssize_t>(sizeof reader));
  ::close(ends[0]);
  ASSERT_EQ(::kill(middle, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(middle, &status, 0), middle);
  // Up to 10 s for the end to reach it, however loaded the machine.
  bool gone = false;
  for (int tries = 0; tries < 2000 && !gone; ++tries) {
    gone = ::kill(reader, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(gone) << "the reading process " << reader << " outlived its parent";
}

}  // namespace
