#include "tools/Verify.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "quarn/burner/DiscImage.h"
#include "quarn/burner/DiscRules.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/Sector.h"
#include "tools/Commands.h"
#include "tools/DualLayer.h"
#include "tools/Folder.h"
#include "tools/Json.h"
#include "tools/Media.h"
#include "tools/Text.h"

namespace videodvd_tool {

using quarn::burner::IDiscImage;

std::uint64_t VerifyReport::errors() const {
  return static_cast<std::uint64_t>(
      std::count_if(findings.begin(), findings.end(), [](const VerifyFinding& f) { return f.error; }));
}

std::uint64_t VerifyReport::warnings() const { return findings.size() - errors(); }

namespace {

constexpr std::int64_t kSectorBytes = quarn::burner::kSectorSize;
constexpr std::int64_t kOneGibibyte = std::int64_t{1} << 30;
// Only so many misses of one VOBU address map are told one by one; the rest are counted.
constexpr std::size_t kToldPerMap = 3;

// "VIDEO_TS" for the video manager (0), "VTS_07_0" for title set 7: the stem of
// its information file and backup copy.
std::string InformationStem(std::int32_t titleSet) {
  char stem[32];
  if (titleSet == 0)
    std::snprintf(stem, sizeof stem, "VIDEO_TS");
  else
    std::snprintf(stem, sizeof stem, "VTS_%02d_0", static_cast<int>(titleSet));
  return stem;
}

// 1234567 => "1,234,567" for the counts of sectors and bytes verify reports.
std::string Count(std::int64_t value) { return Thousands(static_cast<std::uint64_t>(value < 0 ? 0 : value)); }

std::int64_t SectorsOf(std::int64_t bytes) { return (bytes + kSectorBytes - 1) / kSectorBytes; }

// The library's name and severity of a rule's finding, the same for an image as for a folder.
const char* Check(quarn::burner::FindingKind kind) { return quarn::burner::FindingCheckName(kind); }
bool Severe(quarn::burner::FindingKind kind) {
  return quarn::burner::GetFindingSeverity(kind) == quarn::burner::FindingSeverity::Error;
}

class Verifier {
 public:
  Verifier(VerifyReport* report, IDiscImage* image, const VerifyRequest& request)
      : report_(*report), image_(image), request_(request) {}

  void Run() {
    ReadFileSystems();
    if (!FindVideoTs()) return;
    CheckVideoTsFiles();
    CheckInformationFiles();
    if (!request_.against.empty()) CompareWithFolder(request_.against);
  }

 private:
  void Add(bool error, const std::string& check, const std::string& file, std::int64_t expected, std::int64_t actual,
           const std::string& text) {
    report_.findings.push_back({error, check, file, expected, actual, text});
  }

  void ReadFileSystems() {
    const std::uint32_t sides = image_->GetFileSystems();
    if (sides & quarn::burner::kDiscFileSystemUdf) report_.fileSystems.push_back("UDF");
    if (sides & quarn::burner::kDiscFileSystemIso9660) report_.fileSystems.push_back("ISO 9660");
    if (sides & quarn::burner::kDiscFileSystemJoliet) report_.fileSystems.push_back("Joliet");
    report_.imageSectors = image_->GetImageSectors();
    report_.volumeSectors = image_->GetVolumeSectors();
    for (std::uint32_t i = 0; i < image_->GetFindingCount(); ++i) {
      quarn::burner::DiscImageFinding f{};
      if (!image_->GetFinding(i, &f)) continue;
      Add(f.severity == quarn::burner::kDiscFindingError, f.check, f.file, f.expected, f.actual, f.text);
    }
    for (std::uint32_t i = 0; i < image_->GetFileCount(); ++i) {
      quarn::burner::DiscImageFile file{};
      if (!image_->GetFile(i, &file)) continue;
      VerifyFile entry;
      entry.path = file.path;
      entry.bytes = file.bytes;
      for (std::uint32_t e = 0; e < file.extentCount; ++e) {
        quarn::burner::DiscImageExtent extent{};
        if (image_->GetFileExtent(i, e, &extent)) entry.extents.push_back({extent.sector, extent.bytes});
      }
      byPath_[entry.path] = report_.files.size();
      report_.files.push_back(std::move(entry));
    }
    std::string sides_text;
    for (const std::string& side : report_.fileSystems) sides_text += (sides_text.empty() ? "" : ", ") + side;
    report_.checked.push_back("the descriptors of " + sides_text + " and the files each names (" +
                              std::to_string(report_.files.size()) + " files)");
  }

