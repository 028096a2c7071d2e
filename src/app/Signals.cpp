#include "app/Signals.h"

#include <signal.h>
#include <unistd.h>

namespace App {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler only; written before it is installed.
void (*g_cleanup)() = nullptr;

void ExitQuietly(int) { _exit(0); }

void DieOf(int signal) {
  if (g_cleanup != nullptr) g_cleanup();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // The signal is blocked while its handler runs: raised, it waits, and
  // unblocking delivers it to the default action, which ends the process.
  raise(signal);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  _exit(128 + signal);  // not reached
}

bool InheritedIgnored(int signal) {
  struct sigaction current = {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Handle(int signal, void (*handler)(int)) {
  if (InheritedIgnored(signal)) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  // One ending at a time: a second signal waits until the first's handler
  // has finished (it never returns).
  sigemptyset(&action.sa_mask);
  for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void EndQuietlyOnLogout() {
  Handle(SIGTERM, ExitQuietly);
  Handle(SIGHUP, ExitQuietly);
}

void DieOfSignals(void (*cleanup)()) {
  g_cleanup = cleanup;
  for (const int signal : kEndingSignals) Handle(signal, DieOf);
}

}  // namespace App
