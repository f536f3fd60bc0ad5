// The reading processes of ReadNcDays(), with a reader that stands in for
// the library and fails in chosen ways: whatever ends a reading process
// becomes the failure of the file it was reading, in the order of the
// files, for one reading process and for several, and never unwinds
// through the caller.
#include "dayread/nc_day_stream.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dayread/nc_day_check.h"
#include "good_day.h"
#include "support/files.h"

namespace {

using dsdeval::Status;
using dsdplot::CheckedFile;
using dsdplot::NcContent;
using dsdplot::NcDay;
using std::chrono::milliseconds;

using dsdtest::GoodDay;

// `count` empty files for the reading processes to open (their reader
// stands in for the library and reads none of them).
std::vector<std::string> Files(const dsdtest::TempDir& dir, int count) {
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(dir.File("day" + std::to_string(i) + "_c.01.nc"));
    dsdtest::WriteFile(files.back(), "");
  }
  return files;
}

Status Ignore(const NcDay&) { return Status::Ok(); }

// A consumer that keeps the file of every day handed over, in order.
std::function<Status(const NcDay&)> Keep(std::vector<std::string>* consumed) {
  return [consumed](const NcDay& day) {
    consumed->push_back(day.file);
    return Status::Ok();
  };
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits up to `seconds` for a byte that never comes: a read that blocks
// without using CPU time, bounded so that a broken wall-clock limit fails
// the test instead of stalling the suite.
void BlockInARead(int seconds) {
  int ends[2];
  if (::pipe(ends) != 0) return;
  pollfd never{ends[0], POLLIN, 0};
  static_cast<void>(::poll(&never, 1, seconds * 1000));
}

struct Failure {
  const char* name;
  std::function<void()> act;  // what reading the bad file does
  std::string reason;         // what the caller is told
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class ReadingProcessFailureTest : public testing::TestWithParam<Failure> {};

// Guards against a failure in a reading process that is lost, reported for
// another file, or unwinds into the caller's stack (a second error line
// and the caller's exit() run in the child).
TEST_P(ReadingProcessFailureTest, FailsItsFileAndNoOther) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 12);
  const std::string bad = files[7];
  for (const std::int32_t workers : {1, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " reading processes");
    std::vector<std::string> consumed;
    const Status status =
        dsdplot::ReadNcDaysWith(files, NcContent::kWholeDay, workers, Keep(&consumed),
                                [&bad](const CheckedFile& file, NcDay* day) {
                                  if (file.name() == bad) GetParam().act();
                                  return GoodDay(file.name(), day);
                                });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), "cannot read '" + bad + "': " + GetParam().reason);
    EXPECT_EQ(consumed, std::vector<std::string>(files.begin(), files.begin() + 7));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReadingProcessFailureTest,
    testing::Values(
        Failure{"out_of_memory", [] { throw std::bad_alloc(); },
                "out of memory in the process that read it"},
        Failure{"other_exception", [] { throw std::runtime_error("x"); },
                "an unexpected failure in the process that read it"},
        Failure{"crash", [] { ::raise(SIGSEGV); },
                std::string("the netCDF library crashed on it (") + ::strsignal(SIGSEGV) + ")"},
        Failure{"killed", [] { ::raise(SIGKILL); }, "the process that read it was killed"}),
    [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

// Guards against trusting what a reading process hands over: a day that
// fails CheckNcDay() in the parent is refused there.
TEST(ReadingProcessHandOverTest, DayIsCheckedOnReceipt) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 1);
  const Status status = dsdplot::ReadNcDaysWith(
      files, NcContent::kWholeDay, 1, Ignore, [](const CheckedFile& file, NcDay* day) {
        static_cast<void>(GoodDay(file.name(), day));
        dsdtest::SetStatus(day, 5, {0, 0, 1, 1, 0, 0});  // two minutes in one
        return Status::Ok();
      });
  EXPECT_EQ(status.message(), "cannot read '" + files[0] +
                                  "': the minutes of each status of interval 5 add up to 2, "
                                  "not 1");
}

