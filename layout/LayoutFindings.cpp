// The findings of a successful build. The first kind: does every file of
// VIDEO_TS start where its information file names it, counted as a writer lays
// the result tree out?
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fileaccess/TextConversion.h"
#include "ifo/BigEndian.h"
#include "ifo/C_ADT.h"
#include "ifo/VOBU_ADMAP.h"
#include "io/StringUtil.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/Sector.h"

using quarn::burner::IDataFile;
using quarn::burner::kSectorSize;

namespace {

// The sectors a writer gives `bytes`: whole sectors, the last one partly used.
std::int64_t WrittenSectors(std::int64_t bytes) { return bytes > 0 ? (bytes + kSectorSize - 1) / kSectorSize : 0; }

// `name` as readers that match without regard to case, and the ISO 9660 names
// of level 1 (8 + 3 characters), see it: upper case, its base and extension cut.
std::string ReaderForm(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.size() > 8) base.resize(8);
  if (extension.size() > 3) extension.resize(3);
  std::string form = extension.empty() ? base : base + "." + extension;
  for (char& c : form)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return form;
}

void CopyName(char (&field)[32], const std::string& name) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, name.c_str(), sizeof field - 1);
}

}  // namespace

void VideoDVD::NoteNamedStart(IDataFile* file, std::int32_t titleSet, std::int64_t sector, bool byEnd,
                              std::string namedBy) {
  if (file == nullptr) return;
  namedStarts_.push_back(NamedStart{file, titleSet, sector, byEnd, std::move(namedBy)});
}

std::int64_t VideoDVD::TitleSetBase(std::int32_t titleSet) const {
  const auto set = static_cast<std::size_t>(titleSet);
  if (titleSet < 0 || set > titleSetStarts_.size()) return -1;
  // Title set starts are unsigned sector fields; the sums are made in 64 bits.
  return titleSet == 0 ? 0 : std::int64_t{static_cast<std::uint32_t>(titleSetStarts_[set - 1])};
}

bool VideoDVD::ResolveStart(const NamedStart& named, std::int64_t* sector) const {
  const std::int64_t base = TitleSetBase(named.titleSet);
  if (base < 0) return false;
  *sector = base + named.sector;
  if (named.byEnd) {
    const std::int64_t own = WrittenSectors(named.node->GetSize());
    // A backup copy longer than its whole title set is named nowhere.
    if (*sector < own) return false;
    *sector -= own;
  }
  return true;
}

std::vector<quarn::burner::NamedFileStart> VideoDVD::NamedFileStarts() const {
  std::vector<quarn::burner::NamedFileStart> starts;
  if (lastError_ != quarn::burner::NoError) return starts;
  for (const NamedStart& named : namedStarts_) {
    quarn::burner::NamedFileStart start{};
    if (!ResolveStart(named, &start.sector)) continue;
    CopyName(start.file, named.node->GetName());
    CopyName(start.namedBy, named.namedBy);
    start.titleSet = named.titleSet;
    starts.push_back(start);
  }
  return starts;
}

std::size_t VideoDVD::VideoUnitStarts(quarn::burner::VideoUnitStart* out, std::size_t capacity) const {
  if (lastError_ != quarn::burner::NoError || records_.empty()) return 0;
  return ModelVideoUnitStarts(model_, titleSetStarts_, out, capacity);
}

std::size_t VideoDVD::VideoUnitPacks(std::uint8_t* out, std::size_t capacity) const {
  const std::size_t count = VideoUnitStarts(nullptr, 0);
  if (capacity == 0) return count;
  std::vector<quarn::burner::VideoUnitStart> units(count);
  VideoUnitStarts(units.data(), units.size());
  for (std::size_t i = 0; i < count && i < capacity; ++i) {
    const auto map = unitPacks_.find({units[i].titleSet, units[i].menu});
    const auto entry = static_cast<std::size_t>(units[i].entry - 1);
    out[i] = map != unitPacks_.end() && entry < map->second.size() ? map->second[entry] : 0;
  }
  return count;
}

