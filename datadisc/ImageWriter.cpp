/*
 * Plans a DVD-Video image that carries ISO 9660, Joliet and UDF file systems over the same file
 * data, then writes it. ImagePlan walks the tree, refuses what cannot be recorded and gives every
 * structure and file its sector; rendering waits until those places are final, because descriptors
 * hold the addresses of later parts. WriteDiscImage then passes metadata, data runs and the
 * closing anchor to ImageOutput strictly in sector order, and Commit renames the finished
 * temporary file. Problems travel as thrown Failure values, which the two public functions turn
 * into an ImageResult.
 */
#include "datadisc/ImageWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "datadisc/ImageBytes.h"
#include "datadisc/Iso9660.h"
#include "datadisc/Udf.h"
#include "platform/Platform.h"

namespace quarn::datadisc {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSector = 2048;
// Fixed places of the volume structures. The ISO 9660 descriptors start at 16
// and the UDF recognition sequence follows them; UDF readers look for the
// anchor at 256 and at the last sector.
constexpr std::uint32_t kIsoPrimarySector = 16;
constexpr std::uint32_t kIsoJolietSector = 17;
constexpr std::uint32_t kIsoTerminatorSector = 18;
constexpr std::uint32_t kRecognitionSector = 19;
constexpr std::uint32_t kMainSequenceSector = 32;
// The two volume sequences take 16 sectors each, 32 to 47 and 48 to 63; the integrity sequence has
// 64 and 65, which makes 66 the first free sector. Moving one of these means moving its
// neighbours.
constexpr std::uint32_t kReserveSequenceSector = 48;
constexpr std::uint32_t kIntegritySector = 64;
constexpr std::uint32_t kFirstFreeSector = 66;
constexpr std::uint32_t kAnchorSector = 256;
// Files of VIDEO_TS are read through one allocation descriptor each.
constexpr std::uint64_t kMaxVideoTsFile = udf::kMaxExtentLength;
// An ISO 9660 directory record holds a length in 32 bits and WriteIsoDirectory narrows the size to
// that width, so Collect has to refuse larger files first.
constexpr std::uint64_t kMaxIsoFile = 0xFFFFFFFFull;
// Image data is written in stretches of this size.
constexpr std::size_t kWriteChunk = 4u << 20;

// Thrown by value and not derived from std::exception, so it needs its own catch clause. Unwinding
// closes open handles and removes the temporary file on the way out.
struct Failure {
  std::uint32_t code;
  std::string message;
};

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Commas go in from the right so that earlier positions stay valid: "1234567" becomes "1234,567"
// at i = 4, then "1,234,567" at i = 1. The loop ends at i = 0, so "123456" gets no leading comma.
std::string Thousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// Strict UTF-8 to UTF-16; false on malformed input, so that a name is never
// recorded differently from what the caller gave.
bool DecodeUtf8(const std::string& text, std::u16string* out) {
  out->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::uint32_t code = 0;
    std::size_t extra = 0;
    // The lead byte gives the top bits and the number of bytes that follow. C0 and C1 could only
    // begin overlong forms and F5 upward lies past U+10FFFF, so these reach the refusal. E2 82 AC
    // starts as 2 with two bytes to come and ends as 20AC.
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      code = lead & 0x1F;
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      code = lead & 0x0F;
      extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, before the loop would index past
    // it.
    if (extra > 0 && i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The lead byte ranges still admit overlong forms (E0 80 80), encoded surrogates (ED A0 80)
    // and values above U+10FFFF (F4 90 80 80); the finished code point shows them.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    // Beyond the 16-bit range a surrogate pair is needed: 1F600 less 10000 is F600, whose upper
    // ten bits give D83D and lower ten DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(code));
    }
    i += extra + 1;
  }
  return true;
}

fs::path NativePath(const std::string& utf8) { return fs::u8path(utf8); }

std::string Utf8Path(const fs::path& path) {
  // The element type of u8string differs between C++17 and C++20; copying through iterators works
  // with both.
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Rounds up: 0 bytes take 0 sectors, 2048 take 1 and 2049 take 2. The sum is made in 64 bits, so a
// size just under 4 GiB does not wrap.
std::uint32_t SectorsOf(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector); }

// One recorded child of a folder (fillers are not recorded).
struct Entry {
  const ImageNode* node = nullptr;
  // The rest of the plan tells folders from files by testing this for 0 or more.
  int folder = -1;  // index of the folder's own record, for folders
  std::vector<std::uint8_t> cs0;
  std::string isoName;
  std::u16string jolietName;
  // Counted in blocks from the start of the UDF partition, whereas the sector below counts from
  // the start of the image.
  std::uint32_t feBlock = 0;
  std::uint32_t sector = 0;  // first sector of a file's data
  std::uint64_t uniqueId = 0;
};

// One folder with its places in the three file systems: UDF blocks relative to the partition, and
// absolute sectors for the ISO and Joliet directories. Folders refer to each other by index in
// folders_, since pointers would dangle while that vector grows.
struct Folder {
  const ImageNode* node = nullptr;
  int parent = 0;  // the root is its own parent
  std::string path;
  std::vector<Entry> entries;  // in child-list order
  // Direct subfolders only; WriteUdf derives the link count from it.
  std::uint16_t subfolders = 0;
  std::uint64_t uniqueId = 0;
  std::uint32_t feBlock = 0;
  std::uint32_t dataBlock = 0;
  std::uint32_t dataLength = 0;
  std::uint32_t isoSector = 0;
  std::uint32_t isoLength = 0;
  std::uint32_t jolietSector = 0;
  std::uint32_t jolietLength = 0;
  std::string isoName;  // as recorded in its parent
  std::u16string jolietName;
};

// One stretch of the data area, in image order.
struct Run {
  const ImageNode* node = nullptr;  // null for alignment padding
  std::string path;
  std::uint32_t sector = 0;
  // Whole sectors. The exact byte count of a file stays in its node, and the writer fills the
  // difference with zeros.
  std::uint32_t sectors = 0;
  bool zero = false;  // filler or padding: zeroed sectors
};

