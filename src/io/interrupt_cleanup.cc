#include "io/interrupt_cleanup.h"

#include <cstddef>

#include "io/temporary_registry.h"

namespace dsdeval {

namespace {

// Every catchable signal whose default action ends the process, but for the
// crash signals below and SIGXFSZ.
constexpr int kCleanupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGTERM, SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
// Signals of a crash. A fault of the process itself cannot be held back: it
// ends the process where it happens.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// The action each crash signal had before, to go on to after the cleanup.
// Written once, before the handlers are installed.
struct sigaction previous_crash_action[sizeof kCrashSignals / sizeof kCrashSignals[0]];

void DieByDefaultAction(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  static_cast<void>(sigaction(signal_number, &default_action, nullptr));
  // The signal is blocked while its handler runs: raised now, it ends the
  // process by its default action as soon as the handler returns. A fault
  // comes back with the instruction that caused it, with the same end.
  static_cast<void>(raise(signal_number));
}

void RemoveTemporariesAndDie(int signal_number) {
  RemoveRegisteredTemporaries();
  DieByDefaultAction(signal_number);
}

void RemoveTemporariesAndCrash(int signal_number, siginfo_t* info, void* context) {
  RemoveRegisteredTemporaries();
  for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    if (kCrashSignals[i] != signal_number) continue;
    const struct sigaction& previous = previous_crash_action[i];
    // The earlier handler takes the signal from here on, as if it had been
    // the only one.
    static_cast<void>(sigaction(signal_number, &previous, nullptr));
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal_number, info, context);
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal_number);
      return;
    }
  }
  DieByDefaultAction(signal_number);
}

}  // namespace

void CleanupSignals(sigset_t* signals) {
  sigemptyset(signals);
  for (const int signal_number : kCleanupSignals) sigaddset(signals, signal_number);
  for (const int signal_number : kCrashSignals) sigaddset(signals, signal_number);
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
  // temporaries too, and then takes its course as before.
  struct sigaction crash {};
  crash.sa_sigaction = RemoveTemporariesAndCrash;
  crash.sa_flags = SA_SIGINFO;
  CleanupSignals(&crash.sa_mask);
  for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    struct sigaction& previous = previous_crash_action[i];
    struct sigaction current {};
    if (sigaction(kCrashSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == RemoveTemporariesAndCrash) {
      continue;  // installed before: what it goes on to stays
    }
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    previous = current;
    sigaction(kCrashSignals[i], &crash, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace dsdeval
