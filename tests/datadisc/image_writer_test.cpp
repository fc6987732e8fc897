// The image writer on small trees: every image is read back by the test's own
// reader (tests/support/ImageCheck), which checks descriptors, tags and CRCs
// and lists what UDF, ISO 9660 and Joliet each record; the placement rules and
// the failure rules are checked against the bytes of the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "datadisc/writer/ImageWriter.h"
#include "platform/Platform.h"
#include "quarn/burner/Sector.h"
#include "support/ImageCheck.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::datadisc::ImageNode;
using quarn::datadisc::ImageOptions;
using quarn::datadisc::ImageResult;
using quarn::datadisc::ImageStream;
using testsupport::ParsedImage;
using testsupport::Pattern;
using testsupport::TempDir;

using quarn::burner::kSectorSize;

class MemoryStream : public ImageStream {
 public:
  explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Open() override {
    position_ = 0;
    ++opens;
    return true;
  }
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return static_cast<std::int64_t>(n);
  }
  void Close() override { ++closes; }
  int opens = 0;
  int closes = 0;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// Builds trees whose files really exist in a temporary folder, and remembers
// the bytes each image path must hold.
class TreeBuilder {
 public:
  explicit TreeBuilder(const TempDir& dir) : dir_(dir) {}

  ImageNode File(const std::string& imagePath, std::size_t size) {
    const std::string bytes = Pattern(imagePath, size);
    const fs::path source = dir_.WriteFile("src" + std::to_string(counter_++), bytes);
    expected_[imagePath] = bytes;
    return ImageNode::DiskFile(fs::u8path(imagePath).filename().u8string(), source.u8string(), size);
  }
  ImageNode Stream(const std::string& imagePath, std::size_t size) {
    const std::string bytes = Pattern(imagePath, size);
    expected_[imagePath] = bytes;
    return ImageNode::StreamFile(fs::u8path(imagePath).filename().u8string(), std::make_shared<MemoryStream>(bytes),
                                 size);
  }
  const std::map<std::string, std::string>& expected() const { return expected_; }

 private:
  const TempDir& dir_;
  int counter_ = 0;
  std::map<std::string, std::string> expected_;
};

ImageOptions Options(const fs::path& destination) {
  ImageOptions options;
  options.destination = destination.u8string();
  options.volumeLabel = "Test Disc";
  options.timestamp = 1700000000;
  return options;
}

std::string ImageBytes(const std::vector<std::uint8_t>& image, std::uint32_t sector, std::uint64_t size) {
  return std::string(reinterpret_cast<const char*>(image.data()) + static_cast<std::size_t>(sector) * kSectorSize,
                     static_cast<std::size_t>(size));
}

bool SectorsAreZero(const std::vector<std::uint8_t>& image, std::uint32_t first, std::uint32_t count) {
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(first) * kSectorSize;
  return std::all_of(begin, begin + static_cast<std::ptrdiff_t>(count) * kSectorSize,
                     [](std::uint8_t b) { return b == 0; });
}

std::uint32_t SectorsOf(std::uint64_t size) {
  return static_cast<std::uint32_t>((size + kSectorSize - 1) / kSectorSize);
}

// Checks, for the folder `node` at UDF path `path`: files back to back in
// child-list order, fillers zeroed in between, and recurses into subfolders.
void CheckPlacement(const ImageNode& node, const std::string& path, const ParsedImage& parsed,
                    const std::vector<std::uint8_t>& image) {
  bool havePrevious = false;
  std::uint32_t expectedNext = 0;
  for (const ImageNode& child : node.children) {
    const std::string childPath = path + "/" + child.name;
    if (child.kind == ImageNode::Kind::kFolder) {
      CheckPlacement(child, childPath, parsed, image);
      continue;
    }
    if (child.kind == ImageNode::Kind::kFiller) {
      ASSERT_TRUE(havePrevious) << "test tree puts a filler first in " << path;
      const std::uint32_t sectors = static_cast<std::uint32_t>(child.size / kSectorSize);
      EXPECT_TRUE(SectorsAreZero(image, expectedNext, sectors)) << "filler after a file of " << path;
      expectedNext += sectors;
      continue;
    }
    auto found = parsed.udf.find(childPath);
    ASSERT_NE(found, parsed.udf.end()) << childPath;
    if (child.size == 0) continue;
    if (havePrevious) {
      EXPECT_EQ(found->second.sector, expectedNext) << childPath << " does not follow its sibling";
    }
    havePrevious = true;
    expectedNext = found->second.sector + SectorsOf(child.size);
    // The tail of the last sector is zero.
    const std::size_t end = static_cast<std::size_t>(found->second.sector) * kSectorSize + child.size;
    EXPECT_TRUE(std::all_of(image.begin() + static_cast<std::ptrdiff_t>(end),
                            image.begin() + static_cast<std::ptrdiff_t>(expectedNext) * kSectorSize,
                            [](std::uint8_t b) { return b == 0; }))
        << childPath;
  }
}

