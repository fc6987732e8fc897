#include "verify/VerifySession.h"

#include <algorithm>
#include <cstdio>

#include "quarn/burner/DiscRules.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/Sector.h"
#include "quarn/burner/VideoDVDError.h"

namespace quarn::verify {

void Session::Add(bool error, const std::string& check, const std::string& file, std::int64_t expected,
                  std::int64_t actual, const std::string& text) {
  report_.findings.push_back({error, check, file, expected, actual, text});
}

void Session::Add(burner::FindingKind kind, const std::string& file, std::int64_t expected, std::int64_t actual,
                  const std::string& text) {
  Add(burner::GetFindingSeverity(kind) == burner::FindingSeverity::Error, burner::FindingCheckName(kind), file,
      expected, actual, text);
}

void Session::ReadFileSystems() {
  const std::uint32_t sides = image_->GetFileSystems();
  report_.fileSystems = sides;
  if (sides & burner::kDiscFileSystemUdf) report_.fileSystemNames.push_back("UDF");
  if (sides & burner::kDiscFileSystemIso9660) report_.fileSystemNames.push_back("ISO 9660");
  if (sides & burner::kDiscFileSystemJoliet) report_.fileSystemNames.push_back("Joliet");
  report_.imageSectors = image_->GetImageSectors();
  report_.volumeSectors = image_->GetVolumeSectors();
  report_.imageFindings = 0;
  ReadLateFindings();
  for (std::uint32_t i = 0; i < image_->GetFileCount(); ++i) {
    burner::DiscImageFile file{};
    if (!image_->GetFile(i, &file)) continue;
    File entry;
    entry.path = file.path;
    entry.bytes = file.bytes;
    for (std::uint32_t e = 0; e < file.extentCount; ++e) {
      burner::DiscImageExtent extent{};
      if (image_->GetFileExtent(i, e, &extent)) entry.extents.push_back({extent.sector, extent.bytes});
    }
    byPath_[entry.path] = report_.files.size();
    report_.files.push_back(std::move(entry));
  }
  std::string sides_text;
  for (const std::string& side : report_.fileSystemNames) sides_text += (sides_text.empty() ? "" : ", ") + side;
  Checked("the descriptors of " + sides_text + " and the files each names (" + std::to_string(report_.files.size()) +
          " files)");
}

void Session::ReadLateFindings() {
  for (; report_.imageFindings < image_->GetFindingCount(); ++report_.imageFindings) {
    burner::DiscImageFinding f{};
    if (!image_->GetFinding(report_.imageFindings, &f)) continue;
    Add(f.severity == burner::kDiscFindingError, f.check, f.file, f.expected, f.actual, f.text);
  }
}

const File* Session::FindFile(const std::string& path) const {
  const auto it = byPath_.find(path);
  return it == byPath_.end() ? nullptr : &report_.files[it->second];
}

std::int64_t Session::Start(const std::string& name) const {
  const File* file = FindFile("/VIDEO_TS/" + name);
  return file == nullptr || file->extents.empty() ? -1 : file->extents.front().sector;
}

std::string Session::FileAt(std::int64_t sector) const {
  for (const File& file : report_.files) {
    for (const Extent& extent : file.extents) {
      if (extent.sector >= 0 && sector >= extent.sector && sector < extent.sector + SectorsOf(extent.bytes))
        return file.path;
    }
  }
  return "";
}

SectorRead Session::ReadSectors(std::int64_t sector, std::uint32_t count, std::uint8_t* buffer,
                                const std::string& file) {
  if (image_->ReadSectors(sector, count, buffer)) return SectorRead::Done;
  std::uint32_t code = image_->GetReadError();
  if (code == 0) return SectorRead::Outside;
  // The run sector by sector, to name the first one that cannot be read.
  std::int64_t unreadable = sector;
  if (count > 1) {
    unreadable = -1;
    for (std::uint32_t i = 0; i < count && unreadable < 0; ++i) {
      if (image_->ReadSectors(sector + i, 1, buffer + static_cast<std::size_t>(i) * burner::kSectorSize)) continue;
      unreadable = sector + i;
      if (image_->GetReadError() != 0) code = image_->GetReadError();
    }
    if (unreadable < 0) return SectorRead::Done;  // it read the second time
  }
  if (report_.unreadable.insert(unreadable).second) {
    const std::string path = file.empty() ? FileAt(unreadable) : file;
    const std::string where = "at sector " + std::to_string(unreadable) + ": " + SystemReason(code);
    Add(true, kReadErrorCheck, path, -1, unreadable,
        path.empty() ? "the image cannot be read " + where : path + " cannot be read from the image " + where);
  }
  return SectorRead::Unreadable;
}

SectorRead Session::ReadFile(const File& file, std::int64_t limit, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  // Through the file's stream first, not sector by sector from the extents:
  // a file cut into one-byte extents would cost a sector per byte, and one
  // whose extents repeat the same sectors its whole claimed length, unpaid.
  if (ReadThroughStream(file, limit, bytes)) return SectorRead::Done;
  if (DataBudgetSpent()) return SectorRead::Outside;
  bytes->clear();
  const std::int64_t wanted = std::min(file.bytes, limit);
  std::vector<std::uint8_t> buffer;
  for (const Extent& extent : file.extents) {
    if (static_cast<std::int64_t>(bytes->size()) >= wanted) break;
    const std::int64_t take = std::min(extent.bytes, wanted - static_cast<std::int64_t>(bytes->size()));
    const auto sectors = static_cast<std::uint32_t>(SectorsOf(take));
    buffer.resize(static_cast<std::size_t>(sectors) * burner::kSectorSize);
    if (sectors > 0) {
      const SectorRead read = ReadSectors(extent.sector, sectors, buffer.data(), file.path);
      if (read != SectorRead::Done) return read;
    }
    bytes->insert(bytes->end(), buffer.begin(), buffer.begin() + take);
  }
  return SectorRead::Done;
}

bool Session::ReadThroughStream(const File& file, std::int64_t limit, std::vector<std::uint8_t>* bytes) const {
  Ref<burner::IDataFile> root;
  if (!image_->GetRoot(root.Receive()) || !root) return false;
  const Ref<burner::IDataFile> node = Ref<burner::IDataFile>::Adopt(root->FindByPath(file.path.c_str(), 0));
  burner::IDataStream* stream = node && !node->IsFolder() ? node->GetStream() : nullptr;
  if (stream == nullptr || !stream->Open(node->GetStreamContext())) return false;
  bytes->resize(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(file.bytes, limit))));
  std::size_t done = 0;
  while (done < bytes->size()) {
    const auto want = static_cast<std::int32_t>(std::min<std::size_t>(bytes->size() - done, std::size_t{1} << 24));
    const std::int32_t got = stream->Read(bytes->data() + done, want, node->GetStreamContext());
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  stream->Close(node->GetStreamContext());
  return done == bytes->size();
}

bool Session::DataBudgetSpent() const {
  // The image reader adds that finding last, once, when its streams ran out.
  const std::uint32_t count = image_->GetFindingCount();
  burner::DiscImageFinding f{};
  return count > 0 && image_->GetFinding(count - 1, &f) && std::string(f.check) == "data-budget";
}

std::string SystemReason(std::uint32_t code) {
  std::string text(256, '\0');
  const std::uint32_t length = burner::SystemErrorText(code, text.data(), static_cast<std::uint32_t>(text.size()));
  text.resize(length < text.size() ? length : text.size() - 1);
  return text.empty() ? "error " + std::to_string(code) : text;
}

std::string Count(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

std::string AsciiUpper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::int64_t SectorsOf(std::int64_t bytes) {
  const std::int64_t sector = burner::kSectorSize;
  return (bytes + sector - 1) / sector;
}

std::string InformationStem(std::int32_t titleSet) {
  char stem[32];
  if (titleSet == 0)
    std::snprintf(stem, sizeof stem, "VIDEO_TS");
  else
    std::snprintf(stem, sizeof stem, "VTS_%02d_0", static_cast<int>(titleSet));
  return stem;
}

}  // namespace quarn::verify
