// The exit statuses of every program of the project.
//
// 0: everything asked for was done. 1: a FILE failed, or warnings, console
// lines or a table could not be written; given only after the files that
// could be made are complete. 2: a usage error (an unknown or misused
// option), after which nothing is read or written.
#ifndef DSDEVAL_COMMAND_EXIT_STATUS_H_
#define DSDEVAL_COMMAND_EXIT_STATUS_H_

namespace dsdeval {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_EXIT_STATUS_H_