// Every check that holds for any image the writer makes.
void CheckImage(const std::vector<std::uint8_t>& image, const ImageNode& root,
                const std::map<std::string, std::string>& expected) {
  const ParsedImage parsed = testsupport::ParseImage(image);
  for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
  EXPECT_EQ(parsed.isoVolumeSectors, parsed.totalSectors);

  std::size_t udfFiles = 0;
  for (const auto& [path, extent] : parsed.udf) {
    if (extent.isFolder) continue;
    ++udfFiles;
    auto want = expected.find(path);
    ASSERT_NE(want, expected.end()) << "unexpected file " << path;
    EXPECT_EQ(extent.size, want->second.size()) << path;
    EXPECT_EQ(extent.extents, extent.size == 0 ? 0 : 1) << path;
    EXPECT_EQ(ImageBytes(image, extent.sector, extent.size), want->second) << path;
    if (extent.size > 0) {
      EXPECT_GT(extent.sector, parsed.lastMetadataSector) << path << " lies among the metadata";
      EXPECT_GE(extent.sector, parsed.partitionStart) << path;
    }
  }
  EXPECT_EQ(udfFiles, expected.size());

  // The three sides describe the same extents.
  auto extents = [](const std::map<std::string, testsupport::ImageExtent>& side) {
    std::multiset<std::pair<std::uint32_t, std::uint64_t>> set;
    for (const auto& [path, extent] : side) {
      if (!extent.isFolder && extent.size > 0) set.insert({extent.sector, extent.size});
    }
    return set;
  };
  EXPECT_EQ(extents(parsed.iso), extents(parsed.udf));
  EXPECT_EQ(extents(parsed.joliet), extents(parsed.udf));
  std::size_t isoFiles = 0;
  for (const auto& [path, extent] : parsed.iso) isoFiles += extent.isFolder ? 0 : 1;
  EXPECT_EQ(isoFiles, udfFiles);
  CheckPlacement(root, "", parsed, image);

  // Anchors: sector 256 and the last sector (the reader verifies both tags).
  EXPECT_EQ(image[256 * kSectorSize], 2);
  EXPECT_EQ(image[(parsed.totalSectors - 1) * static_cast<std::size_t>(kSectorSize)], 2);
}

std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A tree whose metadata (a file entry sector for each file) is larger than
// the part the writer holds in memory at once: it goes out in windows, and the
// structures that straddle two windows read back whole.
TEST(ImageWriterTest, MetadataLargerThanOneWindowReadsBackSound) {
  TempDir dir;
  TreeBuilder tree(dir);
  std::vector<ImageNode> many;
  for (int i = 0; i < 9000; ++i) many.push_back(tree.Stream("/MANY/f" + std::to_string(i), 1 + i % 3));
  std::vector<ImageNode> more;
  for (int i = 0; i < 3000; ++i) more.push_back(tree.Stream("/MORE/g" + std::to_string(i), 2));
  const ImageNode root =
      ImageNode::Folder("", {ImageNode::Folder("MANY", std::move(many)), ImageNode::Folder("MORE", std::move(more)),
                             ImageNode::Folder("VIDEO_TS", {tree.Stream("/VIDEO_TS/VIDEO_TS.IFO", 3 * kSectorSize)})});
  const fs::path destination = dir.path() / "many.iso";
  ImageResult result;
  ASSERT_TRUE(quarn::datadisc::WriteDiscImage(root, Options(destination), &result)) << result.message;
  const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(destination);
  const ParsedImage parsed = testsupport::ParseImage(image);
  EXPECT_GT(parsed.lastMetadataSector, 8192u) << "the metadata must span more than one window";
  CheckImage(image, root, tree.expected());
}

