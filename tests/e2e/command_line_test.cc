// The built program run with arguments: the options, FILE... against the
// console dialogue, several files in one run, and --output-dir.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/result_texts.h"
#include "support/sample_days.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::ProcessResult;
using dsdtest::ReadFile;
using dsdtest::ResultNames;
using dsdtest::TempDir;
using dsdtest::WriteFile;

const std::string kPrompt(dsdtest::kPrompt);
const std::string kUsageLine = "Usage: dsdeval [--output-dir DIR] [--] [FILE...]\n";

ProcessResult Dsdeval(const fs::path& dir, const std::vector<std::string>& args,
                      const std::string& input = "") {
  std::vector<std::string> argv = {dsdtest::DsdevalPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return dsdtest::RunProgram(dir, argv, input);
}

// Every file below `dir` with its content, by relative path.
std::map<std::string, std::string> FilesBelow(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path());
    }
  }
  return files;
}

std::set<std::string> Names(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, content] : files) names.insert(name);
  return names;
}

// The input files and the names they are given by, for the comparisons of
// the command line with the dialogue.
struct Day {
  std::string what;
  std::string file;  // the raw minute file, relative to the run's folder
  std::string content;
  std::string name;  // as typed or given
  std::string echo;  // the echo line, after its leading blank
};

std::vector<Day> Days() {
  return {
      {"example day", "day.dsd", ReadFile(dsdtest::ExampleDay()), "day", "day.dsd "},
      {"wet, CR LF", "wet.dsd", dsdtest::WetDay(), "wet.dsd", "wet.dsd "},
      {"odd, in a folder", "sub/odd.dsd", dsdtest::OddDay(), "sub/odd", "sub/odd.dsd "},
      {"hollow", "hollow.dsd", dsdtest::HollowDay(), "hollow", "hollow.dsd "},
  };
}

void Place(const fs::path& dir, const Day& day) {
  fs::create_directories((dir / day.file).parent_path());
  WriteFile(dir / day.file, day.content);
}

// A FILE argument gives what typing its name gives: the same six files,
// byte for byte, the same warnings and exit status, and the same console
// lines but for the prompt and the echo.
TEST(CommandLineTest, FileArgumentEqualsTheTypedName) {
  for (const Day& day : Days()) {
    SCOPED_TRACE(day.what);
    const TempDir typed_dir;
    const TempDir argument_dir;
    Place(typed_dir.path(), day);
    Place(argument_dir.path(), day);

    const ProcessResult typed = dsdtest::RunDsdevalIn(typed_dir.path(), day.name + "\n");
    const ProcessResult argument = Dsdeval(argument_dir.path(), {day.name});

    EXPECT_EQ(typed.exit_status, 0);
    EXPECT_EQ(argument.exit_status, typed.exit_status);
    EXPECT_EQ(argument.err, typed.err);
    const std::string dialogue = kPrompt + " " + day.echo + "\n";
    ASSERT_EQ(typed.out.substr(0, dialogue.size()), dialogue);
    EXPECT_EQ(argument.out, typed.out.substr(dialogue.size()));
    const auto typed_files = FilesBelow(typed_dir.path());
    EXPECT_EQ(typed_files.size(), 7u);  // the input and six results
    EXPECT_TRUE(FilesBelow(argument_dir.path()) == typed_files) << "the files differ";
  }
}

// Several files in one run: each file's console lines after one line that
// names it, in the order given, the warnings in the same order, the files
// as from single runs.
TEST(CommandLineTest, SeveralFilesEachAfterALineNamingIt) {
  const TempDir together;
  std::vector<std::string> args;
  std::string expected_out;
  std::string expected_err;
  std::map<std::string, std::string> expected_files;
  for (const Day& day : Days()) {
    Place(together.path(), day);
    args.push_back(day.name);
    const TempDir alone;
    Place(alone.path(), day);
    const ProcessResult single = Dsdeval(alone.path(), {day.name});
    ASSERT_EQ(single.exit_status, 0) << day.what;
    expected_out += "==> " + day.file + " <==\n" + single.out;
    expected_err += single.err;
    for (const auto& [name, content] : FilesBelow(alone.path())) expected_files[name] = content;
  }
  const ProcessResult run = Dsdeval(together.path(), args);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, expected_out);
  EXPECT_EQ(run.err, expected_err);
  EXPECT_TRUE(FilesBelow(together.path()) == expected_files) << "the files differ";
}

