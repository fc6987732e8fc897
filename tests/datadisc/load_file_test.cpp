// IDataDisc::LoadFile: the node of one file, as a folder load makes the nodes
// of the files it meets, so that a tree assembled from such nodes is written
// from those very files or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::burner::IDataDisc;
using quarn::burner::IDataFile;
using quarn::burner::Library;
using quarn::burner::LoadFolderFailure;
using DiscRef = quarn::Ref<IDataDisc>;
using NodeRef = quarn::Ref<IDataFile>;

struct Sink {
  std::string bytes;
  static bool Take(void* context, const void* data, std::size_t count) {
    static_cast<Sink*>(context)->bytes.append(static_cast<const char*>(data), count);
    return true;
  }
};

TEST(LoadFileTest, WhatCannotBeLoadedAsOneFileIsRefusedWithItsReason) {
  testsupport::TempDir dir;
  dir.WriteFile("folder/A.TXT", "a");
  const std::string folder = (dir / "folder").u8string();
  const std::string missing = (dir / "missing.txt").u8string();
  const std::string file = (dir / "folder" / "A.TXT").u8string();
  struct Case {
    const char* path;
    std::int32_t flags;
    LoadFolderFailure reason;
    const char* inText;
  };
  const Case cases[] = {
      {nullptr, 0, LoadFolderFailure::InvalidArgument, "No file was given"},
      {"", 0, LoadFolderFailure::InvalidArgument, "empty"},
      {folder.c_str(), 0, LoadFolderFailure::InvalidArgument, "is a folder"},
      {missing.c_str(), 0, LoadFolderFailure::Unreadable, "missing.txt"},
      {file.c_str(), 1, LoadFolderFailure::InvalidArgument, "Unknown flags 1"},
  };
  const DiscRef disc = DiscRef::Adopt(Library::CreateDataDisc());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path == nullptr ? "null" : c.path);
    EXPECT_EQ(disc->LoadFile(c.path, c.flags), nullptr);
    EXPECT_EQ(disc->GetLoadFailure(), c.reason);
    EXPECT_NE(std::string(disc->GetLoadErrorText()).find(c.inText), std::string::npos) << disc->GetLoadErrorText();
  }
}

TEST(LoadFileTest, TheNodeIsWrittenFromTheFileItWasLoadedFromOrNotAtAll) {
  testsupport::TempDir dir;
  dir.WriteFile("elsewhere/real.bin", std::string(5000, 'r'));
  dir.WriteFile("other.bin", std::string(5000, 'o'));
  std::error_code error;
  fs::create_symlink(dir / "elsewhere" / "real.bin", dir / "named.bin", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  const DiscRef disc = DiscRef::Adopt(Library::CreateDataDisc());
  // The link the caller named is followed; the node keeps the link's name and path.
  const NodeRef node = NodeRef::Adopt(disc->LoadFile((dir / "named.bin").u8string().c_str(), 0));
  ASSERT_TRUE(node) << disc->GetLoadErrorText();
  EXPECT_EQ(disc->GetLoadFailure(), LoadFolderFailure::None);
  EXPECT_STREQ(node->GetName(), "named.bin");
  EXPECT_EQ(node->GetSize(), 5000);
  EXPECT_FALSE(node->IsFolder());
  EXPECT_EQ(fs::u8path(node->GetSourcePath()), fs::absolute(dir / "named.bin"));
  EXPECT_NE(node->GetModificationTime(), quarn::burner::kNoModificationTime);
  EXPECT_FALSE(disc->GetRoot(nullptr));

  const NodeRef root = NodeRef::Adopt(Library::CreateDataFile());
  root->SetFolder(true);
  ASSERT_TRUE(root->GetChildren()->Add(node.get()));
  const DiscRef writer = DiscRef::Adopt(Library::CreateDataDisc());
  ASSERT_TRUE(writer->SetMode(quarn::burner::kDataDiscModeDvdVideo));
  ASSERT_TRUE(writer->SetRoot(root.get()));
  Sink written;
  ASSERT_TRUE(writer->WriteImageTo(&Sink::Take, &written, "the sink", nullptr)) << writer->GetImageErrorText();
  EXPECT_NE(written.bytes.find(std::string(5000, 'r')), std::string::npos);

  // The link now leads to another file of the same size: not the one loaded.
  fs::remove(dir / "named.bin");
  fs::create_symlink(dir / "other.bin", dir / "named.bin");
  Sink refused;
  EXPECT_FALSE(writer->WriteImageTo(&Sink::Take, &refused, "the sink", nullptr));
  EXPECT_EQ(writer->GetImageError(), quarn::burner::kImageErrorSourceChanged) << writer->GetImageErrorText();
  EXPECT_EQ(refused.bytes.find(std::string(5000, 'o')), std::string::npos);
}

}  // namespace