TEST(ImageWriterTest, TreesReadBackSound) {
  struct Case {
    const char* label;
    std::function<ImageNode(TreeBuilder&)> make;
  };
  const std::vector<Case> cases = {
      {"empty root", [](TreeBuilder&) { return ImageNode::Folder(""); }},
      {"flat files with an empty one",
       [](TreeBuilder& t) {
         return ImageNode::Folder(
             "", {t.File("/b.bin", 5000), t.File("/a.txt", 1), t.File("/empty", 0), t.File("/exact", 4096)});
       }},
      {"DVD-Video folder with fillers",
       [](TreeBuilder& t) {
         return ImageNode::Folder(
             "", {ImageNode::Folder("AUDIO_TS"),
                  ImageNode::Folder("VIDEO_TS",
                                    {t.File("/VIDEO_TS/VIDEO_TS.IFO", 12288), ImageNode::Filler(3),
                                     t.File("/VIDEO_TS/VIDEO_TS.VOB", 30000), t.File("/VIDEO_TS/VIDEO_TS.BUP", 12288),
                                     t.File("/VIDEO_TS/VTS_01_0.IFO", 10 * kSectorSize), ImageNode::Filler(17),
                                     t.File("/VIDEO_TS/VTS_01_1.VOB", 70000), t.File("/VIDEO_TS/VTS_01_2.VOB", 4096),
                                     t.File("/VIDEO_TS/VTS_01_0.BUP", 10 * kSectorSize)})});
       }},
      {"nested folders, streams, names no ISO level keeps",
       [](TreeBuilder& t) {
         return ImageNode::Folder(
             "", {t.File("/readme", 10),
                  ImageNode::Folder(
                      "Extras & Bonus",
                      {t.Stream("/Extras & Bonus/Making of \u00e9t\u00e9.txt", 3000),
                       ImageNode::Folder(
                           "deep", {ImageNode::Folder("deeper", {t.File("/Extras & Bonus/deep/deeper/x.dat", 9000)})}),
                       t.File("/Extras & Bonus/\u4e2d\u6587\u540d\u5b57.doc", 2049),
                       t.File("/Extras & Bonus/collide-a-very-long-name.txt", 7),
                       t.File("/Extras & Bonus/collide-a-very-long-other.txt", 8)})});
       }},
      {"a folder whose records take several sectors",
       [](TreeBuilder& t) {
         std::vector<ImageNode> files;
         for (int i = 0; i < 120; ++i) {
           files.push_back(t.File("/many/file number " + std::to_string(i) + " with a long name.bin", 100 + i));
         }
         return ImageNode::Folder("", {ImageNode::Folder("many", std::move(files))});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    TreeBuilder builder(dir);
    const ImageNode root = c.make(builder);
    ImageResult result;
    const fs::path destination = dir / "out.iso";
    ASSERT_TRUE(WriteDiscImage(root, Options(destination), &result)) << result.message;
    EXPECT_EQ(result.error, 0u);
    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(destination);
    EXPECT_EQ(image.size(), result.imageBytes);
    ImageResult planned;
    ASSERT_TRUE(PlanDiscImage(root, Options(destination), &planned)) << planned.message;
    EXPECT_EQ(planned.imageBytes, result.imageBytes);
    CheckImage(image, root, builder.expected());
    const ParsedImage parsed = testsupport::ParseImage(image);
    EXPECT_EQ(parsed.udfLabel, "Test Disc");
    EXPECT_EQ(parsed.isoLabel, "TEST_DISC");
    EXPECT_EQ(parsed.jolietLabel, "Test Disc");
    // Nothing but the image is left in the folder.
    std::vector<std::string> listing = FolderListing(dir.path());
    EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                            [](const std::string& n) { return n.find(".part") != std::string::npos; }),
              0);
  }
}

TEST(ImageWriterTest, IsoAndJolietNamesOfADvdFolder) {
  TempDir dir;
  TreeBuilder t(dir);
  const ImageNode root = ImageNode::Folder(
      "",
      {t.File("/Liner notes.pdf", 10), ImageNode::Folder("AUDIO_TS"),
       ImageNode::Folder("VIDEO_TS", {t.File("/VIDEO_TS/VIDEO_TS.IFO", 100), t.File("/VIDEO_TS/VIDEO_TS.BUP", 100)})});
  ImageResult result;
  ASSERT_TRUE(WriteDiscImage(root, Options(dir / "out.iso"), &result)) << result.message;
  const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(dir / "out.iso"));
  std::vector<std::string> iso, joliet;
  for (const auto& [path, extent] : parsed.iso) iso.push_back(path);
  for (const auto& [path, extent] : parsed.joliet) joliet.push_back(path);
  EXPECT_EQ(iso, (std::vector<std::string>{"/AUDIO_TS", "/LINER_NO.PDF;1", "/VIDEO_TS", "/VIDEO_TS/VIDEO_TS.BUP;1",
                                           "/VIDEO_TS/VIDEO_TS.IFO;1"}));
  EXPECT_EQ(joliet, (std::vector<std::string>{"/AUDIO_TS", "/Liner notes.pdf", "/VIDEO_TS", "/VIDEO_TS/VIDEO_TS.BUP",
                                              "/VIDEO_TS/VIDEO_TS.IFO"}));
  // UDF keeps the child-list order.
  EXPECT_EQ(parsed.udfOrder, (std::vector<std::string>{"/Liner notes.pdf", "/AUDIO_TS", "/VIDEO_TS",
                                                       "/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VIDEO_TS.BUP"}));
  // VIDEO_TS comes first in the data area although the root lists it later.
  EXPECT_LT(parsed.udf.at("/VIDEO_TS/VIDEO_TS.BUP").sector, parsed.udf.at("/Liner notes.pdf").sector);
  EXPECT_EQ(parsed.udf.at("/VIDEO_TS/VIDEO_TS.IFO").sector, parsed.firstDataSector);
}

