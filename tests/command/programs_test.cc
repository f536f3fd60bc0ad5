// The command line that all programs share, run against each built program
// as a user runs it: usage errors, --help and --version, names in error
// lines, several FILEs, clashing result names, full output streams, and raw
// minute files that are not regular files.
#include "support/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/sample_days.h"
#include "support/signal_injection.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::Command;
using dsdtest::ProcessResult;
using dsdtest::Stream;
using dsdtest::TempDir;
using dsdtest::WriteFile;

struct Program {
  std::string name;
  std::string path;  // empty: not built
  // A result file of the day "day" evaluated into `dir`.
  std::string first_result;
  // A result file of the day's other pass.
  std::string last_result;
};

std::vector<Program> RawFilePrograms() {
  return {{"dsdeval", dsdtest::DsdevalPath(), "day_c.01t", "day_c.05s"},
          {"dsdnc", dsdtest::DsdncPath(), "day_c.01.nc", "day_c.05.nc"}};
}

ProcessResult RunIn(const Program& program, const fs::path& dir, std::vector<std::string> args,
                    Stream out = {}, Stream err = {}) {
  Command command;
  command.program = program.path;
  command.args = std::move(args);
  command.dir = dir;
  command.stdout_to = std::move(out);
  command.stderr_to = std::move(err);
  // A hang, not a slow run: dsdnc under the sanitizers takes seconds of CPU
  // time a file, which a loaded machine stretches.
  command.timeout_seconds = 60;
  return dsdtest::RunProcess(command);
}

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

// The warning of the wet day's line that holds "1.5" (its eighth line).
std::string WetDayWarning(const std::string& name) {
  return name + ":8: warning: field 7 \"1.5\" is not a 32-bit integer, line skipped\n";
}

class RawFileProgramTest : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    if (GetParam().path.empty()) GTEST_SKIP() << GetParam().name << " is not built";
  }
  std::string Prefix() const { return GetParam().name + ": error: "; }
  std::string SeeHelp() const { return "; see '" + GetParam().name + " --help'\n"; }
};

// Guards against a misused option being ignored, a wrong exit status, and
// anything being read or written after a usage error.
TEST_P(RawFileProgramTest, UsageErrorsExitTwoWithOneLineNamingTheOption) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"day", "--bogus"}, "unknown option '--bogus'"},
      {{"day", "--output-dir"}, "a folder name must follow '--output-dir'"},
      {{"--output-dir", "a", "day", "--output-dir=b"}, "option given twice: '--output-dir'"},
      {{"--b\r\x01", "day"}, "unknown option '--b\\x0d\\x01'"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.path() / "day.dsd", dsdtest::WetDay());
    const ProcessResult run = RunIn(GetParam(), dir.path(), c.args);
    EXPECT_EQ(run.exit_status, 2) << c.message;
    EXPECT_EQ(run.err, Prefix() + c.message + SeeHelp());
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / GetParam().first_result)) << c.message;
  }
}

