// The findings of the disc's rules that read video and backup bytes: backup
// copies equal to their information files and in another 16-sector block,
// every VOBU on a navigation pack, and no title set file that the video
// manager does not list. The tests themselves are the pure functions of
// DiscRules.h, which a reader of an image calls too.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fileaccess/DVDFile.h"
#include "fileaccess/TextConversion.h"
#include "ifo/BigEndian.h"
#include "ifo/IfoFileImpl.h"
#include "ifo/VOBU_ADMAP.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/DiscRules.h"
#include "quarn/burner/Sector.h"

using quarn::burner::FindingKind;
using quarn::burner::IDataFile;
using quarn::burner::kSectorSize;

namespace {

void CopyCause(quarn::burner::LayoutFinding& finding, const std::string& name) {
  std::memset(finding.cause, 0, sizeof finding.cause);
  std::strncpy(finding.cause, name.c_str(), sizeof finding.cause - 1);
}

// Only so many misses of one VOBU address map are told one by one; the rest are counted.
constexpr std::size_t kToldPerMap = 3;

// The title set number of a title set file's name ("VTS_05_1.VOB" => 5), or -1
// for any other name: "VTS_", two digits, "_", one digit, ".IFO", ".BUP" or ".VOB".
int TitleSetOfName(const char* name) {
  if (std::strlen(name) != 12 || std::strncmp(name, "VTS_", 4) != 0 || name[6] != '_' || name[8] != '.') return -1;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(name[4]) || !digit(name[5]) || !digit(name[7])) return -1;
  const char* extension = name + 9;
  if (std::strcmp(extension, "IFO") != 0 && std::strcmp(extension, "BUP") != 0 && std::strcmp(extension, "VOB") != 0)
    return -1;
  return (name[4] - '0') * 10 + (name[5] - '0');
}

}  // namespace

void VideoDVD::CheckBackupCopy(IfoFileImpl& information, IfoFileImpl& backup, std::int32_t titleSet,
                               const std::string& ifoName, const std::string& bupName) {
  // Both are open already; they are compared in pieces, so that the memory
  // stays small whatever their length, each smaller than the file input's
  // read-ahead block, so that what the parse read is served from it. Files
  // read whole at opening (the usual case) are compared where their bytes
  // lie, without a copy.
  constexpr std::int32_t kPiece = 16 * 1024;
  const std::int64_t ifoBytes = information.GetSize();
  const std::int64_t bupBytes = backup.GetSize();
  const std::int64_t shorter = std::min(ifoBytes, bupBytes);
  const std::uint8_t* const ifoHeld = information.GetBytes();
  const std::uint8_t* const bupHeld = backup.GetBytes();
  const bool held = ifoHeld != nullptr && bupHeld != nullptr;
  // Every byte is read before it is compared: no need to clear the pieces first.
  const auto piece = held ? std::size_t{0} : static_cast<std::size_t>(std::clamp<std::int64_t>(shorter, 0, kPiece));
  const std::unique_ptr<std::uint8_t[]> a(held ? nullptr : new std::uint8_t[piece]);
  const std::unique_ptr<std::uint8_t[]> b(held ? nullptr : new std::uint8_t[piece]);
  for (std::int64_t at = 0; at < shorter; at += kPiece) {
    const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, shorter - at));
    // What cannot be read cannot be compared; the parse already read its tables.
    if (!held && (information.ReadAt(at, a.get(), want) != want || backup.ReadAt(at, b.get(), want) != want)) return;
    quarn::burner::BackupComparison comparison{};
    quarn::burner::CompareBackupCopy(held ? ifoHeld + at : a.get(), want, held ? bupHeld + at : b.get(), want,
                                     &comparison);
    if (comparison.firstDifference >= 0) {
      NoteFinding(FindingKind::BackupDiffers, titleSet, static_cast<std::int32_t>(at + comparison.firstDifference + 1),
                  bupName, ifoName, bupBytes, ifoBytes);
      return;
    }
  }
  if (ifoBytes != bupBytes) NoteFinding(FindingKind::BackupDiffers, titleSet, 0, bupName, ifoName, bupBytes, ifoBytes);
}