// What Joliet and ISO 9660 cannot record as given is said, one note per kind
// with a count and the first path; UDF keeps every name whole.
TEST(ImageWriterTest, NamesJolietCutsOrChangesAndFoldersTooDeepAreNoted) {
  TempDir dir;
  TreeBuilder t(dir);
  const std::string longFile = std::string(70, 'a') + ".txt";
  const std::string longFolder(66, 'c');
  ImageNode deep = ImageNode::Folder("8");
  for (const char* name : {"7", "6", "5", "4", "3", "2", "1"}) deep = ImageNode::Folder(name, {deep});
  const struct {
    const char* what;
    ImageNode root;
    std::string label;
    std::vector<std::string> notes;
  } cases[] = {
      {"plain names", ImageNode::Folder("", {t.File("/notes.txt", 5), ImageNode::Folder("VIDEO_TS")}), "DISC", {}},
      {"names Joliet cuts or changes, folders too deep",
       ImageNode::Folder("", {t.File("/" + longFile, 5), t.File("/semi;colon.txt", 5), t.File("/what?.txt", 5),
                              ImageNode::Folder("deep", {deep, ImageNode::Folder(longFolder)})}),
       "DISC",
       {"2 names are longer than the 64 characters of a Joliet name and cut there, such as \"/" + longFile +
            "\" (UDF records them whole)",
        "2 names hold characters a Joliet name may not (* / : ; ? \\ or a control character), recorded as _, such "
        "as \"/semi;colon.txt\" (UDF records them as they are)",
        "2 folders lie deeper than the 8 levels ISO 9660 allows, such as \"/deep/1/2/3/4/5/6/7\" (UDF readers reach "
        "them; ISO 9660 and Joliet readers may not)"}},
      {"one of each, and a label ISO 9660 changes",
       ImageNode::Folder(
           "",
           {t.File("/a:b", 5), t.File("/" + longFile + "x", 5),
            ImageNode::Folder(
                "1", {ImageNode::Folder("2", {ImageNode::Folder("3", {deep.children[0].children[0].children[0]})})})}),
       "\u00c9t\u00e9",
       {"ISO 9660 readers show the label \"\u00c9t\u00e9\" as \"ETE\" (its volume identifier holds 32 characters of "
        "A-Z, "
        "0-9 and _)",
        "1 name is longer than the 64 characters of a Joliet name and cut there, such as \"/" + longFile +
            "x\" (UDF records them whole)",
        "1 name holds characters a Joliet name may not (* / : ; ? \\ or a control character), recorded as _, such as "
        "\"/a:b\" (UDF records them as they are)",
        "1 folder lies deeper than the 8 levels ISO 9660 allows, such as \"/1/2/3/4/5/6/7/8\" (UDF readers reach "
        "them; ISO 9660 and Joliet readers may not)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImageOptions options = Options(dir / "out.iso");
    options.volumeLabel = c.label;
    ImageResult result;
    ASSERT_TRUE(WriteDiscImage(c.root, options, &result)) << result.message;
    EXPECT_EQ(result.notes, c.notes);
    ImageResult planned;
    ASSERT_TRUE(PlanDiscImage(c.root, options, &planned)) << planned.message;
    EXPECT_EQ(planned.notes, c.notes);
    const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(dir / "out.iso"));
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
  }
  // The names as each side records them: whole in UDF, cut or mapped in Joliet.
  const ParsedImage parsed = [&] {
    ImageResult result;
    EXPECT_TRUE(WriteDiscImage(cases[1].root, Options(dir / "out.iso"), &result)) << result.message;
    return testsupport::ParseImage(testsupport::ReadWholeFile(dir / "out.iso"));
  }();
  for (const std::string& path : {"/" + longFile, std::string("/semi;colon.txt"), std::string("/what?.txt"),
                                  "/deep/" + longFolder, std::string("/deep/1/2/3/4/5/6/7/8")}) {
    EXPECT_EQ(parsed.udf.count(path), 1u) << path;
  }
  for (const std::string& path :
       {"/" + std::string(58, 'a') + ".txt", std::string("/semi_colon.txt"), std::string("/what_.txt"),
        "/deep/" + std::string(64, 'c'), std::string("/deep/1/2/3/4/5/6/7/8")}) {
    EXPECT_EQ(parsed.joliet.count(path), 1u) << path;
  }
}

// The time each entry records: its own, the image's where it has none (a
// stream node, a folder made by a program), the nearest ISO 9660 holds where it
// lies outside 1900 to 2155, and with a given timestamp never a later one.
TEST(ImageWriterTest, EntriesRecordTheirOwnTimesWithinWhatIsoHolds) {
  TempDir dir;
  TreeBuilder t(dir);
  const auto dated = [](ImageNode node, std::int64_t time) {
    node.modified = time;
    return node;
  };
  constexpr std::int64_t kEarliest = -2208988800;  // 1900-01-01 00:00:00 UTC
  constexpr std::int64_t kLatest = 5869583999;     // 2155-12-31 23:59:59 UTC
  const ImageNode root =
      dated(ImageNode::Folder("", {dated(t.File("/old.bin", 3), -3000000000),  // 1874
                                   dated(t.File("/far.bin", 3), 9000000000),   // 2255
                                   dated(t.File("/mid.bin", 3), 1000000000),
                                   ImageNode::StreamFile("stream.bin", std::make_shared<MemoryStream>("abc"), 3),
                                   ImageNode::Folder("made")}),
            1200000000);
  const struct {
    std::int64_t timestamp;
    std::int64_t old, far, mid, stream, made, root;
  } cases[] = {
      {1700000000, kEarliest, 1700000000, 1000000000, 1700000000, 1700000000, 1200000000},
      {1100000000, kEarliest, 1100000000, 1000000000, 1100000000, 1100000000, 1100000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timestamp);
    ImageOptions options = Options(dir / "out.iso");
    options.timestamp = c.timestamp;
    ImageResult result;
    ASSERT_TRUE(WriteDiscImage(root, options, &result)) << result.message;
    const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(dir / "out.iso"));
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    const std::vector<std::tuple<std::string, std::string, std::int64_t>> expected = {
        {"/old.bin", "/OLD.BIN;1", c.old},
        {"/far.bin", "/FAR.BIN;1", c.far},
        {"/mid.bin", "/MID.BIN;1", c.mid},
        {"/stream.bin", "/STREAM.BIN;1", c.stream},
        {"/made", "/MADE", c.made}};
    for (const auto& [path, isoPath, time] : expected) {
      SCOPED_TRACE(path);
      EXPECT_EQ(parsed.udf.at(path).time, time);
      EXPECT_EQ(parsed.joliet.at(path).time, time);
      EXPECT_EQ(parsed.iso.at(isoPath).time, time);
    }
    EXPECT_EQ(parsed.isoRootTime, c.root);
  }
  // Without a limit a time after 2155 is the last one ISO 9660 holds.
  ImageOptions options = Options(dir / "out.iso");
  options.timestamp = -1;
  ImageResult result;
  ASSERT_TRUE(WriteDiscImage(root, options, &result)) << result.message;
  const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(dir / "out.iso"));
  EXPECT_EQ(parsed.udf.at("/far.bin").time, kLatest);
  EXPECT_EQ(parsed.iso.at("/FAR.BIN;1").time, kLatest);
  EXPECT_EQ(parsed.udf.at("/old.bin").time, kEarliest);
  EXPECT_EQ(parsed.udf.at("/mid.bin").time, 1000000000);
}

