// The image reader (IDiscImage) on images of folders: written by this
// library's writer, by genisoimage and by xorriso, read with no finding and
// compared file by file with the test's own reader (tests/support/ImageCheck);
// then good images broken byte by byte, each fault reported by its check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datadisc/tree/DataFile.h"
#include "quarn/burner/DiscImage.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::burner::DiscImageExtent;
using quarn::burner::DiscImageFile;
using quarn::burner::DiscImageFinding;
using quarn::burner::IDataFile;
using quarn::burner::IDiscImage;
using quarn::burner::Library;
using testsupport::ParsedImage;
using testsupport::Pattern;
using testsupport::TempDir;

using ImageRef = quarn::Ref<IDiscImage>;
using NodeRef = quarn::Ref<IDataFile>;
using Bytes = std::vector<std::uint8_t>;

// Sector numbers in this test become byte offsets by multiplying with this: sector 16, where the
// ISO 9660 volume descriptors start, is byte 32768.
constexpr std::size_t kSector = 2048;

// Gives the bytes as a string so that they compare directly with what ReadNode returns; zero bytes
// inside are kept because the string is built from iterators, not from a C string.
std::string Slurp(const fs::path& path) {
  const Bytes bytes = testsupport::ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A small DVD-Video shaped folder: what most cases start from.
void SmallDisc(const TempDir& dir, const std::string& root) {
  // The tree holds eight files, one of them empty, and the empty folder AUDIO_TS. Later tests
  // check for the count 8 and look up these names and sizes, so a change here has to be carried
  // over to them. The IFO and its BUP are made with the same arguments, so they differ by location
  // and not by content.
  dir.WriteFile(root + "/VIDEO_TS/VIDEO_TS.IFO", Pattern("vmg", 12 * kSector));
  // 40 sectors and 100 bytes: the size is not a multiple of the sector, so the last of its 41
  // sectors is partly filled.
  dir.WriteFile(root + "/VIDEO_TS/VIDEO_TS.VOB", Pattern("menu", 40 * kSector + 100));
  dir.WriteFile(root + "/VIDEO_TS/VIDEO_TS.BUP", Pattern("vmg", 12 * kSector));
  dir.WriteFile(root + "/VIDEO_TS/VTS_01_0.IFO", Pattern("vts", 10 * kSector));
  // 300 sectors, 614400 bytes: large enough to be split into extents of 100 and 200 sectors
  // further down.
  dir.WriteFile(root + "/VIDEO_TS/VTS_01_1.VOB", Pattern("title", 300 * kSector));
  dir.WriteFile(root + "/VIDEO_TS/VTS_01_0.BUP", Pattern("vts", 10 * kSector));
  dir.MakeDir(root + "/AUDIO_TS");
  dir.WriteFile(root + "/notes.txt", "a few bytes");
  dir.WriteFile(root + "/empty.txt", "");
}

// Writes the folder `source` as an image with this library; "" on success, else why not.
std::string WriteOurImage(const fs::path& source, const fs::path& image) {
  // Adopt takes over the reference that the factory hands out, so the disc is released on each of
  // the returns below.
  quarn::Ref<quarn::burner::IDataDisc> disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(Library::CreateDataDisc());
  if (!disc->SetMode(quarn::burner::kDataDiscModeDvdVideo)) return "SetMode refused";
  if (!disc->LoadFolder(source.u8string().c_str(), 0)) return "LoadFolder failed";
  disc->SetVolumeLabel("Reader Test");
  quarn::burner::ImageWriteOptions options;
  options.timestamp = 1700000000;
  if (!disc->WriteImage(image.u8string().c_str(), &options)) return disc->GetImageErrorText();
  return "";
}

// An opened image with its findings copied out, so that a case can search and count them without
// going back to the reader. Describe goes into failure messages, so that an unexpected finding
// shows up there with its check and its sentence.
struct Opened {
  ImageRef image;
  std::vector<DiscImageFinding> findings;
  std::string Describe() const {
    std::string text;
    for (const DiscImageFinding& f : findings) text += std::string("\n  ") + f.check + ": " + f.text;
    return text;
  }
  // Counts findings of error severity alone; warnings may be present while this is 0, which is
  // what the cases with acceptable remarks rely on.
  int Errors() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const DiscImageFinding& f) {
      return f.severity == quarn::burner::kDiscFindingError;
    }));
  }
  // Gives the first finding of that check, or nullptr when there is none. The pointer leads into
  // `findings`, so it is good as long as this object lives and the vector stays unchanged.
  const DiscImageFinding* Find(const std::string& check) const {
    for (const DiscImageFinding& f : findings) {
      if (check == f.check) return &f;
    }
    return nullptr;
  }
};

// Uses EXPECT because an ASSERT cannot leave a function that returns a value. A failed Open is
// therefore recorded as a failure and the caller still gets the object, with whatever findings the
// reader offers.
Opened OpenImage(const fs::path& path) {
  Opened opened;
  opened.image = ImageRef::Adopt(Library::CreateDiscImage());
  EXPECT_TRUE(opened.image->Open(path.u8string().c_str())) << opened.image->GetOpenErrorText();
  for (std::uint32_t i = 0; i < opened.image->GetFindingCount(); ++i) {
    DiscImageFinding f{};
    EXPECT_TRUE(opened.image->GetFinding(i, &f));
    opened.findings.push_back(f);
  }
  return opened;
}

// The image's files as one side records them: path => (bytes, extents).
struct SideView {
  std::int64_t bytes = 0;
  std::vector<DiscImageExtent> extents;
};

// Turns an ISO 9660 path into the plain one: "/VIDEO_TS/VIDEO_TS.IFO;1" loses ";1", and
// "/README.;1" loses ";1" and then the dot that stands before an empty extension. The version has
// to go first, since the dot is at the end only after that.
std::string WithoutVersion(std::string path) {
  const std::size_t semicolon = path.rfind(';');
  if (semicolon != std::string::npos) path.erase(semicolon);
  if (!path.empty() && path.back() == '.') path.pop_back();
  return path;
}

// Compares what the reader reports of `fileSystem` with what the test's reader parsed.
void CompareSide(IDiscImage* image, std::uint32_t fileSystem,
                 const std::map<std::string, testsupport::ImageExtent>& parsed, bool versions) {
  // Folders are dropped, as the side queries list files. If two recorded paths became the same
  // after WithoutVersion, the map would hold one entry for both and the count below would differ.
  std::map<std::string, testsupport::ImageExtent> files;
  for (const auto& [path, extent] : parsed) {
    if (!extent.isFolder) files[versions ? WithoutVersion(path) : path] = extent;
  }
  ASSERT_EQ(image->GetSideFileCount(fileSystem), files.size());
  for (std::uint32_t i = 0; i < image->GetSideFileCount(fileSystem); ++i) {
    DiscImageFile file{};
    ASSERT_TRUE(image->GetSideFile(fileSystem, i, &file));
    // Looked up by path, so the order in which the reader lists a side does not matter here. With
    // equal counts, a reader that leaves a file out has to list a wrong or repeated one instead.
    const auto found = files.find(file.path);
    ASSERT_NE(found, files.end()) << file.path;
    EXPECT_EQ(file.bytes, static_cast<std::int64_t>(found->second.size)) << file.path;
    // An empty file has no data, so its sector says nothing and is not compared.
    if (file.bytes > 0) {
      EXPECT_EQ(file.firstSector, found->second.sector) << file.path;
    }
    EXPECT_NE(file.fileSystems & fileSystem, 0u);
  }
}

