#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/LayoutText.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/LayoutOptions.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/VideoDVDError.h"
#include "verify/Checks.h"

namespace quarn::verify {

namespace {

constexpr std::int64_t kOneGibibyte = std::int64_t{1} << 30;
// Information files are small by rule; a larger one the layout refuses for its size.
constexpr std::int64_t kInformationLimit = std::int64_t{64} << 20;

}  // namespace

void CheckFileSystems(Session& session) {
  // A side announced but not read, or behind sectors that cannot be read, has
  // its own findings; what is unknown is not told as absent.
  const std::vector<Finding>& findings = session.report().findings;
  const auto told = [&](const char* prefix) {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding& f) { return f.check.rfind(prefix, 0) == 0 || f.check == "read-error"; });
  };
  const std::uint32_t sides = session.report().fileSystems;
  if ((sides & burner::kDiscFileSystemUdf) == 0) {
    if (!told("udf-"))
      session.Add(true, "no-udf", "", -1, -1,
                  "the image has no UDF file system: DVD players find the files through UDF only");
  } else if ((sides & burner::kDiscFileSystemIso9660) == 0 && !told("iso-")) {
    session.Add(false, "iso-bridge-missing", "", -1, -1,
                "the image has no ISO 9660 primary volume descriptor beside UDF: a reader that knows only ISO 9660 "
                "sees no files");
  }
}

bool FindVideoTs(Session& session) {
  const std::vector<File>& files = session.report().files;
  for (const File& file : files) {
    if (file.path.rfind("/VIDEO_TS/", 0) == 0) return true;
  }
  std::string elsewhere;
  for (const File& file : files) {
    const std::size_t at = AsciiUpper(file.path).find("/VIDEO_TS/");
    if (at != std::string::npos) {
      elsewhere = file.path.substr(0, at + 9);
      break;
    }
  }
  session.Add(true, "video-ts", elsewhere, -1, -1,
              elsewhere.empty() ? "the image holds no VIDEO_TS folder: it is no DVD-Video disc"
                                : "the image holds no VIDEO_TS folder directly under its root, only " + elsewhere +
                                      ": a player looks for /VIDEO_TS only");
  return false;
}

void CheckVideoTsFiles(Session& session) {
  std::size_t count = 0;
  for (const File& file : session.report().files) {
    if (file.path.rfind("/VIDEO_TS/", 0) != 0) continue;
    ++count;
    const std::string name = file.path.substr(10);
    if (file.extents.size() > 1)
      session.Add(true, "extents", file.path, 1, static_cast<std::int64_t>(file.extents.size()),
                  file.path + " is recorded in " + std::to_string(file.extents.size()) +
                      " extents: a player reads a VIDEO_TS file as one run of sectors");
    if (file.bytes >= kOneGibibyte)
      session.Add(true, "file-size", file.path, kOneGibibyte - 1, file.bytes,
                  file.path + " is " + Count(file.bytes) +
                      " bytes: a VIDEO_TS file must be smaller than 1 GiB (1,073,741,824 bytes)");
    if (AsciiUpper(name) != name)
      session.Add(false, "name-case", file.path, -1, -1,
                  file.path + " has a lower-case name: players and reading libraries look for upper-case names");
  }
  session.Checked("the " + std::to_string(count) +
                  " files of /VIDEO_TS: one extent each, below 1 GiB, upper-case names");
}

