// Faults of the console and the file system, and raw minute files of a
// gigabyte: the built program either does its whole job or ends with one
// error line and exit status 1, and it leaves every file it was not asked to
// replace as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/result_texts.h"
#include "support/sanitizers.h"
#include "support/signal_injection.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::ReadFile;
using dsdtest::ResultNames;
using dsdtest::TempDir;
using dsdtest::WriteFile;

using dsdtest::kSanitized;
using dsdtest::ProcessResult;

constexpr char kHeader[] =
    "Disdrometer minute file\n"
    "station 3\n"
    "date of the records:                  17  Jun  2024\n"
    "hh mm wind temp omb akt n1 .. n20\n";

// A minute line of the full form with enough drops to be accepted.
std::string MinuteLine(int hour, int minute) {
  return std::to_string(hour) + " " + std::to_string(minute) +
         " 12 150 25 -100 5 8 12 20 15 10 8 6 5 4 3 2 2 1 1 1 0 0 0 0";
}

std::string RawDay() { return kHeader + MinuteLine(10, 15) + "\n" + MinuteLine(10, 16) + "\n"; }

// Rain in every minute from 10:00 to 10:59.
std::string RainyHour() {
  std::string day = kHeader;
  for (int minute = 0; minute < 60; ++minute) day += MinuteLine(10, minute) + "\n";
  return day;
}

std::set<std::string> AllResultsBut(const std::string& stem, const std::string& except) {
  std::set<std::string> names;
  for (const std::string& name : ResultNames(stem)) {
    if (name != except) names.insert(name);
  }
  return names;
}

struct FaultCase {
  const char* what;
  std::function<void(const fs::path& dir)> setup;
  std::string typed;                 // standard input
  std::vector<std::string> message;  // parts the error line must hold
  std::set<std::string> may_appear;  // files the run may create
  // How the run differs from a plain one in `dir`: its standard streams or
  // its resource limits.
  std::function<void(const fs::path& dir, dsdtest::Command& command)> adjust = nullptr;
};

// Every case also finds an unrelated file and old results of another day.
void CommonFiles(const fs::path& dir) {
  WriteFile(dir / "notes.txt", "not to be touched\n");
  for (const std::string& name : ResultNames("old")) WriteFile(dir / name, "old results\n");
}

// Old results of the day itself, which a run that fails before its passes
// must not replace.
void OldResults(const fs::path& dir, const std::string& except = "") {
  for (const std::string& name : ResultNames("day")) {
    if (name != except) WriteFile(dir / name, "results of before\n");
  }
}

// The raw file of the day beside old results of it.
void DayAndOldResults(const fs::path& dir) {
  WriteFile(dir / "day.dsd", RawDay());
  OldResults(dir);
}

