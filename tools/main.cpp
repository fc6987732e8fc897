// videodvd: check, plan and map a DVD-Video folder, size and write its disc
// image (also to a pipe, and under the command line of mkisofs / genisoimage).
//
// Exit status, the same for every command (the table is in the usage text,
// CommandLine.cpp): 0 success; 1 refused (not DVD-Video, not written without
// --force, not written at all, errors that verify finds); 2 usage errors, what
// cannot be read or written, and unexpected failures. Messages go to stderr;
// results to stdout (or the file given with -o). Arguments, paths and output
// are UTF-8 on every system.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/Library.h"
#include "tools/Arguments.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/Folder.h"
#include "tools/Guard.h"
#include "tools/Json.h"
#include "tools/Mkisofs.h"
#include "tools/StandardStreams.h"
#include "tools/Text.h"

namespace {

int UsageError(const std::string& message) {
  std::cerr << "videodvd: " << videodvd_tool::Printable(message) << "\nTry 'videodvd --help'.\n";
  return videodvd_tool::kExitUsage;
}

// The command given by `args` (UTF-8, the program's name not among them).
int RunCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("no command given");
  if (args[0] == "mkisofs") return videodvd_tool::RunMkisofs({args.begin() + 1, args.end()});
  videodvd_tool::ParsedCommandLine parsed = videodvd_tool::ParseCommandLine(args);
  if (parsed.outcome == videodvd_tool::ParsedCommandLine::Outcome::Print) {
    std::cout << parsed.text;
    return 0;
  }
  if (parsed.outcome == videodvd_tool::ParsedCommandLine::Outcome::Usage) {
    if (parsed.options.json) std::cout << videodvd_tool::UsageJson(parsed.text);
    return UsageError(parsed.text);
  }
  videodvd_tool::Options& options = parsed.options;
  std::string note;
  // verify takes an image, which no folder stands for.
  if (options.command != "verify" && options.command != "drives")
    options.folder = videodvd_tool::FolderToLayOut(options.folder, &note);
  if (!note.empty()) std::cerr << "videodvd: note: " << videodvd_tool::Printable(note) << "\n";
  return videodvd_tool::Run(options);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened; with no null device there is nowhere to say so.
  if (!videodvd_tool::OpenClosedStandardStreams()) return videodvd_tool::kExitUsage;
  return videodvd_tool::RunGuarded(
      [&] {
        std::vector<std::string> args;
        std::string error;
        if (!videodvd_tool::CommandLineArguments(argc, argv, &args, &error)) return UsageError(error);
        if (argc > 0 && videodvd_tool::CalledAsMkisofs(argv[0]))
          return videodvd_tool::RunMkisofs(args, videodvd_tool::MkisofsName(argv[0]));
        return RunCommandLine(args);
      },
      std::cerr);
}
