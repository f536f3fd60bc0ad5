// dsdnc and the results a user already has: a signal at either rename, a
// refused attribute name and running out of memory never leave a mix of
// earlier and new files, and nothing touches an earlier result before both
// new files are complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/sanitizers.h"
#include "support/signal_injection.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::FolderSnapshot;
using dsdtest::ProcessResult;
using dsdtest::ReadFile;
using dsdtest::TempDir;
using dsdtest::WriteFile;

const std::string kDsdnc = dsdtest::DsdncPath();
const std::vector<std::string> kResults = {"day_c.01.nc", "day_c.05.nc"};

// The example day as day.dsd in `dir`, and earlier results of it in `dir`
// and in `dir`/out.
void EarlierRun(const fs::path& dir) {
  fs::copy_file(dsdtest::ExampleDay(), dir / "day.dsd");
  fs::create_directory(dir / "out");
  for (const fs::path& folder : {dir, dir / "out"}) {
    for (const std::string& name : kResults) WriteFile(folder / name, "earlier " + name + "\n");
  }
}

dsdtest::Command Dsdnc(const fs::path& dir, std::vector<std::string> args) {
  return dsdtest::CommandIn(kDsdnc, dir, std::move(args));
}

// dsdnc run in `dir` on `args`, no core dumped.
dsdtest::Command QuietDsdnc(const fs::path& dir, std::vector<std::string> args) {
  dsdtest::Command command = Dsdnc(dir, std::move(args));
  command.limits = {{RLIMIT_CORE, 0}};  // SIGQUIT and the crash signals would dump a core
  return command;
}

// Every signal that would end dsdnc, sent as it creates either temporary or
// enters either rename: at a creation the run ends as the signal ends it
// with the earlier results as they were; at a rename the signal is held until
// both files have their names. Never a mix, never a temporary left. SIGXFSZ
// is ignored: that run completes.
TEST(DsdncSafety, SignalAtEachCreationAndRenameLeavesAllEarlierOrAllNewFiles) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const TempDir reference;
  EarlierRun(reference.path());
  const std::map<std::string, std::string> earlier = FolderSnapshot(reference.path());
  const std::vector<int> creations = dsdtest::CallsHolding(
      QuietDsdnc(reference.path(), {"day"}), dsdtest::kOpenCall, {".tmp\"", "O_CREAT"});
  ASSERT_EQ(creations.size(), 2u);
  const std::map<std::string, std::string> complete = FolderSnapshot(reference.path());
  const std::vector<dsdtest::SignalledRun> runs = dsdtest::RunWithSignals(
      dsdtest::EndingSignalsAtCreationsAndRenames(creations, 2), [](const fs::path& dir) {
        EarlierRun(dir);
        return QuietDsdnc(dir, {"day"});
      });
  for (const dsdtest::SignalledRun& run : runs) {
    SCOPED_TRACE(run.signal.What());
    EXPECT_TRUE(dsdtest::EndedAsSignalEnds(run.result, run.signal.signal_number));
    const bool completes = run.signal.completes;
    // The same entries as before the run, or as after a whole run.
    EXPECT_TRUE(FolderSnapshot(run.dir->path()) == (completes ? complete : earlier))
        << (completes ? "not both new files, or a temporary left"
                      : "an earlier file changed, or a temporary left");
  }
}

// A rename that fails at either file (a full disk, an I/O error) puts the
// first file's earlier result back, or removes the new one where there was
// none: one error line, exit 1, the folder as it was.
TEST(DsdncSafety, RenameFailingAtEitherFileLeavesTheEarlierResults) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  for (const dsdtest::RenameFailure& failure : dsdtest::RenameFailures(2)) {
    SCOPED_TRACE(failure.What());
    const TempDir dir;
    EarlierRun(dir.path());
    if (!failure.earlier) {
      for (const std::string& name : kResults) fs::remove(dir.path() / name);
    }
    const std::map<std::string, std::string> before = FolderSnapshot(dir.path());
    const ProcessResult run = dsdtest::RunProcess(dsdtest::WithErrorAtCall(
        QuietDsdnc(dir.path(), {"day"}), dsdtest::kRenameCalls, failure.error_name, failure.nth));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "dsdnc: error: cannot create '" + kResults[failure.nth - 1] +
                           "': " + std::strerror(failure.error) + "\n");
    EXPECT_TRUE(FolderSnapshot(dir.path()) == before) << "an earlier result was changed";
  }
}

