/*
 * Turns a DiscShape into a consistent list of VIDEO_TS files, then into a node tree or a folder on
 * disk. MakeDiscFiles sizes the video manager first, places each title set after the one before,
 * and only then builds the manager's final bytes, which need every title set's start. Both outputs
 * consume the same DiscFiles list, so changes a test makes to it reach either one. An entry with
 * empty bytes is taken as a video object file: zeros of the given length with navigation packs
 * laid over them.
 */
#include "support/DvdFolder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The builder's bytes padded with zeros to `sectors`, or left at the builder's
// own length when no length is asked for.
std::string Padded(std::string bytes, std::optional<std::uint32_t> sectors, const std::string& name) {
  if (!sectors) return bytes;
  // Widened before multiplying, so a large sector count can't overflow 32 bits.
  const std::uint64_t wanted = std::uint64_t{*sectors} * kSectorBytes;
  if (wanted < bytes.size()) throw std::logic_error(name + " asked shorter than its own tables");
  bytes.resize(static_cast<std::size_t>(wanted), '\0');
  return bytes;
}

std::uint32_t BuiltSectors(std::uint64_t builtBytes, std::optional<std::uint32_t> sectors) {
  return sectors.value_or(WholeSectorsOf(builtBytes));
}

std::string TitleSetFile(std::size_t number, int part, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "VTS_%02zu_%d.%s", number, part, extension);
  return name;
}

// A video object file's bytes in memory: zeros, with its navigation packs.
std::string VideoBytes(const DiscFile& file) {
  std::string bytes(static_cast<std::size_t>(file.zeroBytes), '\0');
  const std::string pack = NavigationPackSector();
  for (const std::uint64_t sector : file.navigationPacks) {
    const std::uint64_t at = sector * kSectorBytes;
    // A pack that would not fit whole is skipped, so the string keeps the length asked for.
    if (at + kSectorBytes <= bytes.size()) bytes.replace(static_cast<std::size_t>(at), pack.size(), pack);
  }
  return bytes;
}

}  // namespace

std::string NavigationPackSector() {
  std::string sector(kSectorBytes, '\0');
  const char pack[] = {0, 0, 1, '\xBA', 0x44};  // pack start code, then the MPEG-2 marker bits
  sector.replace(0, sizeof pack, pack, sizeof pack);
  sector[13] = '\xF8';                             // no stuffing
  const char system[] = {0, 0, 1, '\xBB', 0, 18};  // system header of 18 bytes after its first six
  // The pack header takes 14 bytes and the system header 6 + 18 = 24, which puts the next packet
  // at byte 38.
  sector.replace(14, sizeof system, system, sizeof system);
  const char pci[] = {0, 0, 1, '\xBF', 0x03, '\xD4', 0x00};  // private stream 2, substream 0: the PCI
  sector.replace(38, sizeof pci, pci, sizeof pci);
  return sector;
}