std::vector<FaultCase> FaultCases() {
  const std::string stem75(75, 's');
  const std::string nospace = std::strerror(ENOSPC);
  return {
      {"end of input at the prompt", DayAndOldResults, "", {"standard input"}, {}},
      {"standard input that cannot be read",
       DayAndOldResults,
       "",
       {"standard input"},
       {},
       [](const fs::path& dir, dsdtest::Command& command) {
         command.stdin_from = dsdtest::Stream::Path(dir);
       }},
      {"standard input closed",
       DayAndOldResults,
       "",
       {"standard input"},
       {},
       [](const fs::path&, dsdtest::Command& command) {
         command.stdin_from = dsdtest::Stream::Closed();
       }},
      {"raw minute file that does not exist",
       [](const fs::path& dir) { OldResults(dir); },
       "day\n",
       {"'day.dsd'", std::strerror(ENOENT)},
       {}},
      {"name of a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "day.dsd");
         OldResults(dir);
       },
       "day\n",
       {"'day.dsd'", std::strerror(EISDIR)},
       {}},
      // Reading a process's own memory at address 0 fails for root as well.
      {"raw minute file that refuses reading",
       [](const fs::path& dir) {
         fs::create_symlink("/proc/self/mem", dir / "day.dsd");
         OldResults(dir);
       },
       "day\n",
       {"'day.dsd'", std::strerror(EIO)},
       {}},
      {"name without room for the extension",
       [](const fs::path& dir) { WriteFile(dir / (std::string(77, 'n') + ".ds"), RawDay()); },
       std::string(77, 'n') + "\n",
       {},
       {}},
      {"stem too long for distinct result names",
       [stem75](const fs::path& dir) { WriteFile(dir / (stem75 + ".dsd"), RawDay()); },
       stem75 + "\n",
       {},
       {}},
      {"name holding a NUL byte",
       [](const fs::path& dir) {
         WriteFile(dir / "day", RawDay());
         WriteFile(dir / "day.dsd", RawDay());
         OldResults(dir);
       },
       std::string("day\0x.dsd\n", 10),
       {},
       {}},
      {"first result name taken by a directory",
       [](const fs::path& dir) {
         WriteFile(dir / "day.dsd", RawDay());
         fs::create_directory(dir / "day_c.01t");
       },
       "day\n",
       {"'day_c.01t'", std::strerror(EISDIR)},
       {}},
      // The first pass's files are complete by then; they must not appear.
      {"last result name taken by a directory",
       [](const fs::path& dir) {
         WriteFile(dir / "day.dsd", RawDay());
         fs::create_directory(dir / "day_c.05s");
         OldResults(dir, "day_c.05s");
       },
       "day\n",
       {"'day_c.05s'", std::strerror(EISDIR)},
       {}},
      // Opening a FIFO for writing would wait for a reader for ever.
      {"result name taken by a FIFO",
       [](const fs::path& dir) {
         WriteFile(dir / "day.dsd", RawDay());
         ASSERT_EQ(::mkfifo((dir / "day_c.01d").c_str(), 0644), 0);
         OldResults(dir, "day_c.01d");
       },
       "day\n",
       {"'day_c.01d'", "not a regular file"},
       {}},
      {"standard output on a full device",
       [](const fs::path& dir) { WriteFile(dir / "day.dsd", RawDay()); },
       "day\n",
       {"standard output", nospace},
       AllResultsBut("day", ""),
       [](const fs::path&, dsdtest::Command& command) {
         command.stdout_to = dsdtest::Stream::Path("/dev/full");
       }},
      // Warnings that cannot be written are a failure too, once the files
      // are complete; the error line itself cannot be seen.
      {"standard error on a full device",
       [](const fs::path& dir) { WriteFile(dir / "day.dsd", RawDay() + "10 17 x\n"); },
       "day\n",
       {},
       AllResultsBut("day", ""),
       [](const fs::path&, dsdtest::Command& command) {
         command.stderr_to = dsdtest::Stream::Path("/dev/full");
       }},
      // The result files of an hour of rain outgrow the limit in the second
      // pass; the console and the error line stay well below it.
      {"result files past the file size limit",
       [](const fs::path& dir) {
         WriteFile(dir / "day.dsd", RainyHour());
         OldResults(dir);
       },
       "day\n",
       {"'day_c.0", std::strerror(EFBIG)},
       {},
       [](const fs::path&, dsdtest::Command& command) {
         command.limits = {{RLIMIT_FSIZE, 8000}};
       }},
  };
}

// Guards against a failing run giving more than one error line, or touching
// any file but its own results.
TEST(FaultTest, EndsWithOneErrorLineAndLeavesOtherFilesAlone) {
  for (const FaultCase& c : FaultCases()) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    CommonFiles(dir.path());
    c.setup(dir.path());
    const std::map<std::string, std::string> before = dsdtest::FolderSnapshot(dir.path());

    dsdtest::Command command = dsdtest::DsdevalIn(dir.path(), c.typed);
    if (c.adjust) c.adjust(dir.path(), command);
    const ProcessResult outcome = dsdtest::RunProcess(command);

    EXPECT_EQ(outcome.exit_status, 1);
    if (command.stderr_to.kind == dsdtest::Stream::Kind::kDefault) {
      EXPECT_EQ(outcome.err.rfind("dsdeval: error: ", 0), 0u) << outcome.err;
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
    for (const std::string& part : c.message) {
      EXPECT_NE(outcome.err.find(part), std::string::npos) << "'" << part << "' in " << outcome.err;
    }
    if (command.stdout_to.kind == dsdtest::Stream::Kind::kDefault) {
      EXPECT_EQ(outcome.out.rfind(dsdtest::kPrompt, 0), 0u) << outcome.out;
    }

    const std::map<std::string, std::string> after = dsdtest::FolderSnapshot(dir.path());
    for (const auto& [name, content] : before) {
      const auto found = after.find(name);
      ASSERT_NE(found, after.end()) << name << " was removed";
      EXPECT_EQ(found->second, content) << name << " was changed";
    }
    for (const auto& [name, content] : after) {
      if (before.count(name) == 0) {
        EXPECT_EQ(c.may_appear.count(name), 1u) << name << " was created";
      }
    }
  }
}