  const VerifyFile* File(const std::string& path) const {
    const auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : &report_.files[it->second];
  }

  // The first sector of a file of VIDEO_TS, -1 when it has none.
  std::int64_t Start(const std::string& name) const {
    const VerifyFile* file = File("/VIDEO_TS/" + name);
    return file == nullptr || file->extents.empty() ? -1 : file->extents.front().sector;
  }

  bool FindVideoTs() {
    for (const VerifyFile& file : report_.files) {
      if (file.path.rfind("/VIDEO_TS/", 0) == 0) return true;
    }
    std::string elsewhere;
    for (const VerifyFile& file : report_.files) {
      const std::size_t at = AsciiUpper(file.path).find("/VIDEO_TS/");
      if (at != std::string::npos) {
        elsewhere = file.path.substr(0, at + 9);
        break;
      }
    }
    Add(true, "video-ts", elsewhere, -1, -1,
        elsewhere.empty() ? "the image holds no VIDEO_TS folder: it is no DVD-Video disc"
                          : "the image holds no VIDEO_TS folder directly under its root, only " + elsewhere +
                                ": a player looks for /VIDEO_TS only");
    return false;
  }

  void CheckVideoTsFiles() {
    std::size_t count = 0;
    for (const VerifyFile& file : report_.files) {
      if (file.path.rfind("/VIDEO_TS/", 0) != 0) continue;
      ++count;
      const std::string name = file.path.substr(10);
      if (file.extents.size() > 1)
        Add(true, "extents", file.path, 1, static_cast<std::int64_t>(file.extents.size()),
            file.path + " is recorded in " + std::to_string(file.extents.size()) +
                " extents: a player reads a VIDEO_TS file as one run of sectors");
      if (file.bytes >= kOneGibibyte)
        Add(true, "file-size", file.path, kOneGibibyte - 1, file.bytes,
            file.path + " is " + Count(file.bytes) +
                " bytes: a VIDEO_TS file must be smaller than 1 GiB (1,073,741,824 bytes)");
      if (AsciiUpper(name) != name)
        Add(false, "name-case", file.path, -1, -1,
            file.path + " has a lower-case name: players and reading libraries look for upper-case names");
    }
    report_.checked.push_back("the " + std::to_string(count) +
                              " files of /VIDEO_TS: one extent each, below 1 GiB, upper-case names");
  }

  // A file's bytes (at most `limit`) read from its extents; false when a read fails.
  bool ReadFile(const VerifyFile& file, std::int64_t limit, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    const std::int64_t wanted = std::min(file.bytes, limit);
    std::vector<std::uint8_t> buffer;
    for (const VerifyExtent& extent : file.extents) {
      if (static_cast<std::int64_t>(bytes->size()) >= wanted) break;
      const std::int64_t take = std::min(extent.bytes, wanted - static_cast<std::int64_t>(bytes->size()));
      const auto sectors = static_cast<std::uint32_t>(SectorsOf(take));
      buffer.resize(static_cast<std::size_t>(sectors * kSectorBytes));
      if (sectors > 0 && !image_->ReadSectors(extent.sector, sectors, buffer.data())) return false;
      bytes->insert(bytes->end(), buffer.begin(), buffer.begin() + take);
    }
    return true;
  }

