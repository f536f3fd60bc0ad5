// The process runner that the end-to-end tests rely on. A fault here would
// let those tests pass on a broken program: arguments split or globbed by a
// shell, input lost, a crash or a hang taken for a normal exit, a limit or a
// closed stream that never reaches the child.
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace dsdtest {
namespace {

namespace fs = std::filesystem;

Command Shell(const std::string& script, std::vector<std::string> args = {}) {
  Command command;
  command.program = "/bin/sh";
  command.args = {"-c", script, "sh"};
  command.args.insert(command.args.end(), args.begin(), args.end());
  return command;
}

// Guards against arguments split, globbed or expanded by a shell on the way.
TEST(ProcessTest, ArgumentsReachTheProgramWordForWord) {
  const ProcessResult run =
      RunProcess(Shell("printf '[%s]\\n' \"$@\"", {"a b", "it's", "", "*", "$HOME", "x\ny"}));
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "[a b]\n[it's]\n[]\n[*]\n[$HOME]\n[x\ny]\n");
  EXPECT_EQ(run.err, "");
}

// Guards against input bytes lost after a NUL or at an unended last line,
// and against the two output streams mixed.
TEST(ProcessTest, InputBytesInStandardOutputAndErrorApart) {
  Command command = Shell("cat; echo done >&2");
  command.input = std::string("one\0two\nno line feed", 20);
  const ProcessResult run = RunProcess(command);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, command.input);
  EXPECT_EQ(run.err, "done\n");
}

// Guards against a signal reported as an exit status or the other way round.
TEST(ProcessTest, ExitStatusOrTerminatingSignal) {
  const struct {
    const char* script;
    int exit_status;
    int signal;
  } cases[] = {
      {"exit 0", 0, 0},
      {"exit 3", 3, 0},
      {"kill -TERM $$", -1, SIGTERM},
      {"kill -SEGV $$", -1, SIGSEGV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ProcessResult run = RunProcess(Shell(c.script));
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_FALSE(run.timed_out);
  }
}

// Guards against the child running elsewhere than asked, or without the
// variables added or replaced.
TEST(ProcessTest, WorkingDirectoryAndEnvironment) {
  const TempDir dir;
  ::setenv("DSDTEST_REPLACED", "old", 1);
  Command command;
  command.program = "env";  // looked up in PATH
  command.dir = dir.path();
  command.env = {"DSDTEST_REPLACED=new", "DSDTEST_ADDED=a b"};
  const ProcessResult run = RunProcess(command);
  ::unsetenv("DSDTEST_REPLACED");
  EXPECT_EQ(run.exit_status, 0);
  std::vector<std::string> ours;
  for (std::size_t begin = 0, end; (end = run.out.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    const std::string entry = run.out.substr(begin, end - begin);
    if (entry.rfind("DSDTEST_", 0) == 0) ours.push_back(entry);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"DSDTEST_REPLACED=new", "DSDTEST_ADDED=a b"}));

  const ProcessResult pwd = RunProcess([&dir] {
    Command c = Shell("pwd -P");
    c.dir = dir.path();
    return c;
  }());
  EXPECT_EQ(pwd.out, fs::canonical(dir.path()).string() + "\n");
}

// Which of its standard streams the child finds open; the report goes to
// descriptor 3, the file `report`.
std::string OpenStreams(Command command, const fs::path& report) {
  command.program = "/bin/sh";
  command.args = {"-c",
                  "exec 3>\"$1\"; for i in 0 1 2; do "
                  "if [ -e /proc/self/fd/$i ]; then echo \"$i open\" >&3; "
                  "else echo \"$i closed\" >&3; fi; done",
                  "sh", report.string()};
  const ProcessResult run = RunProcess(command);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return ReadFile(report);
}

// Guards against a stream asked closed left open (or the other way round).
TEST(ProcessTest, StreamsClosedOrConnectedToADescriptor) {
  const TempDir dir;
  Command closed;
  closed.stdin_from = Stream::Closed();
  closed.stdout_to = Stream::Closed();
  closed.stderr_to = Stream::Closed();
  EXPECT_EQ(OpenStreams(closed, dir.path() / "report"), "0 closed\n1 closed\n2 closed\n");
  Command open;
  EXPECT_EQ(OpenStreams(open, dir.path() / "report"), "0 open\n1 open\n2 open\n");

  WriteFile(dir.path() / "in", "from a descriptor\n");
  const int in = ::open((dir.path() / "in").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((dir.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  Command copy = Shell("cat");
  copy.stdin_from = Stream::Descriptor(in);
  copy.stdout_to = Stream::Descriptor(out);
  const ProcessResult run = RunProcess(copy);
  ::close(in);
  ::close(out);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(dir.path() / "out"), "from a descriptor\n");
}

// Guards against limits that do not reach the child, or a file size limit
// that kills it instead of failing its write.
TEST(ProcessTest, ResourceLimitsReachTheChild) {
  const TempDir dir;
  // A write past the file size limit fails with EFBIG; the process lives on.
  Command write = Shell("head -c 5000 /dev/zero >\"$1\"; echo $?", {dir.File("big")});
  write.limits = {{RLIMIT_FSIZE, 1000}};
  const ProcessResult written = RunProcess(write);
  EXPECT_EQ(written.exit_status, 0);
  EXPECT_EQ(written.signal, 0);
  EXPECT_EQ(written.out, "1\n");
  EXPECT_NE(written.err.find(std::strerror(EFBIG)), std::string::npos) << written.err;
  EXPECT_EQ(fs::file_size(dir.path() / "big"), 1000u);

  Command show = Shell("ulimit -v");
  show.limits = {{RLIMIT_AS, std::uint64_t{300} << 20}};
  EXPECT_EQ(RunProcess(show).out, "307200\n");
}

// The statements checked for failures may only use statics.
Command pending;
ProcessResult reported;

// Guards against a hanging program stalling the suite instead of failing the
// test.
TEST(ProcessTest, HangIsKilledAndReported) {
  pending = Command();
  pending.program = "sleep";
  pending.args = {"30"};
  pending.timeout_seconds = 1;
  EXPECT_NONFATAL_FAILURE(reported = RunProcess(pending),
                          "hang: 'sleep' '30' was killed after 1 s");
  EXPECT_TRUE(reported.timed_out);
  EXPECT_EQ(reported.signal, SIGALRM);
  EXPECT_EQ(reported.exit_status, -1);
}

// Guards against a program that cannot start passing for one that ran.
TEST(ProcessTest, ProgramThatCannotStartIsReported) {
  const TempDir dir;
  const struct {
    const char* program;
    fs::path dir;
    std::string message;
  } cases[] = {
      {"/nonexistent/dsdtest", {}, std::string("exec: ") + std::strerror(ENOENT)},
      {"dsdtest-nonexistent", {}, "dsdtest-nonexistent is not in PATH"},
      {"/bin/sh", dir.path() / "missing",
       std::string("changing to the working directory: ") + std::strerror(ENOENT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    pending = Shell("exit 0");
    pending.program = c.program;
    pending.dir = c.dir;
    EXPECT_NONFATAL_FAILURE(reported = RunProcess(pending), c.message);
    EXPECT_FALSE(reported.started);
    EXPECT_EQ(reported.exit_status, -1);
  }
}

}  // namespace
}  // namespace dsdtest
