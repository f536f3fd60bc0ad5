/*
 * Turns the arguments into a CommandLine and supplies the help and version texts. The option table
 * serves both the parser and the help's option list, so an entry added there reaches both, but
 * acting on it takes code in ParseCommandLine().
 */
#include "driver/command_line.h"

#include "base/version.h"
#include "command/options.h"

namespace dsdeval {

namespace {

// Named once because the table entry and the lookup must spell it alike.
constexpr std::string_view kOutputDir = "--output-dir";

// The help before and after the options.
constexpr std::string_view kHelpStart =
    "Usage: dsdeval [--output-dir DIR] [--] [FILE...]\n"
    "       dsdeval --help\n"
    "       dsdeval --version\n"
    "\n"
    "Evaluates one day of minute records of a 20-class impact disdrometer into\n"
    "six result files (NAME_c.01t, NAME_c.01d, NAME_c.01s, NAME_c.05t, NAME_c.05d,\n"
    "NAME_c.05s) and a summary on standard output.\n"
    "\n"
    "Without FILE, the name of the raw minute file is read from standard input.\n"
    "Each FILE is evaluated as if its name had been typed there: a name whose\n"
    "own name (after the last '/') holds no \".dsd\" is cut at its first blank\n"
    "and gets \".dsd\", and the result files take the place of that \".dsd\".\n"
    "With several files, the console lines of each follow a line\n"
    "\"==> NAME <==\", NAME the file as opened.\n"
    "\n";

constexpr std::string_view kHelpEnd =
    "\n"
    "Exit status: 0 when every day was evaluated, 1 when one could not be,\n"
    "2 for an unknown or misused option.\n";

// Designated initialisers must keep the order in which Option declares its fields; those left out
// keep their defaults.
constexpr Option kOptions[] = {
    {.name = kOutputDir,
     .value = "DIR",
     .missing = "a folder name must follow",
     .help = "write the result files into the existing folder DIR\n"
             "instead of beside each raw minute file"},
    {.name = "--help", .help = "show this help and exit"},
    {.name = "--version", .help = "show the name and version and exit"},
};

}  // namespace

Status ParseCommandLine(const std::vector<std::string_view>& args, CommandLine& command) {
  // Cleared first, so a reused object carries nothing over and a failed parse leaves the defaults.
  command = CommandLine();
  Result<Arguments> arguments = ParseArguments(kOptions, args);
  if (!arguments.ok()) return arguments.status();
  const Arguments& given = arguments.value();
  command.output_dir = given.Value(kOutputDir);
  command.files = given.files();
  // Help wins when both flags are given. Without either, the action keeps its default; the folder
  // and files are filled in regardless.
  if (given.Has("--help")) {
    command.action = CommandLine::Action::kHelp;
  } else if (given.Has("--version")) {
    command.action = CommandLine::Action::kVersion;
  }
  return Status::Ok();
}

std::string HelpText() {
  // The start text ends with a blank line, so the option list can follow directly.
  return std::string(kHelpStart) + OptionsHelp(kOptions) + std::string(kHelpEnd);
}

std::string VersionText() { return "dsdeval " + std::string(ProjectVersion()) + "\n"; }

}  // namespace dsdeval
