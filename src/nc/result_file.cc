/*
 * Writes both built files through one output file set, committing it once after the second write
 * succeeds.
 */
#include "nc/result_file.h"

#include "io/output_file_set.h"

namespace dsdeval {

Status WriteResultFiles(const std::array<std::string, 2>& names,
                        const std::array<std::string, 2>& files) {
  // A failed Add() or Write() returns early, destroying this set without Commit() having run.
  OutputFileSet set;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Result<OutputFile*> file = set.Add(names[i]);
    if (!file.ok()) return file.status();
    if (Status status = file.value()->Write(files[i]); !status.ok()) return status;
  }
  return set.Commit();
}

}  // namespace dsdeval
