// dsdnc and the results a user already has: a signal at either rename, a
// refused attribute name and running out of memory never leave a mix of
// earlier and new files, and nothing touches an earlier result before both
// new files are complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <map>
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
using dsdtest::ProcessResult;
using dsdtest::ReadFile;
using dsdtest::TempDir;
using dsdtest::WriteFile;

const std::string kDsdnc = DSDNC_EXE;
const std::vector<std::string> kResults = {"day_c.01.nc", "day_c.05.nc"};

// Every entry below `dir` with its bytes ("folder" for a folder).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    entries[name] = entry.is_directory() ? "folder" : ReadFile(entry.path());
  }
  return entries;
}

// The example day as day.dsd in `dir`, and earlier results of it in `dir`
// and in `dir`/out.
void EarlierRun(const fs::path& dir) {
  fs::copy_file(dsdtest::SourceDir() / "examples" / "day.dsd", dir / "day.dsd");
  fs::create_directory(dir / "out");
  for (const fs::path& folder : {dir, dir / "out"}) {
    for (const std::string& name : kResults) WriteFile(folder / name, "earlier " + name + "\n");
  }
}

dsdtest::Command Dsdnc(const fs::path& dir, std::vector<std::string> args) {
  dsdtest::Command command;
  command.program = kDsdnc;
  command.args = std::move(args);
  command.dir = dir;
  return command;
}

// A signal as dsdnc enters either rename is held until both files have
// their names: the run ends by the signal with both new files in place and
// no temporary.
TEST(DsdncSafety, SignalAtEitherRenameLeavesBothNewFiles) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const TempDir reference;
  EarlierRun(reference.path());
  ASSERT_EQ(dsdtest::RunProcess(Dsdnc(reference.path(), {"day"})).exit_status, 0);
  const std::map<std::string, std::string> complete = Snapshot(reference.path());
  const struct {
    int nth;
    int signal_number;
  } kCases[] = {{1, SIGTERM}, {2, SIGTERM}, {1, SIGINT}, {2, SIGHUP}, {1, SIGQUIT}, {2, SIGPIPE}};
  for (const auto& c : kCases) {
    SCOPED_TRACE("rename " + std::to_string(c.nth) + ", signal " + std::to_string(c.signal_number));
    const TempDir dir;
    EarlierRun(dir.path());
    dsdtest::Command command = Dsdnc(dir.path(), {"day"});
    command.limits = {{RLIMIT_CORE, 0}};  // SIGQUIT would dump a core
    const ProcessResult ended = dsdtest::RunProcess(
        dsdtest::WithSignalAtCall(command, dsdtest::kRenameCalls, c.signal_number, c.nth));
    EXPECT_EQ(ended.signal, c.signal_number) << "exit " << ended.exit_status << ": " << ended.err;
    // The same entries as after a whole run: both new files, no temporary.
    EXPECT_TRUE(Snapshot(dir.path()) == complete);
  }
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
      const std::map<std::string, std::string> before = Snapshot(dir.path());
      std::vector<std::string> args = {"--attribute", c.name + "=x", "day"};
      if (into_folder) args.insert(args.begin(), {"--output-dir", "out"});
      const ProcessResult run = dsdtest::RunProcess(Dsdnc(dir.path(), args));
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.err, "dsdnc: error: --attribute '" + c.name + "=x' " + c.problem +
                             "; see 'dsdnc --help'\n");
      EXPECT_TRUE(Snapshot(dir.path()) == before) << "an earlier result was changed";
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
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    const ProcessResult run = run_under(dir.path(), limit);
    if (run.exit_status == 0) continue;  // the run fitted after all
    EXPECT_TRUE(Snapshot(dir.path()) == before) << "an earlier result was changed";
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
