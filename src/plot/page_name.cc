/*
 * Refuses a page name without the .svg ending, compared case-sensitively, or one that CheckOutput
 * rejects against the inputs; the ending is tested first, so its message wins when both would
 * fail.
 */
#include "plot/page_name.h"

#include "base/printable.h"
#include "command/run_inputs.h"

namespace dsdplot {

dsdeval::Status CheckPageName(const std::string& page_file, std::string_view kind,
                              const std::vector<std::string>& inputs) {
  constexpr std::string_view kExtension = ".svg";
  if (!std::string_view(page_file).ends_with(kExtension)) {
    return dsdeval::Status::Error(dsdeval::Printable(page_file) + ": the " + std::string(kind) +
                                  "'s name must end in .svg");
  }
  dsdeval::RunInputs read;
  for (const std::string& input : inputs) read.Add(input);
  return read.CheckOutput(page_file);
}

}  // namespace dsdplot
