// Runs the built dsdeval as a process in a directory of its own, for tests
// that check what a user sees: standard output, standard error, exit status
// and the files left behind.
#ifndef DSDEVAL_TESTS_SUPPORT_PROCESS_H_
#define DSDEVAL_TESTS_SUPPORT_PROCESS_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dsdtest {

struct ProcessResult {
  int exit_status = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// A fresh empty directory below the system's temporary directory, removed
// when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs `executable` (default: the built dsdeval) in `dir` with `input` on
// standard input. `env` is prepended to the command line (e.g. "LC_ALL=C").
ProcessResult RunInDir(const std::filesystem::path& dir, std::string_view input,
                       std::string_view env = {}, std::string_view executable = {});

// Runs the program argv[0] with the arguments argv[1..] in `dir`, with
// `input` on standard input.
ProcessResult RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                         std::string_view input = {});

// Whether a tool the tests run as a client is there, by its path. Where the
// environment sets DSDEVAL_REQUIRE_CLIENTS (as CI does), a missing tool is a
// failure of the test that needs it; elsewhere that test is skipped.
bool HaveClientTool(const std::string& path);
bool ClientToolsRequired();

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view content);

// The built dsdeval and the source tree.
std::string DsdevalPath();
std::filesystem::path SourceDir();

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_PROCESS_H_
