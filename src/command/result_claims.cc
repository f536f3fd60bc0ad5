/*
 * Keeps one map from result names, each reduced by Key() to a comparable form, to the FILE that
 * took them first. Claim() fills the map and Check() reads it, so a clash is seen only for claims
 * made before.
 */
#include "command/result_claims.h"

#include <algorithm>

#include "base/printable.h"

namespace dsdeval {

Status ResultClaims::Check(std::string_view file, std::span<const std::string> results) const {
  if (owners_.empty()) return Status::Ok();
  for (const std::string& result : results) {
    const auto found = owners_.find(Key(result));
    if (found == owners_.end()) continue;
    return Status::Error("'" + Printable(file) + "' is not evaluated: its result file '" +
                         Printable(result) + "' would replace that of '" +
                         Printable(found->second) + "'");
  }
  return Status::Ok();
}

void ResultClaims::Claim(std::string_view file, std::span<const std::string> results) {
  for (const std::string& result : results) owners_.emplace(Key(result), file);
}

std::string ResultClaims::Key(std::string_view name) {
  // A leading '/' is kept, so "/./out//x" becomes "/out/x" and never equals "out/x".
  std::string key = name.substr(0, 1) == "/" ? "/" : "";
  while (!name.empty()) {
    const std::size_t slash = std::min(name.find('/'), name.size());
    const std::string_view part = name.substr(0, slash);
    // After the last part, slash + 1 would pass the end.
    name.remove_prefix(std::min(slash + 1, name.size()));
    if (part.empty() || part == ".") continue;
    if (!key.empty() && key.back() != '/') key += '/';
    key += part;
  }
  return key;
}

}  // namespace dsdeval
