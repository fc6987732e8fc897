/*
 * Turns a PlayRequest into a shell command line, runs the player to its end, and folds the wait
 * status and the captured text into a PlayResult. On Windows, or where the macro holding the
 * player's path is undefined, the player is reported as absent and a play returns the default
 * result, with exitCode -1.
 */
#include "support/PlayerCheck.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace testsupport {

namespace {

// Nothing can be escaped inside single quotes, so each quote in the argument closes the string,
// adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool HaveDvdnavPlayer() {
#if defined(VIDEODVD_DVDNAV_PLAY) && !defined(_WIN32)
  return std::filesystem::exists(VIDEODVD_DVDNAV_PLAY);
#else
  return false;
#endif
}

PlayResult PlayWithDvdnav(const std::filesystem::path& disc, const PlayRequest& request) {
  PlayResult result;
#if defined(VIDEODVD_DVDNAV_PLAY) && !defined(_WIN32)
  TempDir scratch;
  const std::filesystem::path output = scratch.path() / "player.txt";
  std::string command = Quote(VIDEODVD_DVDNAV_PLAY) + " " + Quote(disc.string());
  if (request.title > 0) command += " --title " + std::to_string(request.title);
  if (request.chapter > 0) command += " --chapter " + std::to_string(request.chapter);
  if (!request.menu.empty()) command += " --menu " + Quote(request.menu);
  if (request.activate) command += " --activate";
  command += " --max-blocks " + std::to_string(request.maxBlocks);
  // The shell reports a child ended by a signal as 128 + N; exec keeps it the
  // player's own status.
  const std::string script = "exec " + command + " >" + Quote(output.string()) + " 2>&1 </dev/null";
  // Quoted a second time because the shell started by std::system parses the line before the inner
  // sh does.
  const int raw = std::system(("sh -c " + Quote(script)).c_str());
  if (raw != -1 && WIFEXITED(raw)) result.exitCode = WEXITSTATUS(raw);
  // Reached when the signal shows in the wait status itself rather than as a shell's exit code; an
  // abort (6) gives 134 either way.
  if (raw != -1 && WIFSIGNALED(raw)) result.exitCode = 128 + WTERMSIG(raw);
  std::ifstream in(output, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  result.output = text.str();
#else
  (void)disc;
  (void)request;
#endif
  return result;
}

}  // namespace testsupport