// Reads every file of the tree through its stream node and hands path and bytes to `check`.
void WalkTree(IDataFile* folder, const std::string& path,
              const std::function<void(const std::string&, IDataFile*)>& check) {
  // Goes depth first through the children. Folders are entered but not handed to `check`, so a
  // counter inside `check` counts files. Starting with an empty `path` gives paths with a leading
  // slash, such as "/VIDEO_TS/VIDEO_TS.IFO", the form the reader and the parsed maps use.
  for (std::int32_t i = 0; i < folder->GetChildren()->Count(); ++i) {
    // GetAt hands over a reference; adopting it releases it at the end of the round, and without
    // that the live node count checked in TearDown would not return to its start.
    NodeRef child = NodeRef::Adopt(folder->GetChildren()->GetAt(i));
    const std::string childPath = path + "/" + child->GetName();
    if (child->IsFolder()) {
      WalkTree(child.get(), childPath, check);
    } else {
      check(childPath, child.get());
    }
  }
}

// Reads a node from start to end through its own stream and context. Failures are recorded, not
// thrown, and the result is then short or empty, so the caller's comparison with the source bytes
// fails as well.
std::string ReadNode(IDataFile* node) {
  quarn::burner::IDataStream* stream = node->GetStream();
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return {};
  EXPECT_TRUE(stream->Open(node->GetStreamContext()));
  std::string bytes;
  // 70000 is 34 sectors and 368 bytes, so a second full read begins in the middle of a sector. The
  // 614400 bytes of VTS_01_1.VOB take nine such reads, which tests that the stream keeps its
  // position between calls.
  char buffer[70000];
  for (;;) {
    const std::int32_t got = stream->Read(buffer, sizeof(buffer), node->GetStreamContext());
    EXPECT_GE(got, 0);
    // Zero is the end of the data and a negative count an error; both leave the loop, so a failing
    // stream cannot keep it running.
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  stream->Close(node->GetStreamContext());
  return bytes;
}

// Gives each test its own temporary folder and checks that the nodes it made are gone afterwards.
// The locals of a test body are destroyed before TearDown runs, so a node still alive there has a
// reference nobody released.
class DiscImageTest : public ::testing::Test {
 protected:
  void SetUp() override { nodesBefore_ = quarn::datadisc::LiveNodeCount(); }
  void TearDown() override { EXPECT_EQ(quarn::datadisc::LiveNodeCount(), nodesBefore_); }

  // The image of SmallDisc in src/ as our writer makes it, checked by the test's
  // reader; empty (with the failure recorded) when it cannot be made.
  Bytes SmallDiscImage() {
    // The source folder stays in dir_ under "src" and the image as "good.iso"; tests compare the
    // bytes they read with the first and open the second directly.
    SmallDisc(dir_, "src");
    const std::string written = WriteOurImage(dir_ / "src", dir_ / "good.iso");
    EXPECT_EQ(written, "");
    if (!written.empty()) return {};
    Bytes image = testsupport::ReadWholeFile(dir_ / "good.iso");
    // Checked with the independent reader first, so that a finding in a changed copy comes from
    // the change and not from a faulty starting image.
    EXPECT_EQ(testsupport::ParseImage(image).errors, std::vector<std::string>{});
    return image;
  }
  // `image` changed by `change`, written out and opened.
  Opened OpenChanged(Bytes image, const std::function<void(Bytes*)>& change) {
    // `image` is a copy, so a change does not carry over into the next case. The file
    // "changed.iso" is overwritten for each call, so an Opened and the nodes from it should be
    // gone before the next call; in the loops below they end with the round.
    change(&image);
    testsupport::WriteWholeFile(dir_ / "changed.iso", image);
    return OpenImage(dir_ / "changed.iso");
  }

  TempDir dir_;

 private:
  std::int64_t nodesBefore_ = 0;
};

// Every file of our own images, whatever the tree: no finding, each side as the
// test's reader sees it, and the stream nodes give the source files' bytes.
TEST_F(DiscImageTest, OurImagesReadWithoutFindingsAndGiveTheSourceBytes) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&, const std::string&)> make;
  };
  // Each case builds a tree that strains another part: mixed sizes and an empty folder,
  // directories longer than one sector, depth, and names that the three file systems have to
  // record differently.
  const std::vector<Case> cases = {
      {"a small DVD-Video folder", SmallDisc},
      {"many files",
       [](const TempDir& dir, const std::string& root) {
         for (int i = 0; i < 1500; ++i) {
           // The index is below 5000, so the size equals it: file0.dat is empty and the largest
           // file has 1499 bytes, less than a sector. The 1500 records make the directory run over
           // many sectors, which a reader has to cross.
           dir.WriteFile(root + "/many/file" + std::to_string(i) + ".dat", Pattern(std::to_string(i), i % 5000));
         }
       }},
      {"a deep tree",
       [](const TempDir& dir, const std::string& root) {
         std::string path = root;
         // 40 nested folders, far more than the eight levels of plain ISO 9660, with a file of
         // 3000 bytes (two sectors) at each one.
         for (int i = 0; i < 40; ++i) {
           path += "/level" + std::to_string(i);
           dir.WriteFile(path + "/at" + std::to_string(i) + ".txt", Pattern(path, 3000));
         }
       }},
      {"names outside ASCII",
       [](const TempDir& dir, const std::string& root) {
         dir.WriteFile(root + "/\u00e9t\u00e9.txt", "summer");
         dir.WriteFile(root + "/\u65e5\u672c\u8a9e/\u6587\u66f8.txt", Pattern("cjk", 5000));
         // 4097 bytes are two full sectors and one byte, so a third sector holds a single byte of
         // data.
         dir.WriteFile(root + "/\u00dcn\u00efc\u00f8d\u00e9 folder/Liner notes.pdf", Pattern("pdf", 4097));
         // 84 characters with the extension, more than the 64 that Joliet specifies, so the names
         // on the sides need not be the same text.
         dir.WriteFile(root + "/" + std::string(80, 'x') + ".txt", "long name");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The index of the case, from its address in the vector, keeps the folders and images apart:
    // "src-0" to "src-3".
    const std::string root = std::string("src-") + std::to_string(&c - cases.data());
    c.make(dir_, root);
    const fs::path image = dir_ / (root + ".iso");
    ASSERT_EQ(WriteOurImage(dir_ / root, image), "");
    const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(image));
    // The parsed image is the reference for the rest of the round, so there is no point in going
    // on when it has errors of its own.
    ASSERT_EQ(parsed.errors, std::vector<std::string>{});

    Opened opened = OpenImage(image);
    IDiscImage* reader = opened.image.get();
    EXPECT_TRUE(opened.findings.empty()) << opened.Describe();
    EXPECT_EQ(reader->GetFileSystems(), quarn::burner::kDiscFileSystemUdf | quarn::burner::kDiscFileSystemIso9660 |
                                            quarn::burner::kDiscFileSystemJoliet);
    EXPECT_EQ(reader->GetImageSectors(), parsed.totalSectors);
    EXPECT_EQ(reader->GetVolumeSectors(), parsed.isoVolumeSectors);

    // GetFile is the UDF side, in UDF's directory order.
    std::vector<std::string> order;
    // udfOrder lists folders too, while GetFile numbers files; leaving the folders out makes
    // position i mean the same file on both sides.
    for (const std::string& path : parsed.udfOrder) {
      if (!parsed.udf.at(path).isFolder) order.push_back(path);
    }
    ASSERT_EQ(reader->GetFileCount(), order.size());
    for (std::uint32_t i = 0; i < reader->GetFileCount(); ++i) {
      DiscImageFile file{};
      ASSERT_TRUE(reader->GetFile(i, &file));
      EXPECT_EQ(file.path, order[i]);
      const testsupport::ImageExtent& expected = parsed.udf.at(order[i]);
      EXPECT_EQ(file.bytes, static_cast<std::int64_t>(expected.size)) << file.path;
      // A file without bytes is reported with no extent, whatever the parser counted for it.
      EXPECT_EQ(file.extentCount, file.bytes > 0 ? static_cast<std::uint32_t>(expected.extents) : 0u) << file.path;
      if (file.bytes > 0) {
        EXPECT_EQ(file.firstSector, expected.sector) << file.path;
        DiscImageExtent extent{};
        ASSERT_TRUE(reader->GetFileExtent(i, 0, &extent));
        EXPECT_EQ(extent.sector, expected.sector);
      }
      // The same tree is on all three file systems, so a file missing from one side would show
      // here as a missing bit.
      EXPECT_EQ(file.fileSystems, reader->GetFileSystems()) << file.path;
      // extentCount is one past the last index, and for an empty file it is index 0. The call has
      // to be refused before the null output is used.
      EXPECT_FALSE(reader->GetFileExtent(i, file.extentCount, nullptr));
    }
    // The file count is likewise the first index that is out of range.
    DiscImageFile none{};
    EXPECT_FALSE(reader->GetFile(reader->GetFileCount(), &none));
    // ISO 9660 names carry ";1" in the parsed map and are stripped before the comparison; Joliet
    // paths are compared as parsed.
    CompareSide(reader, quarn::burner::kDiscFileSystemIso9660, parsed.iso, true);
    CompareSide(reader, quarn::burner::kDiscFileSystemJoliet, parsed.joliet, false);

    NodeRef tree;
    ASSERT_TRUE(reader->GetRoot(tree.Receive()));
    EXPECT_STREQ(tree->GetName(), "");
    // The nodes outlive the reader and keep its image open.
    opened.image.Reset();
    // `reader` is a raw pointer and no longer has a reference behind it, so the checks from here
    // on use the nodes, `parsed` and `order`.
    std::size_t files = 0;
    WalkTree(tree.get(), "", [&](const std::string& path, IDataFile* node) {
      ++files;
      EXPECT_EQ(node->GetSourceKind(), quarn::burner::kSourceKindStream);
      // The node path starts with a slash, so it is joined to `root` as text before the folder is
      // put in front.
      const std::string expected = Slurp(dir_ / (root + path));
      EXPECT_EQ(node->GetSize(), static_cast<std::int64_t>(expected.size())) << path;
      EXPECT_TRUE(ReadNode(node) == expected) << path;
      EXPECT_EQ(node->GetModificationTime(), parsed.udf.at(path).time) << path;
    });
    EXPECT_EQ(files, order.size());
  }
}