// The one error line that a write failing for `reason` gives for the file
// `name`: with the system's reason, where HDF5 saw it at the create or at
// a write.
void ExpectReasonLine(const std::string& err, const std::string& reason) {
  const bool one_line = !err.empty() && err.find('\n') == err.size() - 1;
  EXPECT_TRUE(one_line) << err;
  const bool with_reason = (err.rfind("dsdnc: error: cannot write '", 0) == 0 ||
                            err.rfind("dsdnc: error: cannot create '", 0) == 0) &&
                           err.find("_c.0") != std::string::npos &&
                           err.ends_with("': " + reason + "\n");
  EXPECT_TRUE(with_reason) << err;
}

// Under a file size limit smaller than the 1-minute file (the shell's own
// `ulimit -f`, in blocks of 512 or 1024 bytes, which leaves SIGXFSZ at its
// default for dsdnc to deal with): one line with the system's reason, exit
// 1, the earlier results as they were, no crash and no temporary.
TEST(DsdncSafety, FileSizeLimitIsOneLineWithTheReason) {
  for (const int blocks : {8, 100, 200}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    const TempDir dir;
    EarlierRun(dir.path());
    const std::map<std::string, std::string> before = FolderSnapshot(dir.path());
    dsdtest::Command command;
    command.program = "/bin/sh";
    command.args = {
        "-c", "ulimit -c 0 && ulimit -f " + std::to_string(blocks) + " && exec \"$0\" day", kDsdnc};
    command.dir = dir.path();
    const ProcessResult run = dsdtest::RunProcess(command);
    EXPECT_EQ(run.exit_status, 1) << "signal " << run.signal;
    ExpectReasonLine(run.err, std::strerror(EFBIG));
    EXPECT_TRUE(FolderSnapshot(dir.path()) == before) << "an earlier result was changed";
  }
}

// On a file system too small for the day's files (a tmpfs of its own, in a
// mount namespace of its own, which needs root): one line with the system's
// reason, exit 1, the earlier results as they were, no crash and no
// temporary, wherever the space runs out: at the create of the first file,
// in its writes, or in the second file's.
TEST(DsdncSafety, FullDiskIsOneLineWithTheReason) {
  const TempDir probe;
  dsdtest::Command can_mount;
  can_mount.program = "unshare";
  can_mount.args = {"-m", "sh", "-c", "mount -t tmpfs -o size=64k none \"$0\"",
                    probe.path().string()};
  can_mount.stderr_to = dsdtest::Stream::Path("/dev/null");
  if (dsdtest::FindProgram("unshare").empty() || dsdtest::RunProcess(can_mount).exit_status != 0) {
    GTEST_SKIP() << "mounting a tmpfs in a mount namespace of its own needs root";
  }
  const TempDir reference;
  EarlierRun(reference.path());
  ASSERT_EQ(dsdtest::RunProcess(Dsdnc(reference.path(), {"day"})).exit_status, 0);
  constexpr std::uintmax_t kPage = 4096;
  const auto pages = [](std::uintmax_t bytes) { return (bytes + kPage - 1) / kPage; };
  // The raw file and the two earlier results take whole pages.
  const std::uintmax_t inputs = pages(fs::file_size(reference.path() / "day.dsd")) + 2;
  const std::uintmax_t first = pages(fs::file_size(reference.path() / kResults[0]));
  const std::uintmax_t second = pages(fs::file_size(reference.path() / kResults[1]));
  const std::uintmax_t kSizes[] = {inputs, inputs + first / 3, inputs + first * 9 / 10,
                                   inputs + first + second / 2};
  for (const std::uintmax_t size : kSizes) {
    SCOPED_TRACE(std::to_string(size * 4) + " KiB");
    const TempDir dir;
    EarlierRun(dir.path());
    fs::remove_all(dir.path() / "out");
    const std::map<std::string, std::string> earlier = FolderSnapshot(dir.path());
    fs::create_directory(dir.path() / "disk");
    fs::create_directory(dir.path() / "after");
    dsdtest::Command command;
    command.program = "unshare";
    command.dir = dir.path();
    command.args = {
        "-m", "sh", "-c",
        "mount -t tmpfs -o size=" + std::to_string(size * 4) +
            "k none disk && "
            "cp day.dsd day_c.01.nc day_c.05.nc disk/ && cd disk && "
            "(ulimit -c 0; \"$0\" day >/dev/null; echo $? > ../status) && cp -a . ../after",
        kDsdnc};
    const ProcessResult run = dsdtest::RunProcess(command);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.path() / "status"), "1\n") << "not exit 1 (a crash is 128 and more)";
    ExpectReasonLine(run.err, std::strerror(ENOSPC));
    EXPECT_TRUE(FolderSnapshot(dir.path() / "after") == earlier)
        << "an earlier result was changed, or a temporary left";
  }
}

