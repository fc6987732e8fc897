// The tool's one question to the operating system that the libraries do not
// answer. <unistd.h> declares isatty on POSIX systems and in MinGW-w64 alike.
#include "tools/Terminal.h"

#include <unistd.h>

#include <cstdio>

namespace videodvd_tool {

bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

}  // namespace videodvd_tool
