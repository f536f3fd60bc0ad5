// The generator of synthetic raw days: every seed its own weather, the same
// bytes for the same seed, and the logger's losses where they are asked for.
// The days are judged from their minute lines and from dsdeval's console
// summary, not from the generator's own statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"

namespace dsdeval {
namespace {

using dsdtest::Command;
using dsdtest::ProcessResult;
using dsdtest::ReadFile;
using dsdtest::TempDir;

Command DsdgenCommand(std::vector<std::string> args) {
  Command command;
  command.program = DSDGEN_EXE;
  command.args = std::move(args);
  return command;
}

std::string Generate(std::vector<std::string> args) {
  const ProcessResult run = dsdtest::RunProcess(DsdgenCommand(std::move(args)));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.out;
}

// The days of seeds first..last, generated side by side.
std::vector<std::string> GenerateSeeds(int first, int last, std::vector<std::string> extra = {}) {
  std::vector<dsdtest::RunningProcess> running;
  for (int seed = first; seed <= last; ++seed) {
    std::vector<std::string> args = {"--seed", std::to_string(seed)};
    args.insert(args.end(), extra.begin(), extra.end());
    running.push_back(dsdtest::StartProcess(DsdgenCommand(args)));
  }
  std::vector<std::string> days;
  for (dsdtest::RunningProcess& process : running) {
    const ProcessResult run = dsdtest::Wait(process);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    days.push_back(run.out);
  }
  return days;
}

// One line of a raw file: a minute line "hh mm wind temp gauge activity n1 .. n20", a short
// line without the clock, or anything else.
struct RawLine {
  std::string text;
  int minute = -1;  // -1: no clock on the line
  std::vector<int> fields;
};

std::vector<RawLine> Lines(const std::string& raw) {
  std::vector<RawLine> lines;
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t end = raw.find("\r\n", at);
    if (end == std::string::npos) end = raw.size();
    RawLine line;
    line.text = raw.substr(at, end - at);
    at = end + 2;
    std::istringstream fields(line.text.substr(0, line.text.find(';')));
    for (int value = 0; fields >> value;) line.fields.push_back(value);
    if (line.fields.size() == 26) {
      line.minute = 60 * line.fields[0] + line.fields[1];
    }
    lines.push_back(line);
  }
  return lines;
}

int Drops(const RawLine& line) {
  int total = 0;
  for (std::size_t i = 6; i < line.fields.size(); ++i) total += line.fields[i];
  return total;
}

// The minutes of the day with at least ten drops, the evaluation's rain minutes.
std::vector<int> RainMinutes(const std::string& raw) {
  std::vector<int> minutes;
  for (const RawLine& line : Lines(raw)) {
    if (line.minute >= 0 && Drops(line) >= 10) minutes.push_back(line.minute);
  }
  return minutes;
}

// The longest stretch of rain minutes in which no break lasts longer than 15 minutes.
int LongestRain(const std::vector<int>& rain_minutes) {
  int longest = 0;
  for (std::size_t k = 0, first = 0; k < rain_minutes.size(); ++k) {
    if (k > 0 && rain_minutes[k] - rain_minutes[k - 1] > 16) first = k;
    longest = std::max(longest, rain_minutes[k] - rain_minutes[first] + 1);
  }
  return longest;
}

// A day as dsdeval's console summary gives it (its 1-minute figures), with the longest
// stretch of rain from the minute lines.
struct Figures {
  int rain_minutes = -1;
  double amount = -1.0;  // mm
  double peak = -1.0;    // mm/h
  int longest_rain = 0;  // minutes
};

double NumberAfter(const std::string& text, std::string_view label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1.0;
  return std::stod(text.substr(at + label.size()));
}

Figures FiguresOf(const std::string& raw, const ProcessResult& run) {
  EXPECT_EQ(run.exit_status, 0) << run.err;
  Figures f;
  f.rain_minutes = static_cast<int>(NumberAfter(run.out, "Number of precip. intervalls:"));
  f.amount = NumberAfter(run.out, "Precipitation sum:");
  f.peak = NumberAfter(run.out, "Maximum rain rate:");
  f.longest_rain = LongestRain(RainMinutes(raw));
  return f;
}

// dsdeval on each day, the runs side by side, each in a folder of its own.
std::vector<Figures> EvaluateAll(const std::vector<std::string>& days) {
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<dsdtest::RunningProcess> running;
  for (const std::string& raw : days) {
    dirs.push_back(std::make_unique<TempDir>());
    dsdtest::WriteFile(dirs.back()->path() / "day.dsd", raw);
    running.push_back(dsdtest::StartProcess(dsdtest::DsdevalIn(dirs.back()->path(), "day\n")));
  }
  std::vector<Figures> figures;
  for (std::size_t k = 0; k < days.size(); ++k) {
    figures.push_back(FiguresOf(days[k], dsdtest::Wait(running[k])));
  }
  return figures;
}

Figures Evaluate(const std::string& raw) { return EvaluateAll({raw}).front(); }

// The marks of each kind of day: no rain minute at all; only light rain; rain in short
// bursts whose peak is far above the day's mean rate while it rains; hours of rain.
bool IsKind(std::string_view kind, const Figures& f) {
  if (kind == "dry") return f.rain_minutes == 0;
  if (kind == "light") return f.rain_minutes > 0 && f.peak < 3.0;
  const double mean_rate = f.rain_minutes > 0 ? f.amount * 60.0 / f.rain_minutes : 0.0;
  if (kind == "showers") return f.peak >= 2.0 && f.peak >= 3.0 * mean_rate;
  if (kind == "stratiform") return f.longest_rain >= 170;
  return false;
}

// Guards the example day, the input of the golden tests: it must stay reproducible.
TEST(DsdgenTest, ExampleWeatherGivesTheStoredExampleDay) {
  EXPECT_EQ(Generate({"--weather", "example"}), ReadFile(dsdtest::ExampleDay()));
}

// Guards against state leaking into the output (addresses, time, uninitialised values)
// and against asking for the seed's own kind changing its day.
TEST(DsdgenTest, SameSeedGivesTheSameBytes) {
  const std::vector<std::string> args = {"--seed", "7", "--gap", "03:00-03:09", "--end", "21:00"};
  const std::string day = Generate(args);
  EXPECT_EQ(Generate(args), day);
  EXPECT_NE(Generate({"--seed", "8", "--gap", "03:00-03:09", "--end", "21:00"}), day);

  // Seed 1 draws a day of showers (its rain peaks above 20 mm/h).
  const std::string seeded = Generate({"--seed", "1"});
  ASSERT_TRUE(IsKind("showers", Evaluate(seeded)));
  EXPECT_EQ(Generate({"--seed", "1", "--weather", "showers"}), seeded);
}

// Guards against every seed giving the same weather with other noise: the wet days of
// thirty seeds rain at different minutes, and their rain begins at many hours of the day.
TEST(DsdgenTest, DifferentSeedsRainAtDifferentTimes) {
  const std::vector<std::string> days = GenerateSeeds(1, 30);
  std::set<std::vector<int>> rain_patterns;
  std::set<int> onset_hours;
  int wet = 0;
  for (const std::string& day : days) {
    const std::vector<int> minutes = RainMinutes(day);
    if (minutes.empty()) continue;
    ++wet;
    rain_patterns.insert(minutes);
    onset_hours.insert(minutes.front() / 60);
  }
  EXPECT_GE(wet, 8);
  EXPECT_EQ(static_cast<int>(rain_patterns.size()), wet);
  EXPECT_GE(onset_hours.size(), 6u);
}

// Guards the season of the campaign page: 92 seeds give a plausible summer. About half
// the days are dry, every kind of day occurs, and the season's rain is that of a summer
// in the mid-latitudes (a few hundred millimetres).
TEST(DsdgenTest, SeasonOfSeedsMixesDryAndWetDays) {
  const std::vector<std::string> days = GenerateSeeds(1, 92);
  std::map<std::string, int> kinds;
  double season = 0.0;
  int wet = 0;  // at least 1 mm
  for (const Figures& f : EvaluateAll(days)) {
    for (const char* kind : {"dry", "light", "showers", "stratiform"})
      kinds[kind] += IsKind(kind, f);
    season += f.amount;
    if (f.amount >= 1.0) ++wet;
  }
  EXPECT_GE(kinds["dry"], 28);
  EXPECT_LE(kinds["dry"], 60);
  for (const char* kind : {"showers", "stratiform", "light"}) {
    EXPECT_GE(kinds[kind], 3) << kind;
  }
  EXPECT_GE(wet, 20);
  EXPECT_GE(season, 100.0);
  EXPECT_LE(season, 600.0);
}

// Guards each requested kind: whatever the seed, the day is of that kind.
TEST(DsdgenTest, RequestedWeatherHolds) {
  for (const char* kind : {"dry", "light", "showers", "stratiform"}) {
    for (const Figures& f : EvaluateAll(GenerateSeeds(1, 4, {"--weather", kind}))) {
      EXPECT_TRUE(IsKind(kind, f)) << kind;
    }
  }
}

// Guards the losses on request: the gap has no lines and a note follows it, the
// gauge-only minutes keep wind, temperature and gauge and lose the counts, nothing comes
// from the end on, and every other line is the line of the day without losses.
TEST(DsdgenTest, GapsGaugeOnlyMinutesAndEndAppearWhereAsked) {
  const std::vector<RawLine> whole = Lines(Generate({"--seed", "10"}));
  const std::vector<RawLine> cut = Lines(Generate(
      {"--seed", "10", "--gap", "04:00-04:29", "--gauge-only", "06:10-06:14", "--end", "22:30"}));
  std::map<int, std::string> by_minute;
  for (const RawLine& line : whole) {
    if (line.minute >= 0) by_minute[line.minute] = line.text;
  }
  ASSERT_EQ(by_minute.size(), 1440u);

  std::size_t k = 0;
  for (; k < 4 && k < cut.size(); ++k) EXPECT_EQ(cut[k].text, whole[k].text);  // the header
  int expected = 0;
  for (; k < cut.size(); ++k) {
    const RawLine& line = cut[k];
    if (expected == 4 * 60) {
      expected = 4 * 60 + 30;
      EXPECT_TRUE(line.text.starts_with(";")) << "no note after the gap: " << line.text;
      continue;
    }
    if (expected >= 6 * 60 + 10 && expected <= 6 * 60 + 14) {
      const std::vector<RawLine> full = Lines(by_minute[expected]);
      ASSERT_EQ(line.fields.size(), 3u) << line.text;
      EXPECT_TRUE(std::equal(line.fields.begin(), line.fields.end(), full[0].fields.begin() + 2));
    } else {
      EXPECT_EQ(line.text, by_minute[expected]);
    }
    ++expected;
  }
  EXPECT_EQ(expected, 22 * 60 + 30) << "the file must end with the minute before 22:30";
}

// Guards the command line: a bad value or a combination without meaning is refused
// with a message on standard error, exit status 2 and nothing on standard output.
TEST(DsdgenTest, BadOptionsAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"--gap", "10:30-10:00"},
      {"--gap", "23:50-24:00"},
      {"--gap", "10:00"},
      {"--gap", "1000-1010"},
      {"--end", "7"},
      {"--end", "12:5"},
      {"--weather", "snow"},
      {"--gauge-only", "-"},
      {"--lines", "5", "--end", "10:00"},
      {"--lines", "5", "--weather", "dry"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ProcessResult run = dsdtest::RunProcess(DsdgenCommand(args));
    EXPECT_EQ(run.exit_status, 2) << args[0] << " " << args[1];
    EXPECT_TRUE(run.out.empty()) << args[0] << " " << args[1];
    EXPECT_TRUE(run.err.starts_with("dsdgen: ")) << run.err;
  }
}

}  // namespace
}  // namespace dsdeval