// Links and closed streams are no faults: the run does its whole job and
// writes through nothing it was not asked to replace.
TEST(FaultTest, LinksAtResultNamesAreReplacedAndClosedStreamsTakeNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> setup;
    std::function<void(dsdtest::Command& command)> adjust;
  };
  const Case cases[] = {
      {"link to another file at a result name",
       [](const fs::path& dir) { fs::create_symlink("notes.txt", dir / "day_c.01t"); }, nullptr},
      {"dangling link at a result name",
       [](const fs::path& dir) { fs::create_symlink("elsewhere/new.txt", dir / "day_c.05d"); },
       nullptr},
      {"link to a full device at a result name",
       [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "day_c.05s"); }, nullptr},
      // Were they left closed, the raw file and the first result file would
      // take the numbers of standard output and error, and console lines
      // and messages would end up in them.
      {"standard output and error closed", [](const fs::path&) {},
       [](dsdtest::Command& command) {
         command.stdout_to = dsdtest::Stream::Closed();
         command.stderr_to = dsdtest::Stream::Closed();
       }},
  };
  const TempDir reference;
  WriteFile(reference.path() / "day.dsd", RawDay() + "10 17 x\n");
  ASSERT_EQ(dsdtest::RunDsdevalIn(reference.path(), "day\n").exit_status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    WriteFile(dir.path() / "day.dsd", RawDay() + "10 17 x\n");
    WriteFile(dir.path() / "notes.txt", "not to be touched\n");
    fs::create_directory(dir.path() / "elsewhere");
    c.setup(dir.path());
    dsdtest::Command command = dsdtest::DsdevalIn(dir.path(), "day\n");
    if (c.adjust) c.adjust(command);
    EXPECT_EQ(dsdtest::RunProcess(command).exit_status, 0);
    EXPECT_EQ(ReadFile(dir.path() / "notes.txt"), "not to be touched\n");
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
    for (const std::string& name : ResultNames("day")) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / name))) << name;
      EXPECT_EQ(ReadFile(dir.path() / name), ReadFile(reference.path() / name)) << name;
    }
    std::set<std::string> expected = {"day.dsd", "notes.txt", "elsewhere"};
    for (const std::string& name : ResultNames("day")) expected.insert(name);
    EXPECT_EQ(dsdtest::Listing(dir.path()), expected) << "a temporary was left behind";
  }
}

// Running out of memory is one error line, not an abort, and leaves no
// temporary and the earlier results as they were. The address space is
// narrowed step by step until the run no longer fits; the first few limits
// at which it fails each hit another allocation. (Far below them the C
// library's own start-up fails, before the program runs.) The sanitizers do
// not keep to an address space limit.
TEST(FaultTest, OutOfMemoryIsOneErrorLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers do not keep to RLIMIT_AS";
  std::int32_t failures = 0;
  for (std::uint64_t kib = 4000; kib >= 1500 && failures < 4; kib -= 40) {
    SCOPED_TRACE(kib);
    const TempDir dir;
    WriteFile(dir.path() / "day.dsd", RainyHour());
    OldResults(dir.path());
    const std::map<std::string, std::string> before = dsdtest::FolderSnapshot(dir.path());
    dsdtest::Command command = dsdtest::DsdevalIn(dir.path(), "day\n");
    command.limits = {{RLIMIT_AS, kib * 1024}};
    const ProcessResult outcome = dsdtest::RunProcess(command);
    if (outcome.exit_status == 0) continue;
    ++failures;
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, "dsdeval: error: out of memory\n");
    EXPECT_EQ(dsdtest::FolderSnapshot(dir.path()), before);
  }
  EXPECT_GT(failures, 0) << "the run fitted into every limit";
}

// Starts the built dsdeval in `dir` with `typed` as the name on standard
// input and its output streams on /dev/null, without waiting for it.
dsdtest::RunningProcess StartDsdeval(const fs::path& dir, const std::string& typed) {
  dsdtest::Command command = dsdtest::DsdevalIn(dir, typed);
  command.stdout_to = dsdtest::Stream::Path("/dev/null");
  command.stderr_to = dsdtest::Stream::Path("/dev/null");
  return dsdtest::StartProcess(command);
}

