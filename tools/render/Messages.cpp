#include "tools/render/Messages.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "quarn/burner/VideoDVDError.h"
#include "tools/Media.h"
#include "tools/Text.h"
#include "tools/render/DualLayerText.h"

namespace videodvd_tool {

namespace {

std::string Hex(std::uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, code);
  return buffer;
}

}  // namespace

std::string FailureText(const Plan& plan, const std::string& failure, const std::vector<Rename>& renames) {
  std::ostringstream out;
  out << "videodvd: " << Printable(plan.folder) << " is not a valid DVD-Video folder: " << ErrorName(plan.code) << " ("
      << Hex(plan.code) << ")\n  " << Printable(failure) << "\n";
  for (const Rename& rename : renames) out << "    " << Printable(RenameCommand(rename)) << "\n";
  return out.str();
}

std::string ImageRefusalText(const Plan& plan) {
  return "videodvd: " + Printable(plan.folder) + " cannot be written as a disc image: " + Printable(plan.imageError) +
         "\n";
}

std::string MenuWithoutVideoText(const quarn::burner::MenuWithoutVideo& menu) {
  // The library zero-terminates its names; a record from elsewhere ends at its array.
  const auto name = [](const char(&text)[32]) { return std::string(text, std::find(text, text + 32, '\0')); };
  return name(menu.namedBy) + " names a menu with no video (" +
         (menu.programChains == 0 ? "it has no program chains" : "its program chains hold no cells") +
         "); laid out without " + name(menu.file);
}

std::string NoteLines(const Plan& plan) {
  std::string out;
  for (const std::string& note : plan.notes) out += "videodvd: note: " + Printable(note) + "\n";
  return out;
}

std::string WarningLines(const Plan& plan) {
  std::string out;
  for (std::size_t i = 0; i < plan.warnings.size(); ++i) {
    out += "videodvd: warning: " + Printable(plan.warnings[i]);
    if (i < plan.warningChecks.size()) out += " [" + plan.warningChecks[i] + "]";
    out += "\n";
  }
  return out;
}

std::string CheckSummaryText(int titleSets, int files, std::uint64_t fillerSectors) {
  std::ostringstream out;
  out << "valid DVD-Video: " << titleSets << (titleSets == 1 ? " title set, " : " title sets, ") << files
      << (files == 1 ? " file, " : " files, ") << fillerSectors
      << (fillerSectors == 1 ? " filler sector" : " filler sectors") << "\n";
  return out.str();
}

std::string StrictWarningsText(const Plan& plan) {
  return std::string("videodvd: --strict: ") +
         (plan.playbackWarnings   ? "a player may not play this disc"
          : plan.refusingWarnings ? "files will not start where the information files name them"
                                  : "a backup copy or a stray file puts the disc at risk") +
         "\n";
}

std::string PlacementRefusalText(const Plan& plan, bool check) {
  return std::string(check ? "videodvd: refused: " : "videodvd: no image written: ") +
         (plan.playbackWarnings ? "a player may not play this disc"
                                : "files will not start where the information files name them") +
         (check ? " (image --force writes it all the same)\n" : " (--force writes it all the same)\n");
}

std::string NoBreakText(const LayerBreakPlan& lb) {
  return "videodvd: no layer break for a " + lb.medium + ": " + Printable(lb.problem) + "\n";
}

std::string NoBreakRefusalText(const LayerBreakPlan& lb, bool image) {
  return std::string("videodvd: ") + (image ? "no image written" : "refused") + ": no layer break for a " + lb.medium +
         ": " + Printable(lb.problem) + " (--force writes it without one)\n";
}

std::string NoBreakWarningText(const LayerBreakPlan& lb) {
  return "videodvd: warning: no layer break for a " + lb.medium + ": " + Printable(lb.problem) + "\n";
}

std::string FitsOneLayerText(const LayerBreakPlan& lb, bool nonSeamlessBreak) {
  return "videodvd: note: the image fits layer 0 of a " + lb.medium +
         " alone: no layer break; a dual-layer disc would leave its second layer almost empty, which "
         "wastes it and which some drives refuse (a single-layer disc takes it)\n" +
         (nonSeamlessBreak ? "videodvd: note: --non-seamless-break changes nothing without a break\n" : "");
}

