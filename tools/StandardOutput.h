// Standard output as the destination of a disc image (`image -o -`): raw
// bytes, in order, with the system's reason when they cannot be written.
#pragma once

#include <cstddef>
#include <string>

namespace videodvd_tool {

// Puts standard output in binary mode where the system has another (Windows
// translates line ends otherwise); nothing to do on POSIX.
void UseBinaryStandardOutput();

// True when standard output is an interactive terminal, which an image must
// not be poured onto.
bool StdoutIsTerminal();

// Writes all `count` bytes at `data` to standard output, retrying short and
// interrupted writes. False, with `why` set to the system's text (a reader that
// closed the pipe: "Broken pipe"), when they cannot all be written.
bool WriteStandardOutput(const void* data, std::size_t count, std::string* why);

}  // namespace videodvd_tool
