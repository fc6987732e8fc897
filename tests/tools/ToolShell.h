// Running the built tool through a POSIX shell, as a user or a script does:
// shared by the tool's suites.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tooltest {

// What one run of the tool gave.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `arg` as one word of a POSIX shell command, whatever it holds.
inline std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The built tool, quoted for a shell command.
inline std::string ToolCommand() { return Quote(std::string(VIDEODVD_BINARY_DIR) + "/tools/videodvd"); }

}  // namespace tooltest