  void CheckInformationFiles() {
    quarn::Ref<quarn::burner::IDataFile> root;
    {
      quarn::burner::IDataFile* node = nullptr;
      if (!image_->GetRoot(&node) || node == nullptr) return;
      root = quarn::Ref<quarn::burner::IDataFile>::Adopt(node);
    }
    quarn::Ref<quarn::burner::IVideoDVD> dvd =
        quarn::Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
    if (!dvd->BuildFromTree(root.get())) {
      quarn::burner::LayoutDiagnostic diagnostic{};
      quarn::burner::GetLayoutDiagnostic(dvd.get(), &diagnostic);
      const std::uint32_t code = dvd->GetLastError();
      Add(true, "information-files", diagnostic.file[0] != '\0' ? "/VIDEO_TS/" + std::string(diagnostic.file) : "", -1,
          static_cast<std::int64_t>(code),
          std::string("the information files are refused: ") + quarn::burner::ErrorName(code) + ": " +
              DescribeDiagnostic(diagnostic));
      report_.checked.push_back("the information files, as check reads them");
      return;
    }
    std::uint32_t count = 0;
    quarn::burner::GetLayoutFindings(dvd.get(), nullptr, 0, &count, nullptr);
    std::vector<quarn::burner::LayoutFinding> findings(count);
    quarn::burner::GetLayoutFindings(dvd.get(), findings.data(), count, &count, nullptr);
    std::int32_t titleSets = 0;
    for (const quarn::burner::LayoutFinding& f : findings) {
      using quarn::burner::FindingKind;
      // Where a writer would put the files is no question here: the image says
      // where they are, and the checks below apply the same rules to the
      // image's own sectors (placement, backup blocks, navigation packs at
      // their image sectors) and bytes (backup copies).
      if (f.kind == FindingKind::FileMoved || f.kind == FindingKind::BackupSharesBlock ||
          f.kind == FindingKind::NoNavigationPack || f.kind == FindingKind::BackupDiffers)
        continue;
      Add(quarn::burner::GetFindingSeverity(f.kind) == quarn::burner::FindingSeverity::Error,
          quarn::burner::FindingCheckName(f.kind), "/VIDEO_TS/" + std::string(f.file), f.expected, f.actual,
          DescribeFinding(f));
    }
    report_.checked.push_back("the information files, as check reads them, and their cells' and VOBUs' addresses");

    const std::int64_t origin = Start("VIDEO_TS.IFO");
    if (origin < 0) return;
    CheckPlacement(dvd.get(), origin, &titleSets);
    CheckBackups(titleSets);
    CheckNavigationPacks(dvd.get(), origin);
    CheckLayerBreak(dvd.get(), origin);
  }

