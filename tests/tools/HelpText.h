// What the built tool's --help lists: its commands and each command's options,
// read as a user reads them. Shared by the tool's suites that check the bash
// completion and the manual page against it.
#pragma once

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace tooltest {

// One run of the built tool; `args` are words of a shell command.
inline Outcome RunTool(const std::string& args) {
  static testsupport::TempDir scratch;
  return RunBash(ToolCommand() + " " + args, scratch / "out", scratch / "err");
}

// The options a help text lists: the first column of its "Options:" section
// ("-h,--help", "--progress TEXT"), and the bracketed ones of its usage lines
// ("[-print-size]", "[--bytes|--json]").
inline std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  const std::regex name("^-{1,2}[A-Za-z0-9][-A-Za-z0-9+]*");
  const std::regex bracketed("[\\[|](-{1,2}[A-Za-z0-9][-A-Za-z0-9+]*)");
  std::istringstream lines(help);
  bool inOptions = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') inOptions = line == "Options:";
    if (line.rfind("Usage:", 0) == 0) {
      for (std::sregex_iterator it(line.begin(), line.end(), bracketed), end; it != end; ++it) options.insert((*it)[1]);
    }
    if (!inOptions || line.rfind("  -", 0) != 0) continue;
    std::istringstream column(
        line.substr(0, line.find("  ", 2) == std::string::npos ? line.size() : line.find("  ", 2)));
    for (std::string item; std::getline(column, item, ',');) {
      item.erase(0, item.find_first_not_of(' '));
      std::smatch match;
      if (std::regex_search(item, match, name)) options.insert(match.str());
    }
  }
  return options;
}

// The commands `videodvd --help` lists: the names that open the lines of its
// "Commands:" section.
inline std::vector<std::string> HelpCommands(const std::string& help) {
  std::vector<std::string> commands;
  std::istringstream lines(help);
  bool inCommands = false;
  const std::regex command("^  ([a-z][a-z0-9-]*)( |$)");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') inCommands = line == "Commands:";
    std::smatch match;
    if (inCommands && std::regex_search(line, match, command)) commands.push_back(match[1]);
  }
  return commands;
}

}  // namespace tooltest
