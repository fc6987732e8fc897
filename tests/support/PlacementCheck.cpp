#include "support/PlacementCheck.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "quarn/burner/IDataStream.h"
#include "quarn/burner/ReferenceCounted.h"
#include "quarn/burner/Sector.h"

namespace testsupport {

namespace {

std::uint32_t Be32(const std::string& bytes, std::size_t offset) {
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]));
  };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

std::uint32_t Be16(const std::string& bytes, std::size_t offset) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset])) << 8) |
         static_cast<unsigned char>(bytes[offset + 1]);
}

std::string TitleSetName(int number, const char* suffix) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "VTS_%02d_%s", number, suffix);
  return buffer;
}

constexpr std::uint64_t kSectorSize = quarn::burner::kSectorSize;

using quarn::burner::IDataFile;
using NodeRef = quarn::Ref<IDataFile>;

// A file of VIDEO_TS as a writer places it.
struct PlanItem {
  std::string name;
  std::uint64_t bytes = 0;
  std::uint64_t sectors = 0;  // bytes rounded up to whole sectors
  std::int64_t start = 0;     // sectors from the first sector of VIDEO_TS.IFO
};

// The files of the root's VIDEO_TS in child-list order; fillers move the start on.
std::vector<PlanItem> PlaceVideoTs(IDataFile* root) {
  std::vector<PlanItem> items;
  NodeRef folder = NodeRef::Adopt(root->FindByPath("/VIDEO_TS", 0));
  if (!folder) return items;
  std::int64_t start = 0;
  quarn::burner::IDataFileList* children = folder->GetChildren();
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    NodeRef child = NodeRef::Adopt(children->GetAt(i));
    if (!child || child->IsFolder()) continue;
    const std::int64_t size = child->GetSize();
    const std::uint64_t bytes = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    const std::uint64_t sectors = (bytes + kSectorSize - 1) / kSectorSize;
    if (child->GetSourceKind() != quarn::burner::kSourceKindFiller)
      items.push_back(PlanItem{child->GetName(), bytes, sectors, start});
    start += static_cast<std::int64_t>(sectors);
  }
  // Sector numbers count from VIDEO_TS.IFO's first sector, whatever lies before it.
  for (const PlanItem& item : items) {
    if (item.name != "VIDEO_TS.IFO") continue;
    const std::int64_t origin = item.start;
    for (PlanItem& each : items) each.start -= origin;
    break;
  }
  return items;
}

