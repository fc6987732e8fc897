// videodvd: check, plan and map a DVD-Video folder.
//
// Exit status: 0 success; 1 the folder was refused as DVD-Video (or, with
// --strict, will not be laid out where its information files say); 2 usage
// errors and folders that cannot be read. Messages go to stderr; results to
// stdout (or the file given with -o).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/Library.h"
#include "tools/Commands.h"

namespace {

constexpr const char* kUsage =
    "Usage: videodvd COMMAND FOLDER [options]\n"
    "\n"
    "FOLDER is the folder that holds VIDEO_TS.\n"
    "\n"
    "Commands:\n"
    "  check FOLDER [--strict]       is FOLDER a valid DVD-Video folder? With --strict, a file that will\n"
    "                                not start where the information files name it is an error too\n"
    "  plan FOLDER [--json]          the disc plan: every file's start sector, size and filler sectors\n"
    "  map FOLDER -o FILE.svg        a picture of the disc layout\n"
    "\n"
    "Options:\n"
    "  -h, --help                    show this help\n"
    "  --version                     show the version\n"
    "\n"
    "Exit status: 0 success, 1 folder refused as DVD-Video, 2 usage error or unreadable folder.\n";

int UsageError(const std::string& message) {
  std::cerr << "videodvd: " << message << "\nTry 'videodvd --help'.\n";
  return videodvd_tool::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "videodvd " << videodvd_tool::kVersion << "\n";
      return 0;
    }
  }

  videodvd_tool::Options options;
  options.command = args[0];
  if (options.command != "check" && options.command != "plan" && options.command != "map")
    return UsageError("unknown command '" + options.command + "'");
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json" && options.command == "plan") {
      options.json = true;
    } else if (arg == "--strict" && options.command == "check") {
      options.strict = true;
    } else if (arg == "-o" && options.command == "map") {
      if (i + 1 >= args.size()) return UsageError("-o needs a file name");
      options.output = args[++i];
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return UsageError("unknown option '" + arg + "' for " + options.command);
    } else if (options.folder.empty()) {
      options.folder = arg;
    } else {
      return UsageError("more than one folder given");
    }
  }
  if (options.folder.empty()) return UsageError(options.command + " needs a FOLDER");
  if (options.command == "map" && options.output.empty()) return UsageError("map needs -o FILE.svg");
  return videodvd_tool::Run(options);
}
