// libFuzzer target: the input bytes are a disc image, read through the image
// reader's in-memory source. Open, every finding, every file of every side,
// the tree, and every file's stream read to its end (up to a total).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "datadisc/reader/DiscImage.h"
#include "datadisc/reader/ImageRead.h"
#include "datadisc/reader/ImageSource.h"
#include "fuzz/FuzzNode.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/Library.h"

namespace {

using quarn::Ref;
using quarn::burner::IDataFile;

// Stream bytes read per input: the files of a hostile image may all name the
// same huge extent, and reading them is the caller's work, not the reader's.
constexpr std::int64_t kStreamBytes = 8 << 20;

void ReadTree(IDataFile* folder, int depth, std::int64_t* left) {
  FuzzRequire(folder->IsFolder() && depth <= 1001);
  for (std::int32_t i = 0; i < folder->GetChildren()->Count(); ++i) {
    Ref<IDataFile> child = Ref<IDataFile>::Adopt(folder->GetChildren()->GetAt(i));
    FuzzRequire(static_cast<bool>(child) && child->GetName()[0] != '\0');
    if (child->IsFolder()) {
      ReadTree(child.get(), depth + 1, left);
      continue;
    }
    FuzzRequire(child->GetSourceKind() == quarn::burner::kSourceKindStream);
    quarn::burner::IDataStream* stream = child->GetStream();
    FuzzRequire(stream != nullptr && stream->Open(nullptr));
    const std::int64_t size = stream->GetSize(nullptr);
    FuzzRequire(size >= 0 && size == child->GetSize());
    std::vector<char> buffer(65536);
    std::int64_t total = 0;
    while (*left > 0) {
      const std::int32_t got = stream->Read(buffer.data(), static_cast<std::int32_t>(buffer.size()), nullptr);
      FuzzRequire(got >= -1);
      if (got <= 0) break;
      total += got;
      *left -= got;
    }
    FuzzRequire(total <= size);
    stream->Close(nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Ref<quarn::datadisc::DiscImage> image = Ref<quarn::datadisc::DiscImage>::Adopt(
      static_cast<quarn::datadisc::DiscImage*>(quarn::burner::Library::CreateDiscImage()));
  const bool opened =
      image->OpenSource(quarn::datadisc::MemoryImage(std::vector<std::uint8_t>(data, data + size)), "fuzz");
  FuzzRequire(opened == (image->GetFileSystems() != 0));
  FuzzRequire(opened == (image->GetOpenErrorText()[0] == '\0'));
  FuzzRequire(image->GetImageSectors() == static_cast<std::int64_t>(size / 2048));
  // Metadata costs at most its budget; each charged sector reads at most one cache chunk of 16.
  FuzzRequire(image->GetBytesRead() <= 16 * (quarn::datadisc::kMetadataBudgetBase + size));
  FuzzRequire(image->GetFindingCount() <= quarn::datadisc::kMaxFindings + 1);
  for (std::uint32_t i = 0; i < image->GetFindingCount(); ++i) {
    quarn::burner::DiscImageFinding f{};
    FuzzRequire(image->GetFinding(i, &f));
    FuzzRequire(f.severity == quarn::burner::kDiscFindingError || f.severity == quarn::burner::kDiscFindingWarning);
    FuzzRequire(f.check != nullptr && f.file != nullptr && f.text != nullptr && f.text[0] != '\0');
    FuzzRequire(std::strcmp(f.check, "unknown") != 0);
  }
  FuzzRequire(!image->GetFinding(image->GetFindingCount(), nullptr));
  for (std::uint32_t side : {quarn::burner::kDiscFileSystemUdf, quarn::burner::kDiscFileSystemIso9660,
                             quarn::burner::kDiscFileSystemJoliet}) {
    for (std::uint32_t i = 0; i < image->GetSideFileCount(side); ++i) {
      quarn::burner::DiscImageFile file{};
      FuzzRequire(image->GetSideFile(side, i, &file));
      FuzzRequire(file.path[0] == '/' && (file.fileSystems & side) != 0 && file.bytes >= 0);
    }
  }
  for (std::uint32_t i = 0; i < image->GetFileCount(); ++i) {
    quarn::burner::DiscImageFile file{};
    FuzzRequire(image->GetFile(i, &file));
    for (std::uint32_t e = 0; e < file.extentCount; ++e) {
      quarn::burner::DiscImageExtent extent{};
      FuzzRequire(image->GetFileExtent(i, e, &extent));
      FuzzRequire(extent.bytes >= 0);
    }
  }
  Ref<IDataFile> root;
  FuzzRequire(image->GetRoot(root.Receive()) == opened);
  image.Reset();  // the tree keeps the image's bytes
  std::int64_t left = kStreamBytes;
  if (root) ReadTree(root.get(), 0, &left);
  return 0;
}