// The sizes of a directory's ISO records packed into sectors (a record never
// crosses a sector boundary).
std::uint32_t IsoDirectoryBytes(const std::vector<std::size_t>& identifierLengths) {
  std::uint32_t sectors = 1;
  std::uint32_t used = 0;
  for (std::size_t length : identifierLengths) {
    const std::uint32_t record = static_cast<std::uint32_t>(iso9660::DirectoryRecordLength(length));
    // With 2030 bytes used, a record of 34 would end at 2064, so it opens a new sector; one that
    // ends exactly at 2048 still fits. WriteIsoDirectory packs by the same rule, and the two must
    // agree or records would run past the space allocated.
    if (used + record > kSector) {
      ++sectors;
      used = 0;
    }
    used += record;
  }
  return sectors * kSector;
}

// Keeps references to the tree and the options and pointers to single nodes, so both must outlive
// the plan and stay unchanged. Build has to succeed, once, before the other public methods mean
// anything, because its steps append to folders_, runs_ and the table sizes.
class ImagePlan {
 public:
  ImagePlan(const ImageNode& root, const ImageOptions& options) : root_(root), options_(options) {}

  // The order is fixed by what each step needs: Collect yields names and indices, the path tables
  // are ordered and measured from those, Allocate needs the measured sizes, and Place starts at
  // the sector where Allocate ended the metadata.
  void Build() {
    // A negative timestamp means the current time. A given one makes the output repeatable, as it
    // also enters the volume set identifier.
    timestamp_ = options_.timestamp >= 0 ? options_.timestamp : static_cast<std::int64_t>(std::time(nullptr));
    std::u16string label;
    if (!DecodeUtf8(options_.volumeLabel, &label)) {
      throw Failure{kImageErrorInvalidName, "The volume label " + Quote(options_.volumeLabel) + " is not valid UTF-8"};
    }
    label_ = label.empty() ? u"DVD_VIDEO" : label;
    if (root_.kind != ImageNode::Kind::kFolder) {
      throw Failure{kImageErrorInvalidParameter, "The root of the tree is not a folder"};
    }
    Collect(root_, 0, "");
    OrderPathTables();
    Allocate();
    Place(0);
    // After Place, next_ is the first sector behind the data. If it is 1000, the anchor takes
    // sector 1000 and the image has 1001 sectors.
    totalSectors_ = next_ + 1;  // the closing anchor
  }

  std::uint64_t ImageBytes() const { return static_cast<std::uint64_t>(totalSectors_) * kSector; }
  std::uint32_t MetadataSectors() const { return metadataEnd_; }
  const std::vector<Run>& Runs() const { return runs_; }
  std::uint32_t TotalSectors() const { return totalSectors_; }

  std::vector<std::uint8_t> Metadata() const {
    // Starts zeroed, so sectors that no structure claims, such as a gap left before the anchor at
    // 256, are written as zeros. The size is that of the file systems' structures alone; file data
    // is not held here.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(metadataEnd_) * kSector, 0);
    WriteIso(image.data());
    WriteUdf(image.data());
    return image;
  }

  // The closing anchor, the image's last sector.
  std::vector<std::uint8_t> LastSector() const {
    std::vector<std::uint8_t> sector(kSector, 0);
    udf::WriteAnchor(sector.data(), totalSectors_ - 1, kMainSequenceSector, kReserveSequenceSector);
    return sector;
  }

