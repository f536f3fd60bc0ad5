#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/console.h"
#include "driver/run.h"
#include "support/captured.h"

namespace dsdeval {
namespace {

// A usage error, --help and --version end the run before the console is
// read: the name waiting on standard input is still there afterwards.
TEST(CommandLineRunTest, OptionsThatEndTheRunLeaveTheConsoleUnread) {
  const struct {
    std::vector<std::string_view> args;
    int exit_status;
  } cases[] = {
      {{"--bogus"}, kExitUsage},
      {{"--output-dir"}, kExitUsage},
      {{"--help"}, kExitOk},
      {{"--version"}, kExitOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]));
    dsdtest::Captured in;
    dsdtest::Captured out;
    dsdtest::Captured err;
    std::fputs("nosuch\n", in.get());
    std::rewind(in.get());
    EXPECT_EQ(RunDsdevalCommand(c.args, in.get(), out.get(), err.get()), c.exit_status);
    std::string line;
    EXPECT_EQ(ReadTypedLine(in.get(), line), ConsoleRead::kLine);
    EXPECT_EQ(line, "nosuch");
    if (c.exit_status == kExitUsage) {
      EXPECT_EQ(out.Text(), "");
      EXPECT_EQ(err.Text().find('\n'), err.Text().size() - 1) << err.Text();
    } else {
      EXPECT_EQ(err.Text(), "");
    }
  }
}

// Help and version on a standard output that cannot be written: an error,
// not a silent success.
TEST(CommandLineRunTest, HelpOnAFullOutputFails) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  for (const std::string_view option : {"--help", "--version"}) {
    dsdtest::Captured err;
    EXPECT_EQ(RunDsdevalCommand({option}, stdin, full, err.get()), kExitFailure) << option;
    EXPECT_EQ(err.Text().rfind("dsdeval: error: cannot write to standard output: ", 0), 0u)
        << err.Text();
    std::clearerr(full);
  }
  std::fclose(full);
}

}  // namespace
}  // namespace dsdeval
