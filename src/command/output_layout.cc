/*
 * Splits the pattern of --output-dir into a base folder and the part that depends on the day.
 * Parse() checks the pattern and the station name once, so Folder() can fill in the placeholders
 * without failing. MakeFolders() then takes a result of Folder() and creates what is lacking below
 * the base, relying on that result starting with the base folder unless the base is ".".
 */
#include "command/output_layout.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/printable.h"

namespace dsdeval {

namespace {

constexpr std::string_view kStation = "{station}";
constexpr std::string_view kYear = "{year}";
constexpr std::string_view kMonth = "{month}";

// The placeholder that starts `text`, or an empty view.
std::string_view PlaceholderAt(std::string_view text) {
  for (const std::string_view p : {kStation, kYear, kMonth}) {
    if (text.starts_with(p)) return p;
  }
  return {};
}

// Pads with zeros but never cuts: 7 in width 2 gives "07", 12345 in width 4 stays as it is. A
// negative value counts as 0.
std::string Digits(std::int32_t value, int width) {
  std::string text = std::to_string(value < 0 ? 0 : value);
  if (text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

// Why `name` cannot be one component of a folder name; empty when it can.
std::string_view StationProblem(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name.find('/') != std::string_view::npos) return "holds '/'";
  if (name.find("..") != std::string_view::npos) return "holds '..'";
  if (name == ".") return "is '.'";
  return {};
}

Status FolderFailure(const std::string& folder, int error) {
  return Status::Error("cannot put the result files into '" + Printable(folder) +
                       "': " + std::strerror(error));
}

}  // namespace

Result<OutputLayout> OutputLayout::Parse(std::string_view pattern,
                                         const std::optional<std::string>& station) {
  OutputLayout layout;
  layout.pattern_ = std::string(pattern);
  std::size_t first = std::string_view::npos;
  bool uses_station = false;
  for (std::size_t at = pattern.find('{'); at != std::string_view::npos;
       at = pattern.find('{', at + 1)) {
    const std::string_view placeholder = PlaceholderAt(pattern.substr(at));
    if (placeholder.empty()) {
      return Status::Error("--output-dir '" + Printable(pattern) +
                           "' holds a '{' that starts none of {station}, {year}, {month}");
    }
    if (first == std::string_view::npos) first = at;
    uses_station = uses_station || placeholder == kStation;
    layout.needs_date_ = layout.needs_date_ || placeholder != kStation;
  }
  // A station name is checked and stored only when the pattern uses it; otherwise --station has no
  // effect here.
  if (uses_station) {
    if (!station) {
      return Status::Error("--output-dir '" + Printable(pattern) +
                           "' needs the station name of --station NAME");
    }
    if (const std::string_view problem = StationProblem(*station); !problem.empty()) {
      return Status::Error("--station '" + Printable(*station) +
                           "' cannot name a folder of --output-dir: it " + std::string(problem));
    }
    layout.station_ = *station;
  }
  if (first == std::string_view::npos) {
    layout.base_ = layout.pattern_;
  } else {
    // The base ends at the last '/' before the first placeholder, so a component that is only
    // partly a placeholder is left out whole. "out/{station}" and "out/x{year}" both give "out",
    // "/{year}" gives "/" and "{year}" gives ".".
    const std::size_t slash = pattern.rfind('/', first);
    layout.base_ = slash == std::string_view::npos ? std::string(".")
                   : slash == 0                    ? std::string("/")
                                                   : std::string(pattern.substr(0, slash));
  }
  return layout;
}

std::string OutputLayout::Folder(std::int32_t year, std::int32_t month) const {
  std::string folder;
  std::string_view rest = pattern_;
  while (!rest.empty()) {
    // Only the pattern is scanned, not the text filled in, so a station name that itself holds
    // "{year}" is kept literally.
    const std::string_view placeholder = rest.front() == '{' ? PlaceholderAt(rest) : "";
    if (placeholder.empty()) {
      folder += rest.front();
      rest.remove_prefix(1);
      continue;
    }
    folder += placeholder == kStation ? station_
              : placeholder == kYear  ? Digits(year, 4)
                                      : Digits(month, 2);
    rest.remove_prefix(placeholder.size());
  }
  return folder;
}

Status OutputLayout::MakeFolders(const std::string& folder) const {
  // The base folder was checked; each component after it is made in turn.
  std::size_t at = base_ == "." ? 0 : base_.size();
  while (at < folder.size()) {
    std::size_t end = folder.find('/', at + 1);
    if (end == std::string::npos) end = folder.size();
    const std::string path = folder.substr(0, end);
    at = end;
    // A doubled '/' yields a path that ends in '/', which names no new component.
    if (path.empty() || path.back() == '/') continue;
    if (::mkdir(path.c_str(), 0777) == 0) continue;
    // Saved at once, because stat() may overwrite errno. An existing folder is fine, for instance
    // one made for an earlier day; stat() follows links, so a link to a folder passes as well. Any
    // other existing name is reported as ENOTDIR, which tells more than "File exists".
    const int error = errno;
    struct stat info;
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return FolderFailure(folder, error == EEXIST ? ENOTDIR : error);
  }
  return Status::Ok();
}

}  // namespace dsdeval