 private:
  // Records one folder and, recursively, those below it, and returns its index. Parents get their
  // index before their children, with the root at 0. The names and sizes of direct children are
  // checked before any subfolder is entered.
  int Collect(const ImageNode& node, int parent, const std::string& path) {
    const int index = static_cast<int>(folders_.size());
    folders_.emplace_back();
    // Access goes through the index each time, because the recursive calls below can reallocate
    // folders_ and would invalidate a reference.
    folders_[index].node = &node;
    folders_[index].parent = index == 0 ? 0 : parent;
    folders_[index].path = path.empty() ? "/" : path;
    // The root counts as its own parent, so the index test is needed to keep a root that happens
    // to be named VIDEO_TS from matching.
    const bool inVideoTs = index != 0 && parent == 0 && node.name == "VIDEO_TS";

    std::vector<Entry> entries;
    std::set<std::u16string> names;
    iso9660::DirectoryNames isoNames;
    for (const ImageNode& child : node.children) {
      // A filler takes up sectors but has no directory entry. Place relies on this: entries holds
      // exactly the remaining children, in their list order.
      if (child.kind == ImageNode::Kind::kFiller) continue;
      const std::string childPath = path + "/" + child.name;
      std::u16string name;
      if (!DecodeUtf8(child.name, &name)) {
        throw Failure{kImageErrorInvalidName, "The name " + Quote(childPath) + " is not valid UTF-8"};
      }
      if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string::npos ||
          name.find(u'\0') != std::u16string::npos) {
        throw Failure{kImageErrorInvalidName,
                      "The name " + Quote(childPath) + " cannot be recorded (empty, \".\", \"..\", or holding '/')"};
      }
      // Names are compared unit by unit, so two that differ only in letter case are accepted as
      // separate entries.
      if (!names.insert(name).second) {
        throw Failure{kImageErrorInvalidName,
                      "Two entries of " + Quote(folders_[index].path) + " are named " + Quote(child.name)};
      }
      const bool isFolder = child.kind == ImageNode::Kind::kFolder;
      Entry entry;
      entry.node = &child;
      entry.cs0 = udf::EncodeCs0(name);
      // UDF holds the identifier's length in one byte, and the limit applies to the encoded bytes,
      // not to the number of characters.
      if (entry.cs0.size() > 255) {
        throw Failure{kImageErrorInvalidName,
                      "The name " + Quote(childPath) + " is longer than UDF allows (255 bytes)"};
      }
      entry.isoName = isoNames.LevelOne(name, isFolder);
      entry.jolietName = isoNames.Joliet(name, isFolder);
      if (!isFolder) {
        if (child.size > kMaxIsoFile) {
          throw Failure{kImageErrorFileTooLarge, "The file " + Quote(childPath) + " is " + Thousands(child.size) +
                                                     " bytes; files of 4 GiB and more are not supported (ISO 9660 "
                                                     "records at most 4,294,967,295 bytes in one extent)"};
        }
        if (inVideoTs && child.size > kMaxVideoTsFile) {
          throw Failure{kImageErrorFileTooLarge, "The file " + Quote(childPath) + " is " + Thousands(child.size) +
                                                     " bytes; a file of VIDEO_TS must fit in one UDF extent (" +
                                                     Thousands(kMaxVideoTsFile) + " bytes)"};
        }
      }
      entries.push_back(std::move(entry));
    }
    for (Entry& entry : entries) {
      if (entry.node->kind == ImageNode::Kind::kFolder) {
        // The names a folder has in its parent are copied into its own record, because the path
        // tables are built from folder records and not from entries.
        entry.folder = Collect(*entry.node, index, path + "/" + entry.node->name);
        folders_[entry.folder].isoName = entry.isoName;
        folders_[entry.folder].jolietName = entry.jolietName;
        ++folders_[index].subfolders;
      }
    }
    // The list is handed over only after the recursion, so it stays a local whose elements do not
    // move while folders_ grows.
    folders_[index].entries = std::move(entries);
    return index;
  }

  // Path table order (ISO 9660 6.9.1): by level, then by parent number, then by name.
  std::vector<int> PathTableOrder(bool joliet) const {
    std::vector<int> order{0};
    // The vector serves as its own queue: each folder's sorted children are appended while the
    // loop goes on, which yields levels and parent order without a further sort. With A and B in
    // the root, X in A and C in B, the order is root, A, B, X, C; X precedes C because its parent
    // has the lower number.
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::vector<int> children;
      for (const Entry& entry : folders_[order[i]].entries) {
        if (entry.folder >= 0) children.push_back(entry.folder);
      }
      std::sort(children.begin(), children.end(), [this, joliet](int a, int b) {
        return joliet ? iso9660::JolietLess(folders_[a].jolietName, folders_[b].jolietName)
                      : iso9660::LevelOneLess(folders_[a].isoName, folders_[b].isoName);
      });
      order.insert(order.end(), children.begin(), children.end());
    }
    return order;
  }

  std::vector<std::uint8_t> FolderIdentifier(int folder, bool joliet) const {
    // The root has no name in a path table; its identifier is a single zero byte.
    if (folder == 0) return {0};
    return joliet ? iso9660::JolietIdentifier(folders_[folder].jolietName)
                  : iso9660::LevelOneIdentifier(folders_[folder].isoName);
  }

  void OrderPathTables() {
    // Path table numbers are 16 bits wide and start at 1, so 65,535 is the highest.
    // WritePathTables narrows to that width without a further test.
    if (folders_.size() > 65535) {
      throw Failure{kImageErrorInvalidParameter, "The tree has more than 65,535 folders; ISO 9660 cannot number them"};
    }
    isoOrder_ = PathTableOrder(false);
    jolietOrder_ = PathTableOrder(true);
    // Byte-exact sums over the same identifiers that WritePathTables later records, so the tables
    // fill precisely the length the descriptors state.
    for (int folder : isoOrder_)
      isoPathTableSize_ += iso9660::PathTableRecordLength(FolderIdentifier(folder, false).size());
    for (int folder : jolietOrder_) {
      jolietPathTableSize_ += iso9660::PathTableRecordLength(FolderIdentifier(folder, true).size());
    }
  }

  // Sorted entries of a folder as one file system lists them.
  std::vector<const Entry*> SortedEntries(const Folder& folder, bool joliet) const {
    // The pointers lead into folder.entries, so the result must not outlive a change to that list.
    std::vector<const Entry*> sorted;
    for (const Entry& entry : folder.entries) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [joliet](const Entry* a, const Entry* b) {
      return joliet ? iso9660::JolietLess(a->jolietName, b->jolietName) : iso9660::LevelOneLess(a->isoName, b->isoName);
    });
    return sorted;
  }

  // The lengths come in the order the records are written, because where a sector breaks depends
  // on the order and not just on the total. A Joliet name counts two bytes for each UTF-16 unit.
  std::vector<std::size_t> IdentifierLengths(const Folder& folder, bool joliet) const {
    std::vector<std::size_t> lengths{1, 1};  // "." and ".."
    for (const Entry* entry : SortedEntries(folder, joliet)) {
      lengths.push_back(joliet ? entry->jolietName.size() * 2 : entry->isoName.size());
    }
    return lengths;
  }

  // Sectors below the UDF partition, skipping the anchor at 256.
  std::uint32_t AllocateLow(std::uint32_t sectors) {
    // A stretch that would cover the anchor moves behind it whole: 10 sectors at 250 would reach
    // 259, so they start at 257. Six sectors at 250 end at 255 and stay.
    if (low_ <= kAnchorSector && low_ + sectors > kAnchorSector) low_ = kAnchorSector + 1;
    const std::uint32_t first = low_;
    low_ += sectors;
    return first;
  }

  void Allocate() {
    low_ = kFirstFreeSector;
    // Each path table is stored twice, little-endian (L) and big-endian (M), and both copies have
    // the same size.
    isoPathL_ = AllocateLow(SectorsOf(isoPathTableSize_));
    isoPathM_ = AllocateLow(SectorsOf(isoPathTableSize_));
    jolietPathL_ = AllocateLow(SectorsOf(jolietPathTableSize_));
    jolietPathM_ = AllocateLow(SectorsOf(jolietPathTableSize_));
    // Every directory gets its place before one is written, since a parent's records point down to
    // its children and a child's ".." points back up.
    for (Folder& folder : folders_) {
      folder.isoLength = IsoDirectoryBytes(IdentifierLengths(folder, false));
      folder.isoSector = AllocateLow(folder.isoLength / kSector);
    }
    for (Folder& folder : folders_) {
      folder.jolietLength = IsoDirectoryBytes(IdentifierLengths(folder, true));
      folder.jolietSector = AllocateLow(folder.jolietLength / kSector);
    }
    // Sector 257 is the earliest start, which keeps the anchor outside the partition; larger
    // directory trees push the start further back.
    partitionStart_ = std::max(low_, kAnchorSector + 1);

    // Partition blocks: file set descriptor and its terminator, then every
    // folder's file entry and identifiers, then every file's entry.
    std::uint32_t block = 2;
    std::uint64_t uniqueId = 16;  // 1 to 15 are reserved; the root has 0
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      Folder& folder = folders_[i];
      // Folders are numbered in this first pass so that the second can copy their block and
      // identifier into the parents' entries, whatever the nesting.
      folder.uniqueId = i == 0 ? 0 : uniqueId++;
      folder.feBlock = block++;
      // Begins with the nameless identifier of the parent, which WriteUdf appends first. The
      // length stays exact while the space is rounded up: 2100 bytes of identifiers take two
      // blocks.
      std::uint64_t length = udf::FileIdentifierLength(0);
      for (const Entry& entry : folder.entries) length += udf::FileIdentifierLength(entry.cs0.size());
      folder.dataLength = static_cast<std::uint32_t>(length);
      folder.dataBlock = block;
      block += SectorsOf(length);
    }
    for (Folder& folder : folders_) {
      for (Entry& entry : folder.entries) {
        if (entry.folder >= 0) {
          // A folder has one file entry, so the entry in its parent must repeat the number already
          // assigned. Files get theirs in the other branch.
          entry.feBlock = folders_[entry.folder].feBlock;
          entry.uniqueId = folders_[entry.folder].uniqueId;
        } else {
          entry.feBlock = block++;
          entry.uniqueId = uniqueId++;
          ++files_;
        }
      }
    }
    nextUniqueId_ = uniqueId;
    // Turns a block count into an absolute sector: a partition at 257 with 40 blocks of metadata
    // ends the metadata at 297, where the first data sector lies.
    metadataEnd_ = partitionStart_ + block;
    next_ = metadataEnd_;
  }

  // Where the first file of VIDEO_TS starts so that VIDEO_TS.IFO and
  // VIDEO_TS.BUP lie in different 16-sector blocks: a damaged ECC block then
  // cannot take both copies of the video manager information.
  void AlignVideoTs(const Folder& folder) {
    const std::vector<ImageNode>& children = folder.node->children;
    // Folders are skipped because they occupy no data sectors at this point, but a filler counts:
    // if one comes before VIDEO_TS.IFO, no alignment is made.
    auto first = std::find_if(children.begin(), children.end(),
                              [](const ImageNode& c) { return c.kind != ImageNode::Kind::kFolder; });
    if (first == children.end() || first->kind != ImageNode::Kind::kFile || first->name != "VIDEO_TS.IFO") return;
    std::uint32_t distance = 0;
    bool found = false;
    for (auto it = first; it != children.end(); ++it) {
      if (it->kind == ImageNode::Kind::kFolder) continue;
      if (it->kind == ImageNode::Kind::kFile && it->name == "VIDEO_TS.BUP") {
        found = true;
        break;
      }
      // Rounds fillers down and files up, just as Place does; otherwise the distance would not
      // match the final layout.
      distance +=
          it->kind == ImageNode::Kind::kFiller ? static_cast<std::uint32_t>(it->size / kSector) : SectorsOf(it->size);
    }
    // With the BUP 5 sectors after the IFO, wanted is 11: the IFO then starts at position 11 of a
    // block and the BUP at 11 + 5 = 16, the start of the next. From a distance of 16 on the two
    // are apart anyway, and the IFO starts a block.
    const std::uint32_t wanted = (found && distance < 16) ? (16 - distance) % 16 : 0;
    // Moves next_ forward to the wanted position. At 300, which is 12 in its block, a wanted 11
    // gives (11 + 16 - 12) % 16 = 15 sectors, and 315 is 11 in its block.
    const std::uint32_t padding = (wanted + 16 - next_ % 16) % 16;
    if (padding > 0) {
      runs_.push_back(Run{nullptr, "", next_, padding, true});
      next_ += padding;
    }
  }

  bool IsVideoTs(int index) const {
    return index != 0 && folders_[index].parent == 0 && folders_[index].node->name == "VIDEO_TS";
  }

  void Place(int index) {
    // Holding a reference across the recursion works here because folders_ no longer grows once
    // Collect is done.
    const Folder& folder = folders_[index];
    if (index == 0) {
      // Players expect the DVD-Video files at the start of the data area, ahead
      // of anything else the disc carries.
      for (const Entry& entry : folder.entries) {
        if (entry.folder >= 0 && IsVideoTs(entry.folder)) Place(entry.folder);
      }
    }
    if (IsVideoTs(index)) AlignVideoTs(folder);
    std::size_t entryIndex = 0;
    for (const ImageNode& child : folder.node->children) {
      if (child.kind == ImageNode::Kind::kFiller) {
        // A remainder smaller than a sector is dropped, so a filler below 2048 bytes adds nothing.
        const std::uint64_t sectors = child.size / kSector;
        if (sectors > 0) AddRun(Run{&child, folder.path, next_, 0, true}, sectors);
        continue;
      }
      // The index advances for folders too, before they are skipped; otherwise a file listed after
      // a folder would be given the folder's entry.
      Entry& entry = folders_[index].entries[entryIndex++];
      if (entry.folder >= 0) continue;
      // An empty file takes no data sector and gets no run, so its directory record carries extent
      // 0.
      entry.sector = entry.node->size == 0 ? 0 : next_;
      const std::string path = (index == 0 ? std::string() : folder.path) + "/" + child.name;
      if (child.size > 0) AddRun(Run{&child, path, next_, 0, false}, SectorsOf(child.size));
    }
    for (const Entry& entry : folders_[index].entries) {
      // VIDEO_TS was placed ahead of the root's own files, and laying it out again here would
      // duplicate its data.
      if (entry.folder >= 0 && !IsVideoTs(entry.folder)) Place(entry.folder);
    }
  }

  void AddRun(Run run, std::uint64_t sectors) {
    // One sector is kept for the closing anchor.
    if (next_ + sectors >= 0xFFFFFFFFull) {
      throw Failure{kImageErrorFileTooLarge, "The image would be larger than 2^32 sectors"};
    }
    run.sectors = static_cast<std::uint32_t>(sectors);
    runs_.push_back(std::move(run));
    next_ += static_cast<std::uint32_t>(sectors);
  }

  void WriteIsoDirectory(std::uint8_t* image, const Folder& folder, bool joliet) const {
    std::uint8_t* base = image + static_cast<std::size_t>(joliet ? folder.jolietSector : folder.isoSector) * kSector;
    std::uint32_t offset = 0;
    auto put = [&](const std::vector<std::uint8_t>& identifier, std::uint32_t extent, std::uint32_t length,
                   bool isFolder) {
      const std::uint32_t record = static_cast<std::uint32_t>(iso9660::DirectoryRecordLength(identifier.size()));
      // At offset 4080, 2032 bytes into the second sector, a record of 34 does not fit and moves
      // to 4096. The skipped bytes keep the zeros of the fresh image.
      if (offset % kSector + record > kSector) offset = (offset / kSector + 1) * kSector;
      iso9660::PutDirectoryRecord(base + offset, identifier, extent, length, isFolder, timestamp_);
      offset += record;
    };
    const Folder& parent = folders_[folder.parent];
    // ISO 9660 opens each directory with the identifiers 0 for itself and 1 for its parent. For
    // the root both records point to the same directory.
    put({0}, joliet ? folder.jolietSector : folder.isoSector, joliet ? folder.jolietLength : folder.isoLength, true);
    put({1}, joliet ? parent.jolietSector : parent.isoSector, joliet ? parent.jolietLength : parent.isoLength, true);
    for (const Entry* entry : SortedEntries(folder, joliet)) {
      const std::vector<std::uint8_t> identifier =
          joliet ? iso9660::JolietIdentifier(entry->jolietName) : iso9660::LevelOneIdentifier(entry->isoName);
      if (entry->folder >= 0) {
        const Folder& child = folders_[entry->folder];
        put(identifier, joliet ? child.jolietSector : child.isoSector, joliet ? child.jolietLength : child.isoLength,
            true);
      } else {
        // The same sector serves both ISO trees and UDF, so the data exists once. The cast loses
        // nothing because Collect has limited the size.
        put(identifier, entry->sector, static_cast<std::uint32_t>(entry->node->size), false);
      }
    }
  }

  void WritePathTables(std::uint8_t* image, bool joliet) const {
    const std::vector<int>& order = joliet ? jolietOrder_ : isoOrder_;
    std::vector<std::uint16_t> numbers(folders_.size(), 0);
    // Maps a folder's index to its number in this table. The parent field needs that number, and
    // it can differ between the ISO and Joliet tables, whose sort orders differ.
    for (std::size_t i = 0; i < order.size(); ++i) numbers[order[i]] = static_cast<std::uint16_t>(i + 1);
    for (int bigEndian = 0; bigEndian < 2; ++bigEndian) {
      const std::uint32_t sector =
          joliet ? (bigEndian ? jolietPathM_ : jolietPathL_) : (bigEndian ? isoPathM_ : isoPathL_);
      std::uint8_t* out = image + static_cast<std::size_t>(sector) * kSector;
      for (int folder : order) {
        const Folder& f = folders_[folder];
        out += iso9660::PutPathTableRecord(out, FolderIdentifier(folder, joliet), joliet ? f.jolietSector : f.isoSector,
                                           numbers[f.parent], bigEndian != 0);
      }
    }
  }

  void WriteIso(std::uint8_t* image) const {
    // Runs once for each tree. Both describe the same files and differ in names, directories and
    // path tables, so each descriptor must get the addresses of its own tree.
    for (int joliet = 0; joliet < 2; ++joliet) {
      iso9660::VolumeInfo info;
      info.joliet = joliet != 0;
      info.label = label_;
      info.volumeSectors = totalSectors_;
      info.pathTableSize = static_cast<std::uint32_t>(joliet ? jolietPathTableSize_ : isoPathTableSize_);
      info.pathTableL = joliet ? jolietPathL_ : isoPathL_;
      info.pathTableM = joliet ? jolietPathM_ : isoPathM_;
      info.rootExtent = joliet ? folders_[0].jolietSector : folders_[0].isoSector;
      info.rootLength = joliet ? folders_[0].jolietLength : folders_[0].isoLength;
      info.timestamp = timestamp_;
      iso9660::WriteVolumeDescriptor(image + (joliet ? kIsoJolietSector : kIsoPrimarySector) * kSector, info);
      WritePathTables(image, joliet != 0);
      for (const Folder& folder : folders_) WriteIsoDirectory(image, folder, joliet != 0);
    }
    iso9660::WriteTerminator(image + kIsoTerminatorSector * kSector);
  }

  std::u16string VolumeSetId() const {
    // UDF wants the first 16 characters to be unique hex digits; derived from
    // the timestamp and the label so that the same input gives the same image.
    std::uint32_t hash = 2166136261u;
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform.
    for (char16_t c : label_) hash = (hash ^ c) * 16777619u;
    char digits[20];
    // Only the low 32 bits of the timestamp enter, which keeps its part at eight digits. Sixteen
    // digits and the terminator fit in the 20 characters.
    std::snprintf(digits, sizeof(digits), "%08X%08X", static_cast<unsigned>(timestamp_ & 0xFFFFFFFF),
                  static_cast<unsigned>(hash));
    return std::u16string(digits, digits + 16) + u" " + label_;
  }

  void WriteUdf(std::uint8_t* image) const {
    udf::WriteRecognitionSequence(image + kRecognitionSector * kSector);
    udf::VolumeInfo info;
    info.label = label_;
    info.volumeSetId = VolumeSetId();
    info.timestamp = timestamp_;
    info.partitionStart = partitionStart_;
    // The partition ends just before the closing anchor: with 1000 sectors and a start of 257 it
    // is 742 blocks long, covering sectors 257 to 998.
    info.partitionLength = totalSectors_ - 1 - partitionStart_;
    info.integritySector = kIntegritySector;
    info.rootIcbBlock = folders_[0].feBlock;
    info.files = files_;
    info.directories = static_cast<std::uint32_t>(folders_.size());
    info.nextUniqueId = nextUniqueId_;
    // The two sequences describe the same volume but are rendered separately, because UDF
    // descriptor tags record the sector they lie in; a plain copy would carry wrong locations.
    udf::WriteVolumeSequence(image + kMainSequenceSector * kSector, kMainSequenceSector, info);
    udf::WriteVolumeSequence(image + kReserveSequenceSector * kSector, kReserveSequenceSector, info);
    udf::WriteIntegritySequence(image + kIntegritySector * kSector, info);
    udf::WriteAnchor(image + kAnchorSector * kSector, kAnchorSector, kMainSequenceSector, kReserveSequenceSector);

    std::uint8_t* partition = image + static_cast<std::size_t>(partitionStart_) * kSector;
    udf::WriteFileSet(partition, 0, info);
    for (const Folder& folder : folders_) {
      udf::FileEntryInfo entry;
      entry.isDirectory = true;
      entry.size = folder.dataLength;
      entry.firstBlock = folder.dataBlock;
      // One link comes from the folder's identifier in its parent, and one more from the parent
      // identifier inside each subfolder.
      entry.linkCount = static_cast<std::uint16_t>(1 + folder.subfolders);
      entry.uniqueId = folder.uniqueId;
      entry.timestamp = timestamp_;
      udf::WriteFileEntry(partition + static_cast<std::size_t>(folder.feBlock) * kSector, folder.feBlock, entry);

      std::vector<std::uint8_t> identifiers;
      identifiers.reserve(folder.dataLength);
      // Evaluated before the append, so it names the block in which the next identifier begins: at
      // 2040 bytes that is still the first block, at 2048 the second.
      auto tagBlock = [&]() { return folder.dataBlock + static_cast<std::uint32_t>(identifiers.size() / kSector); };
      udf::AppendFileIdentifier(&identifiers, {}, true, true, folders_[folder.parent].feBlock, tagBlock());
      for (const Entry& child : folder.entries) {
        udf::AppendFileIdentifier(&identifiers, child.cs0, child.folder >= 0, false, child.feBlock, tagBlock());
      }
      // The appended bytes must add up to the dataLength computed in Allocate; more could run into
      // the blocks of the next structure.
      std::memcpy(partition + static_cast<std::size_t>(folder.dataBlock) * kSector, identifiers.data(),
                  identifiers.size());
    }
    for (const Folder& folder : folders_) {
      for (const Entry& child : folder.entries) {
        // Folders got their file entries in the loop above; writing them again as files would
        // overwrite those.
        if (child.folder >= 0) continue;
        udf::FileEntryInfo entry;
        entry.size = child.node->size;
        entry.firstBlock = child.sector - partitionStart_;
        entry.uniqueId = child.uniqueId;
        entry.timestamp = timestamp_;
        udf::WriteFileEntry(partition + static_cast<std::size_t>(child.feBlock) * kSector, child.feBlock, entry);
      }
    }
  }

  const ImageNode& root_;
  const ImageOptions& options_;
  std::int64_t timestamp_ = 0;
  std::u16string label_;
  std::vector<Folder> folders_;
  std::vector<int> isoOrder_;
  std::vector<int> jolietOrder_;
  std::size_t isoPathTableSize_ = 0;
  std::size_t jolietPathTableSize_ = 0;
  std::uint32_t isoPathL_ = 0, isoPathM_ = 0, jolietPathL_ = 0, jolietPathM_ = 0;
  // The next free sector ahead of the partition, moved by AllocateLow alone once Allocate has set
  // it.
  std::uint32_t low_ = 0;
  std::uint32_t partitionStart_ = 0;
  std::uint32_t metadataEnd_ = 0;
  // The next free sector of the data area. It starts at metadataEnd_ and grows with each run, so
  // runs_ stays contiguous and in ascending order.
  std::uint32_t next_ = 0;
  std::uint32_t totalSectors_ = 0;
  std::uint32_t files_ = 0;
  std::uint64_t nextUniqueId_ = 0;
  std::vector<Run> runs_;
};

