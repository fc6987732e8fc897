#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>
#include <utility>

#include "tools/Commands.h"
#include "tools/Folder.h"
#include "tools/Graft.h"
#include "tools/Media.h"
#include "tools/Mkisofs.h"
#include "tools/Text.h"
#include "tools/Version.h"

namespace videodvd_tool {

namespace {

// The version of genisoimage's command line the front answers for, under each
// of its names: front-ends read "mkisofs 2.01" or "genisoimage 1.1.11" and pick
// the options they pass by it.
constexpr const char* kMkisofsVersion = "2.01";
constexpr const char* kGenisoimageVersion = "1.1.11";

constexpr const char* kHelp =
    " [options] PATHSPEC...\n"
    "The DVD-Video image (UDF 1.02 with an ISO 9660 and Joliet bridge) of FOLDER, the folder that holds\n"
    "VIDEO_TS, made by videodvd under genisoimage's command line.\n"
    "Options:\n"
    "  -dvd-video                  Generate DVD-Video compliant UDF file system (always)\n"
    "  -udf                        Generate UDF file system (always)\n"
    "  -V ID, -volid ID            Set Volume ID\n"
    "  -o FILE, -output FILE       Set output file name (standard output without it)\n"
    "  -print-size                 Print estimated filesystem size and exit\n"
    "  -quiet                      Run quietly\n"
    "  -v, -verbose                Verbose: notes on what is accepted and ignored\n"
    "  -A ID, -appid ID            Set Application ID\n"
    "  -sysid ID                   Set System ID\n"
    "  -publisher ID               Set Volume publisher\n"
    "  -preparer ID                Set Volume preparer\n"
    "  -volset ID                  Set Volume set ID\n"
    "  -volset-size #              Set Volume set size\n"
    "  -volset-seqno #             Set Volume set sequence number\n"
    "  -f, -follow-links           Follow symbolic links, also out of FOLDER\n"
    "  -graft-points               Allow to use graft points for filenames (PATH/IN/IMAGE=PATH/ON/DISK)\n"
    "  -path-list FILE             File with list of pathnames to process\n"
    "  -x PATH, -exclude-path PATH Exclude PATH from being written\n"
    "  -m GLOB, -exclude GLOB      Exclude file name\n"
    "  -exclude-list FILE          File with list of file names to exclude\n"
    "  -J, -joliet, -r, -R, -rock  Accepted and ignored: the image has Joliet names already\n"
    "  -input-charset CHARSET, -jcharset CHARSET, -iso-level LEVEL, -sort FILE, -gui, -l, -D,\n"
    "  -allow-limited-size, -no-cache-inodes\n"
    "                              Accepted and ignored: they change nothing for a DVD-Video image\n"
    "  -help, -version             Print this help, or the version, and exit\n";

// The options accepted and ignored, each with why it changes nothing (the note under -v).
struct IgnoredOption {
  const char* name;
  bool takesValue;
  const char* why;
};

constexpr const char* kNamesAsTheyAre = "the DVD-Video image records its names in ISO 9660, Joliet and UDF as they are";
constexpr const char* kIsoAsPlayersRead =
    "the ISO 9660 bridge of a DVD-Video image is written one way, the full names in Joliet and UDF";

constexpr IgnoredOption kIgnored[] = {
    {"-J", false, kNamesAsTheyAre},
    {"-joliet", false, kNamesAsTheyAre},
    {"-r", false, kNamesAsTheyAre},
    {"-R", false, kNamesAsTheyAre},
    {"-rock", false, kNamesAsTheyAre},
    {"-input-charset", true, "names are read as UTF-8 whatever character set is given"},
    {"-jcharset", true, "names are read as UTF-8 whatever character set is given"},
    {"-iso-level", true, kIsoAsPlayersRead},
    {"-l", false, kIsoAsPlayersRead},
    {"-D", false, kIsoAsPlayersRead},
    {"-sort", true, "the files of a DVD-Video image lie in the order its information files name them"},
    {"-gui", false, "the progress lines are genisoimage's already"},
    {"-allow-limited-size", false,
     "a file of 4 GiB or more is refused, as every file is recorded whole in ISO 9660 and UDF"},
    {"-no-cache-inodes", false, "every name of a file is recorded with its own copy of the data, as it asks"},
};

int MkisofsUsage(const std::string& message) {
  std::cerr << "videodvd mkisofs: " << Printable(message) << "\n"
            << "Usage: mkisofs [-dvd-video] [-udf] [-V LABEL] [-o FILE] [-print-size] [-quiet] [-v] [-f]\n"
               "               [-graft-points] [-path-list FILE] [-x PATH] [-m GLOB] [-exclude-list FILE]\n"
               "               PATHSPEC...\n"
            << "Try 'mkisofs -help'.\n";
  return kExitUsage;
}

// "1" => 1; false for anything but a number from 1 to 65535.
bool ParseSetNumber(const std::string& text, int* number) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  *number = value;
  return true;
}

}  // namespace