  // Where this image, as it is written, may change layers: at the first sector
  // of a cell that lies on a 16-sector block, with total - N <= N <= capacity.
  void CheckLayerBreak(quarn::burner::IVideoDVD* dvd, std::int64_t origin) {
    const std::int64_t total = report_.imageSectors;
    const bool asked = request_.layerBreak >= 0;
    if (!request_.dualLayer && !asked && total <= static_cast<std::int64_t>(kDvdMinusRSectors)) return;
    report_.dualLayer = true;
    VerifyLayerBreak& result = report_.layerBreak;
    result.medium = request_.medium;
    result.layer0Capacity =
        request_.layer0Capacity > 0 ? request_.layer0Capacity : static_cast<std::int64_t>(kDvdPlusRDlLayer0Sectors);
    result.given = request_.layerBreak;
    std::uint32_t count = 0;
    quarn::burner::GetLayerBreakCandidates(dvd, nullptr, 0, &count);
    std::vector<quarn::burner::LayerBreakCandidate> cells(count);
    quarn::burner::GetLayerBreakCandidates(dvd, cells.data(), count, &count);
    cells.resize(std::min<std::size_t>(count, cells.size()));
    const LayerBreakPlan plan = PlanLayerBreak(cells, {}, origin, -1, total, result.layer0Capacity);
    // The image is written: VIDEO_TS cannot move, so only a cell already on a block will do.
    std::vector<std::size_t> here;
    for (const std::size_t i : RankedCandidates(plan))
      if (plan.candidates[i].shift == 0) here.push_back(i);
    for (const std::size_t i : here) result.usable.push_back({plan.candidates[i].cell, plan.candidates[i].breakSector});
    std::string line = std::to_string(here.size()) + " of " + std::to_string(cells.size()) +
                       " title cells where this image may change layers on a " + result.medium + " (layer 0 of " +
                       Count(result.layer0Capacity) + " sectors)";
    if (!asked) {
      report_.checked.push_back(line);
      if (here.empty() && !plan.fitsOneLayer)
        Add(false, "layer-break", "", -1, -1,
            "no cell of a title starts on a 16-sector block where layer 0 may end: a burner must break the "
            "layers inside a cell, where some players stop");
      return;
    }
    const std::int64_t n = request_.layerBreak;
    for (const std::size_t i : here) result.givenUsable = result.givenUsable || plan.candidates[i].breakSector == n;
    report_.checked.push_back(line + ", and the break at sector " + Count(n));
    if (result.givenUsable) return;
    std::string why;
    if (n % 16 != 0)
      why = "it is not a multiple of 16";
    else if (n > result.layer0Capacity)
      why = "layer 0 holds only " + Count(result.layer0Capacity) + " sectors";
    else if (total - n > n)
      why = "layer 1 would hold " + Count(total - n) + " sectors, more than layer 0";
    else {
      why = "no cell of a title where a break may lie starts there";
      for (const BreakCandidate& c : plan.candidates)
        if (c.breakSector == n && c.shift == 0 && !c.refusal.empty()) why = "it is " + c.refusal;
    }
    std::string nearest;
    std::vector<std::int64_t> sectors;
    for (const std::size_t i : here) sectors.push_back(plan.candidates[i].breakSector);
    std::sort(sectors.begin(), sectors.end(),
              [n](std::int64_t a, std::int64_t b) { return std::llabs(a - n) < std::llabs(b - n); });
    for (std::size_t i = 0; i < sectors.size() && i < 3; ++i) nearest += (i ? ", " : "") + Count(sectors[i]);
    Add(true, "layer-break", "", -1, n,
        "a layer break at sector " + Count(n) + " is not usable: " + why +
            (nearest.empty() ? "; no sector of this image is" : "; the nearest usable ones: " + nearest));
  }

  void CheckPlacement(quarn::burner::IVideoDVD* dvd, std::int64_t origin, std::int32_t* titleSets) {
    std::uint32_t count = 0;
    quarn::burner::GetNamedFileStarts(dvd, nullptr, 0, &count);
    std::vector<quarn::burner::NamedFileStart> starts(count);
    quarn::burner::GetNamedFileStarts(dvd, starts.data(), count, &count);
    std::size_t compared = 0;
    for (std::uint32_t i = 0; i < count && i < starts.size(); ++i) {
      const quarn::burner::NamedFileStart& named = starts[i];
      *titleSets = std::max(*titleSets, named.titleSet);
      const std::int64_t at = Start(named.file);
      if (at < 0) continue;
      ++compared;
      const std::int64_t actual = at - origin;
      if (!quarn::burner::CompareNamedStart(&named, actual, nullptr)) continue;
      Add(Severe(quarn::burner::FindingKind::FileMoved), Check(quarn::burner::FindingKind::FileMoved),
          "/VIDEO_TS/" + std::string(named.file), named.sector, actual,
          std::string(named.file) + " starts at sector " + std::to_string(actual) + ", " + named.namedBy + " names " +
              std::to_string(named.sector) + " (from VIDEO_TS.IFO's first sector, image sector " +
              std::to_string(origin) + "): a player reads " + std::to_string(named.sector - actual) + " sectors off");
    }
    report_.checked.push_back(std::to_string(compared) + " file starts against the sectors the information files name");
  }