// Guards against a campaign drawing one day as another: a reading process
// that hands over the day of another file fails the file it was given.
TEST(ReadingProcessHandOverTest, DayOfAnotherFileIsRefused) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 2);
  std::vector<std::string> consumed;
  const Status status = dsdplot::ReadNcDaysWith(
      files, NcContent::kWholeDay, 1, Keep(&consumed),
      [&files](const CheckedFile& file, NcDay* day) {
        return GoodDay(file.name() == files[1] ? files[0] : file.name(), day);
      });
  EXPECT_EQ(status.message(),
            "cannot read '" + files[1] + "': its reading process handed over another file");
  EXPECT_EQ(consumed, std::vector<std::string>{files[0]});
}

// Guards against a reading process whose limits could not be set reading
// its file without them: the file fails with the reason, unread.
TEST(ReadingProcessHandOverTest, LimitThatCannotBeSetFailsTheFile) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 3);
  dsdplot::ReadingCalls calls;
  calls.set_limit = [](int resource, const rlimit* limit) {
    if (resource != RLIMIT_CPU) return dsdplot::SetLimit(resource, limit);
    errno = EPERM;
    return -1;
  };
  const Status status = dsdplot::ReadNcDaysWith(
      files, NcContent::kWholeDay, 1, Ignore,
      [](const CheckedFile&, NcDay*) { return Status::Error("the library was called"); },
      dsdplot::kReadingWallLimit, calls);
  EXPECT_EQ(status.message(), "cannot read '" + files[0] +
                                  "': its reading process could not limit its CPU time (" +
                                  std::strerror(EPERM) + ")");
}

// Guards against a read that blocks without using CPU time (a FIFO, a hung
// file system) stalling dsdplot: the parent ends the process at the
// wall-clock limit and names the file, for one process and for several.
TEST(ReadingProcessWallLimitTest, BlockedReadEndsAtTheLimit) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 6);
  for (const std::int32_t workers : {1, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " reading processes");
    const auto start = std::chrono::steady_clock::now();
    const Status status = dsdplot::ReadNcDaysWith(
        files, NcContent::kWholeDay, workers, Ignore,
        [&files](const CheckedFile& file, NcDay* day) {
          if (file.name() == files[4]) BlockInARead(60);
          return GoodDay(file.name(), day);
        },
        milliseconds(300));
    const double took = SecondsSince(start);
    EXPECT_EQ(status.message(), "cannot read '" + files[4] +
                                    "': the process that read it gave no answer within 0.3 s");
    EXPECT_GE(took, 0.3);
    EXPECT_LT(took, 30.0) << "the limit did not end the read (a loaded machine aside)";
  }
}

// Guards against a file that takes its time (but less than the limit)
// being cut short, and against the limit adding up over the files.
TEST(ReadingProcessWallLimitTest, SlowFilesWithinTheLimitAreRead) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 4);
  std::vector<std::string> consumed;
  const Status status = dsdplot::ReadNcDaysWith(
      files, NcContent::kWholeDay, 1, Keep(&consumed),
      [](const CheckedFile& file, NcDay* day) {
        BlockInARead(1);
        return GoodDay(file.name(), day);
      },
      milliseconds(20000));
  EXPECT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(consumed, files);
}

// Guards against reading processes left running when one fails: the
// others are ended at once, not waited for while they read on.
TEST(ReadingProcessStopTest, OthersEndWhenOneFails) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 4);
  const auto start = std::chrono::steady_clock::now();
  const Status status = dsdplot::ReadNcDaysWith(files, NcContent::kWholeDay, 2, Ignore,
                                                [&files](const CheckedFile& file, NcDay* day) {
                                                  if (file.name() == files[0])
                                                    return Status::Error("cannot read it: spoiled");
                                                  BlockInARead(60);
                                                  return GoodDay(file.name(), day);
                                                });
  EXPECT_EQ(status.message(), "cannot read it: spoiled");
  EXPECT_LT(SecondsSince(start), 30.0) << "the other reading process was waited for";
}