void VideoDVD::NoteFinding(quarn::burner::FindingKind kind, std::int32_t titleSet, std::int32_t item,
                           const std::string& file, const std::string& namedBy, std::int64_t actual,
                           std::int64_t expected) {
  quarn::burner::LayoutFinding finding{};
  finding.kind = kind;
  finding.titleSet = titleSet;
  finding.item = item;
  CopyName(finding.file, file);
  CopyName(finding.namedBy, namedBy);
  finding.actual = actual;
  finding.expected = expected;
  findings_.push_back(finding);
}

void VideoDVD::CheckVideoAddresses(const C_ADT* cells, const VOBU_ADMAP* vobus, std::int32_t number,
                                   const std::string& ifoName, std::int32_t videoSectors, const std::string& menuFile) {
  // Cells and VOBUs count sectors from the first sector of their video objects;
  // one that lies past their end sends a player to another file's bytes or to
  // nothing. Only the first of each is reported: one missing file moves them all.
  const auto run = static_cast<std::uint32_t>(videoSectors);
  const auto note = [&](quarn::burner::FindingKind kind, std::size_t index, std::uint32_t sector) {
    NoteFinding(kind, number, static_cast<std::int32_t>(index + 1), ifoName, ifoName, sector, run);
    CopyName(findings_.back().cause, menuFile);
  };
  if (cells != nullptr) {
    for (std::size_t i = 0; i < cells->cells.size(); ++i) {
      const std::uint32_t last = FromBigEndian32(cells->cells[i].cell_last_sector);
      if (last >= run) {
        note(quarn::burner::FindingKind::CellOutsideVideo, i, last);
        break;
      }
    }
  }
  if (vobus != nullptr) {
    for (std::size_t i = 0; i < vobus->entries.size(); ++i) {
      const std::uint32_t start = FromBigEndian32(vobus->entries[i].vobu_start_sector);
      if (start >= run) {
        note(quarn::burner::FindingKind::VobuOutsideVideo, i, start);
        break;
      }
    }
  }
}

void VideoDVD::CheckTitlePointers() {
  const auto count = static_cast<std::uint32_t>(titleSetStarts_.size());
  for (std::size_t i = 0; i < titlePointers_.size(); ++i) {
    const TitlePointer& title = titlePointers_[i];
    const auto item = static_cast<std::int32_t>(i + 1);
    // The layout numbers title sets by the order of their starts; a player
    // opens a title's title set by the number the title gives.
    if (title.titleSet < 1 || title.titleSet > count) {
      NoteFinding(quarn::burner::FindingKind::TitleSetUnknown, -1, item, "VIDEO_TS.IFO", "VIDEO_TS.IFO", title.titleSet,
                  count);
      continue;
    }
    const auto where = static_cast<std::uint32_t>(titleSetStarts_[title.titleSet - 1]);
    if (where != title.start) {
      char name[32];
      std::snprintf(name, sizeof name, "VTS_%02u_0.IFO", title.titleSet);
      NoteFinding(quarn::burner::FindingKind::TitleSetElsewhere, static_cast<std::int32_t>(title.titleSet), item, name,
                  "VIDEO_TS.IFO", title.start, where);
    }
  }
}

