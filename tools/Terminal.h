// Whether the tool's stderr is a terminal: progress is drawn only there, so
// that logs and pipes get plain lines.
#pragma once

namespace videodvd_tool {

// True when stderr is an interactive terminal (a console on Windows).
bool StderrIsTerminal();

}  // namespace videodvd_tool
