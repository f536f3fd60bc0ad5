// Whether the result files of a FILE are newer than the FILE, for runs that
// skip the days done already (--skip-existing).
//
// Up to date means: every result name is a regular file (a link is
// followed) whose modification time is later than the FILE's, to the
// nanosecond the file system keeps. A result missing, older or as old as the
// FILE, or a FILE that cannot be looked at, is not up to date: the day is
// done again, and its own errors then say what is wrong.
#ifndef DSDEVAL_COMMAND_UP_TO_DATE_H_
#define DSDEVAL_COMMAND_UP_TO_DATE_H_

#include <span>
#include <string>

namespace dsdeval {

bool ResultsUpToDate(const std::string& file, std::span<const std::string> results);

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_UP_TO_DATE_H_