TEST(ImageWriterTest, VideoManagerCopiesLieInDifferentEccBlocks) {
  // IFO and BUP a few sectors apart would share a 16-sector block wherever the
  // folder happened to start; the writer moves the folder's start instead.
  for (std::size_t vobSectors : {0u, 1u, 5u, 13u, 14u, 20u}) {
    SCOPED_TRACE(vobSectors);
    TempDir dir;
    TreeBuilder t(dir);
    std::vector<ImageNode> files{t.File("/VIDEO_TS/VIDEO_TS.IFO", kSectorSize)};
    if (vobSectors > 0) files.push_back(t.File("/VIDEO_TS/VIDEO_TS.VOB", vobSectors * kSectorSize));
    files.push_back(t.File("/VIDEO_TS/VIDEO_TS.BUP", kSectorSize));
    const ImageNode root = ImageNode::Folder("", {t.File("/a", 3 * kSectorSize), ImageNode::Folder("VIDEO_TS", files)});
    ImageResult result;
    ASSERT_TRUE(WriteDiscImage(root, Options(dir / "out.iso"), &result)) << result.message;
    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(dir / "out.iso");
    CheckImage(image, root, t.expected());
    const ParsedImage parsed = testsupport::ParseImage(image);
    const std::uint32_t ifo = parsed.udf.at("/VIDEO_TS/VIDEO_TS.IFO").sector;
    const std::uint32_t bup = parsed.udf.at("/VIDEO_TS/VIDEO_TS.BUP").sector;
    EXPECT_EQ(bup - ifo, 1 + vobSectors);
    EXPECT_NE(ifo / 16, bup / 16);
    // Only the alignment separates the metadata from VIDEO_TS, and the root's file follows it.
    EXPECT_LT(ifo - (parsed.lastMetadataSector + 1), 16u);
    EXPECT_EQ(parsed.udf.at("/a").sector, bup + 1);
  }
}

