#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>

#include "tools/Commands.h"
#include "tools/Folder.h"
#include "tools/Graft.h"
#include "tools/Media.h"
#include "tools/Mkisofs.h"
#include "tools/Text.h"

namespace videodvd_tool {

namespace {

// What the front-ends' command lines also give, which the image records otherwise or needs not:
// each takes a value, accepted and ignored.
constexpr const char* kIgnoredWithValue[] = {"-A",     "-appid",     "-publisher",    "-preparer",
                                             "-sysid", "-volset",    "-volset-size",  "-volset-seqno",
                                             "-sort",  "-iso-level", "-input-charset"};

int MkisofsUsage(const std::string& message) {
  std::cerr << "videodvd mkisofs: " << Printable(message) << "\n"
            << "Usage: mkisofs [-dvd-video] [-udf] [-V LABEL] [-o FILE] [-print-size] [-quiet] [-v] [-f]\n"
               "               [-graft-points] [-path-list FILE] [-x PATH] [-m GLOB] [-exclude-list FILE]\n"
               "               PATHSPEC...\n";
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
  auto tree = std::make_shared<GraftSources>();
  std::vector<std::string> pathLists;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-dvd-video" || arg == "-udf") {
      continue;
    } else if (arg == "-graft-points") {
      tree->graftPoints = true;
    } else if (arg == "-f" || arg == "-follow-links") {
      options.followLinks = true;
    } else if (arg == "-path-list" || arg == "-exclude-list" || arg == "-x" || arg == "-exclude-path" || arg == "-m" ||
               arg == "-exclude") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return MkisofsUsage(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "-path-list") {
        pathLists.push_back(value);
      } else if (arg == "-exclude-list") {
        std::vector<std::string> globs;
        std::string why;
        if (!ReadListFile(value, &globs, &why)) return MkisofsUsage("-exclude-list: " + why);
        tree->excludeGlobs.insert(tree->excludeGlobs.end(), globs.begin(), globs.end());
      } else {
        (arg == "-x" || arg == "-exclude-path" ? tree->excludePaths : tree->excludeGlobs).push_back(value);
      }
    } else if (arg == "-J" || arg == "-joliet" || arg == "-r" || arg == "-R" || arg == "-rock") {
      ignored.push_back(arg);
    } else if (arg == "-gui") {
      continue;
    } else if (std::find(std::begin(kIgnoredWithValue), std::end(kIgnoredWithValue), arg) !=
               std::end(kIgnoredWithValue)) {
      if (i + 1 >= args.size()) return MkisofsUsage(arg + " needs a value");
      ++i;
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
    } else if (arg.size() > 1 && arg[0] == '-') {
      return MkisofsUsage("option '" + arg + "' is not supported");
    } else {
      tree->pathspecs.push_back(arg);
    }
  }
  // The path lists' pathspecs come after the command line's.
  for (const std::string& list : pathLists) {
    std::vector<std::string> lines;
    std::string why;
    if (!ReadListFile(list, &lines, &why)) return MkisofsUsage("-path-list: " + why);
    tree->pathspecs.insert(tree->pathspecs.end(), lines.begin(), lines.end());
  }
  if (tree->pathspecs.empty()) return MkisofsUsage("no folder given");
  if (quiet) options.progress = ProgressForm::None;
  options.genisoimageTotals = !quiet;
  const bool oneFolder = tree->pathspecs.size() == 1 && pathLists.empty() && !tree->graftPoints &&
                         tree->excludePaths.empty() && tree->excludeGlobs.empty();
  if (oneFolder) {
    // The one folder is laid out as the other commands lay one out.
    options.folder = tree->pathspecs.front();
    std::string note;
    options.folder = FolderToLayOut(options.folder, &note);
    if (!note.empty()) std::cerr << "videodvd mkisofs: note: " << Printable(note) << "\n";
  } else {
    options.folder = "the tree of the pathspecs";
    options.pathspecs = tree;
    if (options.label.empty()) options.label = "DVD_VIDEO";
  }
  if (verbose) {
    for (const std::string& flag : ignored) {
      std::cerr << "videodvd mkisofs: note: " << Printable(flag)
                << " ignored: the DVD-Video image records its names in ISO 9660, Joliet and UDF as they are\n";
    }
  }
  return options.command == "size" ? RunSize(options) : RunImage(options);
}

}  // namespace videodvd_tool
