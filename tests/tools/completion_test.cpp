// The bash completion offers what the tool accepts: it is run in bash as the
// shell runs it (COMP_WORDS, COMP_CWORD); every option it offers for a command
// is read by the command line without an unknown-option error, and every
// command and option the built tool's --help lists, with the values its
// refusals name, is offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/CommandLine.h"
#include "tools/HelpText.h"
#include "tools/ToolShell.h"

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
      {"videodvd size D --media d", {"dvd5", "dvd9", "dvd-r", "dvd+r", "dvd-rw", "dvd+rw", "dvd-r-dl", "dvd+r-dl"}},
      {"videodvd plan D --media dvd+", {"dvd+r", "dvd+rw", "dvd+r-dl"}},
      {"videodvd image D --progress=", {"--progress=json", "--progress=bar", "--progress=none"}},
      {"videodvd image D --progress=b", {"--progress=bar"}},
      {"videodvd image D --progress = ", {"json", "bar", "none"}},
      {"videodvd image D --progress = n", {"none"}},
      {"videodvd verify D.iso --media dvd-", {"dvd-r", "dvd-rw", "dvd-r-dl"}},
      {"videodvd verify D.iso --layer-break ", {}},
      {"videodvd image D --layer-break ", {"auto"}},
      {"videodvd image D --non", {"--non-seamless-break"}},
      {"videodvd map D --l", {"--layer0-sectors"}},
      {"videodvd size D --u", {"--uppercase"}},
      {"videodvd check D --",
       {"--strict", "--json", "--media", "--layer0-sectors", "--follow-links", "--uppercase", "--exclude-junk",
        "--help"}},
      {"videodvd plan D --f", {"--follow-links"}},
      {"videodvd size D --layer-", {"--layer-break"}},
      {"videodvd image D --ex", {"--exclude-junk"}},
      {"videodvd verify D.iso --m", {"--media"}},
      {"videodvd mkisofs -print", {"-print-size"}},
      {"videodvd mkisofs -volset", {"-volset", "-volset-size", "-volset-seqno"}},
      {"videodvd mkisofs -vers", {"-version"}},
      {"videodvd mkisofs -input-charset ", {"utf8"}},
      {"videodvd mkisofs -publisher ", {}},
      {"videodvd mkisofs -gra", {"-graft-points"}},
      {"videodvd mkisofs -exclude", {"-exclude", "-exclude-list", "-exclude-path"}},
      {"videodvd v", {"verify"}},
      {"videodvd verify D.iso --a", {"--against"}},
      {"videodvd verify D.iso --pro", {"--progress"}},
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

TEST(CompletionTest, EveryOptionOfferedToMkisofsIsOneItsHelpLists) {
  const std::vector<std::string> offered = Complete("videodvd mkisofs -");
  ASSERT_FALSE(offered.empty());
  FILE* pipe = popen((Quote(std::string(VIDEODVD_BINARY_DIR) + "/tools/videodvd") + " mkisofs -help").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string help;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) help += buffer;
  pclose(pipe);
  for (const std::string& option : offered) {
    if (option == "--help") continue;  // the tool's own, answered as -help
    // Listed as a word of its own: " -volset " is not found in " -volset-size ".
    bool listed = false;
    for (const char* before : {" ", ", "}) {
      for (const char* after : {" ", ",", "\n"})
        listed = listed || help.find(before + option + after) != std::string::npos;
    }
    EXPECT_TRUE(listed) << option << " is not in:\n" << help;
  }
}

// The words of "json, bar or none".
std::vector<std::string> ListWords(const std::string& list) {
  std::vector<std::string> words;
  const std::regex word("[^ ,]+");
  for (std::sregex_iterator it(list.begin(), list.end(), word), end; it != end; ++it) {
    if (it->str() != "or") words.push_back(it->str());
  }
  return words;
}

TEST(CompletionTest, OffersEveryCommandAndOptionTheToolsHelpLists) {
  const tooltest::Outcome top = tooltest::RunTool("--help");
  ASSERT_EQ(top.status, 0) << top.err;
  const std::vector<std::string> commands = tooltest::HelpCommands(top.out);
  ASSERT_GE(commands.size(), 7u) << top.out;
  const std::vector<std::string> firstWords = Complete("videodvd ");
  std::set<std::string> wanted(commands.begin(), commands.end());
  const std::set<std::string> topOptions = tooltest::HelpOptions(top.out);
  ASSERT_TRUE(topOptions.count("--version")) << top.out;
  wanted.insert(topOptions.begin(), topOptions.end());
  for (const std::string& word : wanted) {
    EXPECT_NE(std::find(firstWords.begin(), firstWords.end(), word), firstWords.end()) << word << " is not offered";
  }

  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const tooltest::Outcome help = tooltest::RunTool(command + " --help");
    const std::set<std::string> options = tooltest::HelpOptions(help.out + help.err);
    ASSERT_GE(options.size(), 2u) << help.out << help.err;
    const std::vector<std::string> offered = Complete("videodvd " + command + " D -");
    for (const std::string& option : options) {
      EXPECT_NE(std::find(offered.begin(), offered.end(), option), offered.end())
          << option << " of " << command << " is not offered";
    }
  }
}

// An option whose value is one of a list says the list when it gets another
// word ("unknown progress form 'x' (json, bar or none)"): the completion offers
// exactly that list after the option, as a word of its own and after '='.
TEST(CompletionTest, OffersTheValuesTheToolNamesForEachOption) {
  const tooltest::Outcome top = tooltest::RunTool("--help");
  ASSERT_EQ(top.status, 0) << top.err;
  const std::regex refusal("unknown [a-z ]+ 'no-such-value' \\(([^)]*)\\)");
  std::set<std::string> listed;
  for (const std::string& command : tooltest::HelpCommands(top.out)) {
    const tooltest::Outcome help = tooltest::RunTool(command + " --help");
    for (const std::string& option : tooltest::HelpOptions(help.out)) {
      if (option.rfind("--", 0) != 0 || option == "--help") continue;
      SCOPED_TRACE(command + " " + option);
      const tooltest::Outcome run = tooltest::RunTool(command + " D " + option + "=no-such-value");
      std::smatch match;
      if (!std::regex_search(run.err, match, refusal)) continue;
      listed.insert(option);
      const std::vector<std::string> values = ListWords(match[1]);
      EXPECT_EQ(Complete("videodvd " + command + " D " + option + " "), values);
      EXPECT_EQ(Complete("videodvd " + command + " D " + option + " = "), values);
      std::vector<std::string> joined;
      for (const std::string& value : values) joined.push_back(option + "=" + value);
      EXPECT_EQ(Complete("videodvd " + command + " D " + option + "="), joined);
    }
  }
  // The two lists the tool has today are among those found.
  EXPECT_TRUE(listed.count("--media"));
  EXPECT_TRUE(listed.count("--progress"));
}

}  // namespace