// The options and their misuse. Every run starts in a folder holding
// clean.dsd, other.dsd, -dash.dsd and a folder out/, with "clean" waiting on
// standard input, so a run that reads the console or writes anything shows.
struct OptionCase {
  std::string what;
  std::vector<std::string> args;
  int exit_status;
  std::string err;                      // exact, with %R for the reason of ENOENT
  std::vector<std::string> out_starts;  // the lines standard output starts with (all of it
                                        // when `out_exact`)
  bool out_exact;
  std::vector<std::string> results;  // stems of the result files made
};

std::string Expand(std::string text) {
  const std::size_t at = text.find("%R");
  if (at != std::string::npos) text.replace(at, 2, std::strerror(ENOENT));
  return text;
}

// Guards against an option read, refused or answered otherwise than the
// option table and message rules of docs/dsdeval.md say.
TEST(CommandLineTest, OptionTable) {
  const std::string see = "; see 'dsdeval --help'\n";
  const std::string version = std::string("dsdeval ") + DSDEVAL_TEST_VERSION + "\n";
  const OptionCase cases[] = {
      {"--help", {"--help"}, 0, "", {kUsageLine}, false, {}},
      {"--help after a file", {"clean", "--help"}, 0, "", {kUsageLine}, false, {}},
      {"--version", {"--version"}, 0, "", {version}, true, {}},
      {"unknown option",
       {"--bogus"},
       2,
       "dsdeval: error: unknown option '--bogus'" + see,
       {},
       true,
       {}},
      {"unknown option among files",
       {"clean", "-x", "other"},
       2,
       "dsdeval: error: unknown option '-x'" + see,
       {},
       true,
       {}},
      {"no abbreviations",
       {"--output", "out"},
       2,
       "dsdeval: error: unknown option '--output'" + see,
       {},
       true,
       {}},
      {"a value where none is taken",
       {"--help=yes"},
       2,
       "dsdeval: error: unknown option '--help=yes'" + see,
       {},
       true,
       {}},
      {"unknown option shown printable",
       {"--bad\r"},
       2,
       "dsdeval: error: unknown option '--bad\\x0d'" + see,
       {},
       true,
       {}},
      {"--output-dir without its folder",
       {"clean", "--output-dir"},
       2,
       "dsdeval: error: a folder name must follow '--output-dir'" + see,
       {},
       true,
       {}},
      {"--output-dir twice",
       {"--output-dir", "out", "--output-dir=out", "clean"},
       2,
       "dsdeval: error: option given twice: '--output-dir'" + see,
       {},
       true,
       {}},
      {"a name starting with '-' is an option",
       {"-dash"},
       2,
       "dsdeval: error: unknown option '-dash'" + see,
       {},
       true,
       {}},
      {"-- before a name starting with '-'", {"--", "-dash"}, 0, "", {}, false, {"-dash"}},
      {"-- ends the options",
       {"--", "--help"},
       1,
       "dsdeval: error: cannot open '--help.dsd': %R\n",
       {},
       true,
       {}},
      {"one file", {"clean"}, 0, "", {" Disdrometer data from 19 6 2024\n"}, false, {"clean"}},
      {"no file found among several",
       {"clean", "nosuch", "other"},
       1,
       "dsdeval: error: cannot open 'nosuch.dsd': %R\n",
       {"==> clean.dsd <==\n", " Disdrometer data from 19 6 2024\n"},
       false,
       {"clean", "other"}},
      {"a CR at the end of a name is shown",
       {"clean\r"},
       1,
       "dsdeval: error: cannot open 'clean\\x0d.dsd': %R\n",
       {},
       true,
       {}},
      {"--output-dir DIR", {"--output-dir", "out", "clean"}, 0, "", {}, false, {"out/clean"}},
      {"--output-dir=DIR after the files",
       {"clean", "other", "--output-dir=out/"},
       0,
       "",
       {"==> clean.dsd <==\n"},
       false,
       {"out/clean", "out/other"}},
      {"--output-dir with the dialogue",
       {"--output-dir", "out"},
       0,
       "",
       {kPrompt, " clean.dsd \n"},
       false,
       {"out/clean"}},
      {"--output-dir missing",
       {"--output-dir", "missing", "clean"},
       1,
       "dsdeval: error: cannot put the result files into 'missing': %R\n",
       {},
       true,
       {}},
      {"--output-dir empty",
       {"--output-dir=", "clean"},
       1,
       "dsdeval: error: cannot put the result files into '': %R\n",
       {},
       true,
       {}},
      {"--output-dir not a folder",
       {"--output-dir", "clean.dsd", "clean"},
       1,
       "dsdeval: error: cannot put the result files into 'clean.dsd': " +
           std::string(std::strerror(ENOTDIR)) + "\n",
       {},
       true,
       {}},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    WriteFile(dir.path() / "clean.dsd", dsdtest::DryDay());
    WriteFile(dir.path() / "other.dsd", dsdtest::DryDay());
    WriteFile(dir.path() / "-dash.dsd", dsdtest::DryDay());
    fs::create_directory(dir.path() / "out");
    const auto before = FilesBelow(dir.path());

    const ProcessResult run = Dsdeval(dir.path(), c.args, "clean\n");

    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, Expand(c.err));
    std::string starts;
    for (const std::string& line : c.out_starts) starts += line;
    if (c.out_exact) {
      EXPECT_EQ(run.out, starts);
    } else {
      EXPECT_EQ(run.out.substr(0, starts.size()), starts);
    }
    std::set<std::string> expected = Names(before);
    for (const std::string& stem : c.results) {
      for (const std::string& name : ResultNames(stem)) expected.insert(name);
    }
    EXPECT_EQ(Names(FilesBelow(dir.path())), expected);
  }
}

