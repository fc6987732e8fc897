// The POSIX side of tools/Signals.h, through sigaction.
#include "tools/Signals.h"

#include <signal.h>

#include <csignal>
#include <cstddef>

namespace videodvd_tool {

namespace {

// Only a flag: nothing else is safe in a handler. The progress callback reads
// it and stops the writer, which removes its temporary.
volatile std::sig_atomic_t caught = 0;

extern "C" void OnStop(int signal) { caught = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr std::size_t kStops = sizeof kStopSignals / sizeof kStopSignals[0];

struct sigaction previousStops[kStops];
struct sigaction previousFileSize;

}  // namespace

StopGuard::StopGuard() {
  caught = 0;
  for (std::size_t i = 0; i < kStops; ++i) {
    sigaction(kStopSignals[i], nullptr, &previousStops[i]);
    if (previousStops[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(kStopSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previousFileSize);
}

StopGuard::~StopGuard() {
  for (std::size_t i = 0; i < kStops; ++i) sigaction(kStopSignals[i], &previousStops[i], nullptr);
  sigaction(SIGXFSZ, &previousFileSize, nullptr);
}

int StopSignal() { return static_cast<int>(caught); }

void DieOfSignal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // A signal the shell blocked for us would otherwise wait forever.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace videodvd_tool
