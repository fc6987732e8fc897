// Every file of the image against the folder it was made from. The folder is
// listed by the data-disc library's folder loading and read through the
// support layer's file stream, so that a name reads the same on every system.
// A file the system cannot read, on either side, is told as that (a
// "read-error" or "against-read-error" finding), never as a difference.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "fileaccess/TextConversion.h"
#include "io/Directory.h"
#include "io/Exception.h"
#include "io/File.h"
#include "io/FileStream.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/Sector.h"
#include "quarn/burner/VideoDVDError.h"
#include "verify/Checks.h"

namespace quarn::verify {

namespace {

constexpr std::int64_t kSectorBytes = burner::kSectorSize;
// The image is read and compared in runs of this many sectors (1 MiB).
constexpr std::uint32_t kChunkSectors = 512;
// The Win32 code of a path that names nothing.
constexpr std::uint32_t kFileNotFound = 2;
// Folders nested deeper than this are not walked (a tree of the folder
// loading has no cycle; the bound keeps the recursion's stack small).
constexpr int kDeepestFolder = 256;

// Every file below `folder`: its path in the image's form ("/VIDEO_TS/VTS_01_1.VOB")
// and its source path on disk.
void ListFiles(burner::IDataFile* folder, const std::string& path, int depth,
               std::map<std::string, std::string>* files) {
  burner::IDataFileList* children = folder->GetChildren();
  const std::int32_t count = children != nullptr && depth <= kDeepestFolder ? children->Count() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Ref<burner::IDataFile> child = Ref<burner::IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    const std::string childPath = path + "/" + (child->GetName() != nullptr ? child->GetName() : "");
    if (child->IsFolder())
      ListFiles(child.get(), childPath, depth + 1, files);
    else
      (*files)[childPath] = child->GetSourcePath() != nullptr ? child->GetSourcePath() : "";
  }
}

// Why the folder at `folder` could not be listed: the system's words for a
// path that names nothing, else the folder loading's sentence.
std::string WhyUnreadable(const std::string& folder, burner::IDataDisc* disc) {
  const std::u16string wide = ToWide(folder.c_str());
  if (!io::Directory::Exists(wide) && !io::File::Exists(wide)) {
    char text[256];
    burner::SystemErrorText(kFileNotFound, text, sizeof text);
    return text;
  }
  return disc->GetLoadErrorText();
}

// Reads up to `count` bytes into `buffer`, as many as the file still holds,
// counting them in `*got` (what was read when a read throws).
void ReadFully(io::FileStream& stream, std::uint8_t* buffer, std::int64_t count, std::int64_t* got) {
  *got = 0;
  while (*got < count) {
    const std::int32_t n =
        stream.Read(buffer, static_cast<std::int32_t>(*got), static_cast<std::int32_t>(count - *got));
    if (n <= 0) break;
    *got += n;
  }
}

// How a file of the image compares with the folder's copy.
enum class Outcome {
  Same,
  SeamlessCleared,   // the one difference: a title cell's seamless flag cleared in the image (`offset`)
  Differs,           // `text` says how
  FolderUnreadable,  // the folder's copy cannot be read: `text` says where and why
  ImageUnreadable,   // the image cannot be read there: its read-error finding says where and why
};

struct Comparison {
  Outcome outcome = Outcome::Same;
  std::string text;          // the sentence after the file's path
  std::int64_t offset = -1;  // FolderUnreadable: the byte of the folder's copy that could not be read, -1 none
                             // SeamlessCleared: the category byte that differs
};

// The title set of a title set's information file or backup ("/VIDEO_TS/VTS_02_0.BUP" => 2), 0 for any other file.
std::int32_t InformationTitleSet(const std::string& path) {
  const std::string prefix = "/VIDEO_TS/VTS_";
  if (path.size() != prefix.size() + 8 || path.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = path.substr(prefix.size());
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(rest[0]) || !digit(rest[1]) || rest.compare(2, 3, "_0.") != 0) return 0;
  if (rest.compare(5, 3, "IFO") != 0 && rest.compare(5, 3, "BUP") != 0) return 0;
  return (rest[0] - '0') * 10 + (rest[1] - '0');
}

// Why the folder's copy could not be read: the system's words when the system
// gave a code, else the exception's own message.
std::string Reason(const Exception& failure) {
  const auto* system = dynamic_cast<const SystemException*>(&failure);
  if (system != nullptr && system->IsPlatformError() != 0 && system->ErrorCode() != 0)
    return SystemReason(static_cast<std::uint32_t>(system->ErrorCode()));
  return ToUtf8(failure.Message().c_str());
}

class FileComparison {
 public:
  FileComparison(Session& session, std::uint64_t total, const std::string& shownAs)
      : session_(session), total_(total), shownAs_(shownAs) {}