// The files of `dir` that a run left besides the raw file and old results.
std::set<std::string> Temporaries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.insert(name);
  }
  return names;
}

// What the result names of `dir` hold after a run on its raw file: "old"
// when every one holds the earlier results, "new" when every one holds what
// the same run wrote into `reference`, otherwise which hold what.
std::string ResultSetHeld(const fs::path& dir, const fs::path& reference) {
  std::string old_names;
  std::string new_names;
  std::string other_names;
  for (const std::string& name : ResultNames("day")) {
    const std::string text = fs::exists(dir / name) ? ReadFile(dir / name) : "(missing)";
    if (text == "results of before\n") {
      old_names += " " + name;
    } else if (text == ReadFile(reference / name)) {
      new_names += " " + name;
    } else {
      other_names += " " + name;
    }
  }
  if (other_names.empty() && new_names.empty()) return "old";
  if (other_names.empty() && old_names.empty()) return "new";
  return "mixed: old" + old_names + "; new" + new_names + "; other" + other_names;
}

// A day of rain followed by enough comment lines that reading the file takes
// dozens of reads.
std::string RainyHourReadSlowly() {
  std::string day = RainyHour();
  for (int i = 0; i < 50000; ++i) day += "  ; a comment line of no fields at all, to be skipped\n";
  return day;
}

// dsdeval in `dir` with the name of its raw file typed, no core dumped.
dsdtest::Command TypedRun(const fs::path& dir) {
  dsdtest::Command command = dsdtest::DsdevalIn(dir, "day\n");
  command.limits = {{RLIMIT_CORE, 0}};  // SIGQUIT and the crash signals would dump a core
  return command;
}

// A signal at a chosen step of the run ends it as that signal does and leaves
// no temporary: before the files are complete (at the prompt, while the raw
// file is read, just after any temporary is created) the earlier results stay
// as they were; once the renames have begun they are finished first, so no
// mix of earlier and new results is ever left. Every signal that would end
// the program is sent at every rename and at the creation of every
// temporary; SIGXFSZ is ignored, so that run completes.
TEST(FaultTest, SignalAtEachStepLeavesAllEarlierOrAllNewResults) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const TempDir reference;
  WriteFile(reference.path() / "day.dsd", RainyHourReadSlowly());
  // The openat calls that create the six temporaries, from a run's own log.
  const std::vector<int> creations =
      dsdtest::CallsHolding(TypedRun(reference.path()), dsdtest::kOpenCall, {".tmp\"", "O_CREAT"});
  ASSERT_EQ(creations.size(), 6u);
  std::vector<dsdtest::SignalAtCall> signals = {
      {dsdtest::kReadCalls, 1, SIGTERM, false},   // at the prompt
      {dsdtest::kReadCalls, 10, SIGTERM, false},  // while the raw file is read
      {dsdtest::kReadCalls, 20, SIGHUP, false},
  };
  for (const dsdtest::SignalAtCall& at : dsdtest::EndingSignalsAtCreationsAndRenames(creations, 6))
    signals.push_back(at);
  const std::vector<dsdtest::SignalledRun> runs =
      dsdtest::RunWithSignals(signals, [](const fs::path& dir) {
        WriteFile(dir / "day.dsd", RainyHourReadSlowly());
        OldResults(dir);
        return TypedRun(dir);
      });
  for (const dsdtest::SignalledRun& run : runs) {
    SCOPED_TRACE(run.signal.What());
    EXPECT_TRUE(dsdtest::EndedAsSignalEnds(run.result, run.signal.signal_number));
    EXPECT_EQ(ResultSetHeld(run.dir->path(), reference.path()),
              run.signal.completes ? "new" : "old");
    EXPECT_EQ(Temporaries(run.dir->path()), std::set<std::string>{});
  }
}

