// The run driver: evaluates days from the command line or the console
// dialogue to the end.
//
// Order of a day's run: the class tables are built; the name of the raw
// minute file is taken, from the console (the prompt " Eingabedatei ?" is
// written, one name is read and echoed) or from the command line; the name
// is completed with ".dsd"; the raw minute file is opened and read into the
// day grid; two evaluation passes, of 1 and of 5 minutes, write their result
// files and summaries; all files are closed. A failure ends the day's run
// with one line "dsdeval: error: ..." on the error stream; the next FILE of
// the command line is still evaluated.
#ifndef DSDEVAL_DRIVER_RUN_H_
#define DSDEVAL_DRIVER_RUN_H_

#include <cstdio>
#include <string_view>
#include <vector>

#include "command/exit_status.h"

namespace dsdeval {

// Runs one evaluation with the console on `in` and `out` and the warnings
// and errors on `err`. Returns the exit status.
int RunDsdeval(std::FILE* in, std::FILE* out, std::FILE* err);

// Runs the program for the arguments after its name (see
// driver/command_line.h). Returns the exit status: 1 when any day failed, 2
// for a usage error, after which nothing is read or written.
int RunDsdevalCommand(const std::vector<std::string_view>& args, std::FILE* in, std::FILE* out,
                      std::FILE* err);

}  // namespace dsdeval

#endif  // DSDEVAL_DRIVER_RUN_H_