// A file longer than the 1 GiB one allocation descriptor holds gets several
// extents; the source is sparse, so the test costs little disk.
TEST_F(DiscImageTest, AFileOverOneGibibyteIsReadAcrossItsExtents) {
  // Windows file systems under Wine write the holes out: a gibibyte twice over is not cheap there.
  if (VIDEODVD_TARGET_WINDOWS) GTEST_SKIP() << "sparse files are not cheap on this target";
  // 1073752081 bytes. An allocation descriptor states its length in 30 bits, at most 1073741823,
  // so one extent cannot hold the file and two can.
  const std::uint64_t size = (1ull << 30) + 5 * kSector + 17;
  const fs::path big = dir_.WriteFile("big/films/large.bin", "start");
  // Growing the file keeps "start" at its head and makes the rest read as zeros, which the read
  // across the extents relies on.
  fs::resize_file(big, size);
  {
    // Opened for reading as well, since writing alone would truncate the file. The block closes
    // the stream, so "tail" is on disk before the image is written.
    std::fstream out(big, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 4));
    out.write("tail", 4);
  }
  const fs::path image = dir_ / "big.iso";
  ASSERT_EQ(WriteOurImage(dir_ / "big", image), "");
  Opened opened = OpenImage(image);
  EXPECT_TRUE(opened.findings.empty()) << opened.Describe();
  ASSERT_EQ(opened.image->GetFileCount(), 1u);
  DiscImageFile file{};
  ASSERT_TRUE(opened.image->GetFile(0, &file));
  EXPECT_EQ(file.bytes, static_cast<std::int64_t>(size));
  EXPECT_EQ(file.extentCount, 2u);
  DiscImageExtent first{}, second{};
  ASSERT_TRUE(opened.image->GetFileExtent(0, 0, &first));
  ASSERT_TRUE(opened.image->GetFileExtent(0, 1, &second));
  // The second extent begins right where the first ends, so the file lies in one run. The division
  // is exact if the first extent fills whole sectors, as an extent that is not the last one must.
  EXPECT_EQ(first.sector + first.bytes / static_cast<std::int64_t>(kSector), second.sector);
  EXPECT_EQ(first.bytes + second.bytes, static_cast<std::int64_t>(size));
  NodeRef tree;
  ASSERT_TRUE(opened.image->GetRoot(tree.Receive()));
  NodeRef node = NodeRef::Adopt(tree->FindByPath("/films/large.bin", 0));
  ASSERT_TRUE(node);
  quarn::burner::IDataStream* stream = node->GetStream();
  ASSERT_TRUE(stream->Open(nullptr));
  char head[5] = {};
  ASSERT_EQ(stream->Read(head, 5, nullptr), 5);
  EXPECT_EQ(std::string(head, 5), "start");
  // Across the boundary of the two extents, and up to the end.
  ASSERT_TRUE(stream->Seek(first.bytes - 2, nullptr));
  // Filled with ones, so that the zeros expected below can only come from the read. Starting two
  // bytes before the boundary, the four bytes are two from each extent, all in the hole of the
  // source.
  char across[4] = {1, 1, 1, 1};
  ASSERT_EQ(stream->Read(across, 4, nullptr), 4);
  EXPECT_EQ(std::string(across, 4), std::string(4, '\0'));
  ASSERT_TRUE(stream->Seek(static_cast<std::int64_t>(size) - 4, nullptr));
  char tail[8] = {};
  // Eight bytes are asked for with four left: the read gives the four, and the next one gives 0
  // for the end.
  EXPECT_EQ(stream->Read(tail, 8, nullptr), 4);
  EXPECT_EQ(std::string(tail, 4), "tail");
  EXPECT_EQ(stream->Read(tail, 8, nullptr), 0);
  stream->Close(nullptr);
}

