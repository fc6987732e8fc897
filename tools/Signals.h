// The signals that ask the tool to stop while it writes a file, caught so that
// the writer can remove its temporary before the process ends.
#pragma once

namespace videodvd_tool {

// For its lifetime, catches the signals that ask a process to stop: INT and
// TERM, and on POSIX also HUP (a closed terminal), QUIT and PIPE (a reader gone
// away); on POSIX it ignores XFSZ, so that a write past a file-size limit
// (ulimit -f) fails with a message instead of killing the process in the
// middle of it. Puts the previous handling back. A signal that was ignored when
// the guard was made (a background job of a shell without job control) stays
// ignored. One guard at a time.
class StopGuard {
 public:
  StopGuard();
  ~StopGuard();
  StopGuard(const StopGuard&) = delete;
  StopGuard& operator=(const StopGuard&) = delete;
};

// The signal caught since the last StopGuard was made, 0 when none was.
int StopSignal();

// For its lifetime, inside a StopGuard, a stop signal also ends a write to
// standard output that waits for a reader who takes nothing. A write already
// waiting is interrupted, since the handlers do not restart it; on POSIX the
// handler also makes the descriptor non-blocking, so that a write about to
// start when the signal comes returns at once instead of waiting, and the
// guard puts its flags back when it ends. A loop made stop-aware by it checks
// StopSignal before each write. Nothing on Windows.
class StandardOutputWake {
 public:
  StandardOutputWake();
  ~StandardOutputWake();
  StandardOutputWake(const StandardOutputWake&) = delete;
  StandardOutputWake& operator=(const StandardOutputWake&) = delete;
};

// Ends the process by `signal` with its default action, so that a calling shell
// or script sees that the user stopped it. Returns only if the signal does not end it.
void DieOfSignal(int signal);

}  // namespace videodvd_tool