// Two runs of one day with different stations into one folder at the same
// time, 200 times over: the two files left are always those of one run,
// never the 1-minute file of one and the 5-minute file of the other, and no
// temporary is left. The second rename is held back (strace), 20 ms in one
// run and 1 us in the other: then the other run renames its whole pair
// between the first run's two renames, and without the folder's lock the
// pair ends up mixed.
TEST(DsdncSafety, TwoRunsOfOneDayLeaveThePairOfOne) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const std::string kStations[] = {"station-of-run-one", "station-of-run-two"};
  const auto start = [&kStations](const fs::path& dir) {
    fs::copy_file(dsdtest::ExampleDay(), dir / "day.dsd");
    return std::array<dsdtest::Command, 2>{
        dsdtest::WithDelayFromCall(Dsdnc(dir, {"--station", kStations[0], "day"}),
                                   dsdtest::kRenameCalls, 2, 20000),
        // Under strace too, so that the two reach their renames together.
        dsdtest::WithDelayFromCall(Dsdnc(dir, {"--station", kStations[1], "day"}),
                                   dsdtest::kRenameCalls, 2, 1)};
  };
  const auto check = [&kStations](const fs::path& dir, const ProcessResult& one,
                                  const ProcessResult& two) {
    for (const ProcessResult* run : {&one, &two}) {
      EXPECT_EQ(run->exit_status, 0)
          << "started " << run->started << ", signal " << run->signal << ": " << run->err;
    }
    std::string stations;
    for (const std::string& name : kResults) {
      const std::string bytes = ReadFile(dir / name);
      for (const std::string& station : kStations) {
        if (bytes.find(station) != std::string::npos) stations += " " + station;
      }
    }
    EXPECT_TRUE(stations == " " + kStations[0] + " " + kStations[0] ||
                stations == " " + kStations[1] + " " + kStations[1])
        << "the stations of the two files:" << stations;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
        << "the folder holds more than the raw file and its two files";
  };
  dsdtest::RunPairsInRounds(200, 25, start, check);
}

// Attribute names that netCDF or HDF5 keep for themselves, or that are too
// long for netCDF, are refused with the reason before anything is built. A
// library's refusal while the file is defined would abort it, and the
// library removes the path of such a file: earlier results must not be it.
TEST(DsdncSafety, AttributeNamesTheLibrariesRefuseAreUsageErrors) {
  const std::string reserved = "uses a NAME that netCDF keeps for itself";
  const std::string form = "needs a NAME of a letter followed by letters, digits and '_'";
  const struct {
    std::string name;
    std::string problem;
  } kCases[] = {
      {"NAME", reserved},
      {"CLASS", reserved},
      {"DIMENSION_LIST", reserved},
      {"REFERENCE_LIST", reserved},
      {"_NCProperties", form},
      {"_FillValue", form},
      {std::string(257, 'a'), "needs a NAME of at most 256 bytes"},
  };
  for (const auto& c : kCases) {
    for (const bool into_folder : {false, true}) {
      SCOPED_TRACE(c.name.substr(0, 20) + (into_folder ? " into out" : " beside the day"));
      const TempDir dir;
      EarlierRun(dir.path());
      const std::map<std::string, std::string> before = FolderSnapshot(dir.path());
      std::vector<std::string> args = {"--attribute", c.name + "=x", "day"};
      if (into_folder) args.insert(args.begin(), {"--output-dir", "out"});
      const ProcessResult run = dsdtest::RunProcess(Dsdnc(dir.path(), args));
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.err, "dsdnc: error: --attribute '" + c.name + "=x' " + c.problem +
                             "; see 'dsdnc --help'\n");
      EXPECT_TRUE(FolderSnapshot(dir.path()) == before) << "an earlier result was changed";
    }
  }
  // Names that are not the libraries' own, and the longest name netCDF
  // takes, are written.
  for (const std::string& name :
       {std::string("Name"), std::string("CLASS_"), std::string(256, 'a')}) {
    SCOPED_TRACE(name.substr(0, 20));
    const TempDir dir;
    EarlierRun(dir.path());
    const ProcessResult run =
        dsdtest::RunProcess(Dsdnc(dir.path(), {"--attribute", name + "=x", "day"}));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.path() / "day_c.01.nc").substr(1, 3), "HDF");
  }
}