// A rename that fails at any of the six (a full disk, an I/O error) puts the
// results renamed before it back: the run ends with one error line, exit 1,
// every result name as it was (absent where there was none) and no
// temporary or kept earlier file.
TEST(FaultTest, RenameFailingAtAnyPositionLeavesAllEarlierResults) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const TempDir reference;
  WriteFile(reference.path() / "day.dsd", RainyHour());
  ASSERT_EQ(dsdtest::RunDsdevalIn(reference.path(), "day\n").exit_status, 0);
  const std::vector<std::string> names = ResultNames("day");
  for (const dsdtest::RenameFailure& failure : dsdtest::RenameFailures(6)) {
    SCOPED_TRACE(failure.What());
    const TempDir dir;
    WriteFile(dir.path() / "day.dsd", RainyHour());
    if (failure.earlier) OldResults(dir.path());
    const std::map<std::string, std::string> before = dsdtest::FolderSnapshot(dir.path());
    const ProcessResult run = dsdtest::RunProcess(dsdtest::WithErrorAtCall(
        TypedRun(dir.path()), dsdtest::kRenameCalls, failure.error_name, failure.nth));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "dsdeval: error: cannot create '" + names[failure.nth - 1] +
                           "': " + std::strerror(failure.error) + "\n");
    EXPECT_TRUE(dsdtest::FolderSnapshot(dir.path()) == before) << "an earlier result was changed";
  }
}

// SIGTERM at a moment of the output phase that no step decides (just after
// the first temporary appears, seen through inotify) leaves all earlier or
// all new results and no temporary; a run that finishes before the signal
// leaves the new ones. Whichever it is, never a mix.
TEST(FaultTest, SignalWhileTheFilesAreWrittenLeavesAllEarlierOrAllNewResults) {
  const TempDir reference;
  WriteFile(reference.path() / "day.dsd", RainyHour());
  ASSERT_EQ(dsdtest::RunDsdevalIn(reference.path(), "day\n").exit_status, 0);
  std::int32_t caught = 0;
  for (int attempt = 0; attempt < 50 && caught < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const TempDir dir;
    WriteFile(dir.path() / "day.dsd", RainyHour());
    OldResults(dir.path());
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    dsdtest::RunningProcess run = StartDsdeval(dir.path(), "day\n");
    ASSERT_GT(run.pid(), 0);
    alignas(struct inotify_event) char events[4096];
    bool seen = false;
    while (!seen) {
      // A run that never creates a temporary fails here instead of hanging.
      pollfd ready{watch, POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 20000), 1) << "no temporary appeared";
      const ssize_t n = ::read(watch, events, sizeof events);
      if (n < 0 && errno == EAGAIN) continue;
      ASSERT_GT(n, 0);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
        if (event->len > 0 && std::string(event->name).find(".tmp") != std::string::npos) {
          seen = true;
        }
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    }
    static_cast<void>(::kill(run.pid(), SIGTERM));
    ::close(watch);
    const ProcessResult ended = dsdtest::Wait(run);
    if (ended.signal == 0) {
      EXPECT_EQ(ended.exit_status, 0);
      EXPECT_EQ(ResultSetHeld(dir.path(), reference.path()), "new");
    } else {
      ++caught;
      EXPECT_EQ(ended.signal, SIGTERM);
      const std::string held = ResultSetHeld(dir.path(), reference.path());
      EXPECT_TRUE(held == "old" || held == "new") << held;
    }
    EXPECT_EQ(Temporaries(dir.path()), std::set<std::string>{});
  }
  EXPECT_GT(caught, 0) << "no run was caught while it wrote its files";
}

// The day of the second run in the tests of two runs at once: two minutes
// of another hour than RainyHour().
std::string OtherDay() { return kHeader + MinuteLine(11, 30) + "\n" + MinuteLine(11, 31) + "\n"; }

// The results of RainyHour() in `a` and of OtherDay() in `b`, for telling
// which run a file left by two comes from.
void EvaluateBothDays(const fs::path& a, const fs::path& b) {
  WriteFile(a / "day.dsd", RainyHour());
  WriteFile(b / "day.dsd", OtherDay());
  ASSERT_EQ(dsdtest::RunDsdevalIn(a, "day\n").exit_status, 0);
  ASSERT_EQ(dsdtest::RunDsdevalIn(b, "day\n").exit_status, 0);
}

