// Removing the temporaries of output file sets when a signal ends the process.
//
// After InstallInterruptCleanup(), SIGHUP, SIGINT, SIGQUIT, SIGPIPE and
// SIGTERM first remove the temporary of every live OutputFileSet and then end
// the process by that signal's default action, so that the parent sees the
// usual status (killed by SIGTERM, ...). A signal that was ignored when the
// process started (as nohup leaves SIGHUP) stays ignored. A crash (SIGSEGV,
// SIGBUS, SIGABRT, SIGFPE, SIGILL) removes them in the same way, unless
// another handler (a sanitizer's) was in place; a crash for want of stack
// ends the process without that. SIGXFSZ is ignored,
// so that writing beyond the file size limit fails with EFBIG, which the file
// reports as a write error, instead of ending the process with partial files.
// Call it once, near the start of main, before any set is made.
#ifndef DSDEVAL_IO_INTERRUPT_CLEANUP_H_
#define DSDEVAL_IO_INTERRUPT_CLEANUP_H_

#include <signal.h>

namespace dsdeval {

void InstallInterruptCleanup();

// Fills *signals with the signals that InstallInterruptCleanup() handles.
void CleanupSignals(sigset_t* signals);

}  // namespace dsdeval

#endif  // DSDEVAL_IO_INTERRUPT_CLEANUP_H_
