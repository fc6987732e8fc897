// Standard output as the destination of a disc image (`image -o -`): raw
// bytes, in order, with the system's reason when they cannot be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace videodvd_tool {

// Puts standard output in binary mode where the system has another (Windows
// translates line ends otherwise); nothing to do on POSIX.
void UseBinaryStandardOutput();

// Widens standard output, when it is a pipe, to hold as many bytes as the
// system lets an ordinary process ask for (up to kImagePipeBytes), so that a
// writer and its reader take turns less often; an image goes out at the speed
// the two can copy rather than at the speed they can wake each other. Never
// narrows a pipe; keeps it as it is where the system refuses, and does
// nothing on Windows.
constexpr int kImagePipeBytes = 1 << 20;
void WidenStandardOutputPipe();

// True when standard output is an interactive terminal, which an image must
// not be poured onto.
bool StdoutIsTerminal();

// True when standard output is a regular file and the file at the UTF-8 path
// `path` is that same file, under this name or another (a hard link): an image
// poured there would overwrite or grow it. False when either cannot be asked.
bool StandardOutputIsFile(const std::string& path);

// Writes all `count` bytes at `data` to standard output, retrying short and
// interrupted writes, and adds what was written to `*written`, also when it is
// not all. False, with `why` set to the system's text (a reader that closed
// the pipe: "Broken pipe"), when they cannot all be written. On POSIX, inside
// a StopGuard, also false, with `why` left empty, as soon as a stop signal has
// come, even while the reader takes nothing (StandardOutputWake).
bool WriteStandardOutput(const void* data, std::size_t count, std::string* why, std::uint64_t* written);

}  // namespace videodvd_tool