void VideoDVD::FindMisplacedFiles() {
  comparedStarts_ = 0;
  if (records_.empty()) return;
  const std::string path = ToUtf8(u"/VIDEO_TS");
  quarn::Ref<IDataFile> folder = quarn::Ref<IDataFile>::Adopt(records_.front().node->FindByPath(path.c_str(), 0));
  if (!folder) return;

  // Where each file of VIDEO_TS starts in the result tree, by its node, and
  // the files in order; the starts are the plan's own (ResultFileStarts).
  const std::vector<quarn::burner::ResultFileStart> starts = ResultFileStarts();
  struct Placed {
    std::int64_t start;
    std::size_t position;
  };
  std::map<const IDataFile*, Placed> placed;
  std::vector<IDataFile*> files;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> byName;  // name => (start, bytes)
  bool hasManager = false;  // VIDEO_TS.IFO, from whose first sector the starts count
  quarn::burner::IDataFileList* children = folder->GetChildren();
  std::size_t k = 0;
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    const quarn::burner::ResultFileStart& start = starts.at(k++);
    if (start.folder != 0 || start.filler != 0) continue;
    placed[child.get()] = Placed{start.start, files.size()};
    files.push_back(child.get());
    byName.emplace(child->GetName(), std::make_pair(start.start, start.bytes));
    if (std::strcmp(child->GetName(), "VIDEO_TS.IFO") == 0) hasManager = true;
  }
  if (!hasManager) return;
  FindBackupBlocks(byName);

  for (const NamedStart& named : namedStarts_) {
    const auto it = placed.find(named.node);
    if (it == placed.end()) continue;
    std::int64_t sector = 0;
    if (!ResolveStart(named, &sector)) continue;
    ++comparedStarts_;
    if (it->second.start == sector) continue;

    quarn::burner::LayoutFinding finding{};
    finding.kind = quarn::burner::FindingKind::FileMoved;
    finding.titleSet = named.titleSet;
    CopyName(finding.file, named.node->GetName());
    CopyName(finding.namedBy, named.namedBy);
    finding.actual = it->second.start;
    finding.expected = sector;
    // The nearest earlier file that is not a whole number of sectors shifts everything after it.
    for (std::size_t i = it->second.position; i-- > 0;) {
      const std::int64_t bytes = files[i]->GetSize();
      if (bytes % kSectorSize != 0) {
        CopyName(finding.cause, files[i]->GetName());
        finding.causeBytes = bytes;
        break;
      }
    }
    findings_.push_back(finding);
  }
}

void VideoDVD::FindAmbiguousNames() {
  if (records_.empty()) return;
  const std::string path = ToUtf8(u"/VIDEO_TS");
  quarn::Ref<IDataFile> folder = quarn::Ref<IDataFile>::Adopt(records_.front().node->FindByPath(path.c_str(), 0));
  if (!folder) return;
  std::set<std::string> dvdFiles;
  std::vector<std::string> others;
  quarn::burner::IDataFileList* children = folder->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child || child->GetSourceKind() == quarn::burner::kSourceKindFiller) continue;
    const std::string name = child->GetName();
    if (ComputeOrderKey(ToWide(name.c_str()), u"VIDEO_TS", 2) != 0)
      dvdFiles.insert(name);
    else
      others.push_back(name);
  }
  for (const std::string& other : others) {
    // Taken for a DVD-Video file that is there, or for one that is not: either
    // way a reader finds a file of the disc that its information files do not describe.
    const std::string form = ReaderForm(other);
    if (dvdFiles.count(form) == 0 && ComputeOrderKey(ToWide(form.c_str()), u"VIDEO_TS", 2) == 0) continue;
    quarn::burner::LayoutFinding finding{};
    finding.kind = quarn::burner::FindingKind::AmbiguousName;
    finding.titleSet = -1;
    CopyName(finding.file, other);
    CopyName(finding.cause, form);
    findings_.push_back(finding);
  }
}

