// The folder that --output-dir names, checked before any FILE is read.
//
// It must be a folder that exists; otherwise the run ends with "cannot put
// the result files into 'DIR': <reason>" (No such file or directory, Not a
// directory, ...), DIR's bytes made printable.
#ifndef DSDEVAL_COMMAND_OUTPUT_FOLDER_H_
#define DSDEVAL_COMMAND_OUTPUT_FOLDER_H_

#include <string>

#include "base/status.h"

namespace dsdeval {

Status CheckOutputFolder(const std::string& dir);

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_OUTPUT_FOLDER_H_
