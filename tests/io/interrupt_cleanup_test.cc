// A signal that ends the program while it writes its results removes the
// temporaries, leaves the earlier results and still ends the program as that
// signal does; only SIGKILL leaves temporaries, under names tied to the
// results.
#include "io/interrupt_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/child.h"
#include "io/folder.h"
#include "io/output_file_set.h"
#include "support/files.h"
#include "support/result_texts.h"
#include "support/sanitizers.h"

namespace dsdeval {
namespace {

using dsdtest::Child;
using dsdtest::ChildPipes;
using dsdtest::DescribeWaitStatus;
using dsdtest::Entries;
using dsdtest::IsTemporaryOf;
using dsdtest::TempDir;

const std::vector<std::string> kNames = dsdtest::ResultNames("day");

// Starts writing the six results in `folder` and, once part of every file is
// on disk, says "ready" and waits: for the end with nothing more to do, for
// the line "commit" with a Commit().
int WriteAndWait(const ChildPipes& pipes, const std::string& folder) {
  OutputFileSet set;
  for (const std::string& name : kNames) {
    const Result<OutputFile*> file = set.Add(folder + "/" + name);
    if (!file.ok()) return 2;
    if (!file.value()->Write(std::string(OutputFile::kBufferSize + 1000, 'n')).ok()) return 2;
  }
  dsdtest::WriteLine(pipes.to_parent, "ready");
  if (dsdtest::ReadLineFrom(pipes.from_parent) != "commit") return 3;
  Status status = set.Commit();
  dsdtest::WriteLine(pipes.to_parent, status.message());
  return status.ok() ? 0 : 1;
}

std::size_t Temporaries(const TempDir& dir) {
  std::size_t count = 0;
  for (const std::string& entry : Entries(dir.path())) {
    count += static_cast<std::size_t>(std::any_of(
        kNames.begin(), kNames.end(), [&](auto& name) { return IsTemporaryOf(entry, name); }));
  }
  return count;
}

// Guards against a signal that ends the process leaving temporaries behind
// or ending it otherwise than by that signal: every catchable one whose
// default action ends a process, the crash signals sent by kill among them
// (in a sanitized build SIGSEGV, SIGBUS and SIGFPE go on to the sanitizer's
// report, which ends the process with a status of its own).
TEST(InterruptCleanupTest, SignalWhileWritingRemovesTemporariesAndEndsByThatSignal) {
  for (const int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
        SIGPROF, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    dsdtest::WriteOldResults(dir.path(), kNames);
    Child child([&](const ChildPipes& pipes) {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      InstallInterruptCleanup();
      return WriteAndWait(pipes, dir.path().string());
    });
    ASSERT_EQ(child.ReadLine(), "ready");
    EXPECT_EQ(Temporaries(dir), kNames.size());
    child.Signal(signal_number);
    const int status = child.Wait();
    const bool by_sanitizer =
        dsdtest::kSanitized && WIFEXITED(status) &&
        (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal_number) || by_sanitizer)
        << DescribeWaitStatus(status);
    dsdtest::ExpectOldResultsOnly(dir.path(), kNames);
  }
}

// Guards against holding the crash signals in a way that also holds a real
// fault: a fault of the process itself while the signals are held (as
// during a commit's renames) must end it at once, not leave it looping on
// the faulting instruction until its alarm.
TEST(InterruptCleanupTest, RealFaultWhileTheSignalsAreHeldEndsTheProcess) {
  Child child([](const ChildPipes& /*pipes*/) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    InstallInterruptCleanup();
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 2;
    sigset_t held;
    CleanupSignals(&held);
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
    *static_cast<volatile int*>(page) = 1;
    return 3;
  });
  const int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << DescribeWaitStatus(status);
}

// Guards against the cleanup handler un-ignoring SIGHUP under nohup.
TEST(InterruptCleanupTest, SignalIgnoredAtStartStaysIgnored) {
  // As under nohup: SIGHUP must neither end the run nor remove its files.
  TempDir dir;
  dsdtest::WriteOldResults(dir.path(), kNames);
  Child child([&](const ChildPipes& pipes) {
    ::signal(SIGHUP, SIG_IGN);
    InstallInterruptCleanup();
    return WriteAndWait(pipes, dir.path().string());
  });
  ASSERT_EQ(child.ReadLine(), "ready");
  child.Signal(SIGHUP);
  child.Send("commit");
  EXPECT_EQ(child.ReadLine(), "");
  EXPECT_EQ(DescribeWaitStatus(child.Wait()), "exit 0");
  EXPECT_EQ(Entries(dir.path()), dsdtest::Sorted(kNames));
  for (const std::string& name : kNames) {
    EXPECT_EQ(dsdtest::ReadFile(dir.path() / name),
              std::string(OutputFile::kBufferSize + 1000, 'n'));
  }
}

// Guards against SIGKILL, which nothing can catch, leaving anything but
// recognisable temporaries beside the untouched earlier results.
TEST(InterruptCleanupTest, KillLeavesRecognisableTemporariesAndTheEarlierResults) {
  TempDir dir;
  dsdtest::WriteOldResults(dir.path(), kNames);
  Child child([&](const ChildPipes& pipes) {
    InstallInterruptCleanup();
    return WriteAndWait(pipes, dir.path().string());
  });
  ASSERT_EQ(child.ReadLine(), "ready");
  child.Signal(SIGKILL);
  const int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << DescribeWaitStatus(status);
  EXPECT_EQ(Entries(dir.path()).size(), 2 * kNames.size());
  EXPECT_EQ(Temporaries(dir), kNames.size());
  for (const std::string& name : kNames) {
    EXPECT_EQ(dsdtest::ReadFile(dir.path() / name), "old " + name + "\n");
  }
}

}  // namespace
}  // namespace dsdeval
