/*
 * Turns the argument list into one of three outcomes: text to print, a usage error, or the Options
 * a command runs with. ParseCommandLine calls ParseArguments, which looks the command up in a
 * table, registers with CLI11 just the options that command takes, and lets CLI11 split the
 * arguments. Values whose meaning depends on other options, such as the layer sizes and the break,
 * are first kept as text and judged after the medium is known. A usage error drops the options
 * gathered so far, so ParseCommandLine looks for --json again in the raw arguments. Nothing here
 * opens the folder, the image or the drive.
 */
#include "tools/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "tools/Media.h"
#include "tools/Terminal.h"
#include "tools/Version.h"

namespace videodvd_tool {

namespace {

// Written by hand as a whole and shown by videodvd --help. The help of a single command comes from
// the option descriptions in ParseArguments instead, so a new or changed option has to be told in
// both places.
constexpr const char* kUsage =
    "Usage: videodvd COMMAND FOLDER [options]\n"
    "       videodvd verify IMAGE [options]\n"
    "\n"
    "FOLDER is the folder that holds VIDEO_TS (VIDEO_TS itself is taken as its parent); IMAGE is a\n"
    "disc image, or the device file of a disc.\n"
    "\n"
    "Commands:\n"
    "  check FOLDER [--strict] [--json] [--media MEDIUM] [--layer0-sectors N] [--follow-links]\n"
    "        [--uppercase] [--exclude-junk]\n"
    "                                is FOLDER a valid DVD-Video folder, one that image writes with the\n"
    "                                same options? With --strict, a warning is an error too\n"
    "  plan FOLDER [--json] [--media MEDIUM] [--layer0-sectors N] [--follow-links] [--uppercase]\n"
    "        [--exclude-junk]\n"
    "                                the disc plan: every file's start sector, size and filler sectors;\n"
    "                                with a dual-layer MEDIUM also the layer break and the best candidates\n"
    "  map FOLDER -o FILE.svg [--media MEDIUM] [--layer0-sectors N] [--follow-links] [--uppercase]\n"
    "        [--exclude-junk]\n"
    "                                a picture of the disc layout (with the layer break on dual-layer media);\n"
    "                                -o - writes it to standard output\n"
    "  image FOLDER -o FILE.iso [-V LABEL] [--media MEDIUM] [--force] [--follow-links] [--uppercase]\n"
    "        [--layer-break auto|SECTOR] [--layer0-sectors N] [--non-seamless-break] [--exclude-junk]\n"
    "                                write the disc image (UDF 1.02 with an ISO 9660 bridge); LABEL defaults\n"
    "                                to the folder's name in upper case; --media sets the disc the image\n"
    "                                must fit: dvd5 (default), dvd9, dvd-r, dvd+r, dvd-rw, dvd+rw, dvd-r-dl,\n"
    "                                dvd+r-dl, in any case (dvd9 is a DVD+R DL). On dual-layer media\n"
    "                                VIDEO_TS moves 0 to 15\n"
    "                                sectors so that the layer break (auto: the best cell; or a SECTOR\n"
    "                                that plan lists) starts a cell on a 16-sector block, and the burn\n"
    "                                command is shown; --layer0-sectors N is what layer 0 holds (as the\n"
    "                                drive reports; default 2,086,912 for DVD+R DL, 2,085,856 for DVD-R\n"
    "                                DL); --non-seamless-break clears the break cell's seamless flag in\n"
    "                                the image's copy of its information file and backup (the folder is\n"
    "                                not changed); --force writes although it does not fit or\n"
    "                                files will not start where the information files name them;\n"
    "                                --follow-links follows symbolic links that lead out of FOLDER;\n"
    "                                --uppercase records video_ts, audio_ts, vts_01_1.vob, ... under their\n"
    "                                upper-case names (the folder is not renamed); --exclude-junk leaves out\n"
    "                                Thumbs.db, .DS_Store, desktop.ini, *.bak, *.iso and dvdauthor.xml,\n"
    "                                which every command that reads FOLDER names in one warning.\n"
    "                                SOURCE_DATE_EPOCH fixes the image's times. -o - writes the image to\n"
    "                                standard output, the layer break and burn command told before it;\n"
    "                                --progress=json|bar|none (default: bar on a terminal) shows the rate\n"
    "                                and the time left\n"
    "  size FOLDER [--bytes|--json] [-V LABEL] [--media MEDIUM] [--layer0-sectors N] [--force]\n"
    "        [--follow-links] [--uppercase] [--layer-break auto|SECTOR] [--exclude-junk]\n"
    "                                the size of the image that image would write, in sectors (--bytes: in\n"
    "                                bytes); refused as image refuses\n"
    "  verify IMAGE [--against FOLDER] [--json] [--strict] [--media MEDIUM] [--layer0-sectors N]\n"
    "         [--layer-break SECTOR] [--progress=json|bar|none]\n"
    "                                is the disc image (or the disc, through its device file) a good\n"
    "                                DVD-Video disc, whoever wrote it: its file systems, the information\n"
    "                                files read from it, every file at the sector they name, the backup\n"
    "                                copies, every VOBU address on a navigation pack; --against compares\n"
    "                                every file with FOLDER; --strict makes warnings errors too; --media\n"
    "                                makes an image larger than MEDIUM an error. An image\n"
    "                                larger than one layer (or a dual-layer MEDIUM, --layer0-sectors or\n"
    "                                --layer-break) also gets the layer breaks it allows, and SECTOR judged;\n"
    "                                --progress as for image (default: bar on a terminal)\n"
    "  burn FOLDER|IMAGE --drive ADDRESS [--speed N|max] [--dummy] [--eject] [--no-verify] [-V LABEL]\n"
    "        [--media MEDIUM] [--layer-break auto|SECTOR] [--layer0-sectors N] [--force] [--follow-links]\n"
    "        [--uppercase] [--exclude-junk] [--progress=json|bar|none]\n"
    "                                burn the disc: FOLDER decided on as image decides and its image\n"
    "                                streamed to the drive, or an IMAGE file verified first (refused when it\n"
    "                                has errors, unless --force); one track, the disc closed. The medium must\n"
    "                                be blank (or rewritable) and hold the image. ADDRESS is a writer's device\n"
    "                                file or a pseudo-drive stdio:PATH (a file, or a pipe written in order);\n"
    "                                --speed in kilobytes per second; --dummy burns with the laser off; then\n"
    "                                the disc is read back, every sector compared with the image, and\n"
    "                                verified (--no-verify: not); --progress as for image, with the buffers\n"
    "  drives [--json]               the writers found: address, vendor, product, the medium, its state,\n"
    "                                its capacity in sectors and its layers\n"
    "  mkisofs ARGS...               genisoimage's command line, for the front-ends that call it: -dvd-video,\n"
    "                                -udf, -V LABEL, -o FILE, -print-size, -quiet, -v, -f (follow links),\n"
    "                                -A, -sysid, -publisher, -preparer, -volset ID, -volset-size N,\n"
    "                                -volset-seqno N (recorded in the volume descriptors), -graft-points,\n"
    "                                -path-list FILE, -x PATH, -m GLOB, -exclude-list FILE and pathspecs,\n"
    "                                -help, -version (also as a link named mkisofs or genisoimage;\n"
    "                                'videodvd mkisofs -help' lists the options it accepts and ignores)\n"
    "\n"
    "Every --json prints one JSON object on stdout, also when the command refuses or fails.\n"
    "\n"
    "Options:\n"
    "  -h, --help                    show this help\n"
    "  --version                     show the version\n"
    "\n"
    "Exit status (every command):\n"
    "  0    success: FOLDER is valid and what was asked is done (verify: the image has no error)\n"
    "  1    refused: FOLDER is not DVD-Video, or image would not write it: without --force, files\n"
    "       that will not start where the information files name them, an image larger than the\n"
    "       medium or no layer break; even with it, a file the image cannot hold (4 GiB or more);\n"
    "       with check --strict, any warning; verify: the image has errors (with --strict, warnings)\n"
    "  2    usage error, or what cannot be read (FOLDER or a file in it, the image or a sector of it,\n"
    "       the --against folder) or written (the image, the map)\n"
    "       (burn: the drive, the medium or the burn failed, or this build burns nothing)\n"
    "  128+N  stopped by signal N while writing (130 for INT, 143 for TERM)\n";

// The footer of every command's --help: the statuses, told in full once above.
constexpr const char* kExitStatusFooter =
    "Exit status: 0 success, 1 refused (not DVD-Video, not written without --force, or errors found), 2 usage "
    "error or what cannot be read or written; videodvd --help tells them in full.";

// The name is matched against the first argument and the description heads the help of that
// command.
struct CommandInfo {
  const char* name;
  const char* description;
};

// The list of what ParseArguments accepts as a command; a name missing here is an unknown command,
// whatever the usage text says. mkisofs has no entry. The options of each command are chosen by
// name further down, so adding an entry alone gives a command that takes only a FOLDER and help.
constexpr CommandInfo kCommands[] = {
    {"check", "Is FOLDER a valid DVD-Video folder, and if not, which file and which check."},
    {"plan", "The disc plan: every file's start sector, size and filler sectors."},
    {"map", "A picture of the disc layout, as SVG."},
    {"image", "Write the disc image: UDF 1.02 with an ISO 9660 and Joliet bridge."},
    {"size", "The size of the image that image would write, refused as image refuses."},
    {"verify", "Is the disc image (or the disc) a good DVD-Video disc, and if not, which file and which check."},
    {"burn", "Burn the disc from FOLDER or a disc image, then read it back and verify it."},
    {"drives", "The writers found, with the medium in each."},
};

// What an option that takes a value says when it gets none.
struct ValueOption {
  // The option tells whether and how often it was given, and value points at the string CLI11
  // fills. Both belong to ParseArguments or its result, so an entry is of use only during that
  // call.
  CLI::Option* option;
  std::string* value;
  const char* needs;  // "-o needs a file name"
};

// Starts from a fresh result, so options read before the error are not carried along. Callers
// return it at once, which means that the first problem found is the one told.
ParsedCommandLine Usage(const std::string& message) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::Usage;
  parsed.text = message;
  return parsed;
}

// "2086912" => 2086912; false for anything but decimal digits (at most 15 of them).
bool ParseSectors(const std::string& text, std::int64_t* sectors) {
  // Fifteen digits reach at most 999,999,999,999,999, far below the limit of int64, so the
  // multiplication below cannot overflow. An empty text is refused here because the loop would
  // take it for 0.
  if (text.empty() || text.size() > 15) return false;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // "2086" builds up as 2, 20, 208, 2086. The result is stored only after the last character, so
    // a refused text leaves the caller's value untouched.
    value = value * 10 + (c - '0');
  }
  *sectors = value;
  return true;
}

