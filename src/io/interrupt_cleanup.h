// Removing the temporaries of output file sets when a signal ends the process.
//
// After InstallInterruptCleanup(), every catchable signal whose default
// action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE,
// SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF) first removes the
// temporary of every live OutputFileSet and then ends the process by that
// signal's default action, so that the parent sees the usual status (killed
// by SIGTERM, ...). A signal that was ignored when the process started (as
// nohup leaves SIGHUP) stays ignored. The crash signals (SIGSEGV, SIGBUS,
// SIGABRT, SIGFPE, SIGILL) remove them in the same way and then go on to the
// handler that was in place before (a sanitizer's report) or to the default
// action; a crash for want of stack ends the process without that. SIGXFSZ
// is ignored, so that writing beyond the file size limit fails with EFBIG,
// which the file reports as a write error, instead of ending the process
// with partial files.
//
// CleanupSignals() are the signals that an output file set holds back while
// it creates a temporary and while it renames: the cleanup and crash signals
// above. A crash signal held that way is only one sent by another process
// (kill); a fault of the process itself still ends it at once, since the
// system does not let a blocked fault wait.
//
// Call it once, near the start of main, before any set is made.
#ifndef DSDEVAL_IO_INTERRUPT_CLEANUP_H_
#define DSDEVAL_IO_INTERRUPT_CLEANUP_H_

#include <signal.h>

namespace dsdeval {

void InstallInterruptCleanup();

// Fills *signals with the signals that InstallInterruptCleanup() handles and
// that a commit holds back.
void CleanupSignals(sigset_t* signals);

}  // namespace dsdeval

#endif  // DSDEVAL_IO_INTERRUPT_CLEANUP_H_