void VideoDVD::FindAmbiguousRootNames() {
  if (records_.empty()) return;
  // The children of the root, in disc order, whose names are VIDEO_TS or
  // AUDIO_TS without regard to case; the layout takes the first one named
  // exactly so, as a look-up by path does.
  std::map<std::string, std::vector<quarn::Ref<IDataFile>>> byForm;
  quarn::burner::IDataFileList* children = records_.front().node->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child || child->GetSourceKind() == quarn::burner::kSourceKindFiller) continue;
    std::string form = child->GetName();
    for (char& c : form)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (form == "VIDEO_TS" || form == "AUDIO_TS") byForm[form].push_back(std::move(child));
  }
  for (const auto& entry : byForm) {
    const std::string& form = entry.first;
    const auto& nodes = entry.second;
    if (nodes.size() < 2) continue;
    const auto taken = std::find_if(nodes.begin(), nodes.end(),
                                    [&](const quarn::Ref<IDataFile>& node) { return node->GetName() == form; });
    for (auto node = nodes.begin(); node != nodes.end(); ++node) {
      if (node == taken) continue;
      // Without one named exactly so, each is told beside another of them.
      const auto beside = taken != nodes.end() ? taken : node == nodes.begin() ? node + 1 : nodes.begin();
      NoteFinding(quarn::burner::FindingKind::AmbiguousRootName, -1, 0, (*node)->GetName(), "",
                  (*node)->IsFolder() ? 1 : 0, 0);
      CopyName(findings_.back().cause, (*beside)->GetName());
    }
  }
}

namespace quarn::burner {

namespace {

// Copies the first min(all, capacity) of `all` out, as the list functions of the header say.
template <typename Record>
bool CopyOut(IVideoDVD* dvd, std::vector<Record> (VideoDVD::*list)() const, Record* out, std::uint32_t capacity,
             std::uint32_t* count) {
  if (dvd == nullptr || count == nullptr) return false;
  const auto* object = dynamic_cast<VideoDVD*>(dvd);
  if (object == nullptr) return false;
  const std::vector<Record> all = (object->*list)();
  *count = static_cast<std::uint32_t>(all.size());
  for (std::uint32_t i = 0; i < capacity && i < all.size() && out != nullptr; ++i) out[i] = all[i];
  return true;
}

}  // namespace

bool GetNamedFileStarts(IVideoDVD* dvd, NamedFileStart* starts, std::uint32_t capacity, std::uint32_t* count) {
  return CopyOut(dvd, &VideoDVD::NamedFileStarts, starts, capacity, count);
}

bool GetVideoUnitStarts(IVideoDVD* dvd, VideoUnitStart* starts, std::uint32_t capacity, std::uint32_t* count) {
  // Straight into the caller's array: the maps may name millions of units.
  if (dvd == nullptr || count == nullptr) return false;
  const auto* object = dynamic_cast<VideoDVD*>(dvd);
  if (object == nullptr) return false;
  *count = static_cast<std::uint32_t>(object->VideoUnitStarts(starts, starts != nullptr ? capacity : 0));
  return true;
}

bool GetResultFileStarts(IVideoDVD* dvd, ResultFileStart* starts, std::uint32_t capacity, std::uint32_t* count) {
  return CopyOut(dvd, &VideoDVD::ResultFileStarts, starts, capacity, count);
}

bool GetLayoutFindings(IVideoDVD* dvd, LayoutFinding* findings, std::uint32_t capacity, std::uint32_t* count,
                       std::uint32_t* compared) {
  if (!CopyOut(dvd, &VideoDVD::findings, findings, capacity, count)) return false;
  if (compared != nullptr) *compared = dynamic_cast<VideoDVD*>(dvd)->comparedStarts();
  return true;
}

bool GetVideoUnitPacks(IVideoDVD* dvd, std::uint8_t* found, std::uint32_t capacity, std::uint32_t* count) {
  if (dvd == nullptr || count == nullptr) return false;
  const auto* object = dynamic_cast<VideoDVD*>(dvd);
  if (object == nullptr) return false;
  *count = static_cast<std::uint32_t>(object->VideoUnitPacks(found, found != nullptr ? capacity : 0));
  return true;
}

bool GetNavigationPacksRead(IVideoDVD* dvd, std::uint64_t* count) {
  if (dvd == nullptr || count == nullptr) return false;
  const auto* object = dynamic_cast<VideoDVD*>(dvd);
  if (object == nullptr) return false;
  *count = object->navigationPacksRead();
  return true;
}

}  // namespace quarn::burner