// Two runs at once whose result names coincide ("day.dsd" and "day.dsd.bak"
// both write day_c.01t ...): every file left is the whole output of one of
// them, never a mix.
TEST(FaultTest, TwoRunsOnTheSameResultNamesLeaveWholeFiles) {
  const TempDir reference_a;
  const TempDir reference_b;
  ASSERT_NO_FATAL_FAILURE(EvaluateBothDays(reference_a.path(), reference_b.path()));
  const TempDir dir;
  WriteFile(dir.path() / "day.dsd", RainyHour());
  WriteFile(dir.path() / "day.dsd.bak", OtherDay());
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    dsdtest::RunningProcess a = StartDsdeval(dir.path(), "day.dsd\n");
    dsdtest::RunningProcess b = StartDsdeval(dir.path(), "day.dsd.bak\n");
    ASSERT_GT(a.pid(), 0);
    ASSERT_GT(b.pid(), 0);
    EXPECT_EQ(dsdtest::Wait(a).exit_status, 0);
    EXPECT_EQ(dsdtest::Wait(b).exit_status, 0);
    for (const std::string& name : ResultNames("day")) {
      const std::string got = ReadFile(dir.path() / name);
      EXPECT_TRUE(got == ReadFile(reference_a.path() / name) ||
                  got == ReadFile(reference_b.path() / name))
          << name << " is neither run's whole file";
    }
    EXPECT_EQ(Temporaries(dir.path()), std::set<std::string>{});
  }
}

// Where the file system (or the owner of the earlier results) allows no
// hard link, each earlier result is renamed aside before the new one takes
// its name; a rename failing at any of those twelve steps still puts every
// earlier result back, and a run without failures leaves the new set and
// nothing hidden.
TEST(FaultTest, WithoutHardLinksAFailingRenameStillLeavesAllEarlierResults) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const TempDir reference;
  WriteFile(reference.path() / "day.dsd", RainyHour());
  ASSERT_EQ(dsdtest::RunDsdevalIn(reference.path(), "day\n").exit_status, 0);
  const std::string traced =
      std::string(dsdtest::kLinkCalls) + "," + std::string(dsdtest::kRenameCalls);
  const std::string no_links = std::string(dsdtest::kLinkCalls) + ":error=EPERM";
  for (int nth = 0; nth <= 12; ++nth) {
    SCOPED_TRACE(nth == 0 ? std::string("no failing rename")
                          : "EIO at rename " + std::to_string(nth));
    const TempDir dir;
    WriteFile(dir.path() / "day.dsd", RainyHour());
    OldResults(dir.path());
    const std::map<std::string, std::string> before = dsdtest::FolderSnapshot(dir.path());
    std::vector<std::string> injections = {no_links};
    if (nth > 0) {
      injections.push_back(std::string(dsdtest::kRenameCalls) +
                           ":error=EIO:when=" + std::to_string(nth));
    }
    const ProcessResult run =
        dsdtest::RunProcess(dsdtest::WithInjections(TypedRun(dir.path()), traced, injections));
    if (nth == 0) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(ResultSetHeld(dir.path(), reference.path()), "new");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 7)
          << "an earlier result left hidden";
      continue;
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "dsdeval: error: cannot create '" + ResultNames("day")[(nth - 1) / 2] +
                           "': " + std::strerror(EIO) + "\n");
    EXPECT_TRUE(dsdtest::FolderSnapshot(dir.path()) == before) << "an earlier result was changed";
  }
}

// Two runs of different days into one output folder at the same time, 200
// times over: the six result names always hold the whole set of one run,
// never some files of one and some of the other, and no temporary is left.
// The renames after the first of one run are held back 4 ms each (strace),
// so that the other run, not held back, renames its whole set while the
// first is within its own: without the folder's lock the names end up
// mixed.
TEST(FaultTest, TwoRunsIntoOneFolderLeaveOneWholeSet) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const TempDir reference_a;
  const TempDir reference_b;
  ASSERT_NO_FATAL_FAILURE(EvaluateBothDays(reference_a.path(), reference_b.path()));
  const auto start = [](const fs::path& dir) {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "out");
    WriteFile(dir / "a" / "day.dsd", RainyHour());
    WriteFile(dir / "b" / "day.dsd", OtherDay());
    const auto run_of = [&dir](const std::string& which) {
      return dsdtest::CommandIn(dsdtest::DsdevalPath(), dir,
                                {"--output-dir", "out", which + "/day"});
    };
    return std::array<dsdtest::Command, 2>{
        dsdtest::WithDelayFromCall(run_of("a"), dsdtest::kRenameCalls, 2, 4000), run_of("b")};
  };
  const auto check = [&](const fs::path& dir, const ProcessResult& a, const ProcessResult& b) {
    EXPECT_EQ(a.exit_status, 0) << a.err;
    EXPECT_EQ(b.exit_status, 0) << b.err;
    const fs::path out = dir / "out";
    const std::string held_a = ResultSetHeld(out, reference_a.path());
    const std::string held_b = ResultSetHeld(out, reference_b.path());
    EXPECT_TRUE(held_a == "new" || held_b == "new") << held_a;
    EXPECT_EQ(Temporaries(out), std::set<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 6)
        << "the folder holds more than the six results";
  };
  dsdtest::RunPairsInRounds(200, 25, start, check);
}