TEST(ImageWriterTest, SameInputSameBytes) {
  TempDir dir;
  TreeBuilder t(dir);
  const ImageNode root =
      ImageNode::Folder("", {ImageNode::Folder("VIDEO_TS", {t.File("/VIDEO_TS/VIDEO_TS.IFO", 5000)}), t.File("/x", 3)});
  ImageOptions options = Options(dir / "one.iso");
  ASSERT_TRUE(WriteDiscImage(root, options, nullptr));
  options.destination = (dir / "two.iso").u8string();
  ASSERT_TRUE(WriteDiscImage(root, options, nullptr));
  options.destination = (dir / "three.iso").u8string();
  options.timestamp += 1;
  ASSERT_TRUE(WriteDiscImage(root, options, nullptr));
  const auto one = testsupport::ReadWholeFile(dir / "one.iso");
  EXPECT_EQ(one, testsupport::ReadWholeFile(dir / "two.iso"));
  EXPECT_NE(one, testsupport::ReadWholeFile(dir / "three.iso"));
}

TEST(ImageWriterTest, ProgressReachesTotalAndStreamsAreClosed) {
  TempDir dir;
  TreeBuilder t(dir);
  ImageNode root = ImageNode::Folder("", {t.Stream("/s", 9 << 20), t.File("/f", 100)});
  auto stream = std::static_pointer_cast<MemoryStream>(root.children[0].stream);
  struct Seen {
    std::uint64_t last = 0, total = 0;
    int calls = 0;
    bool monotonic = true;
  } seen;
  ImageOptions options = Options(dir / "out.iso");
  options.progress = [](void* context, std::uint64_t done, std::uint64_t total) {
    auto* s = static_cast<Seen*>(context);
    s->monotonic = s->monotonic && done >= s->last;
    s->last = done;
    s->total = total;
    ++s->calls;
    return true;
  };
  options.progressContext = &seen;
  ImageResult result;
  ASSERT_TRUE(WriteDiscImage(root, options, &result)) << result.message;
  EXPECT_TRUE(seen.monotonic);
  EXPECT_GE(seen.calls, 3);
  EXPECT_EQ(seen.last, result.imageBytes);
  EXPECT_EQ(seen.total, result.imageBytes);
  EXPECT_EQ(stream->opens, 1);
  EXPECT_EQ(stream->closes, 1);
  CheckImage(testsupport::ReadWholeFile(dir / "out.iso"), root, t.expected());
}

// A source that claims a size it cannot deliver: its data never gets read,
// because the writer refuses the tree before it writes.
class HugeStream : public ImageStream {
 public:
  bool Open() override {
    opened = true;
    return true;
  }
  std::int64_t Read(void*, std::int64_t) override { return -1; }
  void Close() override {}
  bool opened = false;
};

// What the progress callbacks below saw when they changed a source mid-write.
struct SourceChange {
  std::string victim;  // UTF-8
  bool tried = false;
  std::error_code refusal;
};
SourceChange sourceChange;

void ResizeVictim(std::uintmax_t size) {
  if (sourceChange.tried) return;
  sourceChange.tried = true;
  fs::resize_file(fs::u8path(sourceChange.victim), size, sourceChange.refusal);
}

