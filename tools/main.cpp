// videodvd: check, plan and map a DVD-Video folder, and write its disc image.
//
// Exit status: 0 success; 1 the folder was refused as DVD-Video (or, with
// --strict, or for image without --force, will not be laid out where its
// information files say); 2 usage errors, folders that cannot be read, images
// that cannot be written and unexpected failures. Messages go to stderr;
// results to stdout (or the file given with -o). Arguments, paths and output
// are UTF-8 on every system.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/Library.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/Folder.h"
#include "tools/Guard.h"
#include "tools/Mkisofs.h"

namespace {

constexpr const char* kUsage =
    "Usage: videodvd COMMAND FOLDER [options]\n"
    "\n"
    "FOLDER is the folder that holds VIDEO_TS (VIDEO_TS itself is taken as its parent).\n"
    "\n"
    "Commands:\n"
    "  check FOLDER [--strict]       is FOLDER a valid DVD-Video folder? With --strict, a file that will\n"
    "                                not start where the information files name it is an error too\n"
    "  plan FOLDER [--json]          the disc plan: every file's start sector, size and filler sectors\n"
    "  map FOLDER -o FILE.svg        a picture of the disc layout\n"
    "  image FOLDER -o FILE.iso [-V LABEL] [--media dvd5|dvd9] [--force] [--follow-links] [--uppercase]\n"
    "                                write the disc image (UDF 1.02 with an ISO 9660 bridge); LABEL defaults\n"
    "                                to the folder's name in upper case; --media sets the disc the image\n"
    "                                must fit (default dvd5); --force writes although it does not fit or\n"
    "                                files will not start where the information files name them;\n"
    "                                --follow-links follows symbolic links that lead out of FOLDER;\n"
    "                                --uppercase records video_ts, vts_01_1.vob, ... under their upper-case\n"
    "                                names (the folder is not renamed).\n"
    "                                SOURCE_DATE_EPOCH fixes the image's times. -o - writes the image to\n"
    "                                standard output; --progress=json|bar|none (default: bar on a terminal)\n"
    "  size FOLDER [--bytes|--json] [-V LABEL] [--media dvd5|dvd9] [--force] [--follow-links]\n"
    "                                the size of the image that image would write, in sectors (--bytes: in\n"
    "                                bytes); refused as image refuses\n"
    "  mkisofs ARGS...               genisoimage's command line, for the front-ends that call it: -dvd-video,\n"
    "                                -udf, -V LABEL, -o FILE, -print-size, -quiet, -v (also as a link\n"
    "                                named mkisofs or genisoimage)\n"
    "\n"
    "Options:\n"
    "  -h, --help                    show this help\n"
    "  --version                     show the version\n"
    "\n"
    "Exit status: 0 success, 1 folder refused as DVD-Video, 2 usage error, unreadable folder or\n"
    "image not written.\n";

int UsageError(const std::string& message) {
  std::cerr << "videodvd: " << message << "\nTry 'videodvd --help'.\n";
  return videodvd_tool::kExitUsage;
}

// The command given by `args` (UTF-8, the program's name not among them).
int RunCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("no command given");
  if (args[0] == "mkisofs") return videodvd_tool::RunMkisofs({args.begin() + 1, args.end()});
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
  if (options.command != "check" && options.command != "plan" && options.command != "map" &&
      options.command != "image" && options.command != "size")
    return UsageError("unknown command '" + options.command + "'");
  const bool writesImage = options.command == "image" || options.command == "size";
  options.progress = videodvd_tool::DefaultProgressForm();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json" && (options.command == "plan" || options.command == "size")) {
      options.json = true;
    } else if (arg == "--bytes" && options.command == "size") {
      options.bytes = true;
    } else if (arg.rfind("--progress=", 0) == 0 && options.command == "image") {
      const std::string form = arg.substr(11);
      if (form == "json") {
        options.progress = videodvd_tool::ProgressForm::Json;
      } else if (form == "bar") {
        options.progress = videodvd_tool::ProgressForm::Bar;
      } else if (form == "none") {
        options.progress = videodvd_tool::ProgressForm::None;
      } else {
        return UsageError("unknown progress form '" + form + "' (json, bar or none)");
      }
    } else if (arg == "--strict" && options.command == "check") {
      options.strict = true;
    } else if (arg == "-o" && (options.command == "map" || options.command == "image")) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError("-o needs a file name");
      options.output = args[++i];
    } else if (arg == "-V" && writesImage) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError("-V needs a label");
      options.label = args[++i];
    } else if (arg == "--media" && writesImage) {
      if (i + 1 >= args.size()) return UsageError("--media needs dvd5 or dvd9");
      options.media = args[++i];
      if (options.media != "dvd5" && options.media != "dvd9")
        return UsageError("unknown medium '" + options.media + "' (dvd5 or dvd9)");
    } else if (arg == "--force" && writesImage) {
      options.force = true;
    } else if (arg == "--uppercase" && writesImage) {
      options.upperCase = true;
    } else if (arg == "--follow-links" && writesImage) {
      options.followLinks = true;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return UsageError("unknown option '" + arg + "' for " + options.command);
    } else if (options.folder.empty()) {
      options.folder = arg;
    } else {
      return UsageError("more than one folder given");
    }
  }
  if (options.folder.empty()) return UsageError(options.command + " needs a FOLDER");
  std::string note;
  options.folder = videodvd_tool::FolderToLayOut(options.folder, &note);
  if (!note.empty()) std::cerr << "videodvd: note: " << note << "\n";
  if (options.command == "map" && options.output.empty()) return UsageError("map needs -o FILE.svg");
  if (options.command == "image") {
    if (options.output.empty()) return UsageError("image needs -o FILE.iso");
    return videodvd_tool::RunImage(options);
  }
  if (options.command == "size") return videodvd_tool::RunSize(options);
  return videodvd_tool::Run(options);
}

}  // namespace

int main(int argc, char** argv) {
  return videodvd_tool::RunGuarded(
      [&] {
        std::vector<std::string> args;
        std::string error;
        if (!videodvd_tool::CommandLineArguments(argc, argv, &args, &error)) return UsageError(error);
        if (argc > 0 && videodvd_tool::CalledAsMkisofs(argv[0])) return videodvd_tool::RunMkisofs(args);
        return RunCommandLine(args);
      },
      std::cerr);
}
