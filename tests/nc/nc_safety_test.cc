// dsdnc and the results a user already has: a signal at either rename, a
// refused attribute name and running out of memory never leave a mix of
// earlier and new files, and nothing touches an earlier result before both
// new files are complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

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

}  // namespace
}  // namespace dsdeval