// A raw minute file of about a gigabyte is streamed: the program's peak
// memory stays small, and the day it yields is the one of the same lines
// without the bulk. The sanitizers slow the program down and inflate its
// memory, so there the files are smaller and the memory goes unchecked.
class BigInputTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kBulk = kSanitized ? std::size_t{1} << 26 : std::size_t{1} << 30;
  static constexpr long kMemoryLimitKb = 32 * 1024;

  // Writes `head`, then `piece` repeated until the file holds about `bulk`
  // bytes, then `tail`.
  static void WriteBig(const fs::path& file, const std::string& head, const std::string& piece,
                       const std::string& tail, std::size_t bulk) {
    std::string block;
    while (block.size() < (std::size_t{1} << 22)) block += piece;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::size_t written = std::fwrite(head.data(), 1, head.size(), out);
    for (std::size_t n = 0; n < bulk; n += block.size()) {
      written += std::fwrite(block.data(), 1, block.size(), out);
    }
    written += std::fwrite(tail.data(), 1, tail.size(), out);
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_GE(written, bulk);
  }

  // Runs the big file and its small equal and compares all they leave.
  void ExpectSameDay(const std::string& head, const std::string& piece, const std::string& tail,
                     const std::string& small_day) {
    WriteBig(big_.path() / "day.dsd", head, piece, tail, kBulk);
    WriteFile(small_.path() / "day.dsd", small_day);
    const ProcessResult big = dsdtest::RunDsdevalIn(big_.path(), "day\n");
    fs::remove(big_.path() / "day.dsd");
    const ProcessResult small = dsdtest::RunDsdevalIn(small_.path(), "day\n");
    ASSERT_EQ(small.exit_status, 0) << small.err;
    EXPECT_EQ(big.exit_status, 0) << big.err;
    EXPECT_EQ(big.out, small.out);
    EXPECT_EQ(big.err, small.err);
    for (const std::string& name : ResultNames("day")) {
      EXPECT_EQ(ReadFile(big_.path() / name), ReadFile(small_.path() / name)) << name;
    }
    EXPECT_GT(ReadFile(small_.path() / "day_c.01t").size(), 200u) << "the day holds no records";
    if (!kSanitized) {
      EXPECT_LT(big.max_rss_kb, kMemoryLimitKb) << "peak memory in KiB";
    }
  }

  TempDir big_;
  TempDir small_;
};

// Only the first 118 columns of a line count: the rest of a line of a
// gigabyte is read past, and the line after it is read as usual.
TEST_F(BigInputTest, OneLongLine) {
  std::string first = MinuteLine(10, 15);
  first.resize(130, ' ');
  const std::string last = "\n" + MinuteLine(11, 0) + "\n";
  ExpectSameDay(kHeader + first, "x9 77;", last,
                kHeader + MinuteLine(10, 15) + "\n" + MinuteLine(11, 0) + "\n");
}

// Millions of short lines: minute lines of both forms, comments, blank and
// empty lines. Every repetition writes the same minutes again, so the day is
// that of one repetition.
TEST_F(BigInputTest, ManyShortLines) {
  const std::string minutes = MinuteLine(10, 15) + "\n" + "12 150 25\n" +
                              "12 150 25 -100 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\r\n";
  std::string piece = minutes;
  for (int i = 0; i < 20; ++i) {
    piece += "  ; a comment line of no fields at all, to be skipped\n";
    piece += "\n";
    piece += std::string(100, ' ') + "\n";
  }
  ExpectSameDay(kHeader, piece, "", kHeader + minutes);
}

}  // namespace
}  // namespace dsdeval
