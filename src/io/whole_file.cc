/*
 * Runs a set of one file through Add, Write and Commit; the first failure returns before Commit is
 * reached.
 */
#include "io/whole_file.h"

#include "io/output_file_set.h"

namespace dsdeval {

Status WriteFileAtomically(std::string_view name, std::string_view bytes) {
  OutputFileSet set;
  Result<OutputFile*> file = set.Add(name);
  if (!file.ok()) return file.status();
  if (Status status = file.value()->Write(bytes); !status.ok()) return status;
  return set.Commit();
}

}  // namespace dsdeval
