// The programs of this build and the source tree they were built from, and
// dsdeval run the way a user runs it: a name typed on standard input in a
// folder of its own.
#ifndef DSDEVAL_TESTS_SUPPORT_PROGRAMS_H_
#define DSDEVAL_TESTS_SUPPORT_PROGRAMS_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace dsdtest {

std::string DsdevalPath();
std::string DsdplotPath();
std::filesystem::path SourceDir();

// Runs the built dsdeval in `dir` with `input` on standard input; `env`
// holds "NAME=value" entries added to the environment.
ProcessResult RunDsdevalIn(const std::filesystem::path& dir, std::string_view input,
                           std::vector<std::string> env = {});

// Runs the program argv[0] with the arguments argv[1...] in `dir`, with
// `input` on standard input. The arguments reach it byte for byte.
ProcessResult RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                         std::string_view input = {});

// Whether a tool the tests run as a client is there, by its path. Where the
// environment sets DSDEVAL_REQUIRE_CLIENTS (as CI does), a missing tool is a
// failure of the test that needs it; elsewhere that test is skipped.
bool HaveClientTool(const std::string& path);
bool ClientToolsRequired();

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_PROGRAMS_H_
