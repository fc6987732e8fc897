// The tool's command line, read with CLI11: a command, its FOLDER and its
// options. What conventional parsers do holds: `--help` after any command shows
// that command's help, `--` ends the options, an option may be given once, and
// a value is never taken from one of the command's own options (`-o --force`
// is an error, not a file named "--force"; `-o -` is standard output).
#pragma once

#include <string>
#include <vector>

#include "tools/Commands.h"

namespace videodvd_tool {

struct ParsedCommandLine {
  enum class Outcome {
    Run,    // `options` holds the command to run
    Print,  // `text` goes to stdout and the tool exits with 0 (help, version)
    Usage,  // `text` is the usage error; the tool exits with 2 (options.json: the
            // command line asked for JSON, which gets UsageJson)
  };
  Outcome outcome = Outcome::Usage;
  std::string text;
  Options options;
};

// The global usage text (`videodvd --help`).
const char* UsageText();

// Reads `args` (UTF-8, the program's name not among them). The mkisofs
// command is not read here (Mkisofs.h reads genisoimage's command line).
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace videodvd_tool
