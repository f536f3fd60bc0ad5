// The result of a run depends on the raw minute file alone: two runs give
// the same bytes, and neither the locale nor the current directory changes
// them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/result_texts.h"
#include "support/sanitizers.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::LeakCheckPause;
using dsdtest::ReadFile;
using dsdtest::ResultNames;
using dsdtest::RunDsdevalIn;
using dsdtest::TempDir;
using dsdtest::WriteFile;

// A day of minute lines from a fixed pseudo-random sequence: showers of
// varying strength, some dry minutes, short forms, test signals, lines with
// carriage returns, comments and a bad field, so that every column of the
// result files carries digits after a decimal point.
std::string GeneratedDay(std::uint32_t seed) {
  std::uint32_t state = seed;
  const auto next = [&state](std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % range);
  };
  std::string day = "Disdrometer minute file\nstation 7\n";
  std::string date(38, ' ');
  date += "23  Okt  2023";
  day += date + "\nhh mm wind temp omb akt n1 .. n20\n";
  for (int minute = 0; minute < 1440; ++minute) {
    const int kind = next(20);
    std::string line;
    if (kind == 0) {
      line = std::to_string(next(100)) + " " + std::to_string(next(300)) + " " +
             std::to_string(next(120));  // short form without counts
    } else {
      line = std::to_string(minute / 60) + " " + std::to_string(minute % 60) + " " +
             std::to_string(next(100)) + " " + std::to_string(next(300) - 50) + " " +
             std::to_string(next(95)) + " -" + std::to_string(90 + next(20));
      const int strength = kind < 8 ? 0 : next(60);
      for (int i = 1; i <= 20; ++i) {
        const int peak = i < 12 ? strength * (12 - i) / 4 : strength / (i - 10);
        line += " " + std::to_string(kind == 1 && i >= 6 && i <= 8 ? 90 : next(peak + 1));
      }
    }
    if (kind == 2) line += "\r";
    if (kind == 3) line += " ; comment";
    if (kind == 4 && next(10) == 0) line += " 1,5";
    day += line + "\n";
  }
  return day;
}

const std::vector<std::string> kResults = ResultNames("day");

struct RunRecord {
  int exit_status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> files;
};

RunRecord Collect(const dsdtest::ProcessResult& result, const fs::path& dir) {
  RunRecord record{result.exit_status, result.out, result.err, {}};
  for (const std::string& name : kResults) record.files.push_back(ReadFile(dir / name));
  return record;
}

void ExpectSameFiles(const RunRecord& a, const RunRecord& b) {
  for (std::size_t i = 0; i < a.files.size(); ++i) {
    EXPECT_EQ(a.files[i], b.files[i]) << kResults[i];
  }
}

// Drops the echo line, the only console line that shows the typed name.
std::string WithoutEcho(const std::string& out) {
  const std::size_t first = out.find('\n');
  const std::size_t second = out.find('\n', first + 1);
  return out.substr(0, first + 1) + out.substr(second + 1);
}

// A locale whose decimal separator is a comma: an installed one, or one
// compiled into `dir` (then `path` is the directory to name in LOCPATH);
// empty names when neither can be had.
struct CommaLocale {
  std::string name;
  std::string path;
};

// glibc keeps what it allocates for a locale found through LOCPATH until the
// process ends; the leak checker of a sanitizer build would report it.
bool WritesDecimalComma(const char* name) {
  const LeakCheckPause kept;
  if (std::setlocale(LC_ALL, name) == nullptr) return false;
  const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  std::setlocale(LC_ALL, "C");
  return comma;
}

CommaLocale FindCommaLocale(const fs::path& dir) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
    if (WritesDecimalComma(name)) return {name, {}};
  }
  if (dsdtest::FindProgram("localedef").empty()) return {};
  dsdtest::Command build;
  build.program = "localedef";
  build.args = {"-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()};
  if (dsdtest::RunProcess(build).exit_status != 0 && !fs::exists(dir / "de_DE.UTF-8")) return {};
  ::setenv("LOCPATH", dir.c_str(), 1);
  const bool usable = WritesDecimalComma("de_DE.UTF-8");
  ::unsetenv("LOCPATH");
  if (!usable) return {};
  return {"de_DE.UTF-8", dir.string()};
}

// Compiling a locale takes a while: once per test program.
const CommaLocale& SharedCommaLocale() {
  static const TempDir dir;
  static const CommaLocale comma = FindCommaLocale(dir.path());
  return comma;
}

class DeterminismTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir_.path() / "day.dsd", GeneratedDay(20231023u)); }

  RunRecord Run(std::vector<std::string> env = {}) {
    return Collect(RunDsdevalIn(dir_.path(), "day\n", std::move(env)), dir_.path());
  }

  TempDir dir_;
};

