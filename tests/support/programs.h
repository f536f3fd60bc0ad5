// The programs of this build and the source tree they were built from, and
// dsdeval run the way a user runs it: a name typed on standard input in a
// folder of its own.
#ifndef DSDEVAL_TESTS_SUPPORT_PROGRAMS_H_
#define DSDEVAL_TESTS_SUPPORT_PROGRAMS_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace dsdtest {

std::string DsdevalPath();
std::string DsdplotPath();
// Empty in a build without netCDF, which has no dsdnc.
std::string DsdncPath();
std::filesystem::path SourceDir();
// The example day of the source tree, and the folder of the golden files
// (its six result files and console.txt) that evaluating it must give.
std::filesystem::path ExampleDay();
std::filesystem::path ExampleGoldenDir();

// The command that runs the built dsdeval in `dir` with `input` on standard
// input, for a test to set limits or streams before it runs it.
Command DsdevalIn(const std::filesystem::path& dir, std::string_view input);

// Runs DsdevalIn(dir, input); `env` holds "NAME=value" entries added to the
// environment.
ProcessResult RunDsdevalIn(const std::filesystem::path& dir, std::string_view input,
                           std::vector<std::string> env = {});

// The command that runs `program` with `args` in `dir`, for a test to set
// limits, input or environment before it runs it.
Command CommandIn(const std::string& program, const std::filesystem::path& dir,
                  std::vector<std::string> args);

// Runs the program argv[0] with the arguments argv[1...] in `dir`, with
// `input` on standard input. The arguments reach it byte for byte.
ProcessResult RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                         std::string_view input = {});

// Whether a tool the tests run as a client is there, by its path (or, for a
// name without '/', found in PATH). Where the
// environment sets DSDEVAL_REQUIRE_CLIENTS (as CI does), a missing tool is a
// failure of the test that needs it; elsewhere that test is skipped. Tests
// check through DSDTEST_NEED_CLIENT alone.
bool HaveClientTool(const std::string& path);
bool ClientToolsRequired();

// In a test body: goes on when the client `path` (an executable, or a name
// looked up in PATH) is there;
// otherwise fails the test where clients are required and skips it
// elsewhere, naming `package`, the Debian package that brings it.
#define DSDTEST_NEED_CLIENT(path, package)                            \
  do {                                                                \
    if (!::dsdtest::HaveClientTool(path)) {                           \
      if (::dsdtest::ClientToolsRequired())                           \
        FAIL() << (path) << " (" << (package) << ") is missing";      \
      GTEST_SKIP() << "needs " << (path) << " (" << (package) << ")"; \
    }                                                                 \
  } while (0)

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_PROGRAMS_H_
