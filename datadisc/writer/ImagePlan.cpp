/*
 * Lays out a disc image before anything is written: it turns a tree of nodes into folders with
 * their recorded names and times, then gives the file data its sectors. The constructor fixes the
 * label and times first, collects the tree, lets the ISO 9660 and UDF writers claim their metadata
 * sectors, and then places the data behind them as a gapless list of runs. Restamp later replaces
 * label, identifiers and times without moving a sector. The plan keeps pointers into the caller's
 * tree, which must outlive it unchanged. The window methods at the end cut metadata to the part of
 * the image held in a buffer.
 */
#include "datadisc/writer/ImagePlan.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "datadisc/format/Iso9660.h"
#include "datadisc/format/Udf.h"
#include "datadisc/tree/Text.h"
#include "datadisc/writer/Iso9660Writer.h"
#include "datadisc/writer/UdfWriter.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

namespace {

using burner::kSectorSize;

// The first sector after the volume structures both file systems keep at fixed
// places (Iso9660Writer.h and UdfWriter.h list them).
constexpr std::uint32_t kFirstFreeSector = 66;
// Files of VIDEO_TS are read through one allocation descriptor each.
constexpr std::uint64_t kMaxVideoTsFile = udf::kMaxExtentLength;
// A directory record holds a file's length in 32 bits, so 4,294,967,295 bytes is the most. The
// limit also keeps the sector count of a file well inside the 32 bits SectorsOf returns.
constexpr std::uint64_t kMaxIsoFile = 0xFFFFFFFFull;
// What an ISO 9660 directory record can hold: years 1900 to 2155 in one byte.
constexpr std::int64_t kEarliestTime = -2208988800;  // 1900-01-01 00:00:00 UTC
// The image's own time is held to this range before it is stored, so RecordedTime can hand it out
// without clamping it again.
constexpr std::int64_t kLatestTime = burner::kLatestImageTimestamp;
// Levels of directories an ISO 9660 tree may have, the root included.
constexpr std::ptrdiff_t kIsoMaxLevels = 8;
// A block of the DVD's error correction: 16 sectors.
constexpr std::uint32_t kEccBlockSectors = 16;

}  // namespace

// Rounds up, so a single byte takes a whole sector while zero bytes take none. The result is cut
// to 32 bits; the files passed here have been held to kMaxIsoFile by Collect.
std::uint32_t SectorsOf(std::uint64_t bytes) {
  return static_cast<std::uint32_t>((bytes + kSectorSize - 1) / kSectorSize);
}

// Hands out consecutive sectors but keeps the anchor's sector free. A request that would cover it
// moves as a whole to the sector behind it, and the sectors skipped stay unused: with next_ two
// before the anchor, a request for two still fits, while one for three starts just after the
// anchor.
std::uint32_t MetadataSpace::Take(std::uint32_t sectors) {
  if (next_ <= kAnchorSector && next_ + sectors > kAnchorSector) next_ = kAnchorSector + 1;
  const std::uint32_t first = next_;
  next_ += sectors;
  return first;
}

// The order of the steps matters. Collect needs the timestamp and the clamp setting from
// SetRecording, the writers size their structures from the collected folders, and Place can start
// only where their metadata ends.
ImagePlan::ImagePlan(const ImageNode& root, const std::string& volumeLabel, std::int64_t timestamp,
                     bool clampToTimestamp, std::int64_t videoTsShift, const VolumeIdentifiers& identifiers) {
  if (timestamp < kEarliestTime || timestamp > kLatestTime) throw failure::TimestampNotRecordable(timestamp);
  // Tested while still signed, so that a negative shift is refused rather than turned into a large
  // unsigned one. Shifts of 0 to 15 pass; 16 would move the files by a whole block and change
  // nothing about their alignment.
  if (videoTsShift < 0 || videoTsShift >= kEccBlockSectors) throw failure::VideoTsShiftOutOfRange(videoTsShift);
  videoTsShift_ = static_cast<std::uint32_t>(videoTsShift);
  SetRecording(volumeLabel, timestamp, clampToTimestamp, identifiers);
  if (root.kind != ImageNode::Kind::kFolder) throw failure::RootNotFolder();
  Collect(root, 0, "");

  iso_ = std::make_unique<Iso9660Writer>();
  udf_ = std::make_unique<UdfWriter>();
  writers_ = {iso_.get(), udf_.get()};
  MetadataSpace space(kFirstFreeSector);
  for (FileSystemWriter* writer : writers_) writer->Allocate(*this, &space);
  metadataSectors_ = space.Next();
  next_ = metadataSectors_;
  runs_.reserve(runCount_ + 1);  // every child of every folder at most, and the padding of VIDEO_TS
  Place(0);
  totalSectors_ = next_ + 1;  // the closing anchor
}