void CheckInformationFiles(Session& session) {
  Ref<burner::IDataFile> root;
  {
    burner::IDataFile* node = nullptr;
    if (!session.image()->GetRoot(&node) || node == nullptr) return;
    root = Ref<burner::IDataFile>::Adopt(node);
  }
  Ref<burner::IVideoDVD> dvd = Ref<burner::IVideoDVD>::Adopt(burner::Library::CreateVideoDVD());
  // As check reads a folder: a menu of commands only plays without its menu file.
  burner::SetLayoutOptions(dvd.get(), burner::kLayoutAcceptMenuWithoutVideo);
  if (!dvd->BuildFromTree(root.get())) {
    burner::LayoutDiagnostic diagnostic{};
    burner::GetLayoutDiagnostic(dvd.get(), &diagnostic);
    const std::uint32_t code = dvd->GetLastError();
    // The image's streams give no reason for a failed read; the file read again
    // here tells the sector and the system's words, and the information files
    // are then unknown, not refused.
    const File* unread = diagnostic.check == burner::LayoutCheck::InformationUnreadable
                             ? session.FindFile("/VIDEO_TS/" + std::string(diagnostic.file))
                             : nullptr;
    std::vector<std::uint8_t> bytes;
    if (unread != nullptr && session.ReadFile(*unread, kInformationLimit, &bytes) == SectorRead::Unreadable) return;
    session.Add(true, "information-files",
                diagnostic.file[0] != '\0' ? "/VIDEO_TS/" + std::string(diagnostic.file) : "", -1,
                static_cast<std::int64_t>(code),
                std::string("the information files are refused: ") + burner::ErrorName(code) + ": " +
                    layout_text::DescribeDiagnostic(diagnostic));
    session.Checked("the information files, as check reads them");
    return;
  }
  std::uint32_t count = 0;
  burner::GetLayoutFindings(dvd.get(), nullptr, 0, &count, nullptr);
  std::vector<burner::LayoutFinding> findings(count);
  burner::GetLayoutFindings(dvd.get(), findings.data(), count, &count, nullptr);
  for (const burner::LayoutFinding& f : findings) {
    // Where a writer would put the files is no question here: the image says
    // where they are, and the checks below apply the same rules to the
    // image's own sectors (placement, backup blocks, navigation packs at the
    // sectors a player reads) and bytes (backup copies); the navigation packs'
    // sectors the layout could not read are read again there.
    if (f.kind == burner::FindingKind::FileMoved || f.kind == burner::FindingKind::BackupSharesBlock ||
        f.kind == burner::FindingKind::NoNavigationPack || f.kind == burner::FindingKind::BackupDiffers ||
        f.kind == burner::FindingKind::VideoUnreadable)
      continue;
    const std::string folder = f.kind == burner::FindingKind::AmbiguousRootName ? "/" : "/VIDEO_TS/";
    session.Add(f.kind, folder + f.file, f.expected, f.actual, layout_text::DescribeFinding(f));
  }
  session.Checked("the information files, as check reads them, and their cells' and VOBUs' addresses");
  {
    std::uint32_t cells = 0;
    burner::GetLayerBreakCandidates(dvd.get(), nullptr, 0, &cells);
    std::vector<burner::LayerBreakCandidate> candidates(cells);
    std::vector<std::int64_t> categoryBytes(cells);
    std::uint32_t offsets = 0;
    if (burner::GetLayerBreakCandidates(dvd.get(), candidates.data(), cells, &cells) &&
        burner::GetLayerBreakCellCategoryBytes(dvd.get(), categoryBytes.data(), cells, &offsets) && offsets == cells &&
        cells == candidates.size()) {
      for (std::uint32_t i = 0; i < cells; ++i)
        session.report().titleCells.push_back({candidates[i], categoryBytes[i]});
    }
  }
  std::uint32_t menus = 0;
  burner::GetMenusWithoutVideo(dvd.get(), nullptr, 0, &menus);
  std::vector<burner::MenuWithoutVideo> menuRecords(menus);
  burner::GetMenusWithoutVideo(dvd.get(), menuRecords.data(), menus, &menus);
  for (const burner::MenuWithoutVideo& menu : menuRecords) {
    // Read as a disc without the menu file, and said so: the menu plays no video.
    session.Checked(std::string("the menu that ") + menu.namedBy + " names without " + menu.file +
                    (menu.programChains == 0 ? ": it has no program chains" : ": its program chains hold no cells"));
  }

  const std::int64_t origin = session.Start("VIDEO_TS.IFO");
  if (origin < 0) return;
  std::int32_t titleSets = 0;
  CheckPlacement(session, dvd.get(), origin, &titleSets);
  CheckBackups(session, titleSets);
  CheckNavigationPacks(session, dvd.get(), origin);
  // The layout read them through the image's files, each once: what it found is among the findings above.
  std::uint64_t packs = 0;
  if (burner::GetNavigationPacksRead(dvd.get(), &packs))
    session.Checked(std::to_string(packs) +
                    " navigation packs as check reads them, each once through the image's files: their block numbers "
                    "and links against the VOBU address maps, and the cells' VOBU addresses and ids");
  CheckLayerBreak(session, dvd.get(), origin);
}

}  // namespace quarn::verify
