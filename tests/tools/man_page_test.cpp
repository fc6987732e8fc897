// The manual page the build makes (help2man) has a subsection per command that
// the tool's --help lists, and it names every option that command's own --help
// lists.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/HelpText.h"
#include "tools/ToolShell.h"

namespace {

// The page's roff text as words a reader sees: font changes dropped, "\-" a
// hyphen, "\e" a backslash.
std::string Plain(std::string text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
    } else if (text[i + 1] == 'f' && i + 2 < text.size()) {
      i += 2;
    } else if (text[i + 1] == '-') {
      plain += '-';
      ++i;
    } else if (text[i + 1] == 'e') {
      plain += '\\';
      ++i;
    } else if (text[i + 1] == '&') {
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// The text of the page's subsection `title` (".SS" up to the next ".SS" or
// ".SH"), or "" when it has none.
std::string Subsection(const std::string& page, const std::string& title) {
  std::istringstream lines(page);
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SS", 0) == 0 || line.rfind(".SH", 0) == 0) {
      std::string name = line.substr(3);
      name.erase(0, name.find_first_not_of(' '));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      inside = Plain(name) == title;
      continue;
    }
    if (inside) text += Plain(line) + "\n";
  }
  return text;
}

// Whether `word` stands in `text` on its own: not inside a longer option name.
bool HasWord(const std::string& text, const std::string& word) {
  const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+'; };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !part(text[at - 1]);
    const bool after = at + word.size() == text.size() || !part(text[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

TEST(ManPageTest, EveryCommandHasItsSectionWithEveryOptionOfItsHelp) {
#ifndef VIDEODVD_MAN_PAGE
  GTEST_SKIP() << "help2man was not found when the build was configured: no manual page is made";
#else
  const std::string page = tooltest::ReadAll(VIDEODVD_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << VIDEODVD_MAN_PAGE;
  const tooltest::Outcome top = tooltest::RunTool("--help");
  ASSERT_EQ(top.status, 0) << top.err;
  const std::vector<std::string> commands = tooltest::HelpCommands(top.out);
  ASSERT_GE(commands.size(), 7u) << top.out;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string section = Subsection(page, "videodvd " + command);
    EXPECT_FALSE(section.empty()) << "the page has no subsection for " << command;
    const tooltest::Outcome help = tooltest::RunTool(command + " --help");
    const std::set<std::string> options = tooltest::HelpOptions(help.out + help.err);
    ASSERT_GE(options.size(), 2u) << help.out << help.err;
    for (const std::string& option : options) {
      EXPECT_TRUE(HasWord(section, option)) << option << " of " << command << " is not in its subsection";
    }
  }
#endif
}

}  // namespace