// Decodes and checks all the given texts and numbers into locals before the first member changes,
// so input refused here leaves the plan with the values it had. Restamp relies on this when it
// works on a finished plan.
void ImagePlan::SetRecording(const std::string& volumeLabel, std::int64_t timestamp, bool clampToTimestamp,
                             const VolumeIdentifiers& identifiers) {
  std::u16string label;
  if (!DecodeUtf8(volumeLabel, &label)) throw failure::LabelNotUtf8(volumeLabel);
  iso9660::VolumeIds ids;
  const std::pair<const std::string*, std::u16string*> texts[] = {{&identifiers.application, &ids.application},
                                                                  {&identifiers.system, &ids.system},
                                                                  {&identifiers.publisher, &ids.publisher},
                                                                  {&identifiers.dataPreparer, &ids.dataPreparer},
                                                                  {&identifiers.volumeSet, &ids.volumeSet}};
  for (const auto& [given, decoded] : texts) {
    if (!DecodeUtf8(*given, decoded)) throw failure::IdentifierNotUtf8(*given);
  }
  // Sequence numbers count from 1: a set of two volumes admits 1 and 2, and refuses 0 and 3.
  if (identifiers.volumeSetSize == 0 || identifiers.volumeSequenceNumber == 0 ||
      identifiers.volumeSequenceNumber > identifiers.volumeSetSize)
    throw failure::VolumeSetOutOfRange(identifiers.volumeSetSize, identifiers.volumeSequenceNumber);
  ids.volumeSetSize = identifiers.volumeSetSize;
  ids.volumeSequenceNumber = identifiers.volumeSequenceNumber;
  timestamp_ = timestamp;
  clampToTimestamp_ = clampToTimestamp;
  // The default is put in before the four recorded labels are derived, so they agree on it, and
  // Notes compares them with this label rather than with the empty one given.
  label_ = label.empty() ? u"DVD_VIDEO" : label;
  ids_ = std::move(ids);
  const std::string levelOne = iso9660::LevelOneLabel(label_);
  labels_.iso9660.assign(levelOne.begin(), levelOne.end());
  labels_.joliet = iso9660::JolietLabel(label_);
  labels_.udfVolume = udf::DstringText(label_, udf::kVolumeIdentifierBytes);
  labels_.udfLogicalVolume = udf::DstringText(label_, udf::kLogicalVolumeIdentifierBytes);
}

// Sectors, names and runs stay as the constructor left them, so the notes on Joliet names and
// folder depth still hold and are not counted anew; the notes on times are, because clamping
// decides what counts as late.
void ImagePlan::Restamp(const std::string& volumeLabel, std::int64_t timestamp, bool clampToTimestamp,
                        const VolumeIdentifiers& identifiers) {
  if (timestamp < kEarliestTime || timestamp > kLatestTime) throw failure::TimestampNotRecordable(timestamp);
  SetRecording(volumeLabel, timestamp, clampToTimestamp, identifiers);
  // The times and what is noted of them, in the order Collect met the nodes.
  early_ = NameChange{};
  late_ = NameChange{};
  for (std::size_t index = 0; index < folders_.size(); ++index) {
    PlannedFolder& folder = folders_[index];
    folder.time = RecordedTime(*folder.node);
    if (index == 0) NoteTime(*folder.node, "/");
    // The root's path is "/", which would give "//name" for its children; an empty prefix gives
    // "/name", the form Collect notes.
    const std::string prefix = index == 0 ? std::string() : folder.path;
    for (PlannedEntry& entry : folder.entries) {
      entry.time = RecordedTime(*entry.node);
      NoteTime(*entry.node, prefix + "/" + entry.node->name);
    }
  }
}

