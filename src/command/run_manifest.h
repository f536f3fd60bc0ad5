// The manifest of a run over many FILEs (--manifest FILE): one line of
// tab-separated fields per FILE done, for the person who checks a large run
// afterwards.
//
//   RAW <TAB> OUTCOME <TAB> RESULT... <TAB> ERROR
//
// RAW is the FILE as opened, OUTCOME `ok`, `skipped` or `failed`, then the
// result names (empty fields where a failure came before they were known),
// and ERROR the FILE's error line ("dsdnc: error: ..."), empty unless it
// failed. Names have their bytes made printable (base/printable.h), so no
// field holds a tab or a line feed.
//
// The manifest is written through an output file set (io/output_file_set.h):
// its final name holds the earlier manifest until Commit(), and a signal
// that ends the run gives it the lines of the FILEs done until then, each
// line whole. A run that fails otherwise (out of memory) leaves the earlier
// manifest in place.
#ifndef DSDEVAL_COMMAND_RUN_MANIFEST_H_
#define DSDEVAL_COMMAND_RUN_MANIFEST_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/status.h"
#include "io/output_file_set.h"

namespace dsdeval {

class RunManifest {
 public:
  enum class Outcome { kOk, kSkipped, kFailed };

  // Checks `name` and creates the manifest's temporary.
  static Result<std::unique_ptr<RunManifest>> Create(std::string_view name);

  // The line of one FILE, handed to the system before the call returns.
  Status Add(std::string_view raw, Outcome outcome, std::span<const std::string> results,
             std::string_view error_line);

  // Gives the manifest its final name.
  Status Commit();

  const std::string& name() const { return file_->name(); }

 private:
  RunManifest() = default;

  OutputFileSet set_;
  OutputFile* file_ = nullptr;
};

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_RUN_MANIFEST_H_