// Under an address-space limit a little too small for it, dsdnc ends with
// exactly one error line and exit 1 wherever its own code sees the failure
// (an allocation, a netCDF call that reports it), and never crashes after
// that; where the HDF5 library crashes inside a call instead, the run ends by
// that signal without a line of dsdnc's. Either way the
// earlier results stand byte for byte and no temporary is left: nothing is
// renamed before both files are built, and a crash removes the temporaries
// that netCDF-C was writing. The limits lie
// just below the smallest that the run fits in, found first; far below it
// the loader cannot map the libraries and dsdnc never runs. The sanitizers
// do not keep to an address-space limit.
TEST(DsdncSafety, OutOfMemoryLeavesTheEarlierResults) {
  if (dsdtest::kSanitized) GTEST_SKIP() << "the sanitizers do not keep to RLIMIT_AS";
  constexpr std::uint64_t kKiB = 1024;
  const auto run_under = [](const fs::path& dir, std::uint64_t bytes) {
    dsdtest::Command command = Dsdnc(dir, {"--output-dir", "out", "day"});
    command.limits = {{RLIMIT_AS, bytes}, {RLIMIT_CORE, 0}};
    return dsdtest::RunProcess(command);
  };
  // The smallest limit, to 64 KiB, that a whole run fits in.
  std::uint64_t too_small = 16 * 1024 * kKiB;
  std::uint64_t enough = 1024 * 1024 * kKiB;
  {
    const TempDir dir;
    EarlierRun(dir.path());
    ASSERT_EQ(run_under(dir.path(), enough).exit_status, 0) << "a gigabyte is not enough";
  }
  while (enough - too_small > 64 * kKiB) {
    const std::uint64_t middle = too_small + (enough - too_small) / 2;
    const TempDir dir;
    EarlierRun(dir.path());
    (run_under(dir.path(), middle).exit_status == 0 ? enough : too_small) = middle;
  }
  std::int32_t error_lines = 0;
  for (std::uint64_t step = 1; step <= 40; ++step) {
    const std::uint64_t limit = enough - step * 80 * kKiB;
    SCOPED_TRACE(std::to_string(limit / kKiB) + " KiB");
    const TempDir dir;
    EarlierRun(dir.path());
    const std::map<std::string, std::string> before = FolderSnapshot(dir.path());
    const ProcessResult run = run_under(dir.path(), limit);
    if (run.exit_status == 0) continue;  // the run fitted after all
    EXPECT_TRUE(FolderSnapshot(dir.path()) == before) << "an earlier result was changed";
    if (run.exit_status == 1) {
      ++error_lines;
      EXPECT_EQ(run.err.rfind("dsdnc: error: ", 0), 0u) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    } else {
      // A crash inside the library, before any code of dsdnc saw a failure:
      // had it reported one, it would have ended with exit 1.
      EXPECT_TRUE(run.signal == SIGSEGV || run.signal == SIGABRT)
          << "exit " << run.exit_status << ", signal " << run.signal;
      EXPECT_EQ(run.err.find("dsdnc: "), std::string::npos) << run.err;
    }
  }
  EXPECT_GT(error_lines, 0) << "no limit ended in an error line";
}

}  // namespace
}  // namespace dsdeval
