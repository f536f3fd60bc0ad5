// The run driver: evaluates one day from the console dialogue to the end.
//
// Order of a run: the class tables are built; the prompt " Eingabedatei ?"
// is written and one name is read; the name is completed with ".dsd" and
// echoed; the raw minute file is opened and read into the day grid; two
// evaluation passes, of 1 and of 5 minutes, write their result files and
// summaries; all files are closed. A failure ends the run with one line
// "dsdeval: error: ..." on the error stream and exit status 1.
#ifndef DSDEVAL_DRIVER_RUN_H_
#define DSDEVAL_DRIVER_RUN_H_

#include <cstdio>

namespace dsdeval {

// Runs one evaluation with the console on `in` and `out` and the warnings
// and errors on `err`. Returns the exit status.
int RunDsdeval(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace dsdeval

#endif  // DSDEVAL_DRIVER_RUN_H_