ImagePlan::~ImagePlan() = default;

// Widened before the multiplication, since the byte count of a large image does not fit 32 bits.
std::uint64_t ImagePlan::ImageBytes() const { return static_cast<std::uint64_t>(totalSectors_) * kSectorSize; }

// The root is its own parent, so without the test of the index a root named VIDEO_TS would pass
// for the folder of that name below it. The name is compared exactly, case included.
bool ImagePlan::IsVideoTs(int index) const {
  return index != 0 && folders_[index].parent == 0 && folders_[index].node->name == "VIDEO_TS";
}

// Adds `node` and, depth first, the folders below it, and returns its index in folders_. That
// vector may move its elements whenever a nested call adds a folder, so the folder is reached by
// index throughout and its entries are built in a local vector.
int ImagePlan::Collect(const ImageNode& node, int parent, const std::string& path) {
  const int index = static_cast<int>(folders_.size());
  folders_.emplace_back();
  folders_[index].node = &node;
  folders_[index].parent = index == 0 ? 0 : parent;
  folders_[index].path = path.empty() ? "/" : path;
  folders_[index].time = RecordedTime(node);
  if (index == 0) NoteTime(node, "/");
  const bool inVideoTs = index != 0 && parent == 0 && node.name == "VIDEO_TS";
  // ECMA-119 6.8.2.1: at most eight levels of directories, the root the first.
  if (std::count(path.begin(), path.end(), '/') >= kIsoMaxLevels) tooDeep_.Add(path);

  // Reserved whole: a tree of many files holds a plan while its image is written.
  std::vector<PlannedEntry> entries;
  entries.reserve(node.children.size());
  runCount_ += node.children.size();
  std::set<std::u16string> names;
  std::vector<iso9660::NameRequest> requests;
  requests.reserve(node.children.size());
  for (const ImageNode& child : node.children) {
    // Fillers have no name and no directory entry, so a folder may hold fewer entries than its
    // node has children. Place allows for this by counting entries apart from children.
    if (child.kind == ImageNode::Kind::kFiller) continue;
    const std::string childPath = path + "/" + child.name;
    std::u16string name;
    if (!DecodeUtf8(child.name, &name)) throw failure::NameNotUtf8(childPath);
    // These names cannot stand in a directory: "." and ".." mean the folder itself and its parent,
    // and a slash would read as a further level in the paths built here.
    if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string::npos ||
        name.find(u'\0') != std::u16string::npos) {
      throw failure::NameNotRecordable(childPath);
    }
    // Compared after decoding and with case, so "a" and "A" are different names here;
    // NameDirectory is left to keep their ISO 9660 names apart.
    if (!names.insert(name).second) throw failure::DuplicateName(folders_[index].path, child.name);
    const bool isFolder = child.kind == ImageNode::Kind::kFolder;
    PlannedEntry entry;
    entry.node = &child;
    entry.time = RecordedTime(child);
    NoteTime(child, childPath);
    entry.cs0 = udf::EncodeCs0(name);
    // A file identifier records the name's length in one byte.
    if (entry.cs0.size() > 255) throw failure::NameTooLongForUdf(childPath);
    // One request goes in for each entry, in the same order, because the recorded names are
    // matched back to the entries by position.
    requests.push_back(iso9660::NameRequest{name, isFolder});
    if (std::any_of(name.begin(), name.end(), iso9660::IsJolietForbidden)) jolietReplaced_.Add(childPath);
    // Lengths are counted in UTF-16 units, so a character outside the basic plane counts as two.
    if (name.size() > (isFolder ? iso9660::kJolietMaxUnits : iso9660::kJolietMaxUnits - 2)) jolietCut_.Add(childPath);
    if (!isFolder) {
      if (child.size > kMaxIsoFile) throw failure::FileTooLargeForIso(childPath, child.size);
      if (inVideoTs && child.size > kMaxVideoTsFile) {
        throw failure::FileTooLargeForExtent(childPath, child.size, kMaxVideoTsFile);
      }
    }
    entries.push_back(std::move(entry));
  }
  // Each side's names are handed out for the folder as a whole, so that a
  // colliding name never takes the name another entry records as its own.
  std::vector<iso9660::RecordedName> recorded = iso9660::NameDirectory(requests);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].isoName = std::move(recorded[i].levelOne);
    entries[i].jolietName = std::move(recorded[i].joliet);
  }
  // Subfolders are visited after the whole folder has its names, since a folder takes over the
  // names of its entry. The entry's index then leads to the folder; Place takes an entry with a
  // negative index for a file.
  for (PlannedEntry& entry : entries) {
    if (entry.node->kind == ImageNode::Kind::kFolder) {
      entry.folder = Collect(*entry.node, index, path + "/" + entry.node->name);
      folders_[entry.folder].isoName = entry.isoName;
      folders_[entry.folder].jolietName = entry.jolietName;
      ++folders_[index].subfolders;
    }
  }
  folders_[index].entries = std::move(entries);
  return index;
}

