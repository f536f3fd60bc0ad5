#include "driver/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/run.h"
#include "naming/file_names.h"
#include "report/console_report.h"
#include "support/files.h"

namespace dsdeval {
namespace {

using namespace std::string_literals;

std::string Blanks(std::string text) {
  text.resize(80, ' ');
  return text;
}

// A typed line and what the dialogue makes of it. `completed` is given
// without its blank filling.
struct NameCase {
  std::string typed;
  std::string completed;
  std::string echo;  // what the echo line shows after its leading blank
  std::string open;  // the file name opened; empty when refused
};

const std::string k74(74, 'x');
const std::string k75(75, 'x');
const std::string k76(76, 'x');
const std::string k77(77, 'x');
const std::string k78(78, 'x');
const std::string k79(79, 'x');
const std::string k80(80, 'x');

const NameCase kNameCases[] = {
    {"day1", "day1.dsd", "day1.dsd ", "day1.dsd"},
    {"day1.dsd", "day1.dsd", "day1.dsd ", "day1.dsd"},
    {"day1.DSD", "day1.DSD.dsd", "day1.DSD.dsd ", "day1.DSD.dsd"},
    {"day1.dsd.bak", "day1.dsd.bak", "day1.dsd.bak ", "day1.dsd.bak"},
    {"my day", "my.dsd", "my.dsd ", "my.dsd"},
    {"my day.dsd", "my day.dsd", "my ", "my day.dsd"},
    {" day1", ".dsd", ".dsd ", ".dsd"},
    {"", ".dsd", ".dsd ", ".dsd"},
    {"a b.dsd", "a b.dsd", "a ", "a b.dsd"},
    {"  x.dsd", "  x.dsd", " ", "  x.dsd"},
    {"a\tb", "a\tb.dsd", "a\tb.dsd ", "a\tb.dsd"},
    {"sub/day", "sub/day.dsd", "sub/day.dsd ", "sub/day.dsd"},
    // The extension is looked for in the file's own name only.
    {"campaign.dsd/day2", "campaign.dsd/day2.dsd", "campaign.dsd/day2.dsd ",
     "campaign.dsd/day2.dsd"},
    {"a.dsd/b.dsd", "a.dsd/b.dsd", "a.dsd/b.dsd ", "a.dsd/b.dsd"},
    {"x.dsd/" + k74, "x.dsd/" + k74, "x.dsd/" + k74, ""},
    // A stem of 74 characters is the longest that keeps six distinct names.
    {k74, k74 + ".dsd", k74 + ".dsd ", k74 + ".dsd"},
    {k74 + ".dsd", k74 + ".dsd", k74 + ".dsd ", k74 + ".dsd"},
    {k75 + ".dsd", k75 + ".dsd", k75 + ".dsd ", ""},
    {k75, k75 + ".dsd", k75 + ".dsd ", ""},
    // Completed to all 80 characters: no blank left, the echo shows them all.
    {k76, k76 + ".dsd", k76 + ".dsd", ""},
    {k77, k77 + ".ds", k77 + ".ds", ""},
    {k78, k78 + ".d", k78 + ".d", ""},
    {k79, k79 + ".", k79 + ".", ""},
    {k80, k80, k80, ""},
    {k80 + "yyyy", k80, k80, ""},
    {k79 + " .dsd", k79 + ".", k79 + ".", ""},
    {"da\0y1"s, "da\0y1.dsd"s, "da\0y1.dsd "s, ""},
    {"a b.dsd\0"s, "a b.dsd\0"s, "a ", ""},
    // A NUL after the first blank is cut off with the rest of the line.
    {"my day\0"s, "my.dsd", "my.dsd ", "my.dsd"},
};

// Guards against a typed name completed, echoed or refused otherwise than the
// console's rules say (blanks, 80 columns, ".dsd" in folders, NUL bytes).
TEST(NameDialogueTest, CompletionEchoAndRefusal) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    const std::string indsn = CompleteName(TypedName(c.typed));
    EXPECT_EQ(indsn, Blanks(c.completed));
    EXPECT_EQ(EchoText(indsn), c.echo);
    if (c.open.empty()) {
      EXPECT_FALSE(CheckName(indsn).ok());
    } else {
      EXPECT_TRUE(CheckName(indsn).ok());
      EXPECT_EQ(OpenName(indsn), c.open);
    }
  }
}

// The typed line as read from the console.
struct ReadCase {
  std::string input;
  ConsoleRead status;
  std::string line;
};

// The refusal of a name without room for ".dsd" tells why: a typed name
// holds at most 80 characters.
TEST(NameDialogueTest, NoRoomForTheExtensionNamesTheLimit) {
  for (const std::string& typed : {k77, k80, "x.dsd/" + k74}) {
    const Status status = CheckName(CompleteName(TypedName(typed)));
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("a typed name holds at most 80 characters"), std::string::npos)
        << status.message();
  }
}