// Real DVD-Video folders (ffmpeg + dvdauthor) through our writer.
TEST_F(DiscImageTest, SampleFoldersReadWithoutFindings) {
  for (const char* variant : {"pal-menu", "ntsc-nomenu"}) {
    SCOPED_TRACE(variant);
    std::string why;
    const fs::path folder = testsupport::SampleFolder(variant, &why);
    // Skipping leaves the whole test, so a missing first sample means the second is not tried
    // either.
    if (folder.empty()) GTEST_SKIP() << why;
    const fs::path image = dir_ / (std::string(variant) + ".iso");
    ASSERT_EQ(WriteOurImage(folder, image), "");
    Opened opened = OpenImage(image);
    EXPECT_TRUE(opened.findings.empty()) << opened.Describe();
    const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(image));
    CompareSide(opened.image.get(), quarn::burner::kDiscFileSystemUdf, parsed.udf, false);
    CompareSide(opened.image.get(), quarn::burner::kDiscFileSystemIso9660, parsed.iso, true);
  }
}

// Asks the shell and looks at the exit status, with the output thrown away. The name goes into the
// command without quotes, so it has to be a plain word, as the callers' literals are.
bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Images of the same folders written by the peers read with no error: the
// sides agree with each other, whoever wrote them.
TEST_F(DiscImageTest, PeerImagesReadWithoutErrors) {
  std::string why;
  // May be empty when the sample cannot be had; the cases that need it are then passed over and
  // the others still run.
  fs::path sample = testsupport::SampleFolder("pal-menu", &why);
  SmallDisc(dir_, "small");
  const fs::path small = dir_ / "small";
  struct Case {
    const char* tool;
    const char* arguments;  // between the tool and "-o IMAGE FOLDER"
    bool dvdVideo;          // needs a real DVD-Video folder
    std::uint32_t fileSystems;
  };
  const std::uint32_t all =
      quarn::burner::kDiscFileSystemUdf | quarn::burner::kDiscFileSystemIso9660 | quarn::burner::kDiscFileSystemJoliet;
  // The last field is what the reader has to recognise: the arguments decide it, as with "-udf"
  // and "-J", and the xorriso cases have no UDF side. The reader then has to build its tree from
  // another file system.
  const std::vector<Case> cases = {
      {"genisoimage", "-quiet -dvd-video -udf -V PEER", true,
       quarn::burner::kDiscFileSystemUdf | quarn::burner::kDiscFileSystemIso9660},
      {"genisoimage", "-quiet -udf -J -r -V PEER", false, all},
      {"xorriso", "-as mkisofs -quiet -J -V PEER", false,
       quarn::burner::kDiscFileSystemIso9660 | quarn::burner::kDiscFileSystemJoliet},
      {"xorriso", "-as mkisofs -quiet -J -V PEER", true,
       quarn::burner::kDiscFileSystemIso9660 | quarn::burner::kDiscFileSystemJoliet},
  };
  int ran = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    if (!HaveTool(c.tool) || (c.dvdVideo && sample.empty())) continue;
    const fs::path folder = c.dvdVideo ? sample : small;
    // `ran` gives each image its own name and also counts the cases that got this far, so the test
    // can tell at the end whether it checked anything.
    const fs::path image = dir_ / ("peer" + std::to_string(ran++) + ".iso");
    // The tool's output goes to peer.log, which is shown when the command fails.
    const std::string command = std::string(c.tool) + " " + c.arguments + " -o \"" + image.string() + "\" \"" +
                                folder.string() + "\" >\"" + (dir_ / "peer.log").string() + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(dir_ / "peer.log");
    Opened opened = OpenImage(image);
    // Other writers may cause warnings, so errors alone are counted here, unlike for this
    // library's own images.
    EXPECT_EQ(opened.Errors(), 0) << opened.Describe();
    EXPECT_EQ(opened.image->GetFileSystems(), c.fileSystems);
    NodeRef tree;
    ASSERT_TRUE(opened.image->GetRoot(tree.Receive()));
    std::size_t files = 0;
    WalkTree(tree.get(), "", [&](const std::string& path, IDataFile* node) {
      ++files;
      // The leading slash is cut off, because joining an absolute path to `folder` would replace
      // the folder instead of extending it.
      EXPECT_TRUE(ReadNode(node) == Slurp(folder / fs::u8path(path.substr(1)))) << path;
    });
    EXPECT_EQ(files, opened.image->GetFileCount());
    // Without this an image read as an empty tree would pass, since both counts would be 0.
    EXPECT_GT(files, 0u);
  }
  // A single case that ran is enough for a result. The reason for the missing sample is added, as
  // it may be why nothing ran.
  if (ran == 0) GTEST_SKIP() << "genisoimage and xorriso are not installed" << (sample.empty() ? ", " + why : "");
}

// Empty UDF-only file systems of the revisions udftools writes for a DVD.
TEST_F(DiscImageTest, UdfOnlyVolumesOfEachRevisionReadWithoutFindings) {
  if (!HaveTool("mkudffs")) GTEST_SKIP() << "mkudffs is not installed (apt-get install udftools)";
  for (const char* revision : {"0x0102", "0x0150", "0x0201"}) {
    SCOPED_TRACE(revision);
    const fs::path image = dir_ / (std::string("udf-") + revision + ".img");
    // The file system is made inside an existing file, whose size sets the size of the volume: 8
    // MiB, or 4096 sectors.
    fs::resize_file(dir_.WriteFile(image.filename().u8string(), ""), 8u << 20);
    const std::string command = std::string("mkudffs --media-type=dvd -r ") + revision + " \"" + image.string() +
                                "\" >\"" + (dir_ / "mkudffs.log").string() + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(dir_ / "mkudffs.log");
    Opened opened = OpenImage(image);
    EXPECT_TRUE(opened.findings.empty()) << opened.Describe();
    EXPECT_EQ(opened.image->GetFileSystems(), quarn::burner::kDiscFileSystemUdf);
    EXPECT_EQ(opened.image->GetFileCount(), 0u);
    // Without ISO 9660 the volume is the partition, which ends before the closing anchor.
    EXPECT_GT(opened.image->GetVolumeSectors(), 256);
    EXPECT_LT(opened.image->GetVolumeSectors(), opened.image->GetImageSectors());
    NodeRef tree;
    ASSERT_TRUE(opened.image->GetRoot(tree.Receive()));
    EXPECT_EQ(tree->GetChildren()->Count(), 0);
  }
}

// ---------------------------------------------------------------------------
// Broken images, each made from a good one here, byte by byte.

std::uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  // Each byte is widened to unsigned before the shift; a byte of 0x80 or more moved up by 24 bits
  // would not fit a signed int.
  return static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8) |
         (static_cast<std::uint32_t>(b.at(at + 2)) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}
void PutLe32(Bytes* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}
// ISO 9660 records such numbers twice, little-endian and then big-endian, in eight bytes. Both
// halves are written so that they still agree: 204800 (0x00032000) becomes 00 20 03 00 00 03 20
// 00.
void PutBoth32(Bytes* b, std::size_t at, std::uint32_t v) {
  PutLe32(b, at, v);
  testsupport::PutBe32(b, at + 4, v);
}

// Recomputes the CRC and the checksum of the descriptor tag at byte `at`, so
// that an edit shows only the fault it was made for.
void Retag(Bytes* b, std::size_t at) {
  // The length comes from the tag itself, so an edit that makes the descriptor longer or shorter
  // has to store the new length at byte 10 before calling this.
  const std::size_t crcLength = Le16(*b, at + 10);
  const std::uint16_t crc = testsupport::EcmaCrc(b->data() + at + 16, crcLength);
  b->at(at + 8) = static_cast<std::uint8_t>(crc);
  b->at(at + 9) = static_cast<std::uint8_t>(crc >> 8);
  // The checksum is the sum modulo 256 of the 16 tag bytes without byte 4, where it is kept. It
  // covers the CRC at bytes 8 and 9, so it has to be computed after it.
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i != 4) sum = static_cast<std::uint8_t>(sum + b->at(at + i));
  }
  b->at(at + 4) = sum;
}

