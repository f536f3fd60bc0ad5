// The reading process: how it ends when the library crashes, loops or
// allocates without bound, what the parent says about each end, and that
// it never outlives its parent.
#include "dayread/reading_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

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
    EnterReadingProcess(parent);
    AllowCpuForOneFile();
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
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Guards against the allowance adding up over the files of one process:
// each file gets its own. Each file spins for 0.9 s of CPU time, not of
// wall-clock time, so that on a loaded machine the three files still use
// more than one allowance together.
TEST(ReadingProcessTest, EachFileGetsItsOwnCpuAllowance) {
  const int status = InReadingProcess([] {
    for (int file = 0; file < 3; ++file) {
      AllowCpuForOneFile();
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

// Guards against orphans: a reading process ends when its parent does.
TEST(ReadingProcessTest, EndsWithItsParent) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t parent = ::getpid();
    if (::fork() == 0) {
      EnterReadingProcess(parent);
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
