#include <iostream>

#include "tools/Commands.h"
#include "tools/Folder.h"
#include "tools/Media.h"
#include "tools/Mkisofs.h"
#include "tools/Text.h"

namespace videodvd_tool {

namespace {

int MkisofsUsage(const std::string& message) {
  std::cerr << "videodvd mkisofs: " << Printable(message) << "\n"
            << "Usage: mkisofs [-dvd-video] [-udf] [-V LABEL] [-o FILE] [-print-size] [-quiet] [-v] FOLDER\n";
  return kExitUsage;
}

}  // namespace

bool CalledAsMkisofs(const std::string& program) {
  const std::size_t slash = program.find_last_of("/\\");
  std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  if (name.size() > 4 &&
      (name.compare(name.size() - 4, 4, ".exe") == 0 || name.compare(name.size() - 4, 4, ".EXE") == 0))
    name.resize(name.size() - 4);
  return name == "mkisofs" || name == "genisoimage";
}

int RunMkisofs(const std::vector<std::string>& args) {
  Options options;
  options.command = "image";
  options.output = "-";
  options.progress = ProgressForm::Genisoimage;
  // The front-end chose the disc; the image is refused only where no DVD holds it.
  options.media = "dvd9";
  // genisoimage leaves the layer break to the burning program.
  options.planLayerBreak = false;
  bool verbose = false;
  bool quiet = false;
  std::vector<std::string> ignored;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-dvd-video" || arg == "-udf") {
      continue;
    } else if (arg == "-J" || arg == "-joliet" || arg == "-r" || arg == "-R" || arg == "-rock") {
      ignored.push_back(arg);
    } else if (arg == "-v" || arg == "-verbose") {
      verbose = true;
    } else if (arg == "-quiet") {
      quiet = true;
    } else if (arg == "-print-size") {
      options.command = "size";
    } else if (arg == "-V" || arg == "-volid" || arg == "-o" || arg == "-output") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return MkisofsUsage(arg + " needs a value");
      std::string& target = arg == "-V" || arg == "-volid" ? options.label : options.output;
      target = args[++i];
    } else if (arg == "-graft-points") {
      return MkisofsUsage(
          "-graft-points is not supported: give the one folder that holds VIDEO_TS, laid out as on the disc");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return MkisofsUsage("option '" + arg + "' is not supported");
    } else if (options.folder.empty()) {
      options.folder = arg;
    } else {
      return MkisofsUsage("more than one folder given ('" + options.folder + "' and '" + arg +
                          "'); a DVD-Video image is made of one folder");
    }
  }
  if (options.folder.empty()) return MkisofsUsage("no folder given");
  if (quiet) options.progress = ProgressForm::None;
  options.genisoimageTotals = !quiet;
  std::string note;
  options.folder = FolderToLayOut(options.folder, &note);
  if (!note.empty()) std::cerr << "videodvd mkisofs: note: " << Printable(note) << "\n";
  if (verbose) {
    for (const std::string& flag : ignored) {
      std::cerr << "videodvd mkisofs: note: " << Printable(flag)
                << " ignored: the DVD-Video image records its names in ISO 9660, Joliet and UDF as they are\n";
    }
  }
  return options.command == "size" ? RunSize(options) : RunImage(options);
}

}  // namespace videodvd_tool
