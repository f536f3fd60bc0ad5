#include "support/signal_injection.h"

#include <string>
#include <utility>
#include <vector>

namespace dsdtest {

Command WithSignalAtCall(Command command, std::string_view calls, int signal_number, int nth) {
  const std::string set(calls);
  std::vector<std::string> args = {
      "-o",
      "/dev/null",
      "-qq",
      "-e",
      "trace=" + set,
      "-e",
      "inject=" + set + ":signal=" + std::to_string(signal_number) + ":when=" + std::to_string(nth),
      "--",
      command.program,
  };
  args.insert(args.end(), command.args.begin(), command.args.end());
  command.program = kStrace;
  command.args = std::move(args);
  return command;
}

}  // namespace dsdtest