// More lenient than DecodeUtf8: an unpaired surrogate is not refused but encoded in three bytes, a
// form that DecodeUtf8 would reject when reading it back.
std::string EncodeUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a pair and steps over its second half: D83D and DE00 give 10000 + F400 + 200 =
      // 1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

// "<what>: <the system's text for code>", with the code as the failure's code.
Failure PlatformFailure(platform::ErrorCode code, const std::string& what) {
  // System texts can end in a line break, which would split the caller's message, so trailing
  // blanks and breaks are cut. If nothing is left, the bare number stands in.
  std::string reason = EncodeUtf8(platform::SystemErrorText(code));
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) reason = "error " + std::to_string(code);
  return Failure{code, what + ": " + reason};
}

std::u16string PlatformPath(const std::string& utf8, const std::string& role) {
  std::u16string path;
  if (!DecodeUtf8(utf8, &path))
    throw Failure{kImageErrorInvalidName, "The " + role + " path " + Quote(utf8) + " is not valid UTF-8"};
  return path;
}

// An open platform handle, closed when it goes away.
class HandleOwner {
 public:
  HandleOwner() = default;
  ~HandleOwner() { Close(); }
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  platform::Handle* out() { return &handle_; }
  platform::Handle get() const { return handle_; }
  platform::ErrorCode Close() {
    if (handle_ == platform::kInvalidHandle) return platform::kSuccess;
    const platform::ErrorCode code = platform::CloseHandle(handle_);
    // Marks the handle as gone even when closing failed, so the destructor does not close it a
    // second time.
    handle_ = platform::kInvalidHandle;
    return code;
  }

