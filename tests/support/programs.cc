#include "support/programs.h"

#include <utility>

namespace dsdtest {

std::string DsdevalPath() { return DSDEVAL_EXE; }
std::string DsdplotPath() { return DSDPLOT_EXE; }
std::filesystem::path SourceDir() { return DSDEVAL_SOURCE_DIR; }

ProcessResult RunDsdevalIn(const std::filesystem::path& dir, std::string_view input,
                           std::vector<std::string> env) {
  Command command;
  command.program = DsdevalPath();
  command.dir = dir;
  command.env = std::move(env);
  command.input = input;
  return RunProcess(command);
}

}  // namespace dsdtest