// Fields the shape sets override the computed ones, and later positions follow from the overridden
// values. This lets a test describe a disc whose fields disagree with its files.
DiscFiles MakeDiscFiles(const DiscShape& disc) {
  // Title sets first: their lengths decide where each one starts.
  struct Resolved {
    std::string ifo;
    std::uint32_t start = 0;
  };
  std::vector<Resolved> sets(disc.titleSets.size());

  const ManagerShape& m = disc.manager;
  VmgIfoBuilder vmg = m.ifo;
  // At least one record is kept even for a disc without title sets.
  vmg.attributeRecords = static_cast<int>(std::max<std::size_t>(disc.titleSets.size(), 1));
  // The titles of the manager's own builder lend their other fields, title by title.
  vmg.titles.clear();
  for (std::size_t i = 0; i < disc.titleSets.size(); ++i) {
    for (int t = 0; t < disc.titleSets[i].titles; ++t) {
      const std::size_t k = vmg.titles.size();
      vmg.titles.push_back(k < m.ifo.titles.size() ? m.ifo.titles[k] : VmgTitle{});
    }
  }
  // The title table is never left empty; this placeholder is not touched by the numbering loop
  // below, which runs only over real titles.
  if (vmg.titles.empty()) vmg.titles.push_back(VmgTitle{});
  // This build only measures the length, so the title list has to be complete before it.
  const std::uint32_t I = BuiltSectors(vmg.Build().size(), m.ifoSectors);
  const std::uint32_t menuSectors = m.menuBytes ? WholeSectorsOf(*m.menuBytes) : 0;
  const std::uint32_t menuSector = m.vmgmVobsSector.value_or(m.menuBytes ? I : 0);
  // The backup copy is as long as the information file, hence the second I. With I = 2 and a menu
  // of 10 sectors, the menu starts at 2 and the last sector is 2 + 10 + 2 - 1 = 13; without a menu
  // it is 3.
  const std::uint32_t vmgLast = m.vmgLastSector.value_or((m.menuBytes ? menuSector + menuSectors : I) + I - 1);

  std::uint32_t next = vmgLast + 1;
  for (std::size_t i = 0; i < disc.titleSets.size(); ++i) {
    const TitleSetShape& t = disc.titleSets[i];
    VtsIfoBuilder vts = t.ifo;
    // Built once for its length and again below, when the sector fields that depend on that length
    // are filled in.
    const std::uint32_t ti = BuiltSectors(vts.Build().size(), t.ifoSectors);
    std::uint32_t titleSectors = 0;
    // Each file is rounded up by itself, since each one starts on a sector boundary.
    for (const auto& [part, bytes] : t.titleFiles) titleSectors += WholeSectorsOf(bytes);
    // Unlike the fields below, this one has no knob in TitleSetShape: a value already set in the
    // builder is kept.
    vts.vtsiLastSector = vts.vtsiLastSector.value_or(ti - 1);
    vts.vtsmVobsSector = t.vtsmVobsSector.value_or(t.menuBytes ? ti : 0);
    const std::uint32_t titleStart =
        t.vtsttVobsSector.value_or(t.menuBytes ? vts.vtsmVobsSector + WholeSectorsOf(*t.menuBytes) : ti);
    vts.vtsttVobsSector = titleStart;
    // Sectors here count from the start of the title set. With ti = 2, a menu of 5 sectors and 100
    // title sectors, titles start at 7 and the last sector is 7 + 100 + 2 - 1 = 108.
    vts.vtsLastSector = t.vtsLastSector.value_or(titleStart + titleSectors + ti - 1);
    sets[i].ifo = Padded(vts.Build(), t.ifoSectors, TitleSetFile(i + 1, 0, "IFO"));
    sets[i].start = t.startSector.value_or(next);
    // Follows the start and last sector as written in the fields, so overriding either one moves
    // the title sets after it.
    next = sets[i].start + *vts.vtsLastSector + 1;
  }

  // Runs on across title sets, in the same order in which vmg.titles was filled, while t restarts
  // in each set.
  std::size_t title = 0;
  for (std::size_t i = 0; i < disc.titleSets.size(); ++i) {
    for (int t = 0; t < disc.titleSets[i].titles; ++t, ++title) {
      vmg.titles[title].titleSetNumber = static_cast<std::uint8_t>(i + 1);
      vmg.titles[title].titleSetTitleNumber = static_cast<std::uint8_t>(t + 1);
      vmg.titles[title].titleSetStartSector = sets[i].start;
    }
  }
  vmg.titleSetCount = m.titleSetCount.value_or(static_cast<std::uint16_t>(disc.titleSets.size()));
  vmg.vmgLastSector = vmgLast;
  vmg.vmgiLastSector = m.vmgiLastSector.value_or(I - 1);
  vmg.vmgmVobsSector = menuSector;
  // Built last, because the title table now holds the start sector of every title set.
  const std::string vmgBytes = Padded(vmg.Build(), m.ifoSectors, "VIDEO_TS.IFO");

  DiscFiles files;
  files.push_back({"VIDEO_TS.IFO", vmgBytes, 0});
  if (m.menuBytes) files.push_back({"VIDEO_TS.VOB", "", *m.menuBytes});
  files.push_back({"VIDEO_TS.BUP", vmgBytes, 0});
  for (std::size_t i = 0; i < disc.titleSets.size(); ++i) {
    const TitleSetShape& t = disc.titleSets[i];
    files.push_back({TitleSetFile(i + 1, 0, "IFO"), sets[i].ifo, 0});
    if (t.menuBytes) files.push_back({TitleSetFile(i + 1, 0, "VOB"), "", *t.menuBytes});
    std::vector<std::pair<int, std::uint64_t>> titleFiles = t.titleFiles;
    // Sorted by part number so that fileStart adds up in playing order, whatever order the shape
    // lists the parts in.
    std::sort(titleFiles.begin(), titleFiles.end());
    // Each VOBU the map names starts with a navigation pack, in whichever title
    // file the layout's whole sectors put it.
    std::vector<std::uint32_t> vobus = t.ifo.vobuStarts;
    std::sort(vobus.begin(), vobus.end());
    std::uint64_t fileStart = 0;
    for (const auto& [part, bytes] : titleFiles) {
      DiscFile file{TitleSetFile(i + 1, part, "VOB"), "", bytes, {}};
      const std::uint64_t sectors = bytes / kSectorBytes;
      // VOBU starts count from the first title file, so they are made relative to the file that
      // holds them. With files of 100 and 50 whole sectors, VOBU 120 becomes sector 20 of the
      // second.
      for (const std::uint32_t vobu : vobus)
        if (vobu >= fileStart && vobu < fileStart + sectors) file.navigationPacks.push_back(vobu - fileStart);
      fileStart += sectors;
      files.push_back(std::move(file));
    }
    files.push_back({TitleSetFile(i + 1, 0, "BUP"), sets[i].ifo, 0});
  }
  return files;
}