  void CheckBackups(std::int32_t titleSets) {
    std::size_t pairs = 0;
    for (std::int32_t set = 0; set <= titleSets; ++set) {
      const std::string stem = InformationStem(set);
      const std::string ifoName = stem + ".IFO";
      const std::string bupName = stem + ".BUP";
      const VerifyFile* ifo = File("/VIDEO_TS/" + ifoName);
      const VerifyFile* bup = File("/VIDEO_TS/" + bupName);
      if (ifo == nullptr || bup == nullptr) continue;
      ++pairs;
      // Information files are small by rule (a few MiB at most); a larger one was refused by the layout.
      constexpr std::int64_t kLimit = std::int64_t{64} << 20;
      std::vector<std::uint8_t> a;
      std::vector<std::uint8_t> b;
      if (!ReadFile(*ifo, kLimit, &a) || !ReadFile(*bup, kLimit, &b)) {
        Add(true, "read", bup->path, -1, -1, "the image could not be read at " + ifoName + " or " + bupName);
        continue;
      }
      quarn::burner::BackupComparison comparison{};
      quarn::burner::CompareBackupCopy(a.data(), static_cast<std::int64_t>(a.size()), b.data(),
                                       static_cast<std::int64_t>(b.size()), &comparison);
      if (comparison.equal == 0) {
        const std::int64_t at = comparison.firstDifference;
        Add(Severe(quarn::burner::FindingKind::BackupDiffers), Check(quarn::burner::FindingKind::BackupDiffers),
            bup->path, static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size()),
            at < 0 ? bupName + " is " + std::to_string(b.size()) + " bytes, " + ifoName + " " +
                         std::to_string(a.size()) + ": a player that falls back on the backup copy reads another disc"
                   : bupName + " differs from " + ifoName + " from byte " + std::to_string(at) +
                         ": a player that falls back on the backup copy reads another disc");
      }
      if (!ifo->extents.empty() && !bup->extents.empty()) {
        const std::int64_t bupFirst = bup->extents.front().sector;
        if (quarn::burner::BackupSharesBlock(ifo->extents.front().sector, ifo->bytes, bupFirst))
          Add(Severe(quarn::burner::FindingKind::BackupSharesBlock),
              Check(quarn::burner::FindingKind::BackupSharesBlock), bup->path, -1, bupFirst,
              ifoName + " and " + bupName + " share the 16-sector block at image sector " +
                  std::to_string(bupFirst / 16 * 16) + ": one damaged block loses both copies");
      }
    }
    report_.checked.push_back(std::to_string(pairs) +
                              " information files against their backup copies, byte by byte and block by block");
  }