// The help shows every option; --help goes to standard output even when
// standard input holds a name.
TEST(CommandLineTest, HelpListsEveryOption) {
  const TempDir dir;
  const ProcessResult run = Dsdeval(dir.path(), {"--help"});
  ASSERT_EQ(run.exit_status, 0);
  for (const char* option : {"--output-dir DIR", "--help", "--version", "--  "}) {
    EXPECT_NE(run.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
}

// A name given as an argument does not pass through the console's field
// of 80 characters: it is neither cut nor bound to a stem of 74.
TEST(CommandLineTest, LongNamesAreNotBoundByTheConsole) {
  const TempDir dir;
  const std::string folder(90, 'f');
  const std::string stem = folder + "/" + std::string(100, 'd');
  fs::create_directory(dir.path() / folder);
  WriteFile(dir.path() / (stem + ".dsd"), dsdtest::DryDay());
  const ProcessResult run = Dsdeval(dir.path(), {stem});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  std::set<std::string> expected = {stem + ".dsd"};
  for (const std::string& name : ResultNames(stem)) expected.insert(name);
  EXPECT_EQ(Names(FilesBelow(dir.path())), expected);
}

// An output folder where no file can be made: the day fails with the
// reason and the file named. As root, a folder without write permission
// stops nobody; a folder of the process file system does.
TEST(CommandLineTest, OutputFolderThatCannotBeWritten) {
  const TempDir dir;
  WriteFile(dir.path() / "clean.dsd", dsdtest::DryDay());
  fs::path target = dir.path() / "read-only";
  if (::geteuid() != 0) {
    fs::create_directory(target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    target = "/proc";
    std::FILE* probe = std::fopen("/proc/dsdeval-probe", "w");
    if (probe != nullptr) std::fclose(probe);
    if (probe != nullptr || !fs::is_directory(target)) GTEST_SKIP() << "no unwritable folder";
  }
  const ProcessResult run = Dsdeval(dir.path(), {"--output-dir", target.string(), "clean"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string prefix =
      "dsdeval: error: cannot create '" + target.string() + "/clean_c.01t': ";
  EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_FALSE(fs::exists(target / "clean_c.01t"));
  if (::geteuid() != 0) fs::permissions(target, fs::perms::owner_all);
}

// Two files whose results would land on the same names: the later one is
// refused before anything of it is written (its console lines included),
// the earlier one's results stay, and the files after it are evaluated.
TEST(CommandLineTest, ResultsOfAnEarlierFileAreNotReplaced) {
  const struct {
    std::string what;
    std::vector<std::string> args;
    std::string refused;      // as opened
    std::string result;       // the first result file it would replace
    std::string owner;        // the file whose results those are
    std::string results_dir;  // where the results go
  } cases[] = {
      {"same name in one output folder",
       {"--output-dir", "out", "a/day", "b/day", "c"},
       "b/day.dsd",
       "out/day_c.01t",
       "a/day.dsd",
       "out"},
      {"the same folder spelled otherwise",
       {"--output-dir=out", "a/day", "./a/../b/day.dsd", "c"},
       "./a/../b/day.dsd",
       "out/day_c.01t",
       "a/day.dsd",
       "out"},
      {"beside the inputs",
       {"a/day.dsd", "a/day.dsd.bak", "c"},
       "a/day.dsd.bak",
       "a/day_c.01t",
       "a/day.dsd",
       "a"},
      {"the same file twice",
       {"a/day", "./a/day.dsd", "c"},
       "./a/day.dsd",
       "./a/day_c.01t",
       "a/day.dsd",
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    fs::create_directories(dir.path() / "out");
    WriteFile(dir.path() / "a" / "day.dsd", dsdtest::WetDay());
    WriteFile(dir.path() / "a" / "day.dsd.bak", dsdtest::OddDay());
    WriteFile(dir.path() / "b" / "day.dsd", dsdtest::OddDay());
    WriteFile(dir.path() / "c.dsd", dsdtest::DryDay());

    // What the first file alone writes.
    const TempDir alone;
    fs::create_directories(alone.path() / "a");
    WriteFile(alone.path() / "a" / "day.dsd", dsdtest::WetDay());
    const ProcessResult first = Dsdeval(alone.path(), {"a/day"});
    const ProcessResult last = Dsdeval(dir.path(), {"c"});
    for (const std::string& name : ResultNames("c")) fs::remove(dir.path() / name);

    const ProcessResult run = Dsdeval(dir.path(), c.args);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, first.err + "dsdeval: error: '" + c.refused +
                           "' is not evaluated: its result file '" + c.result +
                           "' would replace that of '" + c.owner + "'\n");
    EXPECT_EQ(run.out, "==> a/day.dsd <==\n" + first.out + "==> " + c.refused + " <==\n" +
                           "==> c.dsd <==\n" + last.out);
    for (const std::string& name : ResultNames("a/day")) {
      EXPECT_EQ(ReadFile(dir.path() / c.results_dir / fs::path(name).filename()),
                ReadFile(alone.path() / name))
          << name;
    }
    const fs::path c_dir = c.results_dir == "out" ? dir.path() / "out" : dir.path();
    for (const std::string& name : ResultNames("c")) EXPECT_TRUE(fs::exists(c_dir / name)) << name;
  }
}

}  // namespace
}  // namespace dsdeval
