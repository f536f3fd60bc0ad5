// The files a run reads, known by what they are (device and inode), so that
// no file the run writes is one of them.
//
// Every name a run will read is added before anything is read or written;
// every name it will write is then checked against them. A name that
// resolves to the same file as an input, through a hard link, a symbolic
// link, "./" or any other spelling, is refused:
//   "'OUT' would write over 'IN', which this run reads"
// (names made printable); each program gives that as a usage error (exit
// status 2), before it has read or written anything. A name that names no
// file yet, or that cannot be looked at, is no input and no clash: the
// error of opening it comes where it is opened.
#ifndef DSDEVAL_COMMAND_RUN_INPUTS_H_
#define DSDEVAL_COMMAND_RUN_INPUTS_H_

#include <sys/types.h>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace dsdeval {

class RunInputs {
 public:
  // Takes the file that `name` resolves to as an input of the run.
  void Add(const std::string& name);
  // Fails when `output` resolves to an input of the run.
  Status CheckOutput(const std::string& output) const;
  // The first failure of CheckOutput() over `outputs`.
  Status CheckOutputs(std::span<const std::string> outputs) const;

 private:
  // The first name under which each input was added.
  std::map<std::pair<dev_t, ino_t>, std::string> inputs_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_RUN_INPUTS_H_
