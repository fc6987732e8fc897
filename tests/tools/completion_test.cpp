// The bash completion offers what the tool accepts: it is run in bash as the
// shell runs it (COMP_WORDS, COMP_CWORD), and every option it offers for a
// command is read by the command line without an unknown-option error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/CommandLine.h"

namespace {

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The words bash would offer after `line` (the last word is the one being completed).
std::vector<std::string> Complete(const std::string& line) {
  const std::string script = "source " + Quote(std::string(VIDEODVD_SOURCE_DIR) + "/tools/completion/videodvd.bash") +
                             "; COMP_WORDS=(" + line + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " + "[[ " +
                             Quote(line) + " == *' ' ]] && COMP_WORDS+=('') && COMP_CWORD=$((COMP_CWORD + 1)); " +
                             "_videodvd; printf '%s\\n' \"${COMPREPLY[@]}\"";
  FILE* pipe = popen(("bash -c " + Quote(script) + " 2>&1").c_str(), "r");
  std::string out;
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pipe != nullptr) pclose(pipe);
  std::vector<std::string> words;
  std::istringstream lines(out);
  for (std::string word; std::getline(lines, word);) {
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

TEST(CompletionTest, CommandsOptionsAndValues) {
  struct Case {
    std::string line;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"videodvd im", {"image"}},
      {"videodvd s", {"size"}},
      {"videodvd image D --pro", {"--progress"}},
      {"videodvd image D --progress ", {"json", "bar", "none"}},
      {"videodvd size D --media d", {"dvd5", "dvd9", "dvd-r", "dvd+r", "dvd-r-dl", "dvd+r-dl"}},
      {"videodvd plan D --media dvd+", {"dvd+r", "dvd+r-dl"}},
      {"videodvd image D --layer-break ", {"auto"}},
      {"videodvd image D --non", {"--non-seamless-break"}},
      {"videodvd map D --l", {"--layer0-sectors"}},
      {"videodvd size D --u", {"--uppercase"}},
      {"videodvd check D --",
       {"--strict", "--json", "--media", "--layer0-sectors", "--follow-links", "--uppercase", "--help"}},
      {"videodvd plan D --f", {"--follow-links"}},
      {"videodvd size D --layer-", {"--layer-break"}},
      {"videodvd mkisofs -print", {"-print-size"}},
      {"videodvd v", {"verify"}},
      {"videodvd verify D.iso --a", {"--against"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Complete(c.line), c.want);
  }
}

TEST(CompletionTest, EveryOfferedOptionIsOneTheCommandReads) {
  for (const char* command : {"check", "plan", "map", "image", "size", "verify"}) {
    SCOPED_TRACE(command);
    const std::vector<std::string> offered = Complete(std::string("videodvd ") + command + " D -");
    ASSERT_FALSE(offered.empty());
    const std::string help = videodvd_tool::ParseCommandLine({command, "--help"}).text;
    for (const std::string& option : offered) {
      SCOPED_TRACE(option);
      std::vector<std::string> args = {command, "D", option};
      const bool takesValue = option == "-o" || option == "-V" || option == "--media" || option == "--progress" ||
                              option == "--layer0-sectors" || option == "--layer-break" || option == "--against";
      if (option == "--media") {
        args.push_back("dvd9");
      } else if (option == "--layer0-sectors") {
        args.push_back("2086912");
      } else if (option == "--layer-break") {
        args.push_back("auto");
      } else if (option == "--progress") {
        args.push_back("json");
      } else if (takesValue) {
        args.push_back("value");
      }
      const videodvd_tool::ParsedCommandLine parsed = videodvd_tool::ParseCommandLine(args);
      EXPECT_EQ(parsed.text.find("unknown option"), std::string::npos) << parsed.text;
      EXPECT_NE(help.find(option), std::string::npos) << "the help of " << command << " does not list it";
    }
  }
}

}  // namespace
