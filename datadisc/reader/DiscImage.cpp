#include "datadisc/reader/DiscImage.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "datadisc/reader/ImageFileStream.h"
#include "datadisc/reader/Iso9660Reader.h"
#include "datadisc/reader/UdfReader.h"
#include "datadisc/tree/DataFile.h"
#include "datadisc/tree/SystemError.h"
#include "datadisc/tree/Text.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

namespace {

using burner::DiscImageExtent;
using burner::kSectorSize;

constexpr std::size_t kUdf = 0, kIso = 1, kJoliet = 2;

std::int64_t SectorsOf(std::int64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

// Extents as runs of consecutive sectors, so that two sides that cut one run
// into extents of different lengths (UDF at 1 GiB, ISO 9660 at 4 GiB) compare equal.
std::vector<DiscImageExtent> Runs(const std::vector<DiscImageExtent>& extents) {
  std::vector<DiscImageExtent> runs;
  for (const DiscImageExtent& e : extents) {
    if (e.bytes == 0) continue;
    if (!runs.empty() && runs.back().sector >= 0 && e.sector >= 0 && runs.back().bytes % kSectorSize == 0 &&
        runs.back().sector + runs.back().bytes / kSectorSize == e.sector) {
      runs.back().bytes += e.bytes;
    } else {
      runs.push_back(e);
    }
  }
  return runs;
}

// A path as ISO 9660 compares it: its names in upper case.
std::string Folded(const std::string& path) {
  std::string folded = path;
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace

void DiscImage::Reset() {
  source_.reset();
  openError_.clear();
  fileSystems_ = 0;
  imageSectors_ = 0;
  volumeSectors_ = -1;
  findings_ = ReadFindings();
  metadataUnreadable_ = false;
  readError_ = platform::kSuccess;
  const std::uint32_t bits[3] = {burner::kDiscFileSystemUdf, burner::kDiscFileSystemIso9660,
                                 burner::kDiscFileSystemJoliet};
  const char* names[3] = {"UDF", "ISO 9660", "Joliet"};
  for (std::size_t i = 0; i < 3; ++i) {
    sides_[i] = Side();
    sides_[i].bit = bits[i];
    sides_[i].name = names[i];
  }
  primary_ = 0;
  root_.Reset();
  streamBudget_.reset();
  budgetNoted_ = false;
}

bool DiscImage::Open(const char* path) {
  Reset();
  if (path == nullptr) {
    openError_ = "No image path was given";
    return false;
  }
  std::string why;
  std::shared_ptr<ImageSource> source = OpenImageFile(path, &why);
  if (!source) {
    openError_ = why;
    return false;
  }
  return OpenSource(std::move(source), path);
}

bool DiscImage::OpenSource(std::shared_ptr<ImageSource> source, const std::string& name) {
  Reset();
  source_ = std::move(source);
  imageSectors_ = source_->size() / kSectorSize;
  MetadataReader reader(*source_, findings_);
  const IsoVolume iso = ReadIso9660(reader, findings_, &sides_[kIso].read, &sides_[kJoliet].read);
  const std::size_t unreadByIso = reader.unreadableCount();
  const UdfVolume udf = ReadUdf(reader, findings_, iso.volumeSectors, &sides_[kUdf].read);
  // A side that met sectors it could not read may lack files that lie behind them.
  const bool complete[3] = {reader.unreadableCount() == unreadByIso, unreadByIso == 0, unreadByIso == 0};
  for (const Side& side : sides_) {
    if (side.read.found) fileSystems_ |= side.bit;
  }
  volumeSectors_ = iso.found ? iso.volumeSectors : udf.partitionEnd;
  metadataUnreadable_ = reader.anyUnreadable();
  if (fileSystems_ == 0) {
    // Sectors that cannot be read hold nothing this reader can judge, a file system neither.
    openError_ =
        metadataUnreadable_
            ? SystemFailureText(reader.firstReadError(), "Cannot read the image " + failure::Quote(name) +
                                                             " at sector " + std::to_string(reader.firstUnreadable()))
            : "The image " + failure::Quote(name) + " holds no UDF or ISO 9660 file system this reader knows";
    return false;
  }
  if (volumeSectors_ > imageSectors_) {
    findings_.Add("image-short", "", -1, volumeSectors_, imageSectors_);
  } else if (iso.found && volumeSectors_ < imageSectors_) {
    const std::int64_t reach = FilesReach();
    if (reach > volumeSectors_) {
      // A reader that trusts the volume's size stops before the last files.
      findings_.Add("iso-volume-short", "", volumeSectors_, volumeSectors_, reach);
    } else {
      // Data past the volume (error-correction data, padding) is harmless to a player.
      findings_.Add("trailing-data", "", volumeSectors_, volumeSectors_, imageSectors_);
    }
  }
  // The files come from a side read in full where there is one, so that a
  // sector that could not be read does not hide a file the other sides give.
  for (const bool whole : {true, false}) {
    for (std::size_t i : {kUdf, kJoliet, kIso}) {
      if (primary_ == 0 && sides_[i].read.found && (complete[i] || !whole)) primary_ = sides_[i].bit;
    }
  }
  for (Side& side : sides_) {
    for (std::size_t i = 0; i < side.read.entries.size(); ++i) {
      if (side.read.entries[i].isFolder) continue;
      side.files.push_back(SideFile{static_cast<std::int32_t>(i), side.bit, -1});
    }
  }
  Side& primary = *SideOf(primary_);
  for (Side& side : sides_) {
    if (&side != &primary && side.read.found) Compare(side);
  }
  CheckExtents();
  CheckOverlaps();
  return true;
}

DiscImage::Side* DiscImage::SideOf(std::uint32_t fileSystem) {
  for (Side& side : sides_) {
    if (side.bit == fileSystem) return &side;
  }
  return nullptr;
}

void DiscImage::Compare(Side& other) {
  Side& primary = *SideOf(primary_);
  const bool folded = other.bit == burner::kDiscFileSystemIso9660;
  std::vector<std::int32_t> matchOf(primary.files.size(), -1);  // primary file => other file
  // First by path (ISO 9660 names in upper case), then by where the data lies:
  // ISO 9660 records "Liner notes.pdf" as LINER_NO.PDF, Joliet cuts long names.
  std::map<std::string, std::int32_t> byPath;
  std::map<std::int64_t, std::int32_t> byStart;
  for (std::size_t i = 0; i < other.files.size(); ++i) {
    const ReadEntry& e = other.read.entries[static_cast<std::size_t>(other.files[i].entry)];
    byPath.emplace(folded ? Folded(e.path) : e.path, static_cast<std::int32_t>(i));
    if (!e.extents.empty() && e.bytes > 0) byStart.emplace(e.extents[0].sector, static_cast<std::int32_t>(i));
  }
  auto take = [&](std::size_t p, std::int32_t o) {
    matchOf[p] = o;
    other.files[static_cast<std::size_t>(o)].match = static_cast<std::int32_t>(p);
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t p = 0; p < primary.files.size(); ++p) {
      if (matchOf[p] >= 0) continue;
      const ReadEntry& e = primary.read.entries[static_cast<std::size_t>(primary.files[p].entry)];
      std::int32_t o = -1;
      if (pass == 0) {
        const auto found = byPath.find(folded ? Folded(e.path) : e.path);
        if (found != byPath.end()) o = found->second;
      } else if (!e.extents.empty() && e.bytes > 0) {
        const auto found = byStart.find(e.extents[0].sector);
        if (found != byStart.end()) o = found->second;
      }
      if (o >= 0 && other.files[static_cast<std::size_t>(o)].match < 0) take(p, o);
    }
  }
  // Empty files have no data to tell them apart: those left on each side pair up in order.
  std::size_t nextEmpty = 0;
  for (std::size_t p = 0; p < primary.files.size(); ++p) {
    if (matchOf[p] >= 0 || primary.read.entries[static_cast<std::size_t>(primary.files[p].entry)].bytes != 0) continue;
    while (nextEmpty < other.files.size() &&
           (other.files[nextEmpty].match >= 0 ||
            other.read.entries[static_cast<std::size_t>(other.files[nextEmpty].entry)].bytes != 0)) {
      ++nextEmpty;
    }
    if (nextEmpty < other.files.size()) take(p, static_cast<std::int32_t>(nextEmpty));
  }

  // A file one side lacks may lie behind metadata that could not be read; the read errors say so instead.
  const bool tellMissing = !metadataUnreadable_;
  for (std::size_t p = 0; p < primary.files.size(); ++p) {
    const ReadEntry& e = primary.read.entries[static_cast<std::size_t>(primary.files[p].entry)];
    if (matchOf[p] < 0) {
      if (!tellMissing) continue;
      findings_.Add("side-file-missing", e.path, e.extents.empty() ? -1 : e.extents[0].sector, -1, -1,
                    std::string("recorded by ") + primary.name + " but not by " + other.name);
      continue;
    }
    primary.files[p].fileSystems |= other.bit;
    const ReadEntry& o = other.read.entries[static_cast<std::size_t>(other.files[matchOf[p]].entry)];
    if (o.bytes != e.bytes) {
      findings_.Add("side-file-size", e.path, -1, e.bytes, o.bytes, other.name);
      continue;
    }
    const std::vector<DiscImageExtent> a = Runs(e.extents), b = Runs(o.extents);
    for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
      const std::int64_t want = k < a.size() ? a[k].sector : -1;
      const std::int64_t have = k < b.size() ? b[k].sector : -1;
      if (want != have || k >= a.size() || k >= b.size() || a[k].bytes != b[k].bytes) {
        findings_.Add("side-file-extent", e.path, want, want, have, other.name);
        break;
      }
    }
  }
  for (SideFile& f : other.files) {
    if (f.match < 0 && tellMissing) {
      const ReadEntry& o = other.read.entries[static_cast<std::size_t>(f.entry)];
      findings_.Add("side-file-missing", o.path, o.extents.empty() ? -1 : o.extents[0].sector, -1, -1,
                    std::string("recorded by ") + other.name + " but not by " + primary.name);
    }
  }
  // What a side's file shares with the primary one: every side that records it.
  for (Side& side : sides_) {
    if (&side == &primary) continue;
    for (SideFile& f : side.files) {
      if (f.match >= 0) f.fileSystems = side.bit | primary.files[static_cast<std::size_t>(f.match)].fileSystems;
    }
  }
}

std::int64_t DiscImage::FilesReach() const {
  std::int64_t reach = 0;
  for (const Side& side : sides_) {
    for (const ReadEntry& e : side.read.entries) {
      for (const DiscImageExtent& extent : e.extents) {
        if (extent.sector >= 0) reach = std::max(reach, extent.sector + SectorsOf(extent.bytes));
      }
    }
  }
  return reach;
}

void DiscImage::CheckExtents() {
  for (const Side& side : sides_) {
    for (const ReadEntry& e : side.read.entries) {
      for (const DiscImageExtent& extent : e.extents) {
        if (extent.sector < 0) continue;
        const std::int64_t end = extent.sector + SectorsOf(extent.bytes);
        if (end > imageSectors_) {
          findings_.Add("extent-past-end", e.path, extent.sector, imageSectors_, end, side.name);
          break;
        }
      }
    }
  }
}

void DiscImage::CheckOverlaps() {
  const Side& primary = *SideOf(primary_);
  // (first sector, end, file) of every recorded extent, in sector order.
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int32_t>> spans;
  for (const SideFile& f : primary.files) {
    for (const DiscImageExtent& e : primary.read.entries[static_cast<std::size_t>(f.entry)].extents) {
      if (e.sector >= 0 && e.bytes > 0) spans.emplace_back(e.sector, e.sector + SectorsOf(e.bytes), f.entry);
    }
  }
  std::sort(spans.begin(), spans.end());
  std::int64_t reach = -1;
  std::int32_t owner = -1;
  for (const auto& [start, end, entry] : spans) {
    if (start < reach && owner != entry) {
      findings_.Add("extent-overlap", primary.read.entries[static_cast<std::size_t>(entry)].path, start, -1, -1,
                    primary.read.entries[static_cast<std::size_t>(owner)].path);
    }
    if (end > reach) {
      reach = end;
      owner = entry;
    }
  }
}

void DiscImage::NoteSpentBudget() {
  if (budgetNoted_ || !streamBudget_ || !streamBudget_->spent()) return;
  budgetNoted_ = true;
  findings_.AddPastLimit("data-budget", "", -1, static_cast<std::int64_t>(streamBudget_->budget()),
                         static_cast<std::int64_t>(streamBudget_->charged()));
}

std::uint32_t DiscImage::GetFindingCount() {
  NoteSpentBudget();
  return static_cast<std::uint32_t>(findings_.list().size());
}

bool DiscImage::GetFinding(std::uint32_t index, burner::DiscImageFinding* finding) {
  NoteSpentBudget();
  if (finding == nullptr || index >= findings_.list().size()) return false;
  const ReadFinding& f = findings_.list()[index];
  *finding = {f.severity, f.check.c_str(), f.file.c_str(), f.sector, f.expected, f.actual, f.text.c_str()};
  return true;
}

std::uint32_t DiscImage::GetSideFileCount(std::uint32_t fileSystem) {
  const Side* side = SideOf(fileSystem);
  return side != nullptr ? static_cast<std::uint32_t>(side->files.size()) : 0;
}

bool DiscImage::GetSideFile(std::uint32_t fileSystem, std::uint32_t index, burner::DiscImageFile* file) {
  const Side* side = SideOf(fileSystem);
  if (side == nullptr || file == nullptr || index >= side->files.size()) return false;
  const SideFile& f = side->files[index];
  const ReadEntry& e = side->read.entries[static_cast<std::size_t>(f.entry)];
  *file = {e.path.c_str(), e.bytes, e.extents.empty() ? -1 : e.extents[0].sector,
           static_cast<std::uint32_t>(e.extents.size()), f.fileSystems};
  return true;
}

bool DiscImage::GetFileExtent(std::uint32_t index, std::uint32_t extent, burner::DiscImageExtent* out) {
  const Side* side = SideOf(primary_);
  if (side == nullptr || out == nullptr || index >= side->files.size()) return false;
  const ReadEntry& e = side->read.entries[static_cast<std::size_t>(side->files[index].entry)];
  if (extent >= e.extents.size()) return false;
  *out = e.extents[extent];
  return true;
}

bool DiscImage::BuildTree() {
  const Side* side = SideOf(primary_);
  if (side == nullptr || !side->read.found) return false;
  Ref<burner::IDataFile> root = Ref<burner::IDataFile>::Adopt(NewDataFile());
  root->SetFolder(true);
  streamBudget_ = std::make_shared<StreamBudget>(source_->size());
  std::vector<burner::IDataFile*> folders(side->read.entries.size(), nullptr);  // held by the tree
  for (std::size_t i = 0; i < side->read.entries.size(); ++i) {
    const ReadEntry& e = side->read.entries[i];
    burner::IDataFile* parent = e.parent >= 0 ? folders[static_cast<std::size_t>(e.parent)] : root.get();
    if (parent == nullptr) continue;
    Ref<burner::IDataFile> node = Ref<burner::IDataFile>::Adopt(NewDataFile());
    node->SetName(e.name.c_str());
    if (e.modified != burner::kNoModificationTime) node->SetModificationTime(e.modified);
    if (e.isFolder) {
      node->SetFolder(true);
      folders[i] = node.get();
    } else {
      node->SetSourceKind(burner::kSourceKindStream);
      node->SetStream(new ImageFileStream(source_, e.extents, e.embedded, e.bytes, streamBudget_), nullptr);
    }
    AddChild(parent, node.get());
  }
  root_ = std::move(root);
  return true;
}

bool DiscImage::GetRoot(burner::IDataFile** root) {
  if (root == nullptr) return false;
  *root = nullptr;
  if (fileSystems_ == 0) return false;
  if (!root_ && !BuildTree()) return false;
  root_->AddRef();
  *root = root_.get();
  return true;
}

bool DiscImage::ReadSectors(std::int64_t sector, std::uint32_t count, void* buffer) {
  readError_ = platform::kSuccess;
  if (!source_ || buffer == nullptr || sector < 0 || sector > imageSectors_ || count > imageSectors_ - sector) {
    return false;
  }
  if (source_->ReadAt(sector * kSectorSize, buffer, static_cast<std::size_t>(count) * kSectorSize)) return true;
  readError_ = source_->readError();
  return false;
}

void DiscImage::Release() {
  if (DecrementRef() == 0) delete this;
}

}  // namespace quarn::datadisc
