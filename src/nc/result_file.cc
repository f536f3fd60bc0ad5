#include "nc/result_file.h"

#include "io/output_file_set.h"

namespace dsdeval {

Status WriteResultFiles(const std::array<std::string, 2>& names,
                        const std::array<std::string, 2>& files) {
  OutputFileSet set;
  for (std::size_t i = 0; i < names.size(); ++i) {
    OutputFile* file = nullptr;
    if (Status status = set.Add(names[i], &file); !status.ok()) return status;
    if (Status status = file->Write(files[i]); !status.ok()) return status;
  }
  return set.Commit();
}

}  // namespace dsdeval