// The byte offset of the UDF file entry whose first short_ad starts the data of `path`.
std::size_t FileEntryOf(const Bytes& b, const ParsedImage& parsed, const std::string& path) {
  // The parser gives sectors of the image, but a descriptor counts blocks from the start of the
  // partition. With a partition at sector 300, data at sector 350 is looked for as block 50.
  const std::uint32_t block = parsed.udf.at(path).sector - parsed.partitionStart;
  for (std::size_t s = parsed.partitionStart; s <= parsed.lastMetadataSector; ++s) {
    const std::size_t at = s * kSector;
    // 261 is the tag of a file entry. Entries already rewritten as extended ones have 266 and are
    // not found, so a case has to look up its entry before changing it.
    if (Le16(b, at) != 261) continue;
    // The descriptors follow the 176 fixed bytes and the extended attributes. In a short_ad the
    // length comes first and the block at byte 4; at least 8 bytes are required so that there is
    // one to read.
    const std::size_t ad = at + 176 + Le32(b, at + 168);
    if (Le32(b, at + 172) >= 8 && Le32(b, ad + 4) == block) return at;
  }
  ADD_FAILURE() << "no file entry for " << path;
  // The failure is already recorded; 0 merely lets the caller go on.
  return 0;
}

// The byte offset of the UDF file identifier named `name` (8-bit CS0).
std::size_t IdentifierOf(const Bytes& b, const std::string& name) {
  // An 8-bit name is stored after the byte 8, which belongs to the needle. The first match counts,
  // and a longer name with the same start matches too: "VIDEO_TS" finds the folder as long as its
  // identifier lies before those of files like "VIDEO_TS.IFO".
  const std::string needle = std::string(1, '\x08') + name;
  const auto found = std::search(b.begin() + 257 * kSector, b.end(), needle.begin(), needle.end());
  if (found == b.end()) {
    ADD_FAILURE() << "no file identifier " << name;
    return 0;
  }
  // The name starts at byte 38 of the identifier when no implementation use bytes stand before it,
  // which this takes for granted.
  return static_cast<std::size_t>(found - b.begin()) - 38;
}

// The byte offset of the ISO 9660 directory record `identifier` in the directory at `sector`.
std::size_t RecordOf(const Bytes& b, std::uint32_t sector, const std::string& identifier) {
  // The first byte of a record is its length and leads to the next one; a zero there is the
  // padding after the last record. The search stays within one sector, enough for the small
  // directories here.
  for (std::size_t at = sector * kSector; at < (sector + 1) * kSector && b.at(at) != 0; at += b.at(at)) {
    if (b.at(at + 32) == identifier.size() &&
        std::memcmp(b.data() + at + 33, identifier.data(), identifier.size()) == 0)
      return at;
  }
  ADD_FAILURE() << "no directory record " << identifier;
  return 0;
}

// The byte offset of the file entry that the identifier named `name` points to.
std::size_t EntryNamed(const Bytes& b, const ParsedImage& parsed, const std::string& name) {
  // The identifier's ICB is a long_ad at byte 20, with the block at its byte 4, counted from the
  // partition start. This goes by name and not by data, so it also finds the entry of a folder.
  return (parsed.partitionStart + Le32(b, IdentifierOf(b, name) + 20 + 4)) * kSector;
}

std::uint32_t RootIcbBlock(const Bytes& b, const ParsedImage& parsed) {
  // Our writer puts the file set descriptor at logical block 0; its root ICB at byte 400.
  return Le32(b, parsed.partitionStart * kSector + 404);
}

// The file entry at byte `at` rewritten as the extended file entry of UDF 2.00
// on (ECMA-167 4/14.17): the same fields, the extra ones (object size,
// creation time, stream directory) filled in, the descriptors moved to byte 216.
void ExtendEntry(Bytes* b, std::size_t at) {
  // A copy of the old entry, since the new one is written over the same sector.
  const Bytes fe(b->begin() + static_cast<std::ptrdiff_t>(at), b->begin() + static_cast<std::ptrdiff_t>(at + kSector));
  Bytes efe(kSector, 0);
  // Attributes and descriptors together move as one piece. They have to fit in the 1832 bytes that
  // the longer fixed part leaves in the sector.
  const std::size_t tail = Le32(fe, 168) + Le32(fe, 172);
  // Two fields are used twice: the size at byte 56 is also the object size at 64, and the
  // modification time at 84 is also the creation time at 104. The stream directory at 152 stays
  // zero, which means there is none.
  const struct {
    std::size_t from, to, length;
  } moves[] = {{0, 0, 64},    {56, 64, 8},   {64, 72, 8},     {72, 80, 12},   {84, 92, 12},
               {84, 104, 12}, {96, 116, 12}, {108, 128, 4},   {112, 136, 16}, {128, 168, 32},
               {160, 200, 8}, {168, 208, 8}, {176, 216, tail}};
  for (const auto& m : moves) std::copy_n(fe.begin() + m.from, m.length, efe.begin() + m.to);
  efe[0] = 266 & 0xFF;
  efe[1] = 266 >> 8;
  // The CRC covers what follows the 16 tag bytes. With one short_ad and no attributes the tail is
  // 8, so the length is 208.
  const std::size_t crcLength = 216 + tail - 16;
  efe[10] = static_cast<std::uint8_t>(crcLength);
  efe[11] = static_cast<std::uint8_t>(crcLength >> 8);
  std::copy(efe.begin(), efe.end(), b->begin() + static_cast<std::ptrdiff_t>(at));
  Retag(b, at);
}

// The short_ads of the file entry at byte `at` rewritten as long_ads (partition 0).
void LongDescriptors(Bytes* b, std::size_t at) {
  const std::size_t ea = Le32(*b, at + 168), ads = Le32(*b, at + 172);
  Bytes longAds;
  // A long_ad begins with the same length and block as a short_ad; the eight zeros after them are
  // the partition reference 0 and the implementation use. The list doubles in size, so it is built
  // apart and has to fit in the sector when it is copied back.
  for (std::size_t i = 0; i < ads; i += 8) {
    longAds.insert(longAds.end(), b->begin() + static_cast<std::ptrdiff_t>(at + 176 + ea + i),
                   b->begin() + static_cast<std::ptrdiff_t>(at + 176 + ea + i + 8));
    longAds.insert(longAds.end(), 8, 0);
  }
  std::copy(longAds.begin(), longAds.end(), b->begin() + static_cast<std::ptrdiff_t>(at + 176 + ea));
  PutLe32(b, at + 172, static_cast<std::uint32_t>(longAds.size()));
  // The low three bits of the ICB flags say how the data is recorded: 0 for short_ads, 1 for
  // long_ads, 3 for data in the entry itself. Left at 0, the new list would be read as twice as
  // many short_ads.
  b->at(at + 34) = static_cast<std::uint8_t>((b->at(at + 34) & ~7) | 1);
  const std::size_t crcLength = 176 + ea + longAds.size() - 16;
  b->at(at + 10) = static_cast<std::uint8_t>(crcLength);
  b->at(at + 11) = static_cast<std::uint8_t>(crcLength >> 8);
  Retag(b, at);
}