TEST(ImageWriterTest, FailuresLeaveNoImageAndKeepTheOldOne) {
  struct Setup {
    TempDir& dir;
    TreeBuilder& tree;
    ImageOptions& options;
  };
  struct Case {
    const char* label;
    // Builds the tree (and may change options); returns the root.
    std::function<ImageNode(Setup&)> make;
    std::uint32_t code;
    std::string messagePart;
    // Changes a source from the progress callback (see sourceChange).
    bool changesSource = false;
  };
  const std::vector<Case> cases = {
      {"source vanished before writing",
       [](Setup& s) {
         ImageNode file = s.tree.File("/gone.bin", 100);
         fs::remove(fs::u8path(file.sourcePath));
         return ImageNode::Folder("", {file});
       },
       quarn::burner::kImageErrorFileNotFound, "gone.bin"},
      {"source size differs from the node",
       [](Setup& s) {
         ImageNode file = s.tree.File("/short.bin", 100);
         file.size = 200;
         return ImageNode::Folder("", {file});
       },
       quarn::burner::kImageErrorSourceChanged, "short.bin"},
      {"source shrinks while the image is written",
       [](Setup& s) {
         ImageNode big = s.tree.File("/big.bin", 9 << 20);
         ImageNode later = s.tree.File("/later.bin", 50000);
         sourceChange = SourceChange();
         sourceChange.victim = later.sourcePath;
         s.options.progress = [](void*, std::uint64_t done, std::uint64_t) {
           if (done > 0) ResizeVictim(10);
           return true;
         };
         return ImageNode::Folder("", {big, later});
       },
       quarn::burner::kImageErrorSourceChanged, "/later.bin", true},
      {"source grows while the image is written",
       [](Setup& s) {
         ImageNode big = s.tree.File("/big.bin", 9 << 20);
         ImageNode later = s.tree.File("/later.bin", 50000);
         sourceChange = SourceChange();
         sourceChange.victim = later.sourcePath;
         s.options.progress = [](void*, std::uint64_t done, std::uint64_t) {
           if (done > 0) ResizeVictim(60000);
           return true;
         };
         return ImageNode::Folder("", {big, later});
       },
       quarn::burner::kImageErrorSourceChanged, "grew", true},
      {"cancelled by the progress callback",
       [](Setup& s) {
         s.options.progress = [](void*, std::uint64_t done, std::uint64_t) { return done == 0; };
         return ImageNode::Folder("", {s.tree.File("/big.bin", 9 << 20)});
       },
       quarn::burner::kImageErrorCancelled, "cancelled"},
      {"file of 4 GiB outside VIDEO_TS",
       [](Setup&) {
         return ImageNode::Folder("", {ImageNode::StreamFile("movie.mkv", std::make_shared<HugeStream>(), 4ull << 30)});
       },
       quarn::burner::kImageErrorFileTooLarge, "/movie.mkv"},
      {"VIDEO_TS file longer than one extent",
       [](Setup&) {
         return ImageNode::Folder(
             "", {ImageNode::Folder(
                     "VIDEO_TS", {ImageNode::StreamFile("VTS_01_1.VOB", std::make_shared<HugeStream>(), 1ull << 30)})});
       },
       quarn::burner::kImageErrorFileTooLarge, "/VIDEO_TS/VTS_01_1.VOB"},
      {"two entries with one name",
       [](Setup& s) {
         return ImageNode::Folder("", {s.tree.File("/a/x", 1), ImageNode::Folder("x")});
       },
       quarn::burner::kImageErrorInvalidName, "\"x\""},
      {"name that is not UTF-8",
       [](Setup& s) {
         ImageNode file = s.tree.File("/ok", 1);
         file.name = "bad\xff";
         return ImageNode::Folder("", {file});
       },
       quarn::burner::kImageErrorInvalidName, "UTF-8"},
      {"name with a slash",
       [](Setup& s) {
         ImageNode file = s.tree.File("/ok", 1);
         file.name = "a/b";
         return ImageNode::Folder("", {file});
       },
       quarn::burner::kImageErrorInvalidName, "a/b"},
      {"unknown mode",
       [](Setup& s) {
         s.options.mode = 2;
         return ImageNode::Folder("", {s.tree.File("/ok", 1)});
       },
       quarn::burner::kImageErrorInvalidParameter, "mode 2"},
  };
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (existing ? ", over an existing image" : ""));
      TempDir dir;
      TreeBuilder tree(dir);
      const fs::path out = dir.MakeDir("out");
      ImageOptions options = Options(out / "disc.iso");
      Setup setup{dir, tree, options};
      const ImageNode root = c.make(setup);
      if (existing) dir.WriteFile("out/disc.iso", "the old image");
      ImageResult result;
      const bool written = WriteDiscImage(root, options, &result);
      if (c.changesSource) {
        ASSERT_TRUE(sourceChange.tried);
        if (sourceChange.refusal) {
          // Windows refuses to resize a file that the writer reads without write
          // sharing; POSIX has no such lock. The source cannot change, so the
          // image comes out whole and replaces any old one.
          EXPECT_TRUE(VIDEODVD_TARGET_WINDOWS) << sourceChange.refusal.message();
          EXPECT_TRUE(written) << result.message;
          EXPECT_EQ(fs::file_size(fs::u8path(sourceChange.victim)), 50000u);
          EXPECT_EQ(FolderListing(out), std::vector<std::string>{"disc.iso"});
          EXPECT_GT(fs::file_size(out / "disc.iso"), (9u << 20) + 50000u);
          continue;
        }
      }
      EXPECT_FALSE(written);
      EXPECT_EQ(result.error, c.code) << result.message;
      EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
      if (existing) {
        EXPECT_EQ(FolderListing(out), std::vector<std::string>{"disc.iso"});
        const auto old = testsupport::ReadWholeFile(out / "disc.iso");
        EXPECT_EQ(std::string(old.begin(), old.end()), "the old image");
      } else {
        EXPECT_TRUE(FolderListing(out).empty());
      }
    }
  }
}

// Zeros with a marker at the start of every MiB, so that a mislaid extent shows.
class MarkedZeros : public ImageStream {
 public:
  explicit MarkedZeros(std::uint64_t size) : size_(size) {}
  bool Open() override {
    position_ = 0;
    return true;
  }
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), size_ - position_);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::fill_n(bytes, n, 0);
    for (std::uint64_t at = (position_ + 0xFFFFF) & ~0xFFFFFull; at < position_ + n; at += 0x100000) {
      bytes[at - position_] = static_cast<std::uint8_t>(1 + (at >> 20));
    }
    position_ += n;
    return static_cast<std::int64_t>(n);
  }
  void Close() override {}

 private:
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