// CLI11's "-o: 1 required TEXT missing" => "-o".
std::string OptionOfError(const std::string& what) { return what.substr(0, what.find(':')); }

}  // namespace

const char* UsageText() { return kUsage; }

// Standard error is asked, not standard output, because the bar is drawn there; standard output
// may be carrying the image itself with -o -.
ProgressForm DefaultProgressForm() { return StderrIsTerminal() ? ProgressForm::Bar : ProgressForm::None; }

namespace {

// Works in a fixed order: the command, its options, the CLI11 parse, repeated or forgotten values,
// leftovers, then the values against each other. The later steps rely on the earlier ones, for
// instance on every value being non-empty if its option was given.
ParsedCommandLine ParseArguments(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("no command given");
  // Help and version are taken here only as the first argument. After a command, -h is CLI11's and
  // shows the help of that command.
  if (args[0] == "-h" || args[0] == "--help") return {ParsedCommandLine::Outcome::Print, kUsage, {}};
  if (args[0] == "--version") {
    return {ParsedCommandLine::Outcome::Print, std::string("videodvd ") + kVersion + "\n", {}};
  }
  const auto known =
      std::find_if(std::begin(kCommands), std::end(kCommands), [&](const CommandInfo& c) { return args[0] == c.name; });
  if (known == std::end(kCommands)) {
    // A leading dash means an option put before the command, which gets its own message: "--json
    // plan DIR" complains of --json, not of an unknown command.
    return Usage(args[0].rfind('-', 0) == 0 ? "unknown option '" + args[0] + "' before the command"
                                            : "unknown command '" + args[0] + "'");
  }

  ParsedCommandLine parsed;
  Options& options = parsed.options;
  options.command = known->name;
  options.progress = DefaultProgressForm();
  const std::string& command = options.command;
  const bool burns = command == "burn";
  // These groups decide which options are registered below. An option outside a command's groups
  // is not an error to CLI11 but a leftover, and is refused by name after the parse.
  const bool writesImage = command == "image" || command == "size" || burns;
  // check, plan and map decide on the folder as image does, under the same options.
  const bool laysOut = writesImage || command == "check" || command == "plan" || command == "map";

  CLI::App app(known->description, "videodvd " + command);
  app.set_help_flag("-h,--help", "show this help");
  // Leftovers are kept in app.remaining() instead of making CLI11 throw, so that the loop below
  // can word the message for an unknown option or a second folder.
  app.allow_extras(true);
  // CLI11 reads "/x" as an option on Windows by default; there it is a path from the drive's root.
  app.allow_windows_style_options(false);
  app.positionals_at_end(false);
  if (command == "verify")
    app.add_option("IMAGE", options.folder, "the disc image, or the device file of a disc");
  else if (burns)
    app.add_option("FOLDER", options.folder, "the folder that holds VIDEO_TS (or VIDEO_TS itself), or a disc image");
  else if (command != "drives")
    app.add_option("FOLDER", options.folder, "the folder that holds VIDEO_TS (or VIDEO_TS itself)");
  // values holds the options that take a value, with the message for a missing one. all receives
  // the flags first and the value options after registration, so the checks for repeats and
  // forgotten values see every option of the command.
  std::vector<ValueOption> values;
  std::vector<CLI::Option*> all;
  // This stays "dvd5" when --media is absent, so the text alone does not show whether it was
  // given; mediaOption's count does.
  std::string media = "dvd5";
  std::string progress;
  std::string layer0;
  std::string layerBreak;
  if (command == "check") all.push_back(app.add_flag("--strict", options.strict, "a warning is an error too"));
  if (command == "verify") {
    all.push_back(app.add_flag("--strict", options.strict, "a warning is an error too"));
    values.push_back({app.add_option("--against", options.against, "compare every file with this folder"),
                      &options.against, "--against needs a folder"});
  }
  if (command == "check" || command == "plan" || command == "size" || command == "verify" || command == "drives")
    all.push_back(app.add_flag("--json", options.json, "as JSON"));
  // Kept as text because it may also be "max"; the number is read once the parse is over.
  std::string speed;
  if (burns) {
    values.push_back({app.add_option("--drive", options.drive, "the writer's address (videodvd drives), or stdio:PATH"),
                      &options.drive, "--drive needs an address"});
    values.push_back({app.add_option("--speed", speed, "kilobytes per second, or max (default)"), &speed,
                      "--speed needs a number or max"});
    all.push_back(app.add_flag("--dummy", options.dummy, "a test burn: the laser stays off, the disc unchanged"));
    all.push_back(app.add_flag("--eject", options.eject, "eject the disc at the end"));
    all.push_back(app.add_flag("--no-verify", options.noVerify, "do not read the disc back"));
  }
  if (command == "size") all.push_back(app.add_flag("--bytes", options.bytes, "in bytes, not sectors"));
  if (command == "map" || command == "image") {
    const char* what = command == "map" ? "the SVG file to write; - for standard output"
                                        : "the image file to write; - for standard output";
    values.push_back({app.add_option("-o", options.output, what), &options.output, "-o needs a file name"});
  }
  // A named string, because the ValueOption keeps only a pointer into it; a temporary would be
  // gone before the message is needed.
  const std::string mediaNeeds = "--media needs " + MediumOptions();
  CLI::Option* mediaOption = nullptr;
  if (laysOut || command == "verify") {
    mediaOption = app.add_option(
        "--media", media,
        "the disc the image is for: " + MediumOptions() + ", in any case (default dvd5; dvd9 is a DVD+R DL)");
    values.push_back({mediaOption, &media, mediaNeeds.c_str()});
  }
  if (laysOut || command == "verify") {
    values.push_back({app.add_option("--layer0-sectors", layer0,
                                     "what layer 0 of a dual-layer disc holds, as the drive reports (default "
                                     "2086912 for DVD+R DL, 2085856 for DVD-R DL)"),
                      &layer0, "--layer0-sectors needs a number of sectors"});
  }
  // verify and the image-writing commands both have a --layer-break but never in the same run, so
  // the name is registered once. verify judges a given sector and therefore has no "auto".
  if (command == "verify") {
    values.push_back({app.add_option("--layer-break", layerBreak,
                                     "a layer break to judge: the SECTOR where layer 0 ends (on a dual-layer medium)"),
                      &layerBreak, "--layer-break needs a sector"});
  }
  if (writesImage) {
    values.push_back({app.add_option("--layer-break", layerBreak,
                                     "auto (default: the best cell) or the SECTOR of a cell that plan lists"),
                      &layerBreak, "--layer-break needs auto or a sector"});
  }
  if (command == "image") {
    all.push_back(app.add_flag("--non-seamless-break", options.nonSeamlessBreak,
                               "clear the break cell's seamless flag in the image's information file and backup"));
  }
  if (writesImage) {
    values.push_back(
        {app.add_option("-V", options.label, "the volume label (default: the folder's name in upper case)"),
         &options.label, "-V needs a label"});
    all.push_back(
        app.add_flag("--force", options.force,
                     "write although it does not fit or files will not start where the information files name them"));
  }
  if (laysOut) {
    all.push_back(app.add_flag("--follow-links", options.followLinks, "follow symbolic links that lead out of FOLDER"));
    all.push_back(app.add_flag("--uppercase", options.upperCase,
                               "record video_ts, audio_ts, vts_01_1.vob, ... under their upper-case names (nothing is "
                               "renamed)"));
  }
  if (writesImage || command == "check" || command == "plan" || command == "map") {
    all.push_back(app.add_flag("--exclude-junk", options.excludeJunk,
                               "leave out Thumbs.db, .DS_Store, desktop.ini, *.bak, *.iso and dvdauthor.xml"));
  }
  if (command == "image" || command == "verify" || burns) {
    values.push_back({app.add_option("--progress", progress, "json, bar or none (default: bar on a terminal)"),
                      &progress, "--progress needs json, bar or none"});
  }
  // Added only now, after the last value option is registered; one pushed into values later would
  // escape the check for repeats.
  for (const ValueOption& value : values) all.push_back(value.option);
  app.footer(kExitStatusFooter);

  // Stopping one short of rend leaves out the command: "image DIR -o X" becomes X, -o, DIR. args
  // is not empty here, so there is always an element to leave out.
  std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
  try {
    // The handler for CallForHelp has to come first: it derives from ParseError, and the other
    // order would report a request for help as a usage error.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    parsed.outcome = ParsedCommandLine::Outcome::Print;
    parsed.text = app.help();
    return parsed;
  } catch (const CLI::ParseError& error) {
    const std::string what = error.what();
    const std::string name = OptionOfError(what);
    // CLI11 says how many values it "received" when an option gets more than it takes. This hangs
    // on the library's wording, as does the name cut from the front of the text, so both need a
    // look when CLI11 is updated.
    if (what.find("received") != std::string::npos) return Usage("'" + name + "' given more than once");
    for (const ValueOption& value : values) {
      // For an option that takes a value, the table's own message replaces CLI11's. Errors that
      // match no entry are passed on in the library's words.
      if (value.option->check_name(name)) return Usage(value.needs);
    }
    return Usage(what);
  }

  // Repeats that CLI11 lets through are caught by their count.
  for (CLI::Option* option : all) {
    if (option->count() > 1) return Usage("'" + option->get_name() + "' given more than once");
  }
  // A value that is one of the command's own options is a forgotten value, never a file or a label.
  for (const ValueOption& value : values) {
    // An option that was not given has an empty or default value, which must not be taken for a
    // missing one.
    if (value.option->count() == 0) continue;
    const std::string& given = *value.value;
    bool isOption = given == "-h" || given == "--help" || given == "--version";
    // In "-o --force" CLI11 hands --force to -o as its value, and the result is "-o needs a file
    // name, not the option '--force'". The length test lets a single "-" through, which stands for
    // standard output. Other values with a leading dash are accepted, such as a label that is no
    // option's name.
    for (CLI::Option* option : all) isOption = isOption || (given.size() > 1 && option->check_name(given));
    if (given.empty() || isOption) {
      return Usage(std::string(value.needs) + (given.empty() ? "" : ", not the option '" + given + "'"));
    }
  }
  bool afterDashes = false;
  // The first "--" only ends the options. After it a leading dash means nothing: "plan A -- -b"
  // complains of a second folder, not of an unknown option.
  for (const std::string& extra : app.remaining()) {
    if (extra == "--" && !afterDashes) {
      afterDashes = true;
    } else if (!afterDashes && extra.size() > 1 && extra[0] == '-') {
      return Usage("unknown option '" + extra + "' for " + command);
    } else {
      return Usage("more than one folder given");
    }
  }
  // verify judges a break for a dual-layer disc: DVD+R DL unless told otherwise;
  // a single-layer --media given with it is refused below, as image refuses it.
  const bool mediaGiven = mediaOption != nullptr && mediaOption->count() > 0;
  // Without this, verify --layer-break 1000000 would be refused further down, because the default
  // dvd5 has a single layer.
  if (command == "verify" && !mediaGiven && (!layer0.empty() || !layerBreak.empty())) media = "dvd+r-dl";
  Medium medium = Medium::Dvd5;
  if (!ParseMedium(media, &medium)) return Usage("unknown medium '" + media + "' (" + MediumOptions() + ")");
  // The medium's own spelling is stored, not the user's, so that later code can compare the text
  // directly, as RunBurn does with the medium in the drive.
  options.media = InfoOf(medium).option;
  options.mediaGiven = mediaGiven;
  const bool dualLayer = IsDualLayer(medium);
  if (!layer0.empty()) {
    // This goes by --media alone. For burn the disc in the drive is not known yet, so
    // --layer0-sectors needs a dual-layer --media there too.
    if (!dualLayer) return Usage("--layer0-sectors is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)");
    // Zero is refused because RunBurn reads a layer0Sectors of 0 as not given. The upper end is
    // the sector count of the whole medium.
    if (!ParseSectors(layer0, &options.layer0Sectors) || options.layer0Sectors == 0 ||
        static_cast<std::uint64_t>(options.layer0Sectors) > InfoOf(medium).sectors)
      return Usage("--layer0-sectors needs a number of sectors from 1 to " + Thousands(InfoOf(medium).sectors) +
                   ", not '" + layer0 + "'");
  }
  if (!layerBreak.empty() || options.nonSeamlessBreak) {
    if (!dualLayer) {
      // When both options are given, the message names --layer-break.
      return Usage(std::string(layerBreak.empty() ? "--non-seamless-break" : "--layer-break") +
                   " is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)");
    }
    // Here "auto" fails as any other word does, since verify needs a number to judge.
    if (command == "verify" && !layerBreak.empty() && !ParseSectors(layerBreak, &options.layerBreak))
      return Usage("--layer-break needs a sector, not '" + layerBreak + "'");
    // "auto" leaves options.layerBreak at its default, so it means the same as not giving the
    // option.
    if (!layerBreak.empty() && layerBreak != "auto" && !ParseSectors(layerBreak, &options.layerBreak))
      return Usage("--layer-break needs auto or a sector, not '" + layerBreak + "'");
  }
  if (!progress.empty()) {
    // The forms are matched exactly, so "JSON" is unknown, although a medium may be written in any
    // case.
    static const std::map<std::string, ProgressForm> kForms = {
        {"json", ProgressForm::Json}, {"bar", ProgressForm::Bar}, {"none", ProgressForm::None}};
    const auto form = kForms.find(progress);
    if (form == kForms.end()) return Usage("unknown progress form '" + progress + "' (json, bar or none)");
    options.progress = form->second;
  }
  if (options.json && options.bytes) return Usage("--json and --bytes exclude each other");
  if (!speed.empty() && speed != "max") {
    std::int64_t kilobytes = 0;
    // ParseSectors serves as a plain reader of digits here. The limit of 1,000,000 keeps the cast
    // to 32 bits below from losing anything; "max" never gets here and leaves the default speed.
    if (!ParseSectors(speed, &kilobytes) || kilobytes == 0 || kilobytes > 1000000)
      return Usage("--speed needs a number of kilobytes per second from 1 to 1,000,000 or max, not '" + speed + "'");
    options.speed = static_cast<std::int32_t>(kilobytes);
  }
  // Returns before the folder is asked for, as drives takes none.
  if (command == "drives") {
    parsed.outcome = ParsedCommandLine::Outcome::Run;
    return parsed;
  }
  // The drive is asked for before the folder, so a bare "burn" is told about --drive first.
  if (burns && options.drive.empty()) return Usage("burn needs --drive ADDRESS (videodvd drives lists them)");
  if (options.folder.empty()) return Usage(command + (command == "verify" ? " needs an IMAGE" : " needs a FOLDER"));
  if (command == "map" && options.output.empty()) return Usage("map needs -o FILE.svg");
  if (command == "image" && options.output.empty()) return Usage("image needs -o FILE.iso");
  parsed.outcome = ParsedCommandLine::Outcome::Run;
  return parsed;
}

}  // namespace

// Adds one thing to ParseArguments: a usage error keeps the wish for JSON. Results that print or
// run are passed through unchanged.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed = ParseArguments(args);
  if (parsed.outcome != ParsedCommandLine::Outcome::Usage || args.empty()) return parsed;
  // A program that asked for JSON gets its one object for a usage error too.
  const std::string& command = args[0];
  // The same commands that register --json in ParseArguments; the two lists have to change
  // together. For the others --json is itself an unknown option.
  if (command != "check" && command != "plan" && command != "size" && command != "verify" && command != "drives")
    return parsed;
  // Searches the raw arguments because the parse may have failed before reaching the flag: "plan
  // DIR --bogus --json" still sets json. The search starts after the command and ends at "--",
  // behind which --json would be a folder's name.
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
    parsed.options.json = parsed.options.json || args[i] == "--json";
  return parsed;
}

}  // namespace videodvd_tool