// The pointer refers into the vector, so adding or removing files can invalidate it.
DiscFile* FindDiscFile(DiscFiles& files, const std::string& name) {
  for (DiscFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// Erases the first match and keeps the others in disc order; pointers from FindDiscFile should be
// looked up again afterwards.
bool RemoveDiscFile(DiscFiles& files, const std::string& name) {
  const auto it = std::find_if(files.begin(), files.end(), [&](const DiscFile& f) { return f.name == name; });
  if (it == files.end()) return false;
  files.erase(it);
  return true;
}

std::vector<std::pair<std::string, std::string>> StreamTreeFiles(const DiscFiles& files) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const DiscFile& file : files) {
    // Video object files are expanded in full here, so a large shape costs that much memory;
    // WriteDiscFolder avoids this.
    pairs.emplace_back("VIDEO_TS/" + file.name, file.bytes.empty() ? VideoBytes(file) : file.bytes);
  }
  return pairs;
}

NodeRef MakeDiscTree(const DiscFiles& files) {
  NodeRef root = MakeStreamTree(StreamTreeFiles(files));
  // A disc whose VIDEO_TS holds no file at all still has the folder.
  if (!Find(root.get(), "/VIDEO_TS")) {
    NodeRef folder = MakeFolder("VIDEO_TS");
    AddChild(root.get(), folder.get());
  }
  return root;
}

// Replaces files of the same name but leaves others in place, so a reused folder may still hold
// files that are not in the list.
fs::path WriteDiscFolder(const DiscFiles& files, const fs::path& folder) {
  const fs::path videoTs = folder / "VIDEO_TS";
  fs::create_directories(videoTs);
  for (const DiscFile& file : files) {
    const fs::path path = videoTs / file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    // Closed before the check, so that a failure while flushing the last bytes is caught too.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    // Only the length of a video object file is read: leave it sparse.
    if (!file.bytes.empty()) continue;
    fs::resize_file(path, file.zeroBytes);
    const std::string pack = NavigationPackSector();
    // Opened for reading as well, because opening for output alone would truncate the file to
    // nothing.
    std::fstream video(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const std::uint64_t sector : file.navigationPacks) {
      // The sector must lie within zeroBytes, as those from MakeDiscFiles do, since a write past
      // the end would lengthen the file.
      video.seekp(static_cast<std::streamoff>(sector * kSectorBytes));
      video.write(pack.data(), static_cast<std::streamsize>(pack.size()));
    }
    if (!video) throw std::runtime_error("cannot write " + path.string());
  }
  return folder;
}

std::vector<std::string> Names(const DiscFiles& files) {
  std::vector<std::string> names;
  for (const DiscFile& file : files) names.push_back(file.name);
  return names;
}

int NamedStartCount(const std::vector<std::string>& names) {
  // A set, so a name listed twice counts once.
  const std::set<std::string> present(names.begin(), names.end());
  int count = static_cast<int>(present.count("VIDEO_TS.VOB") + present.count("VIDEO_TS.BUP"));
  for (std::size_t n = 1; n <= 99; ++n) {
    for (const char* part : {"0.IFO", "0.VOB", "0.BUP"}) {
      // Splits an entry such as "0.IFO" into part number 0 and extension "IFO".
      count += static_cast<int>(present.count(TitleSetFile(n, part[0] - '0', part + 2)));
    }
    for (int p = 1; p <= 9; ++p) {
      if (present.count(TitleSetFile(n, p, "VOB"))) {
        ++count;
        // Only the first title file has a named start: a set with an IFO, parts 1 and 2 and a BUP
        // counts 3, not 4.
        break;
      }
    }
  }
  return count;
}

}  // namespace testsupport