 private:
  platform::Handle handle_ = platform::kInvalidHandle;
};

// The image file under its temporary name: buffered sequential writes, file
// data copied by the platform's bulk copy, and removal unless Commit succeeded.
class ImageOutput {
 public:
  ImageOutput(const ImageOptions& options, std::uint64_t total) : options_(options), total_(total) {
    // Taking the full capacity at once means later resizes up to kWriteChunk never reallocate, and
    // memory from Reserve stays put while it is being filled.
    buffer_.reserve(kWriteChunk);
  }
  ~ImageOutput() {
    // temporary_ is set only after this object created the file, so a failed Open deletes nothing
    // that belongs to another writer. The handle is closed first because some systems will not
    // delete an open file.
    if (!committed_ && !temporary_.empty()) {
      file_.Close();
      platform::DeleteFile(temporary_);
    }
  }

  void Open() {
    PlatformPath(options_.destination, "destination");  // refuses a path that is not UTF-8
    final_ = NativePath(options_.destination);
    const fs::path folder = final_.parent_path();
    const std::string base = "." + Utf8Path(final_.filename());
    // CreateNew fails if the name is taken, which makes the claim atomic between concurrent
    // writers: for "a.iso" it tries ".a.iso.1.part", then ".a.iso.2.part". Errors other than an
    // existing file end the search at once, as does the thousandth name.
    for (unsigned number = 1;; ++number) {
      const fs::path candidate = folder / NativePath(base + "." + std::to_string(number) + ".part");
      const std::u16string path = PlatformPath(Utf8Path(candidate), "temporary");
      const platform::ErrorCode code =
          platform::OpenFile(path, platform::kGenericWrite, platform::kShareRead, platform::Disposition::CreateNew,
                             platform::kAttributeNormal, file_.out());
      if (code == platform::kSuccess) {
        temporary_ = path;
        temporaryUtf8_ = Utf8Path(candidate);
        break;
      }
      if ((code != platform::kErrorFileExists && code != platform::kErrorAlreadyExists) || number >= 1000) {
        throw PlatformFailure(code, "Cannot create the image file " + Quote(Utf8Path(candidate)));
      }
    }
    // Comes after temporary_ is set, so that cancelling at progress 0 still removes the new file.
    Report();
  }

