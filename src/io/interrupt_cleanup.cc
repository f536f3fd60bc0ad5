#include "io/interrupt_cleanup.h"

#include "io/temporary_registry.h"

namespace dsdeval {

namespace {

constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};
// Signals of a crash. They are never held back: a fault must end the process
// where it happens.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

void RemoveTemporariesAndDie(int signal_number) {
  RemoveRegisteredTemporaries();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  static_cast<void>(sigaction(signal_number, &default_action, nullptr));
  // The signal is blocked while its handler runs: raised now, it ends the
  // process by its default action as soon as the handler returns.
  static_cast<void>(raise(signal_number));
}

}  // namespace

void CleanupSignals(sigset_t* signals) {
  sigemptyset(signals);
  for (const int signal_number : kCleanupSignals) sigaddset(signals, signal_number);
}

void InstallInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndDie;
  // One cleanup at a time: a second signal waits until the first has ended
  // the process.
  CleanupSignals(&action.sa_mask);
  for (const int signal_number : kCleanupSignals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
  // A crash, above all one of a library that ran out of memory, removes the
  // temporaries too. A handler already in place (a sanitizer's) is kept.
  for (const int signal_number : kCrashSignals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
    sigaction(signal_number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace dsdeval