void VideoDVD::CheckNavigationPacks(const VOBU_ADMAP* vobus, const std::vector<DVDFileImpl*>& video,
                                    const std::vector<std::string>& names, std::int32_t titleSet,
                                    const std::string& ifoName, const std::string& menuFile) {
  if (vobus == nullptr || video.empty()) return;
  // Each distinct VOBU start once, in ascending order, so that the reads go
  // forward: (sector, its first entry), sorted in a vector, a map may have
  // millions of entries.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> firstEntry(vobus->entries.size());
  for (std::size_t i = 0; i < vobus->entries.size(); ++i)
    firstEntry[i] = {FromBigEndian32(vobus->entries[i].vobu_start_sector), static_cast<std::uint32_t>(i)};
  std::sort(firstEntry.begin(), firstEntry.end());
  firstEntry.erase(std::unique(firstEntry.begin(), firstEntry.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   firstEntry.end());

  std::size_t file = 0;
  std::int64_t fileStart = 0;  // the first sector of video[file] in the video objects, as the layout counts
  std::uint8_t sector[kSectorSize];
  std::size_t missed = 0;
  for (const auto& [start, entry] : firstEntry) {
    // The layout counts each video file in whole sectors, back to back.
    while (file < video.size()) {
      const std::int64_t sectors = video[file]->GetSize() / kSectorSize;
      if (start < fileStart + sectors) break;
      fileStart += sectors;
      ++file;
    }
    // A VOBU past the video objects is told as VobuOutsideVideo.
    if (file >= video.size()) break;
    // One sector each, VOBUs lie far apart: no read-ahead.
    const std::int64_t at = (start - fileStart) * kSectorSize;
    const std::int32_t got = video[file]->ReadAt(at, sector, static_cast<std::int32_t>(kSectorSize));
    if (got < 0) {
      // What was not read is not judged: no navigation pack is claimed missing.
      NoteFinding(FindingKind::VideoUnreadable, titleSet, static_cast<std::int32_t>(entry + 1),
                  file < names.size() ? names[file] : "", ifoName, video[file]->GetLastReadError(), at);
      return;
    }
    if (got == static_cast<std::int32_t>(kSectorSize) && quarn::burner::IsNavigationPackSector(sector, kSectorSize))
      continue;
    if (missed++ >= kToldPerMap) continue;
    NoteFinding(FindingKind::NoNavigationPack, titleSet, static_cast<std::int32_t>(entry + 1), ifoName, ifoName, start,
                -1);
    CopyCause(findings_.back(), menuFile);
  }
  if (missed > kToldPerMap) {
    NoteFinding(FindingKind::NoNavigationPack, titleSet, 0, ifoName, ifoName,
                static_cast<std::int64_t>(missed - kToldPerMap), -1);
    CopyCause(findings_.back(), menuFile);
  }
}

void VideoDVD::FindBackupBlocks(const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& placed) {
  const auto count = static_cast<std::int32_t>(titleSetStarts_.size());
  for (std::int32_t set = 0; set <= count; ++set) {
    char stem[32];
    if (set == 0)
      std::snprintf(stem, sizeof stem, "VIDEO_TS");
    else
      std::snprintf(stem, sizeof stem, "VTS_%02d_0", static_cast<int>(set));
    const std::string ifoName = std::string(stem) + ".IFO";
    const std::string bupName = std::string(stem) + ".BUP";
    const auto ifo = placed.find(ifoName);
    const auto bup = placed.find(bupName);
    if (ifo == placed.end() || bup == placed.end() || ifo->second.first < 0 || bup->second.first < 0) continue;
    if (!quarn::burner::BackupSharesBlock(ifo->second.first, ifo->second.second, bup->second.first)) continue;
    NoteFinding(FindingKind::BackupSharesBlock, set, 0, bupName, ifoName, bup->second.first,
                bup->second.first / 16 * 16);
  }
}

void VideoDVD::FindStrayTitleSetFiles() {
  if (records_.empty()) return;
  const std::string path = ToUtf8(u"/VIDEO_TS");
  quarn::Ref<IDataFile> folder = quarn::Ref<IDataFile>::Adopt(records_.front().node->FindByPath(path.c_str(), 0));
  if (!folder) return;
  const std::int32_t listed = diagnostic_.titleSetCount;
  quarn::burner::IDataFileList* children = folder->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child || child->GetSourceKind() == quarn::burner::kSourceKindFiller) continue;
    const int number = TitleSetOfName(child->GetName());
    // Title sets are numbered from 1 to the video manager's count.
    if (number < 0 || (number >= 1 && number <= listed)) continue;
    NoteFinding(FindingKind::StrayTitleSetFile, number, 0, child->GetName(), "VIDEO_TS.IFO", number, listed);
  }
}