namespace {

std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Tells in words where the image records something other than what was given. It reads counts
// gathered earlier, so after Restamp it speaks of the new label and times.
std::vector<std::string> ImagePlan::Notes() const {
  std::vector<std::string> notes;
  const std::string label = failure::Quote(EncodeUtf8(label_));
  // Adds a note when the recorded label differs from the full one; a label that fits all four
  // fields gives none.
  const auto shown = [&](const std::u16string& recorded, const std::string& readers, const std::string& holds) {
    if (recorded != label_) {
      notes.push_back(readers + " show the label " + label + " as " + failure::Quote(EncodeUtf8(recorded)) + " (" +
                      holds + ")");
    }
  };
  shown(labels_.iso9660, "ISO 9660 readers", "its volume identifier holds 32 characters of A-Z, 0-9 and _");
  shown(labels_.joliet, "Joliet readers", "its volume identifier holds 16 characters");
  shown(labels_.udfVolume, "UDF readers of the volume identifier", "it holds 30 characters of Latin-1, else 15");
  shown(labels_.udfLogicalVolume, "UDF readers of the logical volume identifier",
        "it holds 126 characters of Latin-1, else 63");
  if (jolietCut_.count > 0) {
    notes.push_back(Count(jolietCut_.count, "name is", "names are") +
                    " longer than the 64 characters of a Joliet name and cut there, such as " +
                    failure::Quote(jolietCut_.example) + " (UDF records them whole)");
  }
  if (jolietReplaced_.count > 0) {
    notes.push_back(Count(jolietReplaced_.count, "name holds", "names hold") +
                    " characters a Joliet name may not (* / : ; ? \\ or a control character), recorded as _, such as " +
                    failure::Quote(jolietReplaced_.example) + " (UDF records them as they are)");
  }
  if (early_.count > 0) {
    notes.push_back(Count(early_.count, "file or folder has a time", "files or folders have times") +
                    " before 1900, recorded as 1900-01-01 00:00:00 UTC, such as " + failure::Quote(early_.example) +
                    " (ISO 9660 directory records hold the years 1900 to 2155; UDF records the same times)");
  }
  if (late_.count > 0) {
    notes.push_back(Count(late_.count, "file or folder has a time", "files or folders have times") +
                    " after 2155, recorded as 2155-12-31 23:59:59 UTC, such as " + failure::Quote(late_.example) +
                    " (ISO 9660 directory records hold the years 1900 to 2155; UDF records the same times)");
  }
  // Collect finds the depth by counting slashes: "/1/2/3/4/5/6/7" has seven and lies on the eighth
  // level, counting the root, which is still allowed. One more name makes eight slashes and is
  // noted.
  if (tooDeep_.count > 0) {
    notes.push_back(Count(tooDeep_.count, "folder lies", "folders lie") +
                    " deeper than the 8 levels ISO 9660 allows, such as " + failure::Quote(tooDeep_.example) +
                    " (UDF readers reach them; ISO 9660 and Joliet readers may not)");
  }
  return notes;
}

// Looks at the node's own time, not the recorded one, which has already been brought into range. A
// node without a time is left out first, as it takes the image's time and nothing of its own is
// changed.
void ImagePlan::NoteTime(const ImageNode& node, const std::string& path) {
  if (node.modified == ImageNode::kNoTime) return;
  if (node.modified < kEarliestTime) early_.Add(path);
  // A reproducible image records nothing after its own time, which is never after 2155.
  if (!clampToTimestamp_ && node.modified > kLatestTime) late_.Add(path);
}

// With clamping and an image time of 1000, a file of time 2000 is recorded as 1000 and one of time
// 500 keeps 500. A time of -2208988801, one second before 1900, becomes -2208988800 either way.
std::int64_t ImagePlan::RecordedTime(const ImageNode& node) const {
  if (node.modified == ImageNode::kNoTime) return timestamp_;
  const std::int64_t time = clampToTimestamp_ ? std::min(node.modified, timestamp_) : node.modified;
  return std::clamp(time, kEarliestTime, kLatestTime);
}

// Where the first file of VIDEO_TS starts so that VIDEO_TS.IFO and
// VIDEO_TS.BUP lie in different 16-sector blocks: a damaged ECC block then
// cannot take both copies of the video manager information. The requested
// shift comes on top.
void ImagePlan::AlignVideoTs(const PlannedFolder& folder) {
  // Walks the node's children rather than the entries, because fillers take up sectors too and
  // have no entry.
  const std::vector<ImageNode>& children = folder.node->children;
  auto first = std::find_if(children.begin(), children.end(),
                            [](const ImageNode& c) { return c.kind != ImageNode::Kind::kFolder; });
  std::uint32_t distance = 0;  // sectors from VIDEO_TS.IFO to VIDEO_TS.BUP
  bool found = false;
  // Alignment applies only when the IFO is the first thing placed in the folder. If a filler or
  // another file comes first, the requested shift alone is used.
  const bool ifoFirst =
      first != children.end() && first->kind == ImageNode::Kind::kFile && first->name == "VIDEO_TS.IFO";
  if (ifoFirst) {
    for (auto it = first; it != children.end(); ++it) {
      if (it->kind == ImageNode::Kind::kFolder) continue;
      if (it->kind == ImageNode::Kind::kFile && it->name == "VIDEO_TS.BUP") {
        found = true;
        break;
      }
      // Must count as Place does: fillers rounded down to whole sectors, files rounded up, folders
      // skipped because their contents come later. Otherwise the BUP would not land where it is
      // expected.
      distance += it->kind == ImageNode::Kind::kFiller ? static_cast<std::uint32_t>(it->size / kSectorSize)
                                                       : SectorsOf(it->size);
    }
  }
  // At 16 sectors or more apart the two starts cannot share a block, so the IFO is then simply put
  // at the start of one.
  const bool split = found && distance > 0 && distance < kEccBlockSectors;
  const std::uint32_t wanted = split ? kEccBlockSectors - distance : 0;
  // With the BUP 6 sectors after the IFO and next_ at 300, wanted is 10 and 300 % 16 is 12, so the
  // padding is (10 + 16 - 12) % 16 = 14. The IFO starts at 314 and the BUP at 320, the first
  // sector of the next block. The added 16 keeps the unsigned difference from going below zero.
  std::uint32_t padding = ifoFirst ? (wanted + kEccBlockSectors - next_ % kEccBlockSectors) % kEccBlockSectors : 0;
  padding += videoTsShift_;
  // Aligned, the IFO lies `distance` sectors before a block's end; a shift of
  // `distance` or more carries the BUP over into the IFO's next block with it.
  if (split && videoTsShift_ >= distance) throw failure::VideoTsShiftJoinsBackup(videoTsShift_, distance - 1);
  if (padding > 0) {
    // A zero run that belongs to no node and no folder, so code that goes through the runs must
    // expect null pointers here.
    runs_.push_back(DataRun{nullptr, nullptr, next_, padding, true});
    next_ += padding;
  }
}

// Gives sectors to the folder's files in the order of its children, then goes down into its
// subfolders, so a folder's own files stay together. Runs are added in ascending sector order
// without gaps. They point at the path held in folders_, which therefore must not grow once
// placing has begun.
void ImagePlan::Place(int index) {
  const PlannedFolder& folder = folders_[index];
  if (index == 0) {
    // Players expect the DVD-Video files at the start of the data area, ahead
    // of anything else the disc carries.
    for (const PlannedEntry& entry : folder.entries) {
      if (entry.folder >= 0 && IsVideoTs(entry.folder)) Place(entry.folder);
    }
  }
  if (IsVideoTs(index)) AlignVideoTs(folder);
  std::size_t entryIndex = 0;
  for (const ImageNode& child : folder.node->children) {
    if (child.kind == ImageNode::Kind::kFiller) {
      const std::uint64_t sectors = child.size / kSectorSize;
      // A filler smaller than a sector rounds down to nothing and gets no run.
      if (sectors > 0) AddRun(DataRun{&child, &folder.path, next_, 0, true}, sectors);
      continue;
    }
    // The index moves on for folders as well, since they have entries too; moving it only for
    // files would give later files the wrong entry.
    PlannedEntry& entry = folders_[index].entries[entryIndex++];
    if (entry.folder >= 0) continue;
    // An empty file has no data to point to, so it records sector 0 and gets no run.
    entry.sector = entry.node->size == 0 ? 0 : next_;
    if (child.size > 0) AddRun(DataRun{&child, &folder.path, next_, 0, false}, SectorsOf(child.size));
  }
  for (const PlannedEntry& entry : folders_[index].entries) {
    // VIDEO_TS was placed ahead of the rest by the root's call; a second visit would give its
    // files new sectors and duplicate runs.
    if (entry.folder >= 0 && !IsVideoTs(entry.folder)) Place(entry.folder);
  }
}

// Takes the count in 64 bits because a filler's size has no limit of its own, and narrows it only
// after the check. The highest next_ let through is 0xFFFFFFFE, so the total with the closing
// anchor still fits 32 bits.
void ImagePlan::AddRun(DataRun run, std::uint64_t sectors) {
  // One sector is kept for the closing anchor.
  if (next_ + sectors >= 0xFFFFFFFFull) throw failure::ImageTooLarge();
  run.sectors = static_cast<std::uint32_t>(sectors);
  runs_.push_back(run);
  next_ += static_cast<std::uint32_t>(sectors);
}

// Both ranges exclude their end, so data that stops exactly where the window starts does not
// overlap it, and neither does an empty range.
bool MetadataWindow::Overlaps(std::uint64_t sector, std::uint64_t bytes) const {
  const std::uint64_t begin = sector * kSectorSize;
  const std::uint64_t windowBegin = std::uint64_t{first_} * kSectorSize;
  const std::uint64_t windowEnd = windowBegin + std::uint64_t{count_} * kSectorSize;
  return bytes > 0 && begin < windowEnd && begin + bytes > windowBegin;
}

// Gives a place to build a structure directly in the buffer, but only if all of it fits in the
// window. Null also covers a partial overlap, where Put can still copy the part that falls inside.
std::uint8_t* MetadataWindow::Inside(std::uint64_t sector, std::uint64_t bytes) const {
  if (sector < first_) return nullptr;
  const std::uint64_t offset = (sector - first_) * kSectorSize;
  if (offset + bytes > std::uint64_t{count_} * kSectorSize) return nullptr;
  return data_ + offset;
}

// Copies the part of the data that lies in the window and drops the rest. With a window of 4
// sectors from sector 100, three sectors of data for sector 99 lose their first sector, and the
// other two go to the start of the buffer.
void MetadataWindow::Put(std::uint64_t sector, const std::uint8_t* data, std::uint64_t bytes) const {
  const std::uint64_t begin = sector * kSectorSize;
  const std::uint64_t windowBegin = std::uint64_t{first_} * kSectorSize;
  const std::uint64_t windowEnd = windowBegin + std::uint64_t{count_} * kSectorSize;
  const std::uint64_t from = begin > windowBegin ? begin : windowBegin;
  const std::uint64_t to = begin + bytes < windowEnd ? begin + bytes : windowEnd;
  // Data wholly before or behind the window ends up here, as does empty data; without the return
  // the subtraction below would wrap to a huge length.
  if (from >= to) return;
  std::memcpy(data_ + (from - windowBegin), data + (from - begin), static_cast<std::size_t>(to - from));
}

}  // namespace quarn::datadisc