  // Room for `count` bytes at the end of the buffer, which the caller fills.
  std::uint8_t* Reserve(std::size_t count) {
    // The caller must not ask for more than kWriteChunk, since a flush cannot make more room than
    // that. The callers here stay within what Room returned.
    if (buffer_.size() + count > kWriteChunk) Flush();
    const std::size_t start = buffer_.size();
    buffer_.resize(start + count);
    return buffer_.data() + start;
  }
  void Unreserve(std::size_t count) { buffer_.resize(buffer_.size() - count); }
  std::size_t Room() {
    // Never yields 0, because a full buffer is emptied first; the loops that take at most this
    // much therefore always advance.
    if (buffer_.size() == kWriteChunk) Flush();
    return kWriteChunk - buffer_.size();
  }

  void Write(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
      const std::size_t n = std::min(count, Room());
      std::memcpy(Reserve(n), data, n);
      data += n;
      count -= n;
    }
  }
  void WriteZeros(std::uint64_t count) {
    while (count > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, Room()));
      std::memset(Reserve(n), 0, n);
      count -= n;
    }
  }

  void Flush() {
    std::size_t offset = 0;
    // The system may accept fewer bytes than offered, so the rest is offered again from the new
    // offset.
    while (offset < buffer_.size()) {
      std::uint32_t done = 0;
      const platform::ErrorCode code = platform::WriteFile(file_.get(), buffer_.data() + offset,
                                                           static_cast<std::uint32_t>(buffer_.size() - offset), &done);
      if (code != platform::kSuccess) throw PlatformFailure(code, "Cannot write " + Quote(temporaryUtf8_));
      // Success with nothing written would otherwise repeat the loop forever.
      if (done == 0) throw Failure{kImageErrorWriteFault, "Cannot write " + Quote(temporaryUtf8_)};
      offset += done;
    }
    // done_ counts bytes handed to the system, not those waiting in the buffer. An empty buffer
    // writes nothing but still reports progress, which gives the callback another chance to
    // cancel.
    done_ += buffer_.size();
    buffer_.clear();
    Report();
  }

  // Appends up to `count` bytes of `source` from its current position; the number appended.
  std::uint64_t CopyFrom(platform::Handle source, std::uint64_t count, const std::string& sourceName) {
    // The bulk copy writes straight to the file handle, so buffered bytes must go out first or
    // they would land behind the copied data.
    Flush();
    std::int64_t copied = 0;
    const platform::ErrorCode code =
        platform::CopyFileData(source, file_.get(), static_cast<std::int64_t>(count), &copied);
    if (code != platform::kSuccess) {
      // A full disk and a failed read both end here; the system's text says which.
      throw PlatformFailure(code, "Cannot copy " + Quote(sourceName) + " into " + Quote(temporaryUtf8_));
    }
    done_ += static_cast<std::uint64_t>(copied);
    Report();
    return static_cast<std::uint64_t>(copied);
  }

  void Commit() {
    // The size is compared only after the flush, as done_ leaves out buffered bytes, and after the
    // close, which can itself report a failed write. A throw at any step leaves committed_ false,
    // and the destructor removes the file.
    Flush();
    const platform::ErrorCode code = file_.Close();
    if (code != platform::kSuccess) throw PlatformFailure(code, "Cannot write " + Quote(temporaryUtf8_));
    if (done_ != total_) {
      throw Failure{kImageErrorWriteFault, "The image " + Quote(temporaryUtf8_) + " came out at " + Thousands(done_) +
                                               " bytes instead of " + Thousands(total_)};
    }
    std::error_code error;
    // The temporary lies in the destination's folder, so this renames within one directory and
    // replaces an existing image in one step instead of copying.
    fs::rename(NativePath(temporaryUtf8_), final_, error);
    if (error) {
      throw Failure{kImageErrorWriteFault, "Cannot rename " + Quote(temporaryUtf8_) + " to " +
                                               Quote(options_.destination) + ": " + error.message()};
    }
    committed_ = true;
  }

 private:
  void Report() {
    // A callback that returns false cancels by exception, from whichever flush or copy made the
    // report. Without a callback the image is written silently.
    if (options_.progress != nullptr && !options_.progress(options_.progressContext, done_, total_)) {
      throw Failure{kImageErrorCancelled, "Writing " + Quote(options_.destination) + " was cancelled"};
    }
  }

  const ImageOptions& options_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  fs::path final_;
  std::u16string temporary_;
  std::string temporaryUtf8_;
  HandleOwner file_;
  std::vector<std::uint8_t> buffer_;
  bool committed_ = false;
};