  void CheckNavigationPacks(quarn::burner::IVideoDVD* dvd, std::int64_t origin) {
    std::uint32_t count = 0;
    quarn::burner::GetVideoUnitStarts(dvd, nullptr, 0, &count);
    std::vector<quarn::burner::VideoUnitStart> units(count);
    quarn::burner::GetVideoUnitStarts(dvd, units.data(), count, &count);
    units.resize(std::min<std::size_t>(count, units.size()));
    // In disc order, so that the reads go forward.
    std::vector<std::size_t> order(units.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return units[x].sector < units[y].sector; });
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> misses;  // (title set, menu) => count
    std::uint8_t sector[kSectorSize];
    std::map<std::int64_t, bool> seen;  // image sector => holds a navigation pack
    for (const std::size_t i : order) {
      const quarn::burner::VideoUnitStart& unit = units[i];
      const std::int64_t at = origin + unit.sector;
      auto known = seen.find(at);
      if (known == seen.end())
        known = seen.emplace(at, at < report_.imageSectors && image_->ReadSectors(at, 1, sector) &&
                                     quarn::burner::IsNavigationPackSector(sector, kSectorSize))
                    .first;
      if (known->second) continue;
      std::size_t& missed = misses[{unit.titleSet, unit.menu}];
      if (missed++ >= kToldPerMap) continue;
      const std::string ifo = InformationStem(unit.titleSet) + ".IFO";
      Add(Severe(quarn::burner::FindingKind::NoNavigationPack), Check(quarn::burner::FindingKind::NoNavigationPack),
          "/VIDEO_TS/" + ifo, -1, unit.sector,
          "entry " + std::to_string(unit.entry) + " of " + ifo + "'s " + (unit.menu ? "menu" : "title") +
              " VOBU address map names sector " + std::to_string(unit.sector) + " (image sector " + std::to_string(at) +
              "), which holds no navigation pack");
    }
    for (const auto& entry : misses) {
      if (entry.second <= kToldPerMap) continue;
      const std::string ifo = InformationStem(entry.first.first) + ".IFO";
      Add(Severe(quarn::burner::FindingKind::NoNavigationPack), Check(quarn::burner::FindingKind::NoNavigationPack),
          "/VIDEO_TS/" + ifo, -1, static_cast<std::int64_t>(entry.second),
          std::to_string(entry.second - kToldPerMap) + " more entries of " + ifo + "'s " +
              (entry.first.second ? "menu" : "title") + " VOBU address map miss their navigation packs");
    }
    report_.checked.push_back(std::to_string(units.size()) + " VOBU addresses, each on a navigation pack");
  }

  void CompareWithFolder(const std::string& given) {
    std::string note;
    const std::filesystem::path folder = std::filesystem::u8path(FolderToLayOut(given, &note));
    std::error_code error;
    std::set<std::string> onDisk;
    std::filesystem::recursive_directory_iterator it(folder, error);
    if (error) {
      Add(true, "against", "", -1, -1, "the folder " + given + " cannot be read: " + error.message());
      return;
    }
    for (; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      if (!it->is_regular_file(error)) continue;
      onDisk.insert("/" + it->path().lexically_relative(folder).generic_u8string());
    }
    std::size_t same = 0;
    std::vector<std::uint8_t> mine;
    std::vector<char> theirs;
    for (const VerifyFile& file : report_.files) {
      if (onDisk.erase(file.path) == 0) {
        Add(true, "against", file.path, -1, -1, file.path + " is in the image but not in " + given);
        continue;
      }
      std::ifstream in(folder / std::filesystem::u8path(file.path.substr(1)), std::ios::binary);
      const std::string difference = CompareFile(file, in, &mine, &theirs);
      if (difference.empty())
        ++same;
      else
        Add(true, "against", file.path, -1, -1, file.path + " " + difference);
    }
    for (const std::string& path : onDisk)
      Add(true, "against", path, -1, -1, path + " is in " + given + " but not in the image");
    report_.checked.push_back("every file byte by byte against " + given + " (" + std::to_string(same) + " equal)");
  }

  // "" when the image's file holds the bytes of `in`, else how it differs.
  std::string CompareFile(const VerifyFile& file, std::ifstream& in, std::vector<std::uint8_t>* mine,
                          std::vector<char>* theirs) {
    if (!in) return "cannot be read from the folder";
    constexpr std::uint32_t kChunkSectors = 512;
    std::int64_t offset = 0;
    for (const VerifyExtent& extent : file.extents) {
      for (std::int64_t done = 0; done < extent.bytes;) {
        const std::int64_t take =
            std::min<std::int64_t>(extent.bytes - done, std::int64_t{kChunkSectors} * kSectorBytes);
        const auto sectors = static_cast<std::uint32_t>(SectorsOf(take));
        mine->resize(static_cast<std::size_t>(sectors * kSectorBytes));
        if (!image_->ReadSectors(extent.sector + done / kSectorBytes, sectors, mine->data()))
          return "cannot be read from the image at byte " + std::to_string(offset);
        theirs->resize(static_cast<std::size_t>(take));
        in.read(theirs->data(), take);
        if (in.gcount() != take) return "is longer in the image than in the folder";
        if (std::memcmp(mine->data(), theirs->data(), static_cast<std::size_t>(take)) != 0) {
          const auto at = std::mismatch(theirs->begin(), theirs->end(), reinterpret_cast<const char*>(mine->data()));
          return "differs from the folder's copy from byte " + std::to_string(offset + (at.first - theirs->begin()));
        }
        done += take;
        offset += take;
      }
    }
    if (in.peek() != std::char_traits<char>::eof()) return "is shorter in the image than in the folder";
    return "";
  }

