// Running the built tool through a POSIX shell, as a user or a script does:
// shared by the tool's suites.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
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

// Runs `script` with bash, its stdout and stderr to the files `out` and `err`
// and no input.
inline Outcome RunBash(const std::string& script, const std::filesystem::path& out, const std::filesystem::path& err) {
  const std::string command =
      "bash -c " + Quote(script) + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  Outcome run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

}  // namespace tooltest
