// The folder of each day's result files for a network's archive:
// --output-dir DIR, where DIR may hold the placeholders {station}, {year} and
// {month} ("out/{station}/{year}").
//
// {station} is the station name given (--station), {year} the day's year in
// four digits, {month} its month in two. The part of DIR before the
// component that holds the first placeholder is the base folder: it must
// exist, and is checked before any FILE is read, as an output folder without
// placeholders is (command/output_folder.h); the folders below it are made as
// a day needs them. A station name that could leave its place in the tree
// (empty, holding '/' or "..", or ".") is refused, and so is a '{' that
// starts no placeholder; both are usage errors.
#ifndef DSDEVAL_COMMAND_OUTPUT_LAYOUT_H_
#define DSDEVAL_COMMAND_OUTPUT_LAYOUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/status.h"

namespace dsdeval {

class OutputLayout {
 public:
  // Reads the pattern of --output-dir; `station` is --station's value, if
  // given.
  static Result<OutputLayout> Parse(std::string_view pattern,
                                    const std::optional<std::string>& station);

  // Whether a day's date goes into its folder.
  bool needs_date() const { return needs_date_; }
  // The folder that must exist already: the whole pattern when it holds no
  // placeholder.
  const std::string& base_folder() const { return base_; }

  // The folder of a day of `year` and `month`.
  std::string Folder(std::int32_t year, std::int32_t month) const;

  // Makes the folders of `folder` (a result of Folder()) below the base
  // folder that do not exist yet. A name on the way that is not a folder
  // fails with "cannot put the result files into 'FOLDER': <reason>".
  Status MakeFolders(const std::string& folder) const;

 private:
  std::string pattern_;
  std::string station_;
  std::string base_;
  bool needs_date_ = false;
};

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_OUTPUT_LAYOUT_H_