  VerifyReport& report_;
  IDiscImage* image_;
  const VerifyRequest& request_;
  std::map<std::string, std::size_t> byPath_;
};

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return Thousands(count) + " " + (count == 1 ? one : many);
}

}  // namespace

VerifyReport VerifyImage(const std::string& image, const VerifyRequest& request) {
  VerifyReport report;
  report.image = image;
  quarn::Ref<IDiscImage> reader = quarn::Ref<IDiscImage>::Adopt(quarn::burner::Library::CreateDiscImage());
  if (!reader->Open(image.c_str())) {
    report.failure = reader->GetOpenErrorText();
    if (report.failure.empty()) report.failure = "it holds no file system this reader knows";
    return report;
  }
  report.readable = true;
  Verifier(&report, reader.get(), request).Run();
  report.bytesRead = reader->GetBytesRead();
  return report;
}

std::string RenderVerifyReport(const VerifyReport& report) {
  std::ostringstream out;
  std::string sides;
  for (const std::string& side : report.fileSystems) sides += (sides.empty() ? "" : ", ") + side;
  out << Printable(report.image) << ": " << (sides.empty() ? "no file system" : sides) << ", "
      << Plural(static_cast<std::uint64_t>(report.imageSectors), "sector", "sectors");
  if (report.volumeSectors >= 0 && report.volumeSectors != report.imageSectors)
    out << " (the volume declares " << Count(report.volumeSectors) << ")";
  out << "\nchecked:\n";
  for (const std::string& checked : report.checked) out << "  " << Printable(checked) << "\n";
  if (report.dualLayer && !report.layerBreak.usable.empty()) {
    out << "layer breaks this image allows (best first):\n";
    const auto& usable = report.layerBreak.usable;
    for (std::size_t i = 0; i < usable.size() && i < 5; ++i)
      out << "  sector " << Count(usable[i].breakSector) << ": " << DescribeCell(usable[i].cell) << "\n";
    if (usable.size() > 5) out << "  and " << usable.size() - 5 << " more\n";
  }
  for (const VerifyFinding& f : report.findings)
    out << (f.error ? "error: " : "warning: ") << Printable(f.text) << " [" << f.check << "]\n";
  const std::uint64_t errors = report.errors();
  out << (errors == 0 ? "good DVD-Video image" : "the image will not play correctly") << ": "
      << Plural(errors, "error", "errors") << ", " << Plural(report.warnings(), "warning", "warnings") << "; read "
      << Thousands(report.bytesRead) << " bytes of the image\n";
  return out.str();
}