bool ReadNode(IDataFile* node, std::uint64_t offset, std::size_t count, std::string* out) {
  out->assign(count, '\0');
  if (node->GetSourceKind() == quarn::burner::kSourceKindFile) {
    std::ifstream in(std::filesystem::u8path(node->GetSourcePath()), std::ios::binary);
    if (!in.seekg(static_cast<std::streamoff>(offset))) return false;
    in.read(&(*out)[0], static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
  }
  if (node->GetSourceKind() != quarn::burner::kSourceKindStream || node->GetStream() == nullptr) return false;
  quarn::burner::IDataStream* stream = node->GetStream();
  void* context = node->GetStreamContext();
  if (!stream->Open(context)) return false;
  bool ok = stream->Seek(static_cast<std::int64_t>(offset), context);
  std::size_t done = 0;
  while (ok && done < count) {
    const std::int32_t n = stream->Read(&(*out)[done], static_cast<std::int32_t>(count - done), context);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  stream->Close(context);
  return ok && done == count;
}

// Reads `count` bytes at `offset` of the file `name` of VIDEO_TS into `out`;
// false when the file is missing or shorter.
using FileReader =
    std::function<bool(const std::string& name, std::uint64_t offset, std::size_t count, std::string* out)>;

struct Expectation {
  std::string file;      // the file whose start is named
  std::uint64_t sector;  // where the information file names it
  std::string namedBy;   // the information file that names it
};

}  // namespace

std::vector<std::string> CheckPlacement(IDataFile* root, int* checked) {
  if (checked != nullptr) *checked = 0;
  const FileReader read = [root](const std::string& name, std::uint64_t offset, std::size_t count, std::string* out) {
    NodeRef node = NodeRef::Adopt(root->FindByPath(("/VIDEO_TS/" + name).c_str(), 0));
    return node && !node->IsFolder() && ReadNode(node.get(), offset, count, out);
  };
  // Where each file of VIDEO_TS starts and how long it is, as a writer will write it.
  const std::vector<PlanItem> items = PlaceVideoTs(root);
  std::map<std::string, const PlanItem*> byName;
  std::vector<const PlanItem*> order;
  for (const PlanItem& item : items) {
    byName[item.name] = &item;
    order.push_back(&item);
  }

  std::vector<Expectation> expected;
  std::string vmgi;
  if (!read("VIDEO_TS.IFO", 0, 0x100, &vmgi)) return {};
  const std::uint32_t vmgLast = Be32(vmgi, 0x0C);
  const std::uint32_t menuSector = Be32(vmgi, 0xC0);
  const std::uint32_t ttSrptSector = Be32(vmgi, 0xC4);
  if (menuSector != 0) expected.push_back({"VIDEO_TS.VOB", menuSector, "VIDEO_TS.IFO"});
  if (const auto it = byName.find("VIDEO_TS.BUP"); it != byName.end() && vmgLast + 1 >= it->second->sectors)
    expected.push_back({"VIDEO_TS.BUP", vmgLast + 1 - it->second->sectors, "VIDEO_TS.IFO"});

  // Title sets are numbered by the position of their start in the sorted distinct starts.
  std::set<std::uint32_t> starts;
  std::string header;
  if (read("VIDEO_TS.IFO", std::uint64_t{ttSrptSector} * kSectorSize, 8, &header)) {
    const std::uint32_t titles = Be16(header, 0);
    std::string entries;
    if (titles > 0 &&
        read("VIDEO_TS.IFO", std::uint64_t{ttSrptSector} * kSectorSize + 8, std::size_t{12} * titles, &entries)) {
      for (std::uint32_t t = 0; t < titles; ++t) starts.insert(Be32(entries, 12u * t + 8));
    }
  }
  int number = 0;
  for (const std::uint32_t start : starts) {
    ++number;
    const std::string ifo = TitleSetName(number, "0.IFO");
    expected.push_back({ifo, start, "VIDEO_TS.IFO"});
    std::string vtsi;
    if (!read(ifo, 0, 0x100, &vtsi)) continue;
    const std::uint32_t vtsLast = Be32(vtsi, 0x0C);
    const std::uint32_t vtsMenu = Be32(vtsi, 0xC0);
    const std::uint32_t vtsTitles = Be32(vtsi, 0xC4);
    if (vtsMenu != 0) expected.push_back({TitleSetName(number, "0.VOB"), std::uint64_t{start} + vtsMenu, ifo});
    // The first title file present carries the title video objects' start.
    for (int p = 1; p <= 9; ++p) {
      const std::string vob = TitleSetName(number, (std::to_string(p) + ".VOB").c_str());
      if (byName.count(vob)) {
        expected.push_back({vob, std::uint64_t{start} + vtsTitles, ifo});
        break;
      }
    }
    const std::string bup = TitleSetName(number, "0.BUP");
    if (const auto it = byName.find(bup);
        it != byName.end() && std::uint64_t{start} + vtsLast + 1 >= it->second->sectors)
      expected.push_back({bup, std::uint64_t{start} + vtsLast + 1 - it->second->sectors, ifo});
  }

  std::vector<std::string> warnings;
  for (const Expectation& e : expected) {
    const auto it = byName.find(e.file);
    if (it == byName.end()) continue;
    if (checked != nullptr) ++*checked;
    if (it->second->start == static_cast<std::int64_t>(e.sector)) continue;
    std::string sentence = e.file + " will start at sector " + std::to_string(it->second->start) + ", " + e.namedBy +
                           " names " + std::to_string(e.sector);
    // The nearest earlier file that is not a whole number of sectors shifts everything after it.
    const PlanItem* cause = nullptr;
    for (const PlanItem* item : order) {
      if (item == it->second) break;
      if (item->bytes % kSectorSize != 0) cause = item;
    }
    if (cause != nullptr)
      sentence += " (" + cause->name + " is " + std::to_string(cause->bytes) + " bytes, not a whole number of sectors)";
    warnings.push_back(sentence);
  }
  return warnings;
}

}  // namespace testsupport
