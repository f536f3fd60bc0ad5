// Running out of memory ends a program with one error line, exit status 1
// and no temporary left behind.
#include "io/guarded_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "io/child.h"
#include "io/folder.h"
#include "io/output_file_set.h"
#include "support/files.h"
#include "support/result_texts.h"

namespace dsdeval {
namespace {

using dsdtest::Child;
using dsdtest::ChildPipes;
using dsdtest::DescribeWaitStatus;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const std::vector<std::string> kNames = dsdtest::ResultNames("day");

std::vector<char> allocated;

// Runs `fail` under RunGuarded in a child whose standard error is the pipe
// to the test, while two sets are writing results into `dir`: one that
// unwinding destroys and one that outlives the body (as a set in a static
// would). Returns what the child wrote on standard error.
std::string RunOutOfMemory(const dsdtest::TempDir& dir, const std::function<void()>& fail,
                           int* status) {
  Child child([&](const ChildPipes& pipes) {
    ::dup2(pipes.to_parent, STDERR_FILENO);
    ::close(pipes.to_parent);
    return RunGuarded("dsdeval", [&] {
      auto* outliving = new OutputFileSet;
      OutputFileSet set;
      for (std::size_t i = 0; i < kNames.size(); ++i) {
        OutputFileSet& owner = i < 3 ? set : *outliving;
        const Result<OutputFile*> file = owner.Add((dir.path() / kNames[i]).string());
        if (!file.ok() || !file.value()->Write("new\n").ok()) return 2;
      }
      fail();
      return 0;
    });
  });
  const std::string err = child.ReadAll();
  *status = child.Wait();
  return err;
}

// Guards against the guard changing the exit status of a body that returns.
TEST(GuardedRunTest, BodyStatusPassesThrough) {
  EXPECT_EQ(RunGuarded("dsdeval", [] { return 7; }), 7);
}

// Guards against std::bad_alloc ending the program with an abort, several
// lines, or temporaries left behind.
TEST(GuardedRunTest, ThrownBadAllocBecomesOneErrorLine) {
  dsdtest::TempDir dir;
  dsdtest::WriteOldResults(dir.path(), kNames);
  int status = 0;
  EXPECT_EQ(RunOutOfMemory(
                dir, [] { throw std::bad_alloc(); }, &status),
            "dsdeval: error: out of memory\n");
  EXPECT_EQ(DescribeWaitStatus(status), "exit 1");
  dsdtest::ExpectOldResultsOnly(dir.path(), kNames);
}

// Guards against a real allocation failure under a memory limit ending in
// anything but the one error line.
TEST(GuardedRunTest, FailedAllocationBecomesOneErrorLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator does not honour RLIMIT_AS";
  dsdtest::TempDir dir;
  dsdtest::WriteOldResults(dir.path(), kNames);
  int status = 0;
  const std::string err = RunOutOfMemory(
      dir,
      [] {
        const rlimit limit{std::size_t{1} << 31, std::size_t{1} << 31};
        ::setrlimit(RLIMIT_AS, &limit);
        // Held in a global, so that the compiler cannot leave it out.
        allocated.resize(std::size_t{1} << 32);
      },
      &status);
  EXPECT_EQ(err, "dsdeval: error: out of memory\n");
  EXPECT_EQ(DescribeWaitStatus(status), "exit 1");
  dsdtest::ExpectOldResultsOnly(dir.path(), kNames);
}

}  // namespace
}  // namespace dsdeval