// Guards against --version showing another version than the project's, and
// --help writing to standard error or missing the usage.
TEST_P(RawFileProgramTest, HelpAndVersion) {
  TempDir dir;
  const ProcessResult version = RunIn(GetParam(), dir.path(), {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, GetParam().name + " " DSDEVAL_VERSION "\n");
  const ProcessResult help = RunIn(GetParam(), dir.path(), {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("sage: " + GetParam().name + " [--output-dir DIR]"), std::string::npos)
      << help.out;
  EXPECT_EQ(help.err, "");
}

// Guards against "--" not ending the options, and against a name being
// shown raw or escaped twice in an error line.
TEST_P(RawFileProgramTest, EndOfOptionsAndNamesInErrorLines) {
  TempDir dir;
  WriteFile(dir.path() / "--day.dsd", dsdtest::WetDay());
  const ProcessResult odd = RunIn(GetParam(), dir.path(), {"--", "--day"});
  EXPECT_EQ(odd.exit_status, 0) << odd.err;
  const ProcessResult missing = RunIn(GetParam(), dir.path(), {"d\r\x01y\\"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err,
            Prefix() + "cannot open 'd\\x0d\\x01y\\x5c.dsd': No such file or directory\n");
}

// Guards against a later FILE replacing an earlier one's results, a failed
// FILE stopping the others, and the console lines of several FILEs running
// together without their headings.
TEST_P(RawFileProgramTest, SeveralFilesHeadingsClashesAndFailures) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  fs::create_directories(dir.path() / "out");
  WriteFile(dir.path() / "a" / "day.dsd", dsdtest::WetDay());
  WriteFile(dir.path() / "b" / "day.dsd", dsdtest::DryDay());
  WriteFile(dir.path() / "dry.dsd", dsdtest::DryDay());
  const ProcessResult run =
      RunIn(GetParam(), dir.path(), {"--output-dir", "out", "a/day", "missing", "b/day", "dry"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, WetDayWarning("a/day.dsd") + Prefix() +
                         "cannot open 'missing.dsd': No such file or directory\n" + Prefix() +
                         "'b/day.dsd' is not evaluated: its result file 'out/" +
                         GetParam().first_result + "' would replace that of 'a/day.dsd'\n");
  const std::vector<std::string> headings = {
      "==> a/day.dsd <==", "==> missing.dsd <==", "==> b/day.dsd <==", "==> dry.dsd <=="};
  std::size_t at = 0;
  for (const std::string& heading : headings) {
    at = run.out.find(heading + "\n", at);
    EXPECT_NE(at, std::string::npos) << heading << " in order in:\n" << run.out;
  }
  // The earlier day's results are the wet day's, and the last day was done.
  EXPECT_TRUE(fs::exists(dir.path() / "out" / GetParam().first_result));
  EXPECT_NE(run.out.find(" Disdrometer data from 17 6 2024"), std::string::npos);
  EXPECT_NE(run.out.find(" Disdrometer data from 19 6 2024"), std::string::npos);
}

// Guards against a missing output folder being found only at the first
// result file, after the day was read (dsdnc did so).
TEST_P(RawFileProgramTest, AMissingOutputFolderIsRefusedBeforeAnyFile) {
  TempDir dir;
  WriteFile(dir.path() / "day.dsd", dsdtest::WetDay());
  const ProcessResult run = RunIn(GetParam(), dir.path(), {"--output-dir", "nope", "day"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            Prefix() + "cannot put the result files into 'nope': No such file or directory\n");
  EXPECT_EQ(run.out, "");
}

// Guards against console lines or warnings that were lost passing as a
// success.
TEST_P(RawFileProgramTest, FullOutputStreamsFailAfterTheFilesAreComplete) {
  TempDir dir;
  WriteFile(dir.path() / "day.dsd", dsdtest::WetDay());  // has a warning
  const ProcessResult to_full_out =
      RunIn(GetParam(), dir.path(), {"day"}, Stream::Path("/dev/full"));
  EXPECT_EQ(to_full_out.exit_status, 1);
  EXPECT_NE(
      to_full_out.err.find(Prefix() + "cannot write to standard output: No space left on device\n"),
      std::string::npos)
      << to_full_out.err;
  EXPECT_TRUE(fs::exists(dir.path() / GetParam().first_result));
  fs::remove(dir.path() / GetParam().first_result);
  const ProcessResult to_full_err =
      RunIn(GetParam(), dir.path(), {"day"}, Stream(), Stream::Path("/dev/full"));
  EXPECT_EQ(to_full_err.exit_status, 1);
  EXPECT_TRUE(fs::exists(dir.path() / GetParam().first_result));
}

// Guards against a FIFO blocking the program for ever and a device being
// read for ever: each is refused at once and the next FILE is evaluated.
TEST_P(RawFileProgramTest, AFifoOrADeviceIsRefusedAndTheNextFileEvaluated) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.dsd").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero.dsd");
  WriteFile(dir.path() / "day.dsd", dsdtest::WetDay());
  const ProcessResult run = RunIn(GetParam(), dir.path(), {"fifo", "zero", "day"});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, Prefix() + "cannot read 'fifo.dsd': not a regular file\n" + Prefix() +
                         "cannot read 'zero.dsd': not a regular file\n" + WetDayWarning("day.dsd"));
  EXPECT_TRUE(fs::exists(dir.path() / GetParam().first_result));
  EXPECT_FALSE(fs::exists(dir.path() / "fifo_c.01t"));
}

// Guards against a result file that is a raw minute file of the same command
// under another name (a link, an output folder, "./") being written over:
// the command is refused as a usage error before anything is read or
// written.
TEST_P(RawFileProgramTest, AResultThatIsARawFileOfTheCommandIsRefused) {
  const std::string first = GetParam().first_result;
  const std::string last = GetParam().last_result;
  const std::string earlier_a = "a" + first.substr(3);  // "day_c.01t" -> "a_c.01t"
  const struct {
    std::string what;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> arrange;
    std::string message;
  } cases[] = {
      {"a symbolic link at a result name to the raw minute file",
       {"day"},
       [&](const fs::path& dir) { fs::create_symlink("day.dsd", dir / first); },
       "'" + first + "' would write over 'day.dsd', which this run reads"},
      {"a hard link in the output folder, the FILE spelled with ./",
       {"--output-dir", "out", "./day"},
       [&](const fs::path& dir) {
         fs::create_directories(dir / "out");
         fs::create_hard_link(dir / "day.dsd", dir / "out" / last);
       },
       "'out/" + last + "' would write over './day.dsd', which this run reads"},
      {"another FILE's raw minute file, a link to an earlier result",
       {"a", "b"},
       [&](const fs::path& dir) {
         WriteFile(dir / "a.dsd", dsdtest::WetDay());
         WriteFile(dir / earlier_a, "an earlier result");
         fs::create_symlink(earlier_a, dir / "b.dsd");
       },
       "'" + earlier_a + "' would write over 'b.dsd', which this run reads"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.path() / "day.dsd", dsdtest::WetDay());
    c.arrange(dir.path());
    const auto before = dsdtest::FolderSnapshot(dir.path());
    const ProcessResult run = RunIn(GetParam(), dir.path(), c.args);
    EXPECT_EQ(run.exit_status, 2) << c.what;
    EXPECT_EQ(run.err, Prefix() + c.message + SeeHelp()) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(dsdtest::FolderSnapshot(dir.path()), before) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RawFileProgramTest, ::testing::ValuesIn(RawFilePrograms()),
                         [](const ::testing::TestParamInfo<Program>& p) { return p.param.name; });

// dsdplot, over the result files of a day that dsdeval (and dsdnc, where it
// is built) evaluated in its folder.
class DsdplotCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.path() / "day.dsd", dsdtest::WetDay());
    ASSERT_EQ(dsdtest::RunProgram(dir_.path(), {dsdtest::DsdevalPath(), "day"}).exit_status, 0);
    if (!dsdtest::DsdncPath().empty()) {
      ASSERT_EQ(dsdtest::RunProgram(dir_.path(), {dsdtest::DsdncPath(), "day"}).exit_status, 0);
    }
  }
  ProcessResult Dsdplot(std::vector<std::string> args, Stream out = {}) const {
    return RunIn({"dsdplot", dsdtest::DsdplotPath(), "", ""}, dir_.path(), std::move(args),
                 std::move(out));
  }
  TempDir dir_;
};

