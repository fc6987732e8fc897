// A data-disc object plans its image once for GetImageSize and the writes
// that follow, while the tree stays as it was: whatever the caller changes
// in between (a node, the label, the time), the image written is the one a
// new object writes of the same tree, byte for byte, with the same outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/TempDir.h"
#include "support/Trees.h"

namespace {

namespace fs = std::filesystem;
using quarn::Ref;
using quarn::burner::IDataDisc;
using quarn::burner::IDataFile;
using quarn::burner::Library;
using testsupport::TempDir;

constexpr std::int64_t kTime = 1700000000;

Ref<IDataFile> DiskFile(const char* name, const fs::path& source) {
  return testsupport::MakeDiskFile(name, source.u8string());
}

IDataFile* Child(IDataFile* folder, std::int32_t index) {
  IDataFile* child = folder->GetChildren()->GetAt(index);
  child->Release();  // the folder keeps its own reference
  return child;
}

struct Tree {
  Ref<IDataFile> root;
  IDataFile* data = nullptr;  // /DATA
};

// /VIDEO_TS/VIDEO_TS.IFO, /VIDEO_TS/VIDEO_TS.BUP, /DATA/a.txt, /DATA/b.txt.
Tree MakeTree(const TempDir& dir) {
  Tree tree;
  tree.root = testsupport::MakeFolder("root");
  Ref<IDataFile> videoTs = testsupport::MakeFolder("VIDEO_TS");
  Ref<IDataFile> data = testsupport::MakeFolder("DATA");
  videoTs->GetChildren()->Add(DiskFile("VIDEO_TS.IFO", dir.WriteFile("src/ifo", std::string(4096, 'I'))).get());
  videoTs->GetChildren()->Add(DiskFile("VIDEO_TS.BUP", dir.WriteFile("src/bup", std::string(4096, 'B'))).get());
  Ref<IDataFile> a = DiskFile("a.txt", dir.WriteFile("src/a", "first file"));
  a->SetModificationTime(kTime - 100);
  data->GetChildren()->Add(a.get());
  data->GetChildren()->Add(DiskFile("b.txt", dir.WriteFile("src/b", "second file")).get());
  tree.root->GetChildren()->Add(videoTs.get());
  tree.root->GetChildren()->Add(data.get());
  tree.data = data.get();
  return tree;
}

Ref<IDataDisc> NewDisc(IDataFile* root) {
  Ref<IDataDisc> disc = Ref<IDataDisc>::Adopt(Library::CreateDataDisc());
  disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
  disc->SetRoot(root);
  return disc;
}

struct Written {
  bool ok = false;
  std::uint32_t error = 0;
  std::string notes;
  std::vector<std::uint8_t> image;
};

Written Write(IDataDisc* disc, const fs::path& destination) {
  quarn::burner::ImageWriteOptions options;
  options.timestamp = kTime;
  Written written;
  written.ok = disc->WriteImage(destination.u8string().c_str(), &options);
  written.error = disc->GetImageError();
  written.notes = disc->GetImageNotes();
  if (written.ok) written.image = testsupport::ReadWholeFile(destination);
  return written;
}

TEST(KeptPlanTest, WritesWhatANewObjectWritesAfterAnyChangeSinceTheSize) {
  struct Case {
    const char* label;
    // Changes the tree or the object after the size was asked.
    std::function<void(const TempDir&, const Tree&, IDataDisc*)> change;
  };
  const std::vector<Case> cases = {
      {"nothing", [](const TempDir&, const Tree&, IDataDisc*) {}},
      {"a file renamed", [](const TempDir&, const Tree& t, IDataDisc*) { Child(t.data, 0)->SetName("c.txt"); }},
      {"a file of other bytes, same size",
       [](const TempDir& dir, const Tree& t, IDataDisc*) {
         Child(t.data, 1)->SetSourcePath(dir.WriteFile("src/b2", "SECOND FILE").u8string().c_str());
       }},
      {"a file of another size",
       [](const TempDir& dir, const Tree& t, IDataDisc*) {
         Child(t.data, 1)->SetSourcePath(dir.WriteFile("src/b3", std::string(5000, 'b')).u8string().c_str());
       }},
      {"a time changed", [](const TempDir&, const Tree& t, IDataDisc*) { Child(t.data, 0)->SetModificationTime(5); }},
      {"a time after the image's",
       [](const TempDir&, const Tree& t, IDataDisc*) { Child(t.data, 1)->SetModificationTime(kTime + 1000); }},
      {"a file added",
       [](const TempDir& dir, const Tree& t, IDataDisc*) {
         t.data->GetChildren()->Add(DiskFile("d.txt", dir.WriteFile("src/d", std::string(3000, 'd'))).get());
       }},
      {"a file removed", [](const TempDir&, const Tree& t, IDataDisc*) { t.data->GetChildren()->RemoveAt(0); }},
      {"bytes recorded that the file does not hold",
       [](const TempDir&, const Tree& t, IDataDisc*) {
         const std::string other = "other file";
         quarn::burner::RecordSourceBytes(Child(t.data, 0), other.data(), static_cast<std::int64_t>(other.size()));
       }},
      {"the label", [](const TempDir&, const Tree&, IDataDisc* disc) { disc->SetVolumeLabel("Another label"); }},
      {"the shift of VIDEO_TS", [](const TempDir&, const Tree&, IDataDisc* disc) { disc->SetVideoTsShift(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const Tree tree = MakeTree(dir);
    Ref<IDataDisc> kept = NewDisc(tree.root.get());
    kept->SetVolumeLabel("First label");
    std::uint64_t bytes = 0;
    ASSERT_TRUE(kept->GetImageSize(&bytes)) << kept->GetImageErrorText();
    c.change(dir, tree, kept.get());
    const Written again = Write(kept.get(), dir / "kept.iso");

    Ref<IDataDisc> fresh = NewDisc(tree.root.get());
    fresh->SetVolumeLabel(kept->GetVolumeLabel());
    fresh->SetVideoTsShift(kept->GetVideoTsShift());
    const Written expected = Write(fresh.get(), dir / "fresh.iso");
    EXPECT_EQ(again.ok, expected.ok);
    EXPECT_EQ(again.error, expected.error);
    EXPECT_EQ(again.notes, expected.notes);
    EXPECT_TRUE(again.image == expected.image) << "the images differ";
    // The size asked again is that of the tree as it is now.
    std::uint64_t now = 0;
    std::uint64_t freshSize = 0;
    ASSERT_EQ(kept->GetImageSize(&now), fresh->GetImageSize(&freshSize));
    EXPECT_EQ(now, freshSize);
  }
}

}  // namespace
