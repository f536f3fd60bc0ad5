#include "command/run_inputs.h"

#include <sys/stat.h>

#include "base/printable.h"

namespace dsdeval {

namespace {

// The file that `name` resolves to, links followed; none when there is no
// such file or it cannot be looked at.
bool Identify(const std::string& name, std::pair<dev_t, ino_t>* id) {
  struct stat info {};
  if (name.empty() || ::stat(name.c_str(), &info) != 0) return false;
  *id = {info.st_dev, info.st_ino};
  return true;
}

}  // namespace

void RunInputs::Add(const std::string& name) {
  std::pair<dev_t, ino_t> id;
  if (Identify(name, &id)) inputs_.emplace(id, name);
}

Status RunInputs::CheckOutput(const std::string& output) const {
  std::pair<dev_t, ino_t> id;
  if (inputs_.empty() || !Identify(output, &id)) return Status::Ok();
  const auto found = inputs_.find(id);
  if (found == inputs_.end()) return Status::Ok();
  return Status::Error("'" + Printable(output) + "' would write over '" + Printable(found->second) +
                       "', which this run reads");
}

Status RunInputs::CheckOutputs(std::span<const std::string> outputs) const {
  for (const std::string& output : outputs) {
    if (Status status = CheckOutput(output); !status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace dsdeval