TEST(ImageWriterTest, FileLongerThanOneUdfExtentOutsideVideoTs) {
  // A UDF allocation descriptor holds less than 1 GiB; a longer file outside
  // VIDEO_TS gets contiguous extents in UDF and one extent in ISO 9660.
  TempDir dir;
  const std::uint64_t size = (1ull << 30) + 4096;
  const ImageNode root =
      ImageNode::Folder("", {ImageNode::StreamFile("long.bin", std::make_shared<MarkedZeros>(size), size)});
  ImageResult result;
  ASSERT_TRUE(WriteDiscImage(root, Options(dir / "out.iso"), &result)) << result.message;
  const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(dir / "out.iso");
  const ParsedImage parsed = testsupport::ParseImage(image);
  for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
  const testsupport::ImageExtent udf = parsed.udf.at("/long.bin");
  EXPECT_EQ(udf.extents, 2);
  EXPECT_EQ(udf.size, size);
  EXPECT_EQ(parsed.iso.at("/LONG.BIN;1").sector, udf.sector);
  EXPECT_EQ(parsed.iso.at("/LONG.BIN;1").size, size);
  const std::size_t start = static_cast<std::size_t>(udf.sector) * kSectorSize;
  for (std::uint64_t mib = 0; mib <= (size >> 20); ++mib) {
    ASSERT_EQ(image[start + (mib << 20)], static_cast<std::uint8_t>(1 + mib)) << "MiB " << mib;
  }
}

// A write the system refuses half-way (here: the file size limit of the
// process, the nearest a test can come to a full disk without a small file
// system of its own) removes the temporary and keeps the old image. The test
// runs itself again in a shell with `ulimit -f` and SIGXFSZ ignored, so that
// the write fails with EFBIG instead of ending the process.
TEST(ImageWriterTest, WriteRefusedBySystemRemovesTheTemporary) {
  if (const char* childDir = std::getenv("VIDEODVD_IMAGE_LIMIT_DIR")) {
    const fs::path dir = childDir;
    const ImageNode root =
        ImageNode::Folder("", {ImageNode::DiskFile("big.bin", (dir / "big.bin").u8string(), 9 << 20)});
    ImageResult result;
    const bool written = WriteDiscImage(root, Options(dir / "out" / "disc.iso"), &result);
    std::ofstream(dir / "result.txt") << (written ? "written" : "failed") << "\n"
                                      << result.error << "\n"
                                      << result.message << "\n";
    return;
  }
  if (!fs::exists("/proc/self/exe") || std::system("command -v sh >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs a POSIX shell and /proc/self/exe";
  }
  TempDir dir;
  dir.WriteFile("big.bin", Pattern("big", 9 << 20));
  dir.WriteFile("out/disc.iso", "the old image");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "cd \"" + dir.path().string() + "\" && trap '' XFSZ && ulimit -f 8192 && " +
                              "VIDEODVD_IMAGE_LIMIT_DIR=\"" + dir.path().string() + "\" \"" + self +
                              "\" --gtest_filter=ImageWriterTest.WriteRefusedBySystemRemovesTheTemporary >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "result.txt");
  std::string outcome, code, message;
  std::getline(in, outcome);
  std::getline(in, code);
  std::getline(in, message);
  EXPECT_EQ(outcome, "failed");
  EXPECT_EQ(code, "223") << message;  // EFBIG, which the platform reports as ERROR_FILE_TOO_LARGE
  // Names the file being written: the destination while its temporary has no name.
  EXPECT_NE(message.find("into \"" + (dir / "out" / "disc.iso").string() + "\""), std::string::npos) << message;
  EXPECT_EQ(FolderListing(dir / "out"), std::vector<std::string>{"disc.iso"});
  const auto old = testsupport::ReadWholeFile(dir / "out" / "disc.iso");
  EXPECT_EQ(std::string(old.begin(), old.end()), "the old image");
}

TEST(ImageWriterTest, ReplacesAnExistingImageWhenDone) {
  TempDir dir;
  TreeBuilder t(dir);
  const ImageNode root = ImageNode::Folder("", {t.File("/a", 10)});
  dir.WriteFile("disc.iso", "old");
  ASSERT_TRUE(WriteDiscImage(root, Options(dir / "disc.iso"), nullptr));
  CheckImage(testsupport::ReadWholeFile(dir / "disc.iso"), root, t.expected());
}

TEST(ImageWriterTest, MissingDestinationFolderIsReported) {
  TempDir dir;
  TreeBuilder t(dir);
  ImageResult result;
  EXPECT_FALSE(WriteDiscImage(ImageNode::Folder("", {t.File("/a", 10)}), Options(dir / "no" / "disc.iso"), &result));
  EXPECT_EQ(result.error, quarn::platform::kErrorPathNotFound);
  EXPECT_NE(result.message.find("disc.iso"), std::string::npos) << result.message;
  EXPECT_FALSE(fs::exists(dir / "no"));
}

}  // namespace
