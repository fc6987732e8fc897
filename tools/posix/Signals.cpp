// The POSIX side of tools/Signals.h, through sigaction.
#include "tools/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

namespace videodvd_tool {

namespace {

// A flag, and the one status change a write to standard output needs to
// return (both safe in a handler). The progress callback and the write loop
// read the flag and stop the writer, which removes its temporary.
volatile std::sig_atomic_t caught = 0;
// Standard output's descriptor while a StandardOutputWake lives, -1 otherwise;
// its file status flags when the wake was made.
volatile std::sig_atomic_t wakeDescriptor = -1;
volatile std::sig_atomic_t wakeFlags = 0;

extern "C" void OnStop(int signal) {
  caught = signal;
  const int descriptor = wakeDescriptor;
  if (descriptor < 0) return;
  // The code the handler interrupted may be about to read errno.
  const int saved = errno;
  fcntl(descriptor, F_SETFL, wakeFlags | O_NONBLOCK);
  errno = saved;
}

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

StandardOutputWake::StandardOutputWake() {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return;
  wakeFlags = flags;
  wakeDescriptor = STDOUT_FILENO;
}

StandardOutputWake::~StandardOutputWake() {
  if (wakeDescriptor < 0) return;
  wakeDescriptor = -1;
  // The open file may be shared with the shell or a process after this one.
  if (caught != 0) fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(wakeFlags));
}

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
