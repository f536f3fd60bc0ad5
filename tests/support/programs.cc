/*
 * Supplies paths fixed at compile time by macros and fills the Command objects that RunProcess()
 * executes. DsdevalIn() and CommandIn() only build a command, so the caller can still change it;
 * RunDsdevalIn() and RunProgram() build and run in one call. Whether a client tool is there and
 * whether it has to be are answered separately.
 */
#include "support/programs.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace dsdtest {

std::string DsdevalPath() { return DSDEVAL_EXE; }
std::string DsdplotPath() { return DSDPLOT_EXE; }
#ifdef DSDNC_EXE
std::string DsdncPath() { return DSDNC_EXE; }
#else
std::string DsdncPath() { return {}; }
#endif
std::filesystem::path SourceDir() { return DSDEVAL_SOURCE_DIR; }
std::filesystem::path ExampleDay() { return SourceDir() / "examples" / "day.dsd"; }
std::filesystem::path ExampleGoldenDir() {
  return SourceDir() / "tests" / "e2e" / "golden" / "example";
}

Command DsdevalIn(const std::filesystem::path& dir, std::string_view input) {
  Command command;
  command.program = DsdevalPath();
  command.dir = dir;
  command.input = input;
  return command;
}

ProcessResult RunDsdevalIn(const std::filesystem::path& dir, std::string_view input,
                           std::vector<std::string> env) {
  Command command = DsdevalIn(dir, input);
  command.env = std::move(env);
  return RunProcess(command);
}

Command CommandIn(const std::string& program, const std::filesystem::path& dir,
                  std::vector<std::string> args) {
  Command command;
  command.program = program;
  command.args = std::move(args);
  command.dir = dir;
  return command;
}

ProcessResult RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                         std::string_view input) {
  Command command;
  if (!argv.empty()) command.program = argv.front();
  // For {"cat", "-n", "f"} the arguments become {"-n", "f"}. The size check keeps begin() + 1 from
  // being formed on an empty vector.
  if (argv.size() > 1) command.args.assign(argv.begin() + 1, argv.end());
  command.dir = dir;
  command.input = std::string(input);
  return RunProcess(command);
}

bool HaveClientTool(const std::string& path) {
  // access() would take a bare name as relative to the current directory, so such a name is
  // searched in PATH instead.
  if (path.find('/') == std::string::npos) return !FindProgram(path).empty();
  return ::access(path.c_str(), X_OK) == 0;
}

bool ClientToolsRequired() {
  const char* value = std::getenv("DSDEVAL_REQUIRE_CLIENTS");
  // Unset, empty and exactly "0" mean not required; other values, even "no" or "00", mean
  // required.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace dsdtest