std::string BreakSectorRefusalText(const LayerBreakPlan& lb, std::int64_t sector,
                                   const quarn::burner::LayerBreakSectorVerdict& verdict) {
  std::ostringstream out;
  out << "videodvd: no layer break at sector " << Thousands(static_cast<std::uint64_t>(sector))
      << ": no usable cell starts a 16-sector block there in this image";
  if (verdict.nearestCount == 0) {
    out << ", and none does anywhere (" << Printable(WhyNoBreak(lb)) << ")\n";
  } else {
    out << "; the nearest usable ones:\n";
    for (std::uint32_t n = 0; n < verdict.nearestCount; ++n) {
      out << "  --layer-break " << verdict.nearestSectors[n] << "  ("
          << DescribeCell(lb.candidates[verdict.nearest[n]].cell) << ")\n";
    }
  }
  return out.str();
}

std::string StandardOutputIsSourceText(const std::string& treePath) {
  return "videodvd: cannot write 'standard output': The destination \"standard output\" holds the bytes of \"" +
         Printable(treePath) + "\"; writing the image there would destroy them\n";
}

std::string LeftOutText(const std::string& treePath, const std::string& output) {
  return "videodvd: note: left out " + Printable(treePath) + ": it is the output file '" + Printable(output) + "'\n";
}

std::string JunkText(const std::vector<std::string>& junk, bool leftOut, const std::string& leaveOut) {
  if (junk.empty()) return "";
  const std::string files = junk.size() == 1 ? "1 file" : std::to_string(junk.size()) + " files";
  std::string names;
  for (std::size_t i = 0; i < junk.size(); ++i) names += (i ? ", " : "") + Printable(junk[i]);
  if (leftOut) return "videodvd: note: left out " + files + " that do not belong on a DVD-Video disc: " + names + "\n";
  return "videodvd: warning: " + files + (junk.size() == 1 ? " does" : " do") +
         " not belong on a DVD-Video disc: " + names + " (" + leaveOut + " leaves " + (junk.size() == 1 ? "it" : "them") +
         " out)\n";
}

std::string ImageWrittenText(const std::string& shown, std::uint64_t bytes, const std::string& label) {
  return "videodvd: wrote " + Printable(shown) + " (" + Thousands(bytes) + " bytes, " + Thousands(bytes / kSectorSize) +
         " sectors, label " + label + ")\n";
}

std::string LayerBreakWrittenText(const LayerBreakPlan& lb, const BreakCandidate& cut, std::int64_t breakSector,
                                  std::int64_t imageSectors, bool nonSeamlessBreak) {
  std::ostringstream out;
  out << "videodvd: layer break at sector " << breakSector << ": " << DescribeCell(cut.cell)
      << (nonSeamlessBreak ? ", not seamless in the image" : "") << "; layer 0 "
      << Thousands(static_cast<std::uint64_t>(breakSector)) << " sectors, layer 1 "
      << Thousands(static_cast<std::uint64_t>(imageSectors - breakSector)) << " sectors of a " << lb.medium
      << " (layer 0 holds " << Thousands(static_cast<std::uint64_t>(lb.image.layer0Capacity)) << ")\n";
  return out.str();
}

std::string StandardOutputStoppedText(std::uint64_t written, std::uint64_t total, const std::string& why) {
  return "videodvd: cannot write 'standard output': Writing \"standard output\" stopped after " + Thousands(written) +
         " of " + Thousands(total) + " bytes: the image is incomplete (" + Printable(why) + ")\n";
}

std::string BurnCommand(const std::string& output, std::int64_t breakSector, std::int64_t imageSectors) {
  // From a pipe growisofs cannot learn the image's size, which a DAO burn and a layer break need.
  const bool stream = output == "-";
  return "growisofs -dvd-compat" +
         (stream ? " -use-the-force-luke=tracksize:" + std::to_string(imageSectors) : std::string()) +
         (breakSector > 0 ? " -use-the-force-luke=break:" + std::to_string(breakSector) : std::string()) +
         " -Z /dev/dvd=" + (stream ? std::string("/dev/stdin") : ShellWord(output));
}

}  // namespace videodvd_tool
