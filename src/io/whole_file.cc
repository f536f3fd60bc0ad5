#include "io/whole_file.h"

#include "io/output_file_set.h"

namespace dsdeval {

Status WriteFileAtomically(std::string_view name, std::string_view bytes) {
  OutputFileSet set;
  OutputFile* file = nullptr;
  Status status = set.Add(name, &file);
  if (status.ok()) status = file->Write(bytes);
  if (status.ok()) status = set.Commit();
  return status;
}

}  // namespace dsdeval