// Checks, before anything is written, that every file on disk is still there
// with the size its node gives.
void CheckSources(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // A stream's length cannot be checked without reading it; CopyFromStream finds a mismatch
    // while copying.
    if (run.zero || run.node->stream) continue;
    platform::PathStatus status;
    const std::u16string path = PlatformPath(run.node->sourcePath, "source");
    if (!platform::QueryPathStatus(path, &status) || status.isDirectory) {
      throw Failure{kImageErrorFileNotFound,
                    "The source file " + Quote(run.node->sourcePath) + " (for " + Quote(run.path) + ") is missing"};
    }
    if (static_cast<std::uint64_t>(status.size) != run.node->size) {
      throw Failure{kImageErrorSourceChanged, "The file " + Quote(run.node->sourcePath) + " (for " + Quote(run.path) +
                                                  ") is " + Thousands(static_cast<std::uint64_t>(status.size)) +
                                                  " bytes, not " + Thousands(run.node->size)};
    }
  }
}

Failure Changed(const Run& run, const char* how) {
  const std::string source = run.node->stream ? "the stream" : Quote(run.node->sourcePath);
  return Failure{kImageErrorSourceChanged,
                 "The source of " + Quote(run.path) + " (" + source + ") " + how + " while the image was written"};
}

// Progress is reported at least this often while one large file is copied.
constexpr std::uint64_t kCopyStretch = 64u << 20;

