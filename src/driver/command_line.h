// The command line of dsdeval.
//
//   dsdeval [--output-dir DIR] [--] [FILE...]
//   dsdeval --help
//   dsdeval --version
//
// Without FILE the name of the raw minute file is asked for on the console;
// each FILE is evaluated as if its name had been typed. Options may stand
// anywhere before "--"; every argument after it is a FILE, and so is every
// argument that does not start with '-'.
#ifndef DSDEVAL_DRIVER_COMMAND_LINE_H_
#define DSDEVAL_DRIVER_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace dsdeval {

struct CommandLine {
  enum class Action { kEvaluate, kHelp, kVersion };

  Action action = Action::kEvaluate;
  // The folder for the result files; none: beside each raw minute file.
  std::optional<std::string> output_dir;
  // The raw minute files in the order given; none: the console dialogue.
  std::vector<std::string> files;
};

// Parses the arguments after the program's name. An unknown option, an
// option without its value or one given twice fails with a message naming
// it.
Status ParseCommandLine(const std::vector<std::string_view>& args, CommandLine& command);

// The text of --help and the line of --version, each with its line breaks.
std::string HelpText();
std::string VersionText();

}  // namespace dsdeval

#endif  // DSDEVAL_DRIVER_COMMAND_LINE_H_
