#include "support/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dsdtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("dsdeval-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write test file " + file.string());
}

std::string DsdevalPath() { return DSDEVAL_EXE; }
fs::path SourceDir() { return DSDEVAL_SOURCE_DIR; }

namespace {

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs the shell command line `program` in `dir` with `input` on standard
// input.
ProcessResult RunCommand(const fs::path& dir, std::string_view input, const std::string& program) {
  // The streams live beside the working directory so that they never show
  // up among the files the program leaves.
  static std::atomic<int> counter{0};
  const fs::path io = fs::temp_directory_path() / ("dsdeval-io-" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(counter++));
  fs::create_directories(io);
  WriteFile(io / "in", input);
  const std::string command = "cd " + Quote(dir.string()) + " && " + program + " <" +
                              Quote((io / "in").string()) + " >" + Quote((io / "out").string()) +
                              " 2>" + Quote((io / "err").string());
  const int status = std::system(command.c_str());
  ProcessResult result;
  if (status != -1 && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  result.out = ReadFile(io / "out");
  result.err = ReadFile(io / "err");
  fs::remove_all(io);
  return result;
}

}  // namespace

ProcessResult RunInDir(const fs::path& dir, std::string_view input, std::string_view env,
                       std::string_view executable) {
  const std::string exe = executable.empty() ? DsdevalPath() : std::string(executable);
  return RunCommand(dir, input, std::string(env) + " " + Quote(exe));
}

ProcessResult RunProgram(const fs::path& dir, const std::vector<std::string>& argv,
                         std::string_view input) {
  if (argv.empty()) throw std::invalid_argument("RunProgram needs a program");
  std::string command = Quote(argv[0]);
  for (std::size_t i = 1; i < argv.size(); ++i) command += " " + Quote(argv[i]);
  return RunCommand(dir, input, command);
}

bool HaveClientTool(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

bool ClientToolsRequired() {
  const char* value = std::getenv("DSDEVAL_REQUIRE_CLIENTS");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace dsdtest