void CopyFromDisk(const Run& run, ImageOutput* out) {
  HandleOwner in;
  const platform::ErrorCode code =
      platform::OpenFile(PlatformPath(run.node->sourcePath, "source"), platform::kGenericRead, platform::kShareRead,
                         platform::Disposition::OpenExisting, platform::kAttributeNormal, in.out());
  if (code != platform::kSuccess) {
    throw PlatformFailure(code, "Cannot open " + Quote(run.node->sourcePath) + " (for " + Quote(run.path) + ")");
  }
  std::uint64_t remaining = run.node->size;
  while (remaining > 0) {
    const std::uint64_t want = std::min(remaining, kCopyStretch);
    const std::uint64_t got = out->CopyFrom(in.get(), want, run.node->sourcePath);
    // The image has a fixed number of sectors for this file, so a short copy cannot be accepted.
    // It also covers a copy of 0 bytes, which would otherwise keep the loop going.
    if (got < want) throw Changed(run, "became shorter");
    remaining -= got;
  }
  std::uint8_t probe[1];
  std::uint32_t extra = 0;
  // One readable byte past the planned size shows that the file grew since CheckSources ran. A
  // failing probe is not treated as an error, since the planned bytes are already copied.
  if (platform::ReadFile(in.get(), probe, 1, &extra) == platform::kSuccess && extra > 0) throw Changed(run, "grew");
}

void CopyFromStream(const Run& run, ImageOutput* out) {
  ImageStream& stream = *run.node->stream;
  if (!stream.Open()) throw Failure{kImageErrorReadFault, "Cannot open the stream of " + Quote(run.path)};
  // Declared after Open succeeded, so a stream that failed to open is not closed, while one that
  // did is closed on each throw below.
  struct Closer {
    ImageStream& stream;
    ~Closer() { stream.Close(); }
  } closer{stream};
  std::uint64_t remaining = run.node->size;
  while (remaining > 0) {
    // Limited to the free part of the buffer, so Reserve hands out that space without a flush and
    // the stream reads directly into it.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, out->Room()));
    std::uint8_t* target = out->Reserve(want);
    const std::int64_t got = stream.Read(target, static_cast<std::int64_t>(want));
    if (got < 0 || static_cast<std::uint64_t>(got) > want) {
      out->Unreserve(want);
      throw Failure{kImageErrorReadFault, "Cannot read the stream of " + Quote(run.path)};
    }
    // A stream may deliver less than asked. The unfilled tail is given back before anything else
    // is appended, or undefined bytes would enter the image: asked for 4096 and given 1000, the
    // buffer shrinks by 3096.
    out->Unreserve(want - static_cast<std::size_t>(got));
    if (got == 0) throw Changed(run, "ended early");
    remaining -= static_cast<std::uint64_t>(got);
  }
  std::uint8_t probe[1];
  // The extra byte goes to a local buffer and not into the image.
  if (stream.Read(probe, 1) > 0) throw Changed(run, "grew");
}

// Leaves imageBytes as it was, so a write that fails after planning still reports the planned
// size.
void Fail(ImageResult* result, const Failure& failure) {
  if (result == nullptr) return;
  result->error = failure.code;
  result->message = failure.message;
}

}  // namespace

// Runs the whole plan, including its name and size checks, but opens no source and writes nothing.
// Sizes come from the nodes alone. A null result is allowed; the return value then tells success.
bool PlanDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result) {
  if (result != nullptr) *result = ImageResult{};
  try {
    if (options.mode != kImageModeDvdVideo) {
      throw Failure{kImageErrorInvalidParameter, "Image mode " + std::to_string(options.mode) + " is not supported"};
    }
    ImagePlan plan(root, options);
    plan.Build();
    if (result != nullptr) result->imageBytes = plan.ImageBytes();
    return true;
  } catch (const Failure& failure) {
    Fail(result, failure);
    return false;
  }
}

bool WriteDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result) {
  if (result != nullptr) *result = ImageResult{};
  try {
    if (options.mode != kImageModeDvdVideo) {
      throw Failure{kImageErrorInvalidParameter, "Image mode " + std::to_string(options.mode) + " is not supported"};
    }
    if (options.destination.empty()) throw Failure{kImageErrorInvalidParameter, "No destination for the image"};
    ImagePlan plan(root, options);
    plan.Build();
    if (result != nullptr) result->imageBytes = plan.ImageBytes();
    // Done before the output is opened, so a missing or changed source costs no disk writes and
    // leaves no temporary file.
    CheckSources(plan.Runs());

    ImageOutput out(options, plan.ImageBytes());
    out.Open();
    // The metadata can go first because Build has settled every address and size it mentions;
    // nothing written later makes it necessary to seek back.
    const std::vector<std::uint8_t> metadata = plan.Metadata();
    out.Write(metadata.data(), metadata.size());
    std::uint64_t position = metadata.size();
    for (const Run& run : plan.Runs()) {
      const std::uint64_t start = static_cast<std::uint64_t>(run.sector) * kSector;
      const std::uint64_t bytes = static_cast<std::uint64_t>(run.sectors) * kSector;
      // The subtraction is unsigned and depends on runs being in ascending order. As they lie back
      // to back from the end of the metadata, it comes out as 0.
      out.WriteZeros(start - position);
      if (run.zero) {
        out.WriteZeros(bytes);
      } else {
        if (run.node->stream) {
          CopyFromStream(run, &out);
        } else {
          CopyFromDisk(run, &out);
        }
        // Fills the last sector of the file: 5000 bytes occupy three sectors, or 6144 bytes, so
        // 1144 zeros follow.
        out.WriteZeros(bytes - run.node->size);
      }
      position = start + bytes;
    }
    const std::vector<std::uint8_t> last = plan.LastSector();
    // Brings the position up to the final sector, where UDF readers look for the second anchor.
    out.WriteZeros(static_cast<std::uint64_t>(plan.TotalSectors() - 1) * kSector - position);
    out.Write(last.data(), last.size());
    out.Commit();
    return true;
  } catch (const Failure& failure) {
    // By now out has been destroyed with the try block, so the temporary file is already closed
    // and removed when the error is recorded.
    Fail(result, failure);
    return false;
  } catch (const std::bad_alloc&) {
    // Lack of memory is passed on to the caller; without this clause the next one would report it
    // as a write fault.
    throw;
  } catch (const std::exception& e) {
    Fail(result, Failure{kImageErrorWriteFault, std::string("The image was not written: ") + e.what()});
    return false;
  }
}

}  // namespace quarn::datadisc
