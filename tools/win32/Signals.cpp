// The Windows side of tools/Signals.h: the C runtime's INT and TERM (Ctrl+C and
// Ctrl+Break arrive as these); Windows has no other stop signals and no file-size signal.
#include "tools/Signals.h"

#include <csignal>

namespace videodvd_tool {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void OnStop(int signal) { caught = signal; }

using Handler = void (*)(int);
Handler previousInt = SIG_DFL;
Handler previousTerm = SIG_DFL;

Handler Catch(int signal) {
  const Handler previous = std::signal(signal, OnStop);
  if (previous == SIG_IGN) std::signal(signal, SIG_IGN);
  return previous == SIG_ERR ? SIG_DFL : previous;
}

}  // namespace

StopGuard::StopGuard() {
  caught = 0;
  previousInt = Catch(SIGINT);
  previousTerm = Catch(SIGTERM);
}

StopGuard::~StopGuard() {
  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
}

int StopSignal() { return static_cast<int>(caught); }

StandardOutputWake::StandardOutputWake() {}

StandardOutputWake::~StandardOutputWake() {}

void DieOfSignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace videodvd_tool