std::string MkisofsName(const std::string& program) {
  const std::size_t slash = program.find_last_of("/\\");
  std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  if (name.size() > 4 &&
      (name.compare(name.size() - 4, 4, ".exe") == 0 || name.compare(name.size() - 4, 4, ".EXE") == 0))
    name.resize(name.size() - 4);
  return name == "mkisofs" || name == "genisoimage" ? name : "";
}

bool CalledAsMkisofs(const std::string& program) { return !MkisofsName(program).empty(); }

int RunMkisofs(const std::vector<std::string>& args, const std::string& name) {
  const std::string shown = name == "genisoimage" ? name : "mkisofs";
  // Answered wherever they stand, before anything else is read, as genisoimage does.
  for (const std::string& arg : args) {
    if (arg == "-help" || arg == "--help") {
      std::cout << "Usage: " << shown << kHelp;
      return kExitOk;
    }
    if (arg == "-version" || arg == "--version") {
      std::cout << shown << " " << (shown == "genisoimage" ? kGenisoimageVersion : kMkisofsVersion) << " (videodvd "
                << kVersion << ", compatible front)\n";
      return kExitOk;
    }
  }
  Options options;
  options.command = "image";
  options.output = "-";
  options.progress = ProgressForm::Genisoimage;
  // The front-end chose the disc; the image is refused only where no DVD holds it.
  options.media = "dvd9";
  // genisoimage leaves the layer break to the burning program.
  options.planLayerBreak = false;
  options.mkisofsFront = true;
  bool verbose = false;
  bool quiet = false;
  std::vector<const IgnoredOption*> ignored;
  std::string volumeSetSize;
  std::string volumeSequenceNumber;
  auto tree = std::make_shared<GraftSources>();
  std::vector<std::string> pathLists;
  // The options that take a value, some of which may be "" (front-ends pass -publisher "" for none).
  const std::vector<std::pair<std::vector<std::string>, std::string*>> identifiers = {
      {{"-A", "-appid"}, &options.applicationId}, {{"-sysid"}, &options.systemId},
      {{"-publisher"}, &options.publisherId},     {{"-preparer"}, &options.preparerId},
      {{"-volset"}, &options.volumeSetId},        {{"-volset-size"}, &volumeSetSize},
      {{"-volset-seqno"}, &volumeSequenceNumber},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto ignoredOption =
        std::find_if(std::begin(kIgnored), std::end(kIgnored), [&](const IgnoredOption& o) { return arg == o.name; });
    const auto identifier = std::find_if(identifiers.begin(), identifiers.end(), [&](const auto& entry) {
      return std::find(entry.first.begin(), entry.first.end(), arg) != entry.first.end();
    });
    if (arg == "-dvd-video" || arg == "-udf") {
      continue;
    } else if (ignoredOption != std::end(kIgnored)) {
      if (ignoredOption->takesValue && ++i >= args.size()) return MkisofsUsage(arg + " needs a value");
      ignored.push_back(&*ignoredOption);
    } else if (identifier != identifiers.end()) {
      if (i + 1 >= args.size()) return MkisofsUsage(arg + " needs a value");
      *identifier->second = args[++i];
    } else if (arg == "-v" || arg == "-verbose") {
      verbose = true;
    } else if (arg == "-quiet") {
      quiet = true;
    } else if (arg == "-f" || arg == "-follow-links") {
      options.followLinks = true;
    } else if (arg == "-print-size") {
      options.command = "size";
    } else if (arg == "-V" || arg == "-volid" || arg == "-o" || arg == "-output") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return MkisofsUsage(arg + " needs a value");
      std::string& target = arg == "-V" || arg == "-volid" ? options.label : options.output;
      target = args[++i];
    } else if (arg == "-graft-points") {
      tree->graftPoints = true;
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
    } else if (arg.size() > 1 && arg[0] == '-') {
      return MkisofsUsage("option '" + arg +
                          "' is not supported: the front writes DVD-Video images, and takes only the options "
                          "-help lists");
    } else {
      tree->pathspecs.push_back(arg);
    }
  }
  if (!volumeSetSize.empty() && !ParseSetNumber(volumeSetSize, &options.volumeSetSize))
    return MkisofsUsage("-volset-size needs a number of discs from 1 to 65535, not '" + volumeSetSize + "'");
  if (!volumeSequenceNumber.empty() && !ParseSetNumber(volumeSequenceNumber, &options.volumeSequenceNumber))
    return MkisofsUsage("-volset-seqno needs a number from 1 to 65535, not '" + volumeSequenceNumber + "'");
  if (options.volumeSequenceNumber > options.volumeSetSize) {
    return MkisofsUsage("-volset-seqno " + std::to_string(options.volumeSequenceNumber) +
                        " is past the volume set's size (-volset-size " + std::to_string(options.volumeSetSize) + ")");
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
    for (const IgnoredOption* option : ignored) {
      std::cerr << "videodvd mkisofs: note: " << option->name << " ignored: " << option->why << "\n";
    }
  }
  return options.command == "size" ? RunSize(options) : RunImage(options);
}

}  // namespace videodvd_tool