  // How the image's `file` compares with the file at `source`.
  // `categoryBytes`: where the file's title cells have their category bytes;
  // a seamless flag cleared there in the image, and nothing else different,
  // is SeamlessCleared.
  Comparison Compare(const File& file, const std::string& source, const std::set<std::int64_t>& categoryBytes = {}) {
    categoryBytes_ = &categoryBytes;
    cleared_ = -1;
    const std::uint64_t end = done_ + static_cast<std::uint64_t>(std::max<std::int64_t>(file.bytes, 0));
    Comparison comparison;
    std::unique_ptr<io::FileStream> stream;
    try {
      stream = io::FileStream::OpenNativeForReading(ToWide(source.c_str()));
    } catch (const Exception& failure) {
      comparison = {Outcome::FolderUnreadable, "cannot be read from " + shownAs_ + ": " + Reason(failure)};
    }
    if (stream) {
      // The copy is read whole, beside the image: without the hint the two alternating reads
      // keep the system's read-ahead small, and a folder not in memory reads at a fraction of its speed.
      stream->AdviseSequentialRead();
      comparison = CompareStream(file, *stream);
    }
    Skip(end, file.path);
    return comparison;
  }

  // Counts the bytes of a file not compared as done, up to `end`.
  void Skip(std::uint64_t end, const std::string& item) {
    done_ = std::max(done_, std::min(end, total_));
    session_.progress()(burner::kVerifyPhaseFolder, done_, total_, item);
  }
  std::uint64_t done() const { return done_; }

 private:
  // Reads up to `count` bytes of the folder's copy into `buffer`, as many as
  // it still holds; false, with `*failed` saying why, when the read fails.
  bool ReadCopy(io::FileStream& in, std::int64_t offset, std::uint8_t* buffer, std::int64_t count, std::int64_t* got,
                Comparison* failed) {
    try {
      ReadFully(in, buffer, count, got);
      // The reading stopped where the system still gives the file more bytes: it failed, the file is not shorter.
      const std::int64_t length = *got < count && in.CanSeek() ? in.Length() : -1;
      if (length > offset + *got) {
        const std::int64_t at = offset + *got;
        *failed = {Outcome::FolderUnreadable,
                   "cannot be read from " + shownAs_ + " at byte " + std::to_string(at) +
                       ": the reading ends there, though the file is " + std::to_string(length) + " bytes long",
                   at};
        return false;
      }
      return true;
    } catch (const Exception& failure) {
      const std::int64_t at = offset + *got;
      *failed = {Outcome::FolderUnreadable,
                 "cannot be read from " + shownAs_ + " at byte " + std::to_string(at) + ": " + Reason(failure), at};
      return false;
    }
  }

  Comparison CompareStream(const File& file, io::FileStream& in) {
    std::int64_t offset = 0;
    Comparison failed;
    std::int64_t got = 0;
    for (const Extent& extent : file.extents) {
      for (std::int64_t done = 0; done < extent.bytes;) {
        const std::int64_t take =
            std::min<std::int64_t>(extent.bytes - done, std::int64_t{kChunkSectors} * kSectorBytes);
        const auto sectors = static_cast<std::uint32_t>(SectorsOf(take));
        mine_.resize(static_cast<std::size_t>(sectors * kSectorBytes));
        const SectorRead read =
            session_.ReadSectors(extent.sector + done / kSectorBytes, sectors, mine_.data(), file.path);
        if (read == SectorRead::Unreadable) return {Outcome::ImageUnreadable, ""};
        if (read == SectorRead::Outside)
          return {Outcome::Differs, "cannot be read from the image at byte " + std::to_string(offset)};
        theirs_.resize(static_cast<std::size_t>(take));
        if (!ReadCopy(in, offset, theirs_.data(), take, &got, &failed)) return failed;
        if (got != take) return {Outcome::Differs, "is longer in the image than in the folder"};
        if (std::memcmp(mine_.data(), theirs_.data(), static_cast<std::size_t>(take)) != 0) {
          for (auto at = std::mismatch(theirs_.begin(), theirs_.end(), mine_.begin()); at.first != theirs_.end();
               at = std::mismatch(at.first + 1, theirs_.end(), at.second + 1)) {
            const std::int64_t byte = offset + (at.first - theirs_.begin());
            const auto seamless = static_cast<std::uint8_t>(burner::kCellCategorySeamlessBit);
            const bool cleared = (*at.first & seamless) != 0 && *at.second == (*at.first & ~seamless);
            if (cleared && cleared_ < 0 && categoryBytes_->count(byte) != 0) {
              cleared_ = byte;
              continue;
            }
            return {Outcome::Differs,
                    "differs from the folder's copy from byte " + std::to_string(cleared_ >= 0 ? cleared_ : byte)};
          }
        }
        done += take;
        offset += take;
        done_ = std::min(done_ + static_cast<std::uint64_t>(take), total_);
        session_.progress()(burner::kVerifyPhaseFolder, done_, total_, file.path);
      }
    }
    std::uint8_t more = 0;
    if (!ReadCopy(in, offset, &more, 1, &got, &failed)) return failed;
    if (got != 0) return {Outcome::Differs, "is shorter in the image than in the folder"};
    if (cleared_ >= 0) return {Outcome::SeamlessCleared, "", cleared_};
    return {};
  }

