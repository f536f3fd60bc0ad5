/*
 * Turns hand-made test days into a JSON array, stores it as days.json in the given directory and
 * runs a Python script on it to lay out the day files. The text is built by plain concatenation
 * from the inside out: numbers and strings, then intervals, then whole days. The script is judged
 * by its exit status, and its error output goes into the test failure.
 */
#include "nc_days.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"

namespace dsdtest {

namespace {

// JSON has no literal for NaN, so it travels as the quoted string "NaN". Nine significant digits
// bring a float back exactly, while a double may lose its last digits.
std::string Number(double value) {
  if (std::isnan(value)) return "\"NaN\"";
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string Number(float value) { return Number(static_cast<double>(value)); }

// Adds the quotes but no escapes, so the text must hold no quote, backslash or control character.
std::string Text(const std::string& text) { return "\"" + text + "\""; }

std::string IntervalJson(const FixtureInterval& iv) {
  std::string nd;
  for (const float v : iv.nd) nd += (nd.empty() ? "" : ", ") + Number(v);
  return "{\"index\": " + std::to_string(iv.index) + ", \"R\": " + Number(iv.rate) +
         ", \"Z\": " + Number(iv.dbz) + ", \"W\": 100.0, \"N0\": 8000.0, \"D0\": " + Number(iv.d0) +
         ", \"drops\": " + std::to_string(iv.drops) + ", \"nd\": [" + nd +
         "], \"ombrometer_rate\": " + Number(iv.ombrometer) + "}";
}

std::string DayJson(const DayFixture& day) {
  std::string json = "{\"path\": " + Text(day.path) + ", \"date\": " + Text(day.date) +
                     ", \"k\": " + std::to_string(day.k) + ", \"intervals\": [";
  for (std::size_t i = 0; i < day.intervals.size(); ++i) {
    json += (i ? ", " : "") + IntervalJson(day.intervals[i]);
  }
  json += "], \"ombrometer\": {";
  for (std::size_t i = 0; i < day.ombrometer.size(); ++i) {
    // JSON keys must be strings, so the interval index is quoted: the pair {3, 0.5} becomes "3":
    // 0.5.
    json += (i ? ", " : "") + Text(std::to_string(day.ombrometer[i].first)) + ": " +
            Number(day.ombrometer[i].second);
  }
  json += "}, \"status\": [";
  for (std::size_t i = 0; i < day.status.size(); ++i) {
    const StatusRun& run = day.status[i];
    json += std::string(i ? ", " : "") + "[" + std::to_string(run.first) + ", " +
            std::to_string(run.end) + ", " + Text(run.status) + "]";
  }
  json += "], \"summary\": {\"zr_a\": " + Number(day.zr_a) + ", \"zr_b\": " + Number(day.zr_b) +
          ", \"zr_intervals\": " + std::to_string(day.zr_intervals) + "}";
  // From here on a key appears only if the fixture sets its value; an unset latitude leaves out
  // "lat" but keeps the station.
  if (day.station) {
    json += ", \"station\": {\"station_name\": " + Text(day.station->name);
    if (day.station->lat) json += ", \"lat\": " + Number(*day.station->lat);
    json += "}";
  }
  if (!day.diameters.empty()) {
    json += ", \"diameters\": [";
    for (std::size_t i = 0; i < day.diameters.size(); ++i) {
      json += (i ? ", " : "") + Number(day.diameters[i]);
    }
    json += "]";
  }
  if (!day.text_stem.empty()) json += ", \"text_stem\": " + Text(day.text_stem);
  if (!day.omit.empty()) {
    json += ", \"omit\": [";
    for (std::size_t i = 0; i < day.omit.size(); ++i) json += (i ? ", " : "") + Text(day.omit[i]);
    json += "]";
  }
  return json + "}";
}

}  // namespace

void MakeDays(const std::filesystem::path& dir, const std::vector<DayFixture>& days) {
  std::string json = "[";
  for (std::size_t i = 0; i < days.size(); ++i) json += (i ? ",\n" : "") + DayJson(days[i]);
  json += "]\n";
  const std::filesystem::path description = dir / "days.json";
  WriteFile(description, json);
  Command writer;
  writer.program = DSDPLOT_FIXTURE_PYTHON;
  writer.args = {DSDPLOT_NC_FIXTURE, "--schema", DSDPLOT_DAYFILE_SCHEMA, description.string()};
  const ProcessResult run = RunProcess(writer);
  // A fatal assertion returns from this function only. A test that must not go on without its
  // files has to ask HasFatalFailure() after the call.
  ASSERT_EQ(run.exit_status, 0) << "the fixture writer failed: " << CommandLine(writer) << "\n"
                                << run.err;
}

}  // namespace dsdtest
