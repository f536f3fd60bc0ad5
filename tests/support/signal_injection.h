// A signal at an exact point of a run: the program runs under strace from
// the distribution, which sends the signal as the program enters its Nth
// call of a kind (the Nth read, the Nth rename). Tests of what a signal at a
// given step leaves behind use it in place of timing a kill().
#ifndef DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_
#define DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_

#include <string_view>

#include "support/process.h"

namespace dsdtest {

// Where strace is; a test checks it with DSDTEST_NEED_CLIENT first.
inline constexpr char kStrace[] = "/usr/bin/strace";

// System calls as strace names them; "?" skips a name the system lacks.
inline constexpr std::string_view kRenameCalls = "?rename,?renameat,?renameat2";
inline constexpr std::string_view kReadCalls = "read";

// `command` run under strace, `signal_number` sent to the program as it
// enters its `nth` call (counted from 1) of `calls`; each call of the list
// is counted on its own. strace ends the way the program ends, by the same
// signal where a signal ended it.
Command WithSignalAtCall(Command command, std::string_view calls, int signal_number, int nth);

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_SIGNAL_INJECTION_H_