  Session& session_;
  std::uint64_t total_;
  std::string shownAs_;
  std::uint64_t done_ = 0;
  std::vector<std::uint8_t> mine_;
  std::vector<std::uint8_t> theirs_;
  const std::set<std::int64_t>* categoryBytes_ = nullptr;
  std::int64_t cleared_ = -1;  // the category byte found cleared in the file being compared
};

}  // namespace

void CompareWithFolder(Session& session, const std::string& folder, const std::string& shownAs) {
  Ref<burner::IDataDisc> disc = Ref<burner::IDataDisc>::Adopt(burner::Library::CreateDataDisc());
  // Only read, and only compared: a link is followed wherever it leads, as the person who named the folder would.
  Ref<burner::IDataFile> root;
  if (disc->LoadFolder(folder.c_str(), burner::kLoadFolderFollowLinksOut)) {
    burner::IDataFile* node = nullptr;
    if (disc->GetRoot(&node) && node != nullptr) root = Ref<burner::IDataFile>::Adopt(node);
  }
  if (!root) {
    session.Add(true, "against", "", -1, -1,
                "the folder " + shownAs + " cannot be read: " + WhyUnreadable(folder, disc.get()));
    return;
  }
  std::map<std::string, std::string> onDisk;  // image path => source path
  ListFiles(root.get(), "", 0, &onDisk);

  std::uint64_t total = 0;
  for (const File& file : session.report().files)
    total += static_cast<std::uint64_t>(std::max<std::int64_t>(file.bytes, 0));
  FileComparison comparison(session, total, shownAs);
  session.progress()(burner::kVerifyPhaseFolder, 0, total, "");
  std::size_t same = 0;
  for (const File& file : session.report().files) {
    const auto found = onDisk.find(file.path);
    if (found == onDisk.end()) {
      comparison.Skip(comparison.done() + static_cast<std::uint64_t>(std::max<std::int64_t>(file.bytes, 0)), file.path);
      session.Add(true, "against", file.path, -1, -1, file.path + " is in the image but not in " + shownAs);
      continue;
    }
    const std::string source = found->second;
    onDisk.erase(found);
    const std::int32_t titleSet = InformationTitleSet(file.path);
    std::set<std::int64_t> categoryBytes;
    for (const Report::TitleCell& cell : session.report().titleCells) {
      if (titleSet != 0 && cell.cell.titleSet == titleSet) categoryBytes.insert(cell.categoryByte);
    }
    const Comparison compared = comparison.Compare(file, source, categoryBytes);
    if (compared.outcome == Outcome::Same) {
      ++same;
    } else if (compared.outcome == Outcome::SeamlessCleared) {
      const auto cell = std::find_if(
          session.report().titleCells.begin(), session.report().titleCells.end(),
          [&](const Report::TitleCell& c) { return c.cell.titleSet == titleSet && c.categoryByte == compared.offset; });
      const std::string which = "title " + std::to_string(cell->cell.title) + ", chapter " +
                                std::to_string(cell->cell.chapter) + ", cell " + std::to_string(cell->cell.cell);
      session.Add(false, "non-seamless-break", file.path, -1, compared.offset,
                  file.path + " differs from the folder's copy only in byte " + std::to_string(compared.offset) + ": " +
                      which +
                      " is marked non-seamless, as image --non-seamless-break marks the cell at the "
                      "layer break; players may pause there");
    } else if (compared.outcome == Outcome::Differs) {
      session.Add(true, "against", file.path, -1, -1, file.path + " " + compared.text);
    } else if (compared.outcome == Outcome::FolderUnreadable) {
      session.Add(true, kFolderReadErrorCheck, file.path, -1, compared.offset, file.path + " " + compared.text);
    }
  }
  comparison.Skip(total, "");
  for (const auto& entry : onDisk)
    session.Add(true, "against", entry.first, -1, -1, entry.first + " is in " + shownAs + " but not in the image");
  session.Checked("every file byte by byte against " + shownAs + " (" + std::to_string(same) + " equal)");
}

}  // namespace quarn::verify