std::string RenderVerifyJson(const VerifyReport& report) {
  std::ostringstream out;
  out << "{\"image\": " << JsonString(report.image)
      << ", \"ok\": " << (report.readable && report.errors() == 0 ? "true" : "false");
  if (!report.readable) {
    out << ", \"error\": " << JsonString(report.failure) << "}\n";
    return out.str();
  }
  out << ", \"filesystems\": [";
  for (std::size_t i = 0; i < report.fileSystems.size(); ++i)
    out << (i ? ", " : "") << JsonString(report.fileSystems[i]);
  out << "], \"image_sectors\": " << report.imageSectors << ", \"volume_sectors\": "
      << (report.volumeSectors < 0 ? std::string("null") : std::to_string(report.volumeSectors))
      << ", \"bytes_read\": " << report.bytesRead << ", \"checked\": [";
  for (std::size_t i = 0; i < report.checked.size(); ++i) out << (i ? ", " : "") << JsonString(report.checked[i]);
  out << "], \"findings\": [";
  const auto number = [](std::int64_t value) { return value < 0 ? std::string("null") : std::to_string(value); };
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const VerifyFinding& f = report.findings[i];
    out << (i ? ", " : "") << "{\"severity\": \"" << (f.error ? "error" : "warning")
        << "\", \"check\": " << JsonString(f.check) << ", \"file\": " << (f.file.empty() ? "null" : JsonString(f.file))
        << ", \"expected\": " << number(f.expected) << ", \"actual\": " << number(f.actual)
        << ", \"text\": " << JsonString(f.text) << "}";
  }
  out << "], \"layer_break\": ";
  if (!report.dualLayer) {
    out << "null";
  } else {
    const VerifyLayerBreak& lb = report.layerBreak;
    out << "{\"medium\": " << JsonString(lb.medium) << ", \"layer0_sectors\": " << lb.layer0Capacity
        << ", \"given\": " << number(lb.given) << ", \"given_usable\": "
        << (lb.given < 0     ? "null"
            : lb.givenUsable ? "true"
                             : "false")
        << ", \"candidates\": [";
    for (std::size_t i = 0; i < lb.usable.size(); ++i) {
      const quarn::burner::LayerBreakCandidate& c = lb.usable[i].cell;
      out << (i ? ", " : "") << "{\"sector\": " << lb.usable[i].breakSector << ", \"title_set\": " << c.titleSet
          << ", \"title\": " << c.title << ", \"chapter\": " << c.chapter << ", \"cell\": " << c.cell
          << ", \"start_ms\": " << c.startMilliseconds << ", \"preferred\": " << (c.preferred ? "true" : "false")
          << "}";
    }
    out << "]}";
  }
  out << ", \"files\": [";
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    const VerifyFile& file = report.files[i];
    out << (i ? ", " : "") << "{\"path\": " << JsonString(file.path) << ", \"bytes\": " << file.bytes
        << ", \"extents\": [";
    for (std::size_t e = 0; e < file.extents.size(); ++e)
      out << (e ? ", " : "") << "{\"sector\": " << file.extents[e].sector << ", \"bytes\": " << file.extents[e].bytes
          << "}";
    out << "]}";
  }
  out << "]}\n";
  return out.str();
}

int RunVerify(const Options& options) {
  VerifyRequest request;
  request.against = options.against;
  Medium medium = Medium::Dvd5;
  if (ParseMedium(options.media, &medium) && IsDualLayer(medium)) {
    request.dualLayer = true;
    request.medium = MediumName(medium);
    request.layer0Capacity =
        options.layer0Sectors > 0 ? options.layer0Sectors : static_cast<std::int64_t>(InfoOf(medium).layer0Sectors);
  }
  request.layerBreak = options.layerBreak;
  const std::string& image = options.folder;
  const bool json = options.json;
  const bool strict = options.strict;
  const VerifyReport report = VerifyImage(image, request);
  if (!report.readable) {
    if (json) std::cout << RenderVerifyJson(report);
    std::cerr << "videodvd: cannot read '" << Printable(image) << "': " << Printable(report.failure) << "\n";
    return kExitUsage;
  }
  std::cout << (json ? RenderVerifyJson(report) : RenderVerifyReport(report));
  if (report.errors() > 0) return kExitRefused;
  if (strict && report.warnings() > 0) {
    if (!json) std::cerr << "videodvd: --strict: the image has warnings\n";
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace videodvd_tool