// Guards against anything but the input (a clock, uninitialised memory, the
// environment) reaching the results.
TEST_F(DeterminismTest, TwoRunsGiveTheSameBytes) {
  const RunRecord first = Run();
  ASSERT_EQ(first.exit_status, 0) << first.err;
  ASSERT_GT(first.files[0].size(), 50000u) << "the generated day should rain often";
  EXPECT_NE(first.out.find(" test signal "), std::string::npos);
  EXPECT_NE(first.err.find("warning"), std::string::npos);
  const RunRecord second = Run();
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.err, first.err);
  ExpectSameFiles(first, second);
}

// The locale variables of the environment, pointing at a locale with a
// decimal comma where one can be had.
TEST_F(DeterminismTest, LocaleOfTheEnvironmentChangesNothing) {
  const RunRecord plain = Run({"LC_ALL=C"});
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  const CommaLocale& comma = SharedCommaLocale();
  const std::string name = comma.name.empty() ? "de_DE.UTF-8" : comma.name;
  const std::string path = comma.path.empty() ? "" : "LOCPATH=" + comma.path;
  using Env = std::vector<std::string>;
  for (Env env :
       {Env{"LC_ALL=" + name}, Env{"LANG=" + name}, Env{"LANG=C", "LC_NUMERIC=" + name}}) {
    if (!path.empty()) env.push_back(path);
    SCOPED_TRACE(::testing::PrintToString(env));
    const RunRecord localized = Run(env);
    EXPECT_EQ(localized.exit_status, 0);
    EXPECT_EQ(localized.out, plain.out);
    EXPECT_EQ(localized.err, plain.err);
    ExpectSameFiles(plain, localized);
  }
}

// Guards against the working directory changing the files written or what
// the console shows, for relative and absolute names alike.
TEST_F(DeterminismTest, CurrentDirectoryChangesNothing) {
  const RunRecord here = Run();
  ASSERT_EQ(here.exit_status, 0) << here.err;
  const fs::path parent = dir_.path().parent_path();
  const std::string relative = dir_.path().filename().string() + "/day\n";
  const std::string absolute = dir_.path().string() + "/day\n";
  const TempDir elsewhere;
  for (const auto& [cwd, typed] :
       {std::pair{parent, relative}, std::pair{elsewhere.path(), absolute}}) {
    SCOPED_TRACE(typed);
    const RunRecord there = Collect(RunDsdevalIn(cwd, typed), dir_.path());
    EXPECT_EQ(there.exit_status, 0);
    EXPECT_EQ(WithoutEcho(there.out), WithoutEcho(here.out));
    ExpectSameFiles(here, there);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }
}

struct InProcessRun {
  int status = -1;
  std::string out;
  std::string err;
};

InProcessRun RunHere(const std::string& typed) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs(typed.c_str(), in);
  std::rewind(in);
  InProcessRun run;
  run.status = RunDsdeval(in, out, err);
  for (auto [stream, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
    std::rewind(stream);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, stream)) > 0;) {
      text->append(block, n);
    }
    std::fclose(stream);
  }
  std::fclose(in);
  return run;
}

// The program sets no locale of its own; this runs it inside a process whose
// C and C++ locales both write numbers with a decimal comma.
TEST_F(DeterminismTest, DecimalCommaLocaleInTheProcessChangesNothing) {
  const CommaLocale& comma = SharedCommaLocale();
  if (comma.name.empty()) GTEST_SKIP() << "no locale with a decimal comma on this machine";

  const std::string typed = (dir_.path() / "day").string() + "\n";
  const InProcessRun plain = RunHere(typed);
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<std::string> expected;
  for (const std::string& name : kResults) expected.push_back(ReadFile(dir_.path() / name));

  std::locale before;
  {
    const LeakCheckPause kept;
    if (!comma.path.empty()) ::setenv("LOCPATH", comma.path.c_str(), 1);
    before = std::locale::global(std::locale(comma.name));
    std::setlocale(LC_ALL, comma.name.c_str());
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  const InProcessRun localized = RunHere(typed);
  {
    const LeakCheckPause kept;
    std::setlocale(LC_ALL, "C");
    std::locale::global(before);
    ::unsetenv("LOCPATH");
  }

  EXPECT_STREQ(probe, "2,5") << "the locale writes no decimal comma";
  EXPECT_EQ(localized.status, 0);
  EXPECT_EQ(localized.out, plain.out);
  EXPECT_EQ(localized.err, plain.err);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ReadFile(dir_.path() / kResults[i]), expected[i]) << kResults[i];
  }
}

}  // namespace
}  // namespace dsdeval
