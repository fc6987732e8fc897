// The image writer over data-disc nodes: file, stream and filler nodes are
// written as the node tree says, references are given back, and nodes the
// writer cannot read are refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "datadisc/writer/ImageWriter.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/Sector.h"
#include "support/ImageCheck.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::Ref;
using quarn::burner::IDataFile;
using quarn::burner::IDataStream;
using quarn::burner::kSectorSize;
using quarn::burner::Library;
using testsupport::TempDir;

class BytesStream : public IDataStream {
 public:
  explicit BytesStream(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Open(void* context) override {
    lastContext = context;
    position_ = 0;
    open = true;
    return true;
  }
  std::int32_t Read(void* buffer, std::int32_t count, void*) override {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::int32_t>(n);
  }
  void Close(void*) override { open = false; }
  std::int64_t GetSize(void*) override { return static_cast<std::int64_t>(bytes_.size()); }
  bool Seek(std::int64_t position, void*) override {
    if (position < 0 || static_cast<std::size_t>(position) > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  void Release() override {
    if (DecrementRef() == 0) delete this;
  }
  void* lastContext = nullptr;
  bool open = false;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

Ref<IDataFile> Folder(const char* name) {
  Ref<IDataFile> node = Ref<IDataFile>::Adopt(Library::CreateDataFile());
  node->SetFolder(true);
  node->SetName(name);
  return node;
}

Ref<IDataFile> DiskFile(const char* name, const fs::path& source) {
  Ref<IDataFile> node = Ref<IDataFile>::Adopt(Library::CreateDataFile());
  node->SetName(name);
  node->SetSourcePath(source.u8string().c_str());
  return node;
}

quarn::datadisc::ImageOptions Options(const fs::path& destination) {
  quarn::datadisc::ImageOptions options;
  options.destination = destination.u8string();
  options.timestamp = 0;
  return options;
}

TEST(ImageDataFileTest, WritesFileStreamAndFillerNodes) {
  TempDir dir;
  const std::string ifo(5000, 'I');
  const std::string bup(5000, 'B');
  const std::string vob(3000, 'V');
  Ref<IDataFile> root = Folder("root");
  Ref<IDataFile> videoTs = Folder("VIDEO_TS");
  Ref<IDataFile> filler = Ref<IDataFile>::Adopt(Library::CreateDataFile());
  filler->SetSourceKind(quarn::burner::kSourceKindFiller);
  filler->SetSize(2 * kSectorSize);
  BytesStream* stream = new BytesStream(vob);
  stream->AddRef();
  Ref<IDataStream> streamRef = Ref<IDataStream>::Adopt(stream);
  Ref<IDataFile> streamed = Ref<IDataFile>::Adopt(Library::CreateDataFile());
  streamed->SetName("VIDEO_TS.VOB");
  streamed->SetSourceKind(quarn::burner::kSourceKindStream);
  int context = 0;
  streamed->SetStream(stream, &context);
  ASSERT_TRUE(videoTs->GetChildren()->Add(DiskFile("VIDEO_TS.IFO", dir.WriteFile("a.ifo", ifo)).get()));
  ASSERT_TRUE(videoTs->GetChildren()->Add(filler.get()));
  ASSERT_TRUE(videoTs->GetChildren()->Add(streamed.get()));
  ASSERT_TRUE(videoTs->GetChildren()->Add(DiskFile("VIDEO_TS.BUP", dir.WriteFile("a.bup", bup)).get()));
  ASSERT_TRUE(root->GetChildren()->Add(videoTs.get()));
  const std::int32_t streamRefs = stream->GetRefCount();

  quarn::datadisc::ImageResult result;
  ASSERT_TRUE(quarn::datadisc::WriteDiscImage(root.get(), Options(dir / "disc.iso"), &result)) << result.message;
  EXPECT_EQ(stream->GetRefCount(), streamRefs);
  EXPECT_FALSE(stream->open);
  EXPECT_EQ(stream->lastContext, &context);

  const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(dir / "disc.iso");
  const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
  for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
  ASSERT_EQ(parsed.udfOrder, (std::vector<std::string>{"/VIDEO_TS", "/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VIDEO_TS.VOB",
                                                       "/VIDEO_TS/VIDEO_TS.BUP"}));
  auto bytesOf = [&](const std::string& path) {
    const testsupport::ImageExtent& e = parsed.udf.at(path);
    return std::string(image.begin() + e.sector * kSectorSize, image.begin() + e.sector * kSectorSize + e.size);
  };
  EXPECT_EQ(bytesOf("/VIDEO_TS/VIDEO_TS.IFO"), ifo);
  EXPECT_EQ(bytesOf("/VIDEO_TS/VIDEO_TS.VOB"), vob);
  EXPECT_EQ(bytesOf("/VIDEO_TS/VIDEO_TS.BUP"), bup);
  // IFO: 3 sectors, then the filler's 2, then the stream's file.
  const std::uint32_t ifoSector = parsed.udf.at("/VIDEO_TS/VIDEO_TS.IFO").sector;
  EXPECT_EQ(parsed.udf.at("/VIDEO_TS/VIDEO_TS.VOB").sector, ifoSector + 5);
  EXPECT_TRUE(std::all_of(image.begin() + (ifoSector + 3) * kSectorSize, image.begin() + (ifoSector + 5) * kSectorSize,
                          [](std::uint8_t b) { return b == 0; }));
}

TEST(ImageDataFileTest, RefusesNodesItCannotRead) {
  struct Case {
    const char* label;
    std::function<Ref<IDataFile>(const TempDir&)> make;  // returns the root
    std::uint32_t code;
    const char* messagePart;
  };
  const std::vector<Case> cases = {
      {"root is a file", [](const TempDir& dir) { return DiskFile("x", dir.WriteFile("x", "x")); },
       quarn::burner::kImageErrorInvalidParameter, "root"},
      {"source missing",
       [](const TempDir& dir) {
         Ref<IDataFile> root = Folder("");
         root->GetChildren()->Add(DiskFile("gone.bin", dir / "gone.bin").get());
         return root;
       },
       quarn::burner::kImageErrorReadFault, "/gone.bin"},
      {"stream node without a stream",
       [](const TempDir&) {
         Ref<IDataFile> root = Folder("");
         Ref<IDataFile> node = Ref<IDataFile>::Adopt(Library::CreateDataFile());
         node->SetName("s");
         node->SetSourceKind(quarn::burner::kSourceKindStream);
         root->GetChildren()->Add(node.get());
         return root;
       },
       quarn::burner::kImageErrorReadFault, "/s"},
      {"unknown source kind",
       [](const TempDir& dir) {
         Ref<IDataFile> root = Folder("");
         Ref<IDataFile> node = DiskFile("k", dir.WriteFile("k", "k"));
         node->SetSourceKind(2);
         root->GetChildren()->Add(node.get());
         return root;
       },
       quarn::burner::kImageErrorInvalidParameter, "source kind 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    Ref<IDataFile> root = c.make(dir);
    quarn::datadisc::ImageResult result;
    EXPECT_FALSE(quarn::datadisc::WriteDiscImage(root.get(), Options(dir / "disc.iso"), &result));
    EXPECT_EQ(result.error, c.code) << result.message;
    EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(dir / "disc.iso"));
  }
}

}  // namespace
