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

}  // namespace

namespace {

// Runs `command` (a shell command line) in `dir` with `input` on standard
// input.
ProcessResult RunShell(const fs::path& dir, const std::string& command, std::string_view input) {
  // The streams live beside the working directory so that they never show
  // up among the files the program leaves.
  static std::atomic<int> counter{0};
  const fs::path io = fs::temp_directory_path() / ("dsdeval-io-" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(counter++));
  fs::create_directories(io);
  WriteFile(io / "in", input);
  const std::string line = "cd " + Quote(dir.string()) + " && " + command + " <" +
                           Quote((io / "in").string()) + " >" + Quote((io / "out").string()) +
                           " 2>" + Quote((io / "err").string());
  const int status = std::system(line.c_str());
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
  return RunShell(dir, std::string(env) + " " + Quote(exe), input);
}

ProcessResult RunProgram(const fs::path& dir, const std::vector<std::string>& argv,
                         std::string_view input) {
  std::string command = "exec";
  for (const std::string& arg : argv) command += " " + Quote(arg);
  return RunShell(dir, command, input);
}

}  // namespace dsdtest
