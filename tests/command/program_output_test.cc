#include "command/program_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "base/printable.h"
#include "command/exit_status.h"
#include "support/captured.h"

namespace dsdeval {
namespace {

using dsdtest::Captured;

// Guards against a name being escaped twice (a backslash shown as \x5cx5c)
// or not at all (a carriage return reaching the terminal).
TEST(ProgramOutputTest, ANameIsEscapedExactlyOnce) {
  const std::string name = "no\\x01such\r\x01";
  Captured out;
  Captured err;
  const ProgramOutput output("dsdplot", out.get(), err.get());
  EXPECT_EQ(output.Fail(Status::Error("cannot create '" + Printable(name) + "': Not found")),
            kExitFailure);
  // An unescaped byte that reaches a message anyway still gives one line.
  EXPECT_EQ(output.FailUsage(Status::Error("raw \r\x01 byte")), kExitUsage);
  EXPECT_EQ(err.Text(),
            "dsdplot: error: cannot create 'no\\x5cx01such\\x0d\\x01': Not found\n"
            "dsdplot: error: raw \\x0d\\x01 byte; see 'dsdplot --help'\n");
  EXPECT_EQ(out.Text(), "");
}

// Guards against a byte of the message reaching the error line raw (DEL, a
// control byte, a byte of 0x80 and above) or escaped with the wrong digits:
// every byte 0x00-0xFF against its own entry of a table that snprintf's
// "\\x%02x" fills, the 95 printable bytes (0x20-0x7e, the backslash among
// them) as they are; then all 256 in one message, as one error line.
TEST(ProgramOutputTest, EveryByteOutsidePrintableAsciiIsWrittenAsItsHexCode) {
  std::array<std::string, 256> table;
  std::string all;
  std::string expected;
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    if (byte >= 0x20 && byte <= 0x7e) {
      table[byte] = std::string(1, static_cast<char>(byte));
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(byte));
      table[byte] = code;
    }
    all += static_cast<char>(byte);
    expected += table[byte];
  }
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    EXPECT_EQ(OneLine(std::string(1, static_cast<char>(byte))), table[byte]) << byte;
  }
  Captured out;
  Captured err;
  const ProgramOutput output("dsdnc", out.get(), err.get());
  output.Fail(Status::Error(all));
  EXPECT_EQ(err.Text(), "dsdnc: error: " + expected + "\n");
  EXPECT_EQ(out.Text(), "");
}

// Guards against an error line overtaking the console lines written before
// it when both streams go to one file: the console stream is fully buffered
// and shares the file with the error stream.
TEST(ProgramOutputTest, ConsoleLinesComeBeforeTheErrorLine) {
  Captured both;
  std::FILE* out = fdopen(::dup(fileno(both.get())), "w");
  ASSERT_NE(out, nullptr);
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  const ProgramOutput output("dsdnc", out, both.get());
  output.Heading("a\r.dsd");
  output.Say(" Disdrometer data from 17 6 2024\n");
  static_cast<void>(output.Fail(Status::Error("late")));
  std::fclose(out);
  EXPECT_EQ(both.Text(),
            "==> a\\x0d.dsd <==\n Disdrometer data from 17 6 2024\ndsdnc: error: late\n");
}

// Guards against a full standard output or error passing as success.
TEST(ProgramOutputTest, FlushesReportTheSystemsReason) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  Captured other;
  const ProgramOutput to_full_out("dsdnc", full, other.get());
  to_full_out.Say("line\n");
  EXPECT_EQ(to_full_out.FlushConsole().message(),
            "cannot write to standard output: No space left on device");
  EXPECT_EQ(to_full_out.Show("dsdnc 1.0.0\n"), kExitFailure);
  std::clearerr(full);
  const ProgramOutput to_full_err("dsdnc", other.get(), full);
  std::fputs("day.dsd:3: warning: x\n", full);
  EXPECT_EQ(to_full_err.FlushWarnings().message(),
            "cannot write the warnings to standard error: No space left on device");
  EXPECT_TRUE(to_full_err.FlushConsole().ok());
  std::fclose(full);
}

}  // namespace
}  // namespace dsdeval