// A fork() that fails while `g_most_processes` of the processes it made
// have not been waited for, as under a process limit (RLIMIT_NPROC, which
// root does not obey).
std::atomic<int> g_most_processes{0};
std::vector<pid_t> g_forked;
pid_t LimitedFork() {
  std::erase_if(g_forked, [](pid_t pid) { return ::kill(pid, 0) != 0; });
  if (static_cast<int>(g_forked.size()) >= g_most_processes) {
    errno = EAGAIN;
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid > 0) g_forked.push_back(pid);
  return pid;
}

// The reading processes that read `files`: each day is stamped with the
// pid of the process that read it.
Status ReadCountingProcesses(const std::vector<std::string>& files, std::int32_t workers,
                             const dsdplot::ReadingCalls& calls, std::set<std::string>* readers,
                             std::vector<std::string>* consumed) {
  return dsdplot::ReadNcDaysWith(
      files, NcContent::kWholeDay, workers,
      [readers, consumed](const NcDay& day) {
        readers->insert(day.station);
        consumed->push_back(day.file);
        return Status::Ok();
      },
      [](const CheckedFile& file, NcDay* day) {
        const Status status = GoodDay(file.name(), day);
        day->station = std::to_string(::getpid());
        return status;
      },
      dsdplot::kReadingWallLimit, calls);
}

// Guards against a campaign refused because fewer reading processes could
// be started than it wanted: it reads with as many as start, every file
// once and in order, and fails only when not one starts.
TEST(ReadingProcessStartTest, FewerProcessesReadEveryFile) {
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 12);
  dsdplot::ReadingCalls calls;
  calls.fork = LimitedFork;
  for (const int can_start : {1, 2, 3, 5}) {
    SCOPED_TRACE(std::to_string(can_start) + " processes can start");
    g_most_processes = can_start;
    std::set<std::string> readers;
    std::vector<std::string> consumed;
    const Status status = ReadCountingProcesses(files, 3, calls, &readers, &consumed);
    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(consumed, files);
    EXPECT_EQ(readers.size(), static_cast<std::size_t>(std::min(can_start, 3)));
  }
  g_most_processes = 0;
  std::set<std::string> readers;
  std::vector<std::string> consumed;
  EXPECT_EQ(ReadCountingProcesses(files, 3, calls, &readers, &consumed).message(),
            std::string("cannot start a reading process: ") + std::strerror(EAGAIN));
  EXPECT_TRUE(consumed.empty());
}

// The same under a real process limit, in a child that gives up root for
// a user without processes (RLIMIT_NPROC binds no root process): with room
// for one reading process the days are read, with none the reading is
// refused. The child's result comes back as its exit status.
TEST(ReadingProcessStartTest, UnderAProcessLimit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without other processes";
  const dsdtest::TempDir dir;
  const std::vector<std::string> files = Files(dir, 12);
  for (const rlim_t processes : {rlim_t{1}, rlim_t{2}, rlim_t{3}}) {
    SCOPED_TRACE(std::to_string(processes) + " processes allowed");
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit limit{processes, processes};
      if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &limit) != 0) {
        ::_exit(10);
      }
      std::set<std::string> readers;
      std::vector<std::string> consumed;
      const Status status = ReadCountingProcesses(files, 3, {}, &readers, &consumed);
      if (processes == 1) {
        ::_exit(status.message() ==
                        std::string("cannot start a reading process: ") + std::strerror(EAGAIN)
                    ? 0
                    : 11);
      }
      if (!status.ok() || consumed != files) ::_exit(12);
      ::_exit(readers.size() == processes - 1 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot become user 65534 here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "11: not refused, 12: not every file read, 13: another number of processes";
  }
}

}  // namespace