// The domain revision of both logical volume descriptors (BCD: 0x0201 is 2.01).
void SetRevision(Bytes* b, std::uint16_t revision) {
  for (std::size_t s = 32; s < 256; ++s) {
    const std::size_t at = s * kSector;
    // 6 is the tag of a logical volume descriptor. Changing the revision in one sequence and not
    // in the other would bring a finding about their disagreement on top.
    if (Le16(*b, at) != 6) continue;
    b->at(at + 240) = static_cast<std::uint8_t>(revision);
    b->at(at + 241) = static_cast<std::uint8_t>(revision >> 8);
    Retag(b, at);
  }
}

// What later UDF revisions and other writers record reads as the same files
// with the same bytes.
TEST_F(DiscImageTest, OtherWaysToRecordTheSameFilesReadAlike) {
  const Bytes image = SmallDiscImage();
  ASSERT_FALSE(image.empty());
  const ParsedImage parsed = testsupport::ParseImage(image);
  struct Case {
    const char* what;
    std::function<void(Bytes*)> change;
    // Compared as a list, so the number and the order of the findings count too. A finding without
    // a file ends in the space alone, as in "udf-revision ".
    std::vector<std::string> findings;  // "check file" of each finding the change brings
    std::function<void(IDiscImage*)> check = nullptr;
  };
  const std::vector<Case> cases = {
      {"extended file entries for a file and a folder",
       [&](Bytes* b) {
         ExtendEntry(b, FileEntryOf(*b, parsed, "/VIDEO_TS/VTS_01_1.VOB"));
         ExtendEntry(b, EntryNamed(*b, parsed, "VIDEO_TS"));
       },
       {}},
      {"long allocation descriptors",
       [&](Bytes* b) {
         LongDescriptors(b, FileEntryOf(*b, parsed, "/VIDEO_TS/VIDEO_TS.VOB"));
         LongDescriptors(b, EntryNamed(*b, parsed, "VIDEO_TS"));
       },
       {}},
      {"UDF 2.01", [&](Bytes* b) { SetRevision(b, 0x0201); }, {}},
      {"UDF 2.60", [&](Bytes* b) { SetRevision(b, 0x0260); }, {}},
      {"a revision this reader does not know", [&](Bytes* b) { SetRevision(b, 0x0300); }, {"udf-revision "}},
      {"an ISO 9660 file in two extents",
       [&](Bytes* b) {
         // VTS_01_1.VOB's record split in two: 100 sectors with the multi-extent flag, then the other 200.
         const std::size_t dir = parsed.iso.at("/VIDEO_TS").sector;
         const std::size_t at = RecordOf(*b, static_cast<std::uint32_t>(dir), "VTS_01_1.VOB;1");
         const std::size_t length = b->at(at);
         Bytes first(b->begin() + static_cast<std::ptrdiff_t>(at),
                     b->begin() + static_cast<std::ptrdiff_t>(at + length));
         // Both halves start as the same record, so name, dates and flags agree. The first then
         // gets 204800 bytes and the multi-extent flag; the second starts 100 sectors later with
         // the other 409600 bytes.
         Bytes second = first;
         PutBoth32(&first, 10, 100 * kSector);
         first[25] |= 0x80;
         PutBoth32(&second, 2, Le32(first, 2) + 100);
         PutBoth32(&second, 10, 200 * kSector);
         // Inserting moves everything after the record by its length, and erasing as many bytes
         // behind the sector moves it back. The sectors after this directory therefore keep their
         // places, provided the directory ends in at least that much padding.
         b->insert(b->begin() + static_cast<std::ptrdiff_t>(at + length), second.begin(), second.end());
         std::copy(first.begin(), first.end(), b->begin() + static_cast<std::ptrdiff_t>(at));
         // The sector keeps its length: the padding at its end gives way.
         b->erase(b->begin() + static_cast<std::ptrdiff_t>((dir + 1) * kSector),
                  b->begin() + static_cast<std::ptrdiff_t>((dir + 1) * kSector + length));
       },
       {},
       [](IDiscImage* image) {
         for (std::uint32_t i = 0; i < image->GetSideFileCount(quarn::burner::kDiscFileSystemIso9660); ++i) {
           DiscImageFile file{};
           ASSERT_TRUE(image->GetSideFile(quarn::burner::kDiscFileSystemIso9660, i, &file));
           EXPECT_EQ(file.extentCount, std::string(file.path) == "/VIDEO_TS/VTS_01_1.VOB" ? 2u
                                       : file.bytes > 0                                   ? 1u
                                                                                          : 0u)
               << file.path;
         }
       }},
      {"an ISO 9660 file after an extended attribute record",
       [&](Bytes* b) {
         const std::size_t at = RecordOf(*b, parsed.iso.at("/VIDEO_TS").sector, "VIDEO_TS.BUP;1");
         // The data starts after the attribute blocks, so with one such block and the extent moved
         // back by one the data is in the same sector as before. That is why no finding is
         // expected.
         b->at(at + 1) = 1;  // one block of attributes before the data
         PutBoth32(b, at + 2, Le32(*b, at + 2) - 1);
       },
       {}},
      {"data embedded in the file entry",
       [&](Bytes* b) {
         // "a few bytes" in the entry itself; ISO 9660 still points to the sector.
         const std::size_t at = FileEntryOf(*b, parsed, "/notes.txt");
         const std::string bytes = "a few bytes";
         // The bytes replace the short_ad at byte 176, with no extended attributes before them.
         // The entry has to be found beforehand, as it is found by that short_ad.
         std::copy(bytes.begin(), bytes.end(), b->begin() + static_cast<std::ptrdiff_t>(at + 176));
         PutLe32(b, at + 172, static_cast<std::uint32_t>(bytes.size()));
         b->at(at + 34) = static_cast<std::uint8_t>((b->at(at + 34) & ~7) | 3);
         // 176 + 11 - 16 = 171 fits in one byte, so the high byte of the length is 0.
         const std::size_t crcLength = 176 + bytes.size() - 16;
         b->at(at + 10) = static_cast<std::uint8_t>(crcLength);
         b->at(at + 11) = 0;
         Retag(b, at);
       },
       {"side-file-extent /notes.txt", "side-file-extent /notes.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened opened = OpenChanged(image, c.change);
    std::vector<std::string> findings;
    for (const DiscImageFinding& f : opened.findings) findings.push_back(std::string(f.check) + " " + f.file);
    EXPECT_EQ(findings, c.findings) << opened.Describe();
    // Whatever way the files are recorded, they are still the eight of SmallDisc, and the walk
    // below compares each with its source.
    EXPECT_EQ(opened.image->GetFileCount(), 8u);
    if (c.check) c.check(opened.image.get());
    NodeRef tree;
    ASSERT_TRUE(opened.image->GetRoot(tree.Receive()));
    std::size_t files = 0;
    WalkTree(tree.get(), "", [&](const std::string& path, IDataFile* node) {
      ++files;
      EXPECT_TRUE(ReadNode(node) == Slurp(dir_ / ("src" + path))) << path;
    });
    EXPECT_EQ(files, 8u);
  }
}

// What Open and the queries do without an image, past their ends and on files that hold none.
TEST_F(DiscImageTest, OpenFailuresAndQueriesPastTheEndSayNothingFalse) {
  ASSERT_FALSE(SmallDiscImage().empty());
  const fs::path good = dir_ / "good.iso";
  // 40 sectors, so the place of the ISO 9660 descriptors at sector 16 exists but holds nothing
  // valid: this fails on content, not on length.
  const fs::path text = dir_.WriteFile("not-an-image.iso", std::string(40 * kSector, 'x'));
  ImageRef image = ImageRef::Adopt(Library::CreateDiscImage());
  NodeRef tree;
  // The image has not been opened yet: queries must answer with nothing, and the volume size with
  // -1, which cannot be taken for an empty volume.
  EXPECT_FALSE(image->GetRoot(tree.Receive()));
  EXPECT_FALSE(tree);
  EXPECT_EQ(image->GetFileSystems(), 0u);
  EXPECT_EQ(image->GetFileCount(), 0u);
  EXPECT_EQ(image->GetVolumeSectors(), -1);

  const struct {
    const char* what;
    std::string path;
    const char* textStart;
  } failures[] = {
      {"a missing file", (dir_ / "missing.iso").u8string(), "Cannot open the image \""},
      {"a file without a file system", text.u8string(), "The image \""},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    EXPECT_FALSE(image->Open(f.path.c_str()));
    // rfind from position 0 tests whether the text begins with the expected words; what follows
    // them is left open.
    EXPECT_EQ(std::string(image->GetOpenErrorText()).rfind(f.textStart, 0), 0u) << image->GetOpenErrorText();
    EXPECT_EQ(image->GetFileSystems(), 0u);
    EXPECT_FALSE(image->GetRoot(tree.Receive()));
  }
  EXPECT_FALSE(image->Open(nullptr));

  ASSERT_TRUE(image->Open(good.u8string().c_str()));
  EXPECT_STREQ(image->GetOpenErrorText(), "");
  // Opening reads from the file too, so the count is taken here and the read below is measured as
  // a difference of exactly 4096 bytes.
  const std::uint64_t afterOpen = image->GetBytesRead();
  EXPECT_GT(afterOpen, 0u);
  const Bytes bytes = testsupport::ReadWholeFile(good);
  const std::int64_t sectors = image->GetImageSectors();
  std::vector<std::uint8_t> buffer(2 * kSector);
  ASSERT_TRUE(image->ReadSectors(16, 2, buffer.data()));
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + 16 * kSector));
  EXPECT_EQ(image->GetBytesRead(), afterOpen + 2 * kSector);
  // The last sector alone can be read; a range that starts there and goes one sector further is
  // refused as a whole.
  EXPECT_TRUE(image->ReadSectors(sectors - 1, 1, buffer.data()));
  EXPECT_FALSE(image->ReadSectors(sectors - 1, 2, buffer.data()));
  EXPECT_FALSE(image->ReadSectors(-1, 1, buffer.data()));
  EXPECT_FALSE(image->ReadSectors(0, 1, nullptr));
  DiscImageFinding finding{};
  // The good image has no finding, so index 0 is already past the end.
  EXPECT_FALSE(image->GetFinding(0, &finding));
  DiscImageFile file{};
  EXPECT_FALSE(image->GetFile(0, nullptr));
  // 8 selects none of the sides: no file is given and the count is 0.
  EXPECT_FALSE(image->GetSideFile(8, 0, &file));
  EXPECT_EQ(image->GetSideFileCount(8), 0u);
  EXPECT_FALSE(image->GetRoot(nullptr));
  // A failed Open leaves nothing of the earlier one.
  EXPECT_FALSE(image->Open(text.u8string().c_str()));
  EXPECT_EQ(image->GetFileCount(), 0u);
  EXPECT_FALSE(image->GetRoot(tree.Receive()));
}