// Guards against a misused option being read as a file name (--version was),
// and against usage errors exiting 1 like failures.
TEST_F(DsdplotCommandTest, UsageErrorsExitTwoWithOneLineNamingTheOption) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"day_c.01t", "--bogus"}, "unknown option '--bogus'"},
      {{"day_c.01t", "--output"}, "a page name must follow '--output'"},
      {{"-o", "a.svg", "day_c.01t", "--output=b.svg"}, "option given twice: '--output'"},
      {{"--b\r\x01", "day_c.01t"}, "unknown option '--b\\x0d\\x01'"},
      {{"--campaign", "day_c.01t", "day_c.01.nc"},
       "day_c.01t: the campaign page's name must end in .svg"},
  };
  for (const auto& c : cases) {
    const ProcessResult run = Dsdplot(c.args);
    EXPECT_EQ(run.exit_status, 2) << c.message;
    EXPECT_EQ(run.err, "dsdplot: error: " + c.message + "; see 'dsdplot --help'\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "day_c.01.svg"));
}

// Guards against dsdplot reading --version as a file name, --output ignored
// or taken only before the FILE, and "--" not ending the options.
TEST_F(DsdplotCommandTest, HelpVersionOutputAndEndOfOptions) {
  const ProcessResult version = Dsdplot({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "dsdplot " DSDEVAL_VERSION "\n");
  const ProcessResult help = Dsdplot({"-h"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("usage: dsdplot [--output FILE] NAME_c.01t"), std::string::npos);
  // The page goes where --output says, the option before or after the FILE.
  const ProcessResult drawn = Dsdplot({"day_c.01t", "--output", "page.svg"});
  EXPECT_EQ(drawn.exit_status, 0) << drawn.err;
  EXPECT_EQ(drawn.out, "page.svg\n");
  EXPECT_TRUE(fs::exists(dir_.path() / "page.svg"));
  EXPECT_FALSE(fs::exists(dir_.path() / "day_c.01.svg"));
  if (!dsdtest::DsdncPath().empty()) {
    const ProcessResult nc = Dsdplot({"-o", "nc.svg", "day_c.01.nc"});
    EXPECT_EQ(nc.exit_status, 0) << nc.err;
    EXPECT_EQ(nc.out, "nc.svg\n");
    EXPECT_NE(dsdtest::ReadFile(dir_.path() / "nc.svg").find("</svg>"), std::string::npos);
  }
  // After "--" a name that starts with '-' is a FILE, and so is "-o".
  for (const char letter : {'t', 'd', 's'}) {
    fs::rename(dir_.path() / (std::string("day_c.01") + letter),
               dir_.path() / (std::string("-day_c.01") + letter));
  }
  const ProcessResult odd = Dsdplot({"-opage2.svg", "--", "-day_c.01t"});
  EXPECT_EQ(odd.exit_status, 0) << odd.err;
  EXPECT_TRUE(fs::exists(dir_.path() / "page2.svg"));
  EXPECT_EQ(Dsdplot({"--", "-day_c.01t", "-o", "page3.svg"}).exit_status, 2);
}

// Guards against the page replacing a file it is drawn from, or a day file,
// raw minute file or result named by a slip of the arguments: the page's
// name must end in .svg and be none of its inputs, by any spelling or link.
TEST_F(DsdplotCommandTest, APageOntoAnInputOrWithoutSvgIsRefused) {
  const bool nc = !dsdtest::DsdncPath().empty();
  const fs::path& dir = dir_.path();
  if (nc) fs::create_hard_link(dir / "day_c.01.nc", dir / "day.svg");
  fs::create_symlink("day_c.01s", dir / "s.svg");
  fs::create_symlink("day_c.01t", dir / "day_c.01.svg");  // the default page's name
  const struct {
    std::vector<std::string> args;
    std::string message;
    bool needs_nc;
  } cases[] = {
      {{"day_c.01.nc", "-o", "day_c.01.nc"}, "day_c.01.nc: the page's name must end in .svg", true},
      {{"-o", "day.dsd", "day_c.01t"}, "day.dsd: the page's name must end in .svg", false},
      {{"-o", "day_c.05.nc", "day_c.01.nc"}, "day_c.05.nc: the page's name must end in .svg", true},
      {{"-o./day_c.01d", "day_c.01t"}, "./day_c.01d: the page's name must end in .svg", false},
      {{"-o", "day.svg", "./day_c.01.nc"},
       "'day.svg' would write over './day_c.01.nc', which this run reads",
       true},
      {{"day_c.01t", "--output=s.svg"},
       "'s.svg' would write over 'day_c.01s', which this run reads",
       false},
      {{"day_c.01t"}, "'day_c.01.svg' would write over 'day_c.01t', which this run reads", false},
      {{"--campaign", "day.svg", "day_c.01.nc"},
       "'day.svg' would write over 'day_c.01.nc', which this run reads",
       true},
  };
  const auto before = dsdtest::FolderSnapshot(dir);
  for (const auto& c : cases) {
    if (c.needs_nc && !nc) continue;
    const ProcessResult run = Dsdplot(c.args);
    EXPECT_EQ(run.exit_status, 2) << c.message;
    EXPECT_EQ(run.err, "dsdplot: error: " + c.message + "; see 'dsdplot --help'\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(dsdtest::FolderSnapshot(dir), before);
}

// Guards against a read error in a result file taken for the end of the
// file (the summary's last read was) or for a record cut short ("record has
// 51 characters, expected 88 (truncated)"): it is named as what it is.
TEST(DsdplotReadErrorTest, AReadErrorInAResultFileIsNamed) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  TempDir dir;
  // The example day's files are larger than one read of the reader, so a
  // second read of its interval parameter file falls inside a record.
  fs::copy_file(dsdtest::ExampleDay(), dir.path() / "day.dsd");
  ASSERT_EQ(dsdtest::RunProgram(dir.path(), {dsdtest::DsdevalPath(), "day"}).exit_status, 0);
  ASSERT_GT(fs::file_size(dir.path() / "day_c.01t"), 16384u);
  const struct {
    std::string file;
    int nth_read;
  } cases[] = {
      {"day_c.01t", 2},  // within a record
      {"day_c.01d", 3},
      {"day_c.01s", 2},  // the read that would find the end
  };
  for (const auto& c : cases) {
    Command command;
    command.program = dsdtest::DsdplotPath();
    command.args = {"day_c.01t"};
    command.dir = dir.path();
    command.timeout_seconds = 20;
    const ProcessResult run = dsdtest::RunProcess(dsdtest::WithErrorAtCallOn(
        command, dsdtest::kReadCalls, "EIO", c.nth_read, dir.File(c.file)));
    EXPECT_EQ(run.exit_status, 1) << c.file;
    EXPECT_EQ(run.err, "dsdplot: error: cannot read '" + c.file + "': Input/output error\n");
    EXPECT_FALSE(fs::exists(dir.path() / "day_c.01.svg")) << c.file;
  }
}

// A folder holding a dry day's results (and day files, where dsdnc is
// built) and links that loop: "loop.dsd", "loop_c.01t", "loop_c.01.nc",
// "loopdir", and "locked", a folder with a copy of the day and its results
// that only its owner may search.
class TrueReasonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& d = dir_.path();
    WriteFile(d / "day.dsd", dsdtest::DryDay());  // without warnings
    ASSERT_EQ(dsdtest::RunProgram(d, {dsdtest::DsdevalPath(), "day"}).exit_status, 0);
    if (nc_) {
      ASSERT_EQ(dsdtest::RunProgram(d, {dsdtest::DsdncPath(), "day"}).exit_status, 0);
    }
    fs::create_directories(d / "locked");
    for (const auto& entry : fs::directory_iterator(d)) {
      if (entry.is_regular_file()) {
        fs::copy_file(entry.path(), d / "locked" / entry.path().filename());
      }
    }
    fs::permissions(d / "locked", fs::perms::owner_all);
    for (const char* loop : {"loop.dsd", "loop_c.01t", "loop_c.01.nc", "loopdir"}) {
      fs::create_symlink(loop, d / loop);
    }
  }

  Command In(const std::string& program, std::vector<std::string> args) const {
    Command command;
    command.program = program;
    command.args = std::move(args);
    command.dir = dir_.path();
    command.timeout_seconds = 30;
    return command;
  }

  const bool nc_ = !dsdtest::DsdncPath().empty();
  TempDir dir_;
};

// Guards against a failure reported with another reason than the system's:
// a link loop or a folder that may not be searched was "No such file or
// directory" for a day file in dsdplot. Root may search any folder, so
// there the programs run as the user nobody.
TEST_F(TrueReasonsTest, LinkLoopsAndFoldersThatMayNotBeSearched) {
  const bool root = ::geteuid() == 0;
  constexpr char kSetpriv[] = "/usr/bin/setpriv";
  if (root) DSDTEST_NEED_CLIENT(kSetpriv, "util-linux");
  const std::string plot_nc = nc_ ? dsdtest::DsdplotPath() : "";
  const std::string loops = ": Too many levels of symbolic links";
  const std::string denied = ": Permission denied";
  const struct {
    std::string program;  // empty: not built
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {dsdtest::DsdevalPath(), {"loop"}, "dsdeval: error: cannot open 'loop.dsd'" + loops},
      {dsdtest::DsdncPath(), {"loop"}, "dsdnc: error: cannot open 'loop.dsd'" + loops},
      {dsdtest::DsdplotPath(), {"loop_c.01t"}, "dsdplot: error: cannot open 'loop_c.01t'" + loops},
      {plot_nc, {"loop_c.01.nc"}, "dsdplot: error: cannot open 'loop_c.01.nc'" + loops},
      {plot_nc,
       {"--campaign", "c.svg", "day_c.01.nc", "loop_c.01.nc"},
       "dsdplot: error: cannot open 'loop_c.01.nc'" + loops},
      {dsdtest::DsdevalPath(),
       {"--output-dir", "loopdir", "day"},
       "dsdeval: error: cannot put the result files into 'loopdir'" + loops},
      {dsdtest::DsdplotPath(),
       {"day_c.01t", "-o", "loopdir/day.svg"},
       "dsdplot: error: cannot create 'loopdir/day.svg'" + loops},
      {dsdtest::DsdevalPath(),
       {"locked/day"},
       "dsdeval: error: cannot open 'locked/day.dsd'" + denied},
      {dsdtest::DsdncPath(), {"locked/day"}, "dsdnc: error: cannot open 'locked/day.dsd'" + denied},
      {dsdtest::DsdplotPath(),
       {"locked/day_c.01t"},
       "dsdplot: error: cannot open 'locked/day_c.01t'" + denied},
      {plot_nc,
       {"locked/day_c.01.nc"},
       "dsdplot: error: cannot open 'locked/day_c.01.nc'" + denied},
      {plot_nc,
       {"--campaign", "c.svg", "locked/day_c.01.nc"},
       "dsdplot: error: cannot open 'locked/day_c.01.nc'" + denied},
      {dsdtest::DsdncPath(),
       {"--output-dir", "locked", "day"},
       "dsdnc: error: cannot put the result files into 'locked'" + denied},
  };
  for (const auto& c : cases) {
    if (c.program.empty()) continue;
    Command command = In(c.program, c.args);
    if (root) {
      command.args.insert(command.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                 "--", command.program});
      command.program = kSetpriv;
    }
    const ProcessResult run = dsdtest::RunProcess(command);
    EXPECT_EQ(run.exit_status, 1) << c.message;
    EXPECT_EQ(run.err, c.message + "\n");
  }
}

// Guards against a day file that another program holds open for writing
// being said to be no netCDF file: HDF5 locks a file it writes, and a
// reader that meets the lock is told so. The writer is netCDF4-python with
// the file open to append.
TEST_F(TrueReasonsTest, ADayFileHeldOpenForWritingIsSaidToBe) {
  if (!nc_) GTEST_SKIP() << "built without netCDF";
  const std::string python = "/usr/bin/python3";
  DSDTEST_NEED_CLIENT(python, "python3");
  if (dsdtest::RunProgram(dir_.path(), {python, "-c", "import netCDF4"}).exit_status != 0) {
    if (dsdtest::ClientToolsRequired()) FAIL() << "netCDF4 (python3-netcdf4) is missing";
    GTEST_SKIP() << "needs netCDF4 (python3-netcdf4)";
  }
  Command writer = In(python, {"-c",
                               "import netCDF4, pathlib, time\n"
                               "ds = netCDF4.Dataset('day_c.01.nc', 'a')\n"
                               "pathlib.Path('writing').touch()\n"
                               "time.sleep(60)\n"});
  dsdtest::RunningProcess holder = dsdtest::StartProcess(writer);
  for (int i = 0; i < 200 && !fs::exists(dir_.path() / "writing"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(dir_.path() / "writing")) << "the writer did not open the file";
  const std::string message =
      "dsdplot: error: cannot read 'day_c.01.nc': the file is held open for writing by another "
      "program\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"day_c.01.nc"}, {"--campaign", "c.svg", "day_c.01.nc"}}) {
    const ProcessResult run = dsdtest::RunProcess(In(dsdtest::DsdplotPath(), args));
    EXPECT_EQ(run.exit_status, 1) << args.front();
    EXPECT_EQ(run.err, message);
  }
  // Once the writer is gone, the day is read.
  ::kill(holder.pid(), SIGTERM);
  dsdtest::Wait(holder);
  EXPECT_EQ(dsdtest::RunProcess(In(dsdtest::DsdplotPath(), {"day_c.01.nc"})).exit_status, 0);
}

// Guards against a full quota at the creation of a file said as another
// failure: netCDF-C reports any failure of HDF5 to create a day file as
// "Permission denied". No quota is set here, so the failure is injected
// (strace) at the open that creates the file.
TEST_F(TrueReasonsTest, AFullQuotaAtTheCreationOfAFile) {
  DSDTEST_NEED_CLIENT(dsdtest::kStrace, "strace");
  const struct {
    std::string program;  // empty: not built
    std::vector<std::string> args;
    std::string creation;  // text of the openat() that fails, in strace's log
    std::string message;
  } cases[] = {
      {dsdtest::DsdevalPath(),
       {"day"},
       "O_EXCL",
       "dsdeval: error: cannot create 'day_c.01t': Disk quota exceeded"},
      {dsdtest::DsdncPath(),
       {"day"},
       "O_EXCL",
       "dsdnc: error: cannot create 'day_c.01.nc': Disk quota exceeded"},
      {dsdtest::DsdncPath(),
       {"day"},
       "O_RDWR|O_CREAT|O_TRUNC",  // HDF5 creating the file through the descriptor path
       "dsdnc: error: cannot create 'day_c.01.nc': Disk quota exceeded"},
      {dsdtest::DsdplotPath(),
       {"day_c.01t"},
       "O_EXCL",
       "dsdplot: error: cannot create 'day_c.01.svg': Disk quota exceeded"},
  };
  for (const auto& c : cases) {
    if (c.program.empty()) continue;
    const Command command = In(c.program, c.args);
    const std::vector<int> creations = dsdtest::CallsHolding(command, "openat", {c.creation});
    ASSERT_FALSE(creations.empty()) << c.message;
    const int nth = creations.front();
    const ProcessResult run =
        dsdtest::RunProcess(dsdtest::WithErrorAtCall(command, "openat", "EDQUOT", nth));
    EXPECT_EQ(run.exit_status, 1) << c.message;
    EXPECT_EQ(run.err, c.message + "\n");
  }
}

// Guards against a name escaped twice (no\x5cx01such showed as
// no\x5cx5cx01such) in dsdplot's error lines.
TEST_F(DsdplotCommandTest, NamesInErrorLinesAreEscapedOnce) {
  const ProcessResult run = Dsdplot({"day_c.01t", "-o", "no\\\x01such/x.svg"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err.rfind("dsdplot: error: cannot create 'no\\x5c\\x01such/x.svg': ", 0), 0u)
      << run.err;
  const ProcessResult missing = Dsdplot({"a\r\\_c.01t"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err,
            "dsdplot: error: cannot open 'a\\x0d\\x5c_c.01t': No such file or directory\n");
  if (dsdtest::DsdncPath().empty()) return;  // built without netCDF
  const ProcessResult day = Dsdplot({"--campaign", "c.svg", "day_c.01.nc", "b\r\\_c.01.nc"});
  EXPECT_EQ(day.exit_status, 1);
  EXPECT_EQ(day.err,
            "dsdplot: error: cannot open 'b\\x0d\\x5c_c.01.nc': No such file or directory\n");
}

// Guards against a page name or a campaign table lost on a full standard
// output passing as a success.
TEST_F(DsdplotCommandTest, AFullStandardOutputFailsAfterThePageIsWritten) {
  std::vector<std::vector<std::string>> calls = {{"day_c.01t"}};
  if (!dsdtest::DsdncPath().empty()) {
    calls.push_back({"day_c.01.nc"});
    calls.push_back({"--campaign", "season.svg", "day_c.01.nc"});
  }
  for (const std::vector<std::string>& args : calls) {
    const ProcessResult run = Dsdplot(args, Stream::Path("/dev/full"));
    EXPECT_EQ(run.exit_status, 1) << args.back();
    EXPECT_EQ(run.err,
              "dsdplot: error: cannot write to standard output: No space left on device\n");
  }
  EXPECT_TRUE(fs::exists(dir_.path() / "day_c.01.svg"));
}

// Guards against the console dialogue reading an endless line for ever: the
// name is the line's first 80 bytes (here NUL bytes, which no name holds).
TEST(ConsoleDialogueTest, AnEndlessLineEndsTheDialogue) {
  TempDir dir;
  Command command = dsdtest::DsdevalIn(dir.path(), "");
  command.stdin_from = Stream::Path("/dev/zero");
  command.timeout_seconds = 20;
  const ProcessResult run = dsdtest::RunProcess(command);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "dsdeval: error: the file name holds a NUL character\n");
}

// Guards against the programs telling of a missing file, or of a folder
// where a file belongs, each in a shape of its own ("X: cannot open: ...",
// "cannot read 'X': No such file ..."): every reader says "cannot open" or
// "cannot read" before the name in quotes, and the system's reason after it.
TEST(AllProgramsTest, AMissingFileOrAFolderGivesOneShapeOfMessage) {
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::string line;  // after "PROGRAM: error: "
  } cases[] = {
      {dsdtest::DsdevalPath(), {"nowhere"}, "cannot open 'nowhere.dsd': No such file or directory"},
      {dsdtest::DsdevalPath(), {"folder.dsd"}, "cannot read 'folder.dsd': Is a directory"},
      {dsdtest::DsdncPath(), {"nowhere"}, "cannot open 'nowhere.dsd': No such file or directory"},
      {dsdtest::DsdncPath(), {"folder.dsd"}, "cannot read 'folder.dsd': Is a directory"},
      {dsdtest::DsdplotPath(),
       {"nowhere_c.01t"},
       "cannot open 'nowhere_c.01t': No such file or directory"},
      {dsdtest::DsdplotPath(), {"folder_c.01t"}, "cannot read 'folder_c.01t': Is a directory"},
      {dsdtest::DsdncPath().empty() ? "" : dsdtest::DsdplotPath(),
       {"nowhere_c.01.nc"},
       "cannot open 'nowhere_c.01.nc': No such file or directory"},
      {dsdtest::DsdncPath().empty() ? "" : dsdtest::DsdplotPath(),
       {"--campaign", "c.svg", "nowhere_c.01.nc"},
       "cannot open 'nowhere_c.01.nc': No such file or directory"},
      {dsdtest::DsdncPath().empty() ? "" : dsdtest::DsdplotPath(),
       {"folder_c.01.nc"},
       "cannot read 'folder_c.01.nc': Is a directory"},
  };
  TempDir dir;
  for (const char* folder : {"folder.dsd", "folder_c.01t", "folder_c.01.nc"}) {
    fs::create_directory(dir.path() / folder);
  }
  for (const auto& c : cases) {
    if (c.program.empty()) continue;  // built without netCDF
    std::vector<std::string> argv = {c.program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult run = dsdtest::RunProgram(dir.path(), argv);
    const std::string name = fs::path(c.program).filename().string();
    EXPECT_EQ(run.exit_status, 1) << name << " " << c.args.back();
    EXPECT_EQ(run.err, name + ": error: " + c.line + "\n") << c.args.back();
    EXPECT_EQ(run.out, "") << name;
  }
}

// Guards against the console dialogue writing a result over the raw minute
// file typed, through a link at the result's name.
TEST(ConsoleDialogueTest, AResultOntoTheRawFileIsRefused) {
  TempDir dir;
  WriteFile(dir.path() / "day.dsd", dsdtest::WetDay());
  fs::create_symlink("day.dsd", dir.path() / "day_c.05t");
  const auto before = dsdtest::FolderSnapshot(dir.path());
  const ProcessResult run = dsdtest::RunDsdevalIn(dir.path(), "day\n");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "dsdeval: error: 'day_c.05t' would write over 'day.dsd', which this run reads; "
            "see 'dsdeval --help'\n");
  EXPECT_EQ(dsdtest::FolderSnapshot(dir.path()), before);
}

}  // namespace
}  // namespace dsdeval