// Guards against more than the first line being taken, a long line's rest
// read as the next name, or a final carriage return kept in the name.
TEST(NameDialogueTest, ReadsOneLineOfAtMostEightyBytes) {
  const ReadCase cases[] = {
      {"day1\nrest\n", ConsoleRead::kLine, "day1"},
      {"day1", ConsoleRead::kLine, "day1"},
      {"\n", ConsoleRead::kLine, ""},
      {"  day1  \n", ConsoleRead::kLine, "  day1  "},
      {std::string(200, 'x') + "\nnext\n", ConsoleRead::kLine, std::string(80, 'x')},
      {"", ConsoleRead::kEnd, ""},
      // A carriage return that ends the line is not part of it, one
      // anywhere else is.
      {"day1\r\nnext\n", ConsoleRead::kLine, "day1"},
      {"day1\r", ConsoleRead::kLine, "day1"},
      {"\r\n", ConsoleRead::kLine, ""},
      {"\r", ConsoleRead::kEnd, ""},
      {"da\ry1\n", ConsoleRead::kLine, "da\ry1"},
      {"day1\r\r\n", ConsoleRead::kLine, "day1\r"},
      {"day1\r \n", ConsoleRead::kLine, "day1\r "},
      {std::string(79, 'x') + "\r\n", ConsoleRead::kLine, std::string(79, 'x')},
      {std::string(80, 'x') + "\r\n", ConsoleRead::kLine, std::string(80, 'x')},
      {std::string(79, 'x') + "\r\r\n", ConsoleRead::kLine, std::string(79, 'x') + "\r"},
      {std::string(200, 'x') + "\r\nnext\n", ConsoleRead::kLine, std::string(80, 'x')},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fwrite(c.input.data(), 1, c.input.size(), in);
    std::rewind(in);
    std::string line = "junk";
    EXPECT_EQ(ReadTypedLine(in, line), c.status);
    EXPECT_EQ(line, c.line);
    if (c.input.find("next") != std::string::npos) {
      // The rest of a long line is consumed, not taken as the next line.
      EXPECT_EQ(ReadTypedLine(in, line), ConsoleRead::kLine);
      EXPECT_EQ(line, "next");
    }
    std::fclose(in);
  }
}

// A console that cannot be read: one error line, the prompt only, status 1.
TEST(RunDriverTest, AFailedConsoleReadEndsTheRun) {
  std::FILE* in = std::fopen("/dev/null", "w");  // reading it fails
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  std::string line;
  ASSERT_EQ(ReadTypedLine(in, line), ConsoleRead::kError);
  std::clearerr(in);

  EXPECT_EQ(RunDsdeval(in, out, err), 1);
  const auto contents = [](std::FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::getc(f)) != EOF;) text += static_cast<char>(c);
    return text;
  };
  EXPECT_EQ(contents(out), " Eingabedatei ?\n");
  const std::string message = contents(err);
  EXPECT_EQ(message.rfind("dsdeval: error: ", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
}

// Guards against console lines laid out otherwise than list-directed output:
// one leading blank, one blank before each number.
TEST(FreeFormLineTest, OneLeadingBlankAndOneBlankBeforeEachNumber) {
  EXPECT_EQ(FreeFormLine().Text("Eingabedatei ?").Finish(), " Eingabedatei ?\n");
  EXPECT_EQ(
      FreeFormLine().Text("Disdrometer data from ").Number(17).Number(6).Number(2024).Finish(),
      " Disdrometer data from 17 6 2024\n");
  EXPECT_EQ(
      FreeFormLine().Number(10).Number(15).Text(" test signal ").Number(8).Number(10).Finish(),
      " 10 15 test signal 8 10\n");
  EXPECT_EQ(FreeFormLine().Number(-5).Number(0).Finish(), " -5 0\n");
}

// A console whose writes fail while the run goes on: each failed write only
// sets the stream's error flag, and the last flush finds nothing left to
// write. The run must still end with a write error and status 1.
TEST(RunDriverTest, AConsoleWriteErrorSeenOnlyInTheErrorFlagFailsTheRun) {
  const dsdtest::TempDir dir;
  dsdtest::WriteFile(dir.path() / "day.dsd",
                     "a\nb\n" + std::string(38, ' ') + "17  Jun  2024\nd\n10 15 1 2 3\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::fopen("/dev/full", "w");
  std::FILE* err = std::tmpfile();
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  std::setvbuf(out, nullptr, _IONBF, 0);
  std::fputs("day\n", in);
  std::rewind(in);

  EXPECT_EQ(RunDsdeval(in, out, err), 1);
  std::rewind(err);
  std::string message;
  for (int c; (c = std::getc(err)) != EOF;) message += static_cast<char>(c);
  EXPECT_EQ(message.rfind("dsdeval: error: cannot write to standard output", 0), 0u) << message;
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace dsdeval