TEST_F(DiscImageTest, BrokenImagesAreReportedByTheirChecks) {
  const Bytes image = SmallDiscImage();
  ASSERT_FALSE(image.empty());
  const ParsedImage parsed = testsupport::ParseImage(image);
  const std::int64_t sectors = static_cast<std::int64_t>(image.size() / kSector);
  const std::string ifo = "/VIDEO_TS/VIDEO_TS.IFO";
  const std::uint32_t bupSector = parsed.udf.at("/VIDEO_TS/VIDEO_TS.BUP").sector;

  struct Case {
    const char* what;
    std::function<void(Bytes*)> damage;
    const char* check;
    std::int32_t severity;
    // An empty string is compared and means that the finding names no file; the optional values
    // are compared when they are set, since a case may have no number worth fixing.
    std::optional<std::string> file;
    std::optional<std::int64_t> expected, actual;
    bool onlyWarnings = false;  // the image stays good apart from this
    std::string text = "";      // the whole sentence, where the case shows one
  };
  const std::string n = std::to_string(sectors);
  const std::vector<Case> cases = {
      {"a bad descriptor CRC",
       [&](Bytes* b) { b->at(FileEntryOf(*b, parsed, ifo) + 36) ^= 0x5A; },  // a byte of the uid
       "udf-tag-crc", quarn::burner::kDiscFindingError, ifo, std::nullopt, std::nullopt},
      {"a bad tag checksum",
       [&](Bytes* b) {
         // One more, modulo 256, is sure to be a different value. The tag is not recomputed here,
         // as the wrong checksum is the fault itself.
         const std::size_t at = FileEntryOf(*b, parsed, ifo);
         b->at(at + 4) = static_cast<std::uint8_t>(b->at(at + 4) + 1);
       },
       "udf-tag-checksum", quarn::burner::kDiscFindingError, ifo, std::nullopt, std::nullopt},
      {"a wrong tag location",
       [&](Bytes* b) {
         const std::size_t at = FileEntryOf(*b, parsed, ifo);
         // With the tag recomputed the entry is intact except that it claims to lie 1000 blocks
         // further on.
         PutLe32(b, at + 12, Le32(*b, at + 12) + 1000);
         Retag(b, at);
       },
       "udf-tag-location", quarn::burner::kDiscFindingError, ifo, std::nullopt, std::nullopt},
      {"the anchor at 256 removed",
       [&](Bytes* b) { std::fill(b->begin() + 256 * kSector, b->begin() + 257 * kSector, 0); },
       "udf-anchor-256-missing", quarn::burner::kDiscFindingError, "", -1, sectors - 1},
      {"ISO 9660 and UDF disagreeing on an extent",
       [&](Bytes* b) {
         // The UDF side is left alone and counts as the expected value, the moved ISO 9660 record
         // as the actual one.
         const std::size_t at = RecordOf(*b, parsed.iso.at("/VIDEO_TS").sector, "VIDEO_TS.BUP;1");
         PutBoth32(b, at + 2, bupSector + 1);
       },
       "side-file-extent", quarn::burner::kDiscFindingError, "/VIDEO_TS/VIDEO_TS.BUP", bupSector, bupSector + 1},
      {"a truncated image", [&](Bytes* b) { b->resize(b->size() - 100 * kSector); }, "image-short",
       quarn::burner::kDiscFindingError, "", sectors, sectors - 100, false,
       "The volume declares " + n + " sectors but the image holds only " + std::to_string(sectors - 100)},
      {"a folder's identifier pointing to the root",
       [&](Bytes* b) {
         const std::size_t at = IdentifierOf(*b, "AUDIO_TS");
         // The folder now leads back to the root, which contains it; a reader that follows
         // identifiers without remembering where it has been would not come to an end.
         PutLe32(b, at + 20 + 4, RootIcbBlock(*b, parsed));
         Retag(b, at);
       },
       "directory-loop", quarn::burner::kDiscFindingError, "/AUDIO_TS", std::nullopt, std::nullopt},
      {"a file's identifier pointing back to its folder",
       [&](Bytes* b) {
         const std::size_t folder = IdentifierOf(*b, "VIDEO_TS");
         const std::size_t at = IdentifierOf(*b, "VIDEO_TS.BUP");
         // The whole 16-byte ICB is copied, so a name inside VIDEO_TS leads to VIDEO_TS again, one
         // level deeper than in the case before.
         std::memcpy(b->data() + at + 20, b->data() + folder + 20, 16);  // VIDEO_TS's own ICB
         Retag(b, at);
       },
       "directory-loop", quarn::burner::kDiscFindingError, "/VIDEO_TS/VIDEO_TS.BUP", std::nullopt, std::nullopt},
      {"a huge allocation descriptor length",
       [&](Bytes* b) {
         const std::size_t at = FileEntryOf(*b, parsed, ifo);
         // The length claims almost 2 GiB of descriptors. The expected value is the room after the
         // fixed part, 2048 - 176 = 1872 bytes. Retag still works, since the CRC length in the tag
         // has not changed.
         PutLe32(b, at + 172, 0x7FFFFFF0u);
         Retag(b, at);
       },
       "udf-allocation-length", quarn::burner::kDiscFindingError, ifo, 2048 - 176, 0x7FFFFFF0},
      {"an extent past the end",
       [&](Bytes* b) {
         const std::size_t at = RecordOf(*b, parsed.iso.at("/VIDEO_TS").sector, "VIDEO_TS.BUP;1");
         // The file is 12 sectors long, so from `sectors` + 10 it ends at `sectors` + 22, the
         // actual value of the finding.
         PutBoth32(b, at + 2, static_cast<std::uint32_t>(sectors + 10));
       },
       "extent-past-end", quarn::burner::kDiscFindingError, "/VIDEO_TS/VIDEO_TS.BUP", sectors, sectors + 22},
      {"a UDF extent outside the partition",
       [&](Bytes* b) {
         const std::size_t at = FileEntryOf(*b, parsed, ifo);
         // Byte 176 holds the first short_ad and its block is at byte 4; the length stays as it
         // was, so the place alone is wrong.
         PutLe32(b, at + 176 + 4, 0x7FFFFFF0u);
         Retag(b, at);
       },
       "udf-extent-outside-partition", quarn::burner::kDiscFindingError, ifo, parsed.partitionLength, 0x7FFFFFF0},
      {"an ISO 9660 folder far longer than the image",
       [&](Bytes* b) {
         // The root's directory record is at byte 156 of the primary descriptor and its sector at
         // byte 158. The new folder length, 4294963200 bytes or 2097150 sectors, is a whole number
         // of sectors, so its size is the fault and not its rounding.
         const std::size_t at = RecordOf(*b, Le32(*b, 16 * kSector + 158), "VIDEO_TS");
         PutBoth32(b, at + 10, 0xFFFFF000u);
       },
       "extent-past-end", quarn::burner::kDiscFindingError, "/VIDEO_TS", sectors, std::nullopt},
      {"an allocation extent chain that leads back to its entry",
       [&](Bytes* b) {
         const std::size_t at = FileEntryOf(*b, parsed, ifo);
         // The two top bits mark a descriptor that continues the list in another block instead of
         // holding data. That block is the entry's own, taken from its tag location, so following
         // the chain leads back to where it began.
         PutLe32(b, at + 176, 0xC0000000u | kSector);
         PutLe32(b, at + 180, Le32(*b, at + 12));
         Retag(b, at);
       },
       "udf-allocation-chain", quarn::burner::kDiscFindingError, ifo, std::nullopt, std::nullopt},
      {"path tables that disagree with the directories",
       [&](Bytes* b) {
         // The second record of both tables (AUDIO_TS, after the root's 10 bytes) one sector on.
         const std::size_t l = Le32(*b, 16 * kSector + 140) * kSector + 10;
         // One table is little-endian and the other big-endian. Both get the same change, so they
         // still agree with each other and differ from the directories alone.
         const std::size_t m = testsupport::Be32(*b, 16 * kSector + 148) * kSector + 10;
         PutLe32(b, l + 2, Le32(*b, l + 2) + 1);
         testsupport::PutBe32(b, m + 2, testsupport::Be32(*b, m + 2) + 1);
       },
       "iso-path-table", quarn::burner::kDiscFindingError, "/AUDIO_TS", parsed.iso.at("/AUDIO_TS").sector,
       parsed.iso.at("/AUDIO_TS").sector + 1},
      {"no volume descriptor set terminator",
       [&](Bytes* b) { std::fill(b->begin() + 18 * kSector, b->begin() + 19 * kSector, 0); }, "iso-terminator-missing",
       quarn::burner::kDiscFindingError, "", std::nullopt, std::nullopt},
      {"trailing data after the volume", [&](Bytes* b) { b->insert(b->end(), 64 * kSector, 0xEC); }, "trailing-data",
       quarn::burner::kDiscFindingWarning, "", sectors, sectors + 64, true,
       "The image holds " + std::to_string(sectors + 64) + " sectors, more than the " + n + " its volume declares"},
      {"main and reserve sequences disagreeing",
       [&](Bytes* b) {
         // The reserve sequence's logical volume descriptor gets another label.
         for (std::int64_t s = 32; s < 256; ++s) {
           const std::size_t at = static_cast<std::size_t>(s) * kSector;
           if (Le16(*b, at) == 6 && Le32(*b, at + 12) != 16 + 3) {
             // Byte 90 lies in the label field, which begins at byte 84, and 0x20 turns a letter
             // into its other case. The tag is recomputed, so the descriptor is valid by itself
             // and the comparison of the two sequences has to find it.
             b->at(at + 90) ^= 0x20;
             Retag(b, at);
             return;
           }
         }
         ADD_FAILURE() << "no reserve logical volume descriptor";
       },
       "udf-vds-mismatch", quarn::burner::kDiscFindingWarning, "", std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened opened = OpenChanged(image, c.damage);
    // A fault may bring further findings with it; what counts is that its own check is among them.
    // The first finding of that check is the one compared.
    const DiscImageFinding* f = opened.Find(c.check);
    ASSERT_NE(f, nullptr) << opened.Describe();
    EXPECT_EQ(f->severity, c.severity);
    if (c.file) {
      EXPECT_EQ(f->file, *c.file);
    }
    if (c.expected) {
      EXPECT_EQ(f->expected, *c.expected);
    }
    if (c.actual) {
      EXPECT_EQ(f->actual, *c.actual);
    }
    EXPECT_NE(std::string(f->text), "");
    if (!c.text.empty()) {
      EXPECT_EQ(f->text, c.text);
    }
    // Here the image must remain usable: no errors, and the eight files are still listed.
    if (c.onlyWarnings) {
      EXPECT_EQ(opened.Errors(), 0) << opened.Describe();
      EXPECT_EQ(opened.image->GetFileCount(), 8u);
    }
  }
}

}  // namespace
