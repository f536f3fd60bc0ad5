#include "driver/command_line.h"

#include "base/printable.h"

#ifndef DSDEVAL_VERSION
#error "DSDEVAL_VERSION must be defined by the build (the project's version)"
#endif

namespace dsdeval {

namespace {

constexpr std::string_view kOutputDir = "--output-dir";

constexpr std::string_view kHelp =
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
    "\n"
    "Options:\n"
    "  --output-dir DIR  write the result files into the existing folder DIR\n"
    "                    instead of beside each raw minute file\n"
    "  --help            show this help and exit\n"
    "  --version         show the name and version and exit\n"
    "  --                end the options: every later argument is a FILE\n"
    "\n"
    "Exit status: 0 when every day was evaluated, 1 when one could not be,\n"
    "2 for an unknown or misused option.\n";

Status UsageError(std::string_view what, std::string_view option) {
  std::string message(what);
  message += " '";
  message += Printable(option);
  message += '\'';
  return Status::Error(std::move(message));
}

Status SetOutputDir(std::string_view dir, CommandLine& command) {
  if (command.output_dir) return UsageError("option given twice:", kOutputDir);
  command.output_dir = std::string(dir);
  return Status::Ok();
}

}  // namespace

Status ParseCommandLine(const std::vector<std::string_view>& args, CommandLine& command) {
  command = CommandLine();
  bool help = false;
  bool version = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended || arg.empty() || arg[0] != '-') {
      command.files.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == kOutputDir) {
      if (i + 1 == args.size()) return UsageError("a folder name must follow", arg);
      if (Status status = SetOutputDir(args[++i], command); !status.ok()) return status;
    } else if (arg.substr(0, kOutputDir.size() + 1) == "--output-dir=") {
      if (Status status = SetOutputDir(arg.substr(kOutputDir.size() + 1), command); !status.ok()) {
        return status;
      }
    } else {
      return UsageError("unknown option", arg);
    }
  }
  if (help) {
    command.action = CommandLine::Action::kHelp;
  } else if (version) {
    command.action = CommandLine::Action::kVersion;
  }
  return Status::Ok();
}

std::string_view HelpText() { return kHelp; }

std::string VersionText() { return std::string("dsdeval ") + DSDEVAL_VERSION + "\n"; }

}  // namespace dsdeval
