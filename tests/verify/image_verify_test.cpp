// The library's verification of images of real DVD-Video folders (made by
// ffmpeg and dvdauthor): clean images, images broken byte by byte, the
// comparison with a folder, and the progress reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/PlayerCheck.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "verify/LibraryImage.h"

namespace {

namespace fs = std::filesystem;
using quarn::Ref;
using quarn::burner::IImageVerify;
using quarn::burner::ImageVerifyFinding;
using testsupport::Be32;

constexpr std::size_t kSector = 2048;

struct Finding {
  std::int32_t severity;
  std::string check;
  std::string file;
  std::int64_t expected;
  std::int64_t actual;
  std::string text;
};

std::vector<Finding> FindingsOf(IImageVerify* verify) {
  std::vector<Finding> findings;
  for (std::uint32_t i = 0; i < verify->GetFindingCount(); ++i) {
    ImageVerifyFinding f{};
    EXPECT_TRUE(verify->GetFinding(i, &f));
    findings.push_back({f.severity, f.check, f.file, f.expected, f.actual, f.text});
  }
  return findings;
}

std::string Describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) text += f.check + " " + f.file + ": " + f.text + "\n";
  return text;
}

std::vector<std::string> CheckedOf(IImageVerify* verify) {
  std::vector<std::string> checked;
  for (std::uint32_t i = 0; i < verify->GetCheckedCount(); ++i) checked.push_back(verify->GetChecked(i));
  return checked;
}

// The sector of the image's file `path`, -1 when the report has none.
std::int64_t SectorOf(IImageVerify* verify, const std::string& path) {
  for (std::uint32_t i = 0; i < verify->GetFileCount(); ++i) {
    quarn::burner::ImageVerifyFile file{};
    quarn::burner::DiscImageExtent extent{};
    if (verify->GetFile(i, &file) && file.path == path && verify->GetFileExtent(i, 0, &extent)) return extent.sector;
  }
  return -1;
}

// The UDF file identifier descriptors of the image's first sectors, where the
// directories lie: the byte offset of each (their tags are 4-byte aligned).
std::vector<std::size_t> FileIdentifiers(const std::vector<std::uint8_t>& b) {
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at + 40 <= b.size() && at < 1024 * kSector; at += 4) {
    if (b[at] != 1 || b[at + 1] != 1) continue;  // tag identifier 257
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 16; ++i) sum = static_cast<std::uint8_t>(sum + (i == 4 ? 0 : b[at + i]));
    if (sum == b[at + 4]) found.push_back(at);
  }
  return found;
}

// Gives VIDEO_TS's identifier in the root the root's own ICB (as the parent
// entries of its subfolders name it), with a sound CRC and checksum: a loop.
void PointVideoTsAtTheRoot(std::vector<std::uint8_t>* b) {
  std::vector<std::uint8_t>& bytes = *b;
  std::size_t videoTs = 0;
  std::uint32_t root = 0;
  for (const std::size_t at : FileIdentifiers(bytes)) {
    const std::uint8_t nameLength = bytes[at + 19];
    const std::size_t name = at + 38 + (bytes[at + 36] | (bytes[at + 37] << 8));
    if ((bytes[at + 18] & 0x08) != 0) {
      root = bytes[at + 24] | (bytes[at + 25] << 8) | (bytes[at + 26] << 16) | (std::uint32_t{bytes[at + 27]} << 24);
    } else if (nameLength == 9 && std::string(bytes.begin() + name + 1, bytes.begin() + name + 9) == "VIDEO_TS") {
      videoTs = at;
    }
  }
  ASSERT_NE(videoTs, 0u);
  ASSERT_NE(root, 0u);
  for (int i = 0; i < 4; ++i) bytes[videoTs + 24 + i] = static_cast<std::uint8_t>(root >> (8 * i));
  const std::size_t crcLength = bytes[videoTs + 10] | (bytes[videoTs + 11] << 8);
  const std::uint16_t crc = testsupport::EcmaCrc(bytes.data() + videoTs + 16, crcLength);
  bytes[videoTs + 8] = static_cast<std::uint8_t>(crc);
  bytes[videoTs + 9] = static_cast<std::uint8_t>(crc >> 8);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 16; ++i) sum = static_cast<std::uint8_t>(sum + (i == 4 ? 0 : bytes[videoTs + i]));
  bytes[videoTs + 4] = sum;
}

Ref<IImageVerify> NewVerify() { return Ref<IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify()); }

class ImageVerifyTest : public testsupport::SampleFolderTest {
 protected:
  // The image of `folder` as the library lays it out and writes it.
  fs::path WriteImage(const fs::path& folder, const std::string& name) {
    return verifytest::WriteLibraryImage(folder, dir_ / (name + ".iso"));
  }

  testsupport::TempDir dir_;
};

TEST_F(ImageVerifyTest, TheImageOfEverySampleVerifiesCleanAloneAndAgainstItsFolder) {
  for (const char* variant : {"pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu"}) {
    SCOPED_TRACE(variant);
    const fs::path folder = Sample(variant);
    if (folder.empty()) return;
    const fs::path image = WriteImage(folder, variant);
    Ref<IImageVerify> verify = NewVerify();

    ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr)) << verify->GetFailureText();
    EXPECT_STREQ(verify->GetFailureText(), "");
    EXPECT_EQ(verify->GetFindingCount(), 0u) << Describe(FindingsOf(verify.get()));
    EXPECT_EQ(verify->GetErrorCount() + verify->GetWarningCount(), 0u);
    EXPECT_EQ(verify->GetFileSystems(), quarn::burner::kDiscFileSystemUdf | quarn::burner::kDiscFileSystemIso9660 |
                                            quarn::burner::kDiscFileSystemJoliet);
    EXPECT_EQ(static_cast<std::uintmax_t>(verify->GetImageSectors()) * kSector, fs::file_size(image));
    EXPECT_EQ(verify->GetVolumeSectors(), verify->GetImageSectors());
    // Metadata, information files and one sector per VOBU: not the video.
    EXPECT_GT(verify->GetBytesRead(), 0u);
    EXPECT_LT(verify->GetBytesRead(), fs::file_size(image) / 2);
    const std::vector<std::string> checked = CheckedOf(verify.get());
    ASSERT_EQ(checked.size(), 7u);
    const std::size_t files = std::distance(fs::directory_iterator(folder / "VIDEO_TS"), fs::directory_iterator());
    EXPECT_EQ(checked[0], "the descriptors of UDF, ISO 9660, Joliet and the files each names (" +
                              std::to_string(files) + " files)");
    EXPECT_EQ(checked[4], "3 information files against their backup copies, byte by byte and block by block");
    EXPECT_EQ(checked[6].substr(0, checked[5].find(' ')), checked[5].substr(0, checked[5].find(' ')))
        << "one navigation pack read per VOBU address";
    EXPECT_EQ(verify->GetChecked(7), nullptr);
    const std::int64_t ifo = SectorOf(verify.get(), "/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_GT(ifo, 0);

    ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), folder.u8string().c_str()));
    EXPECT_EQ(verify->GetFindingCount(), 0u) << Describe(FindingsOf(verify.get()));
    ASSERT_EQ(verify->GetCheckedCount(), 8u);
    EXPECT_EQ(std::string(verify->GetChecked(7)),
              "every file byte by byte against " + folder.u8string() + " (" + std::to_string(files) + " equal)");
    EXPECT_GE(verify->GetBytesRead(), fs::file_size(folder / "VIDEO_TS" / "VTS_01_1.VOB"));
  }
}

// Broken copies of a good image, each made byte by byte, and the finding each gives.
TEST_F(ImageVerifyTest, BrokenImagesGiveTheFindingOfTheirFault) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const fs::path good = WriteImage(folder, "good");
  const std::vector<std::uint8_t> original = testsupport::ReadWholeFile(good);
  Ref<IImageVerify> clean = NewVerify();
  ASSERT_TRUE(clean->VerifyPath(good.u8string().c_str(), nullptr));
  const auto sector = [&](const char* name) {
    return static_cast<std::size_t>(SectorOf(clean.get(), std::string("/VIDEO_TS/") + name));
  };
  const std::vector<std::uint8_t> vtsIfo = testsupport::ReadWholeFile(folder / "VIDEO_TS" / "VTS_01_0.IFO");
  const std::size_t vobuMap = std::size_t{Be32(vtsIfo, 0xE4)} * kSector;
  const std::int64_t secondVobu = Be32(vtsIfo, vobuMap + 8);
  const std::int64_t origin = static_cast<std::int64_t>(sector("VIDEO_TS.IFO"));
  const std::int64_t titleVob = static_cast<std::int64_t>(sector("VTS_01_1.VOB")) - origin;

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>*)> edit;
    std::int32_t severity;
    const char* check;
    std::string file;
    std::int64_t expected;
    std::int64_t actual;
  };
  const Case cases[] = {
      {"a byte of the UDF primary volume descriptor changed, its CRC kept",
       [](std::vector<std::uint8_t>* b) { (*b)[32 * kSector + 100] ^= 0x5A; }, quarn::burner::kDiscFindingError,
       "udf-tag-crc", "", -1, -1},
      {"the anchor at sector 256 moved to 257",
       [](std::vector<std::uint8_t>* b) {
         std::copy_n(b->begin() + 256 * kSector, kSector, b->begin() + 257 * kSector);
         std::fill_n(b->begin() + 256 * kSector, kSector, 0);
       },
       quarn::burner::kDiscFindingError, "udf-anchor-256-missing", "", -1, -1},
      {"the ISO 9660 record of VTS_01_1.VOB one sector off",
       [](std::vector<std::uint8_t>* b) {
         // Its directory record: the identifier at 33, the extent at 2 (little-endian) and 6 (big-endian).
         const std::string name = "VTS_01_1.VOB;1";
         const auto at = std::search(b->begin(), b->begin() + 1024 * kSector, name.begin(), name.end());
         ASSERT_NE(at, b->begin() + 1024 * kSector);
         const std::size_t record = static_cast<std::size_t>(at - b->begin()) - 33;
         const std::uint32_t to = Be32(*b, record + 6) + 1;
         for (int i = 0; i < 4; ++i) (*b)[record + 2 + i] = static_cast<std::uint8_t>(to >> (8 * i));
         testsupport::PutBe32(b, record + 6, to);
       },
       quarn::burner::kDiscFindingError, "side-file-extent", "/VIDEO_TS/VTS_01_1.VOB", -1, -1},
      {"VIDEO_TS's file identifier pointing back at the root directory",
       [](std::vector<std::uint8_t>* b) { PointVideoTsAtTheRoot(b); }, quarn::burner::kDiscFindingError,
       "directory-loop", "/VIDEO_TS", -1, -1},
      {"a byte of VTS_01_0.BUP changed",
       [&](std::vector<std::uint8_t>* b) { (*b)[sector("VTS_01_0.BUP") * kSector + 300] ^= 0xFF; },
       quarn::burner::kDiscFindingError, "backup-differs", "/VIDEO_TS/VTS_01_0.BUP",
       static_cast<std::int64_t>(vtsIfo.size()), static_cast<std::int64_t>(vtsIfo.size())},
      {"the second VOBU's navigation pack overwritten",
       [&](std::vector<std::uint8_t>* b) {
         std::fill_n(b->begin() + (sector("VTS_01_1.VOB") + secondVobu) * kSector, 64, 0);
       },
       quarn::burner::kDiscFindingError, "navigation-pack", "/VIDEO_TS/VTS_01_0.IFO", -1, titleVob + secondVobu},
      {"VTS_01_0.IFO and its backup name their title video one sector later",
       [&](std::vector<std::uint8_t>* b) {
         for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
           const std::size_t at = sector(name) * kSector + 0xC4;
           testsupport::PutBe32(b, at, Be32(*b, at) + 1);
         }
       },
       quarn::burner::kDiscFindingError, "placement", "/VIDEO_TS/VTS_01_1.VOB", titleVob + 1, titleVob},
      {"the image cut short by 40 sectors", [](std::vector<std::uint8_t>* b) { b->resize(b->size() - 40 * kSector); },
       quarn::burner::kDiscFindingError, "image-short", "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = original;
    c.edit(&bytes);
    const fs::path broken = dir_ / "broken.iso";
    testsupport::WriteWholeFile(broken, bytes);
    Ref<IImageVerify> verify = NewVerify();
    ASSERT_TRUE(verify->VerifyPath(broken.u8string().c_str(), nullptr)) << verify->GetFailureText();
    const std::vector<Finding> findings = FindingsOf(verify.get());
    const auto found =
        std::find_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.check == c.check; });
    ASSERT_NE(found, findings.end()) << Describe(findings);
    EXPECT_EQ(found->severity, c.severity) << found->text;
    EXPECT_GE(verify->GetErrorCount(), 1u);
    if (!c.file.empty()) {
      EXPECT_EQ(found->file, c.file) << found->text;
    }
    if (c.expected >= 0) {
      EXPECT_EQ(found->expected, c.expected) << found->text;
    }
    if (c.actual >= 0) {
      EXPECT_EQ(found->actual, c.actual) << found->text;
    }
  }
}

// Images whose file systems a player or a plain ISO 9660 reader cannot use,
// each made from a good image, with the one file-system finding each gives.
TEST_F(ImageVerifyTest, FileSystemsAPlayerCannotUseAreTold) {
  const fs::path folder = Sample("pal-nomenu");
  if (folder.empty()) return;
  const fs::path good = WriteImage(folder, "good");
  const std::vector<std::uint8_t> original = testsupport::ReadWholeFile(good);
  const std::size_t sectors = original.size() / kSector;
  const auto zero = [](std::vector<std::uint8_t>* b, std::size_t sector) {
    std::fill_n(b->begin() + static_cast<std::ptrdiff_t>(sector * kSector), kSector, 0);
  };
  // Sector 16's volume space size, little-endian at 80 and big-endian at 84.
  const auto volumeSize = [](std::vector<std::uint8_t>* b, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) (*b)[16 * kSector + 80 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    testsupport::PutBe32(b, 16 * kSector + 84, size);
  };
  // The sector after the last file: a volume ten sectors shorter leaves those sectors out.
  std::int64_t reach = 0;
  {
    Ref<IImageVerify> clean = NewVerify();
    ASSERT_TRUE(clean->VerifyPath(good.u8string().c_str(), nullptr));
    for (std::uint32_t i = 0; i < clean->GetFileCount(); ++i) {
      quarn::burner::ImageVerifyFile file{};
      ASSERT_TRUE(clean->GetFile(i, &file));
      for (std::uint32_t e = 0; e < file.extentCount; ++e) {
        quarn::burner::DiscImageExtent extent{};
        ASSERT_TRUE(clean->GetFileExtent(i, e, &extent));
        reach = std::max(reach, extent.sector + (extent.bytes + static_cast<std::int64_t>(kSector) - 1) /
                                                    static_cast<std::int64_t>(kSector));
      }
    }
  }
  const std::int64_t lowered = reach - 10;

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>*)> edit;
    const char* check;  // "" for none
    std::int32_t severity;
    std::int64_t expected;
    std::int64_t actual;
    std::uint32_t fileSystems;
    bool playable;  // libdvdnav plays title 1 (players read UDF only)
  };
  constexpr std::uint32_t kUdf = quarn::burner::kDiscFileSystemUdf, kIso = quarn::burner::kDiscFileSystemIso9660,
                          kJoliet = quarn::burner::kDiscFileSystemJoliet;
  const Case cases[] = {
      {"the good image", [](std::vector<std::uint8_t>*) {}, "", 0, -1, -1, kUdf | kIso | kJoliet, true},
      {"the UDF recognition sequence and anchors zeroed, ISO 9660 and Joliet kept",
       [&](std::vector<std::uint8_t>* b) {
         for (std::size_t at = 16; at < 80; ++at) {
           const std::string id(b->begin() + static_cast<std::ptrdiff_t>(at * kSector + 1),
                                b->begin() + static_cast<std::ptrdiff_t>(at * kSector + 6));
           if (id == "BEA01" || id == "NSR02" || id == "NSR03" || id == "TEA01") zero(b, at);
         }
         for (std::size_t at : {std::size_t{256}, sectors - 1, sectors - 257}) zero(b, at);
       },
       "no-udf", quarn::burner::kDiscFindingError, -1, -1, kIso | kJoliet, false},
      {"the ISO 9660 volume size lowered below the last file's end",
       [&](std::vector<std::uint8_t>* b) { volumeSize(b, static_cast<std::uint32_t>(lowered)); }, "iso-volume-short",
       quarn::burner::kDiscFindingError, lowered, reach, kUdf | kIso | kJoliet, true},
      {"100 zero sectors after the volume",
       [](std::vector<std::uint8_t>* b) { b->resize(b->size() + 100 * kSector, 0); }, "trailing-data",
       quarn::burner::kDiscFindingWarning, static_cast<std::int64_t>(sectors), static_cast<std::int64_t>(sectors) + 100,
       kUdf | kIso | kJoliet, true},
      // The UDF anchor at 256 is what names the volume; the recognition
      // sequence after the zeroed sector does not hide it.
      {"the ISO 9660 primary volume descriptor zeroed", [&](std::vector<std::uint8_t>* b) { zero(b, 16); },
       "iso-bridge-missing", quarn::burner::kDiscFindingWarning, -1, -1, kUdf, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = original;
    c.edit(&bytes);
    const fs::path edited = dir_ / "edited.iso";
    testsupport::WriteWholeFile(edited, bytes);
    if (testsupport::HaveDvdnavPlayer()) {
      const testsupport::PlayResult played = testsupport::PlayWithDvdnav(edited, testsupport::PlayTitle(1));
      EXPECT_EQ(played.exitCode == 0, c.playable) << played.output;
    }
    Ref<IImageVerify> verify = NewVerify();
    ASSERT_TRUE(verify->VerifyPath(edited.u8string().c_str(), nullptr)) << verify->GetFailureText();
    EXPECT_EQ(verify->GetFileSystems(), c.fileSystems);
    const std::vector<Finding> findings = FindingsOf(verify.get());
    // The case's own finding is the only one: the files, information files
    // and placement are all sound.
    if (*c.check == '\0') {
      EXPECT_TRUE(findings.empty()) << Describe(findings);
      continue;
    }
    EXPECT_EQ(findings.size(), 1u) << Describe(findings);
    if (findings.empty()) continue;
    const Finding& f = findings[0];
    EXPECT_EQ(f.check, c.check) << Describe(findings);
    EXPECT_EQ(f.severity, c.severity) << f.text;
    EXPECT_EQ(f.expected, c.expected) << f.text;
    EXPECT_EQ(f.actual, c.actual) << f.text;
  }
}

// The comparison with a folder: a byte changed in the image, a file only in
// the folder and a file only in the image, in those words.
TEST_F(ImageVerifyTest, AgainstAFolderEveryDifferenceIsAFinding) {
  const fs::path sample = Sample("pal-nomenu");
  if (sample.empty()) return;
  const fs::path folder = dir_ / "folder";
  testsupport::CopySample(sample, folder);
  const fs::path image = WriteImage(folder, "against");
  Ref<IImageVerify> verify = NewVerify();
  ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr));
  std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(image);
  bytes[static_cast<std::size_t>(SectorOf(verify.get(), "/VIDEO_TS/VTS_02_1.VOB")) * kSector + 5000] ^= 1;
  testsupport::WriteWholeFile(image, bytes);
  std::ofstream(folder / "VIDEO_TS" / "EXTRA.TXT") << "not on the disc";
  fs::remove(folder / "VIDEO_TS" / "VTS_01_0.BUP");

  ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr));
  ASSERT_TRUE(verify->CompareWithFolder(folder.u8string().c_str(), "the folder"));
  std::vector<std::string> against;
  for (const Finding& f : FindingsOf(verify.get()))
    if (f.check == "against") against.push_back(f.file + ": " + f.text);
  EXPECT_EQ(against, (std::vector<std::string>{
                         "/VIDEO_TS/VTS_01_0.BUP: /VIDEO_TS/VTS_01_0.BUP is in the image but not in the folder",
                         "/VIDEO_TS/VTS_02_1.VOB: /VIDEO_TS/VTS_02_1.VOB differs from the folder's copy from byte 5000",
                         "/VIDEO_TS/EXTRA.TXT: /VIDEO_TS/EXTRA.TXT is in the folder but not in the image"}));
  EXPECT_EQ(CheckedOf(verify.get()).back(),
            "every file byte by byte against the folder (" + std::to_string(verify->GetFileCount() - 2) + " equal)");

  // A folder that names nothing is one finding, in the system's words.
  ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), (dir_ / "nothing here").u8string().c_str()));
  const std::vector<Finding> missing = FindingsOf(verify.get());
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(missing.back().check, "against");
  EXPECT_EQ(missing.back().file, "");
  EXPECT_EQ(missing.back().text.rfind("the folder " + (dir_ / "nothing here").u8string() + " cannot be read: ", 0), 0u)
      << missing.back().text;
}

struct Reports {
  // phase => (done, total) of each report, in order
  std::map<std::uint32_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> calls;
  std::vector<std::string> items;
};

void OnProgress(void* context, std::uint32_t phase, std::uint64_t done, std::uint64_t total, const char* item) {
  auto* reports = static_cast<Reports*>(context);
  reports->calls[phase].push_back({done, total});
  if (item != nullptr && *item != '\0') reports->items.push_back(item);
}

TEST_F(ImageVerifyTest, ProgressIsReportedPerPhaseFromNothingToItsTotal) {
  const fs::path folder = Sample("ntsc-menu");
  if (folder.empty()) return;
  const fs::path image = WriteImage(folder, "progress");
  Ref<IImageVerify> verify = NewVerify();
  Reports reports;
  verify->SetProgressCallback(OnProgress, &reports);
  ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), folder.u8string().c_str()));
  ASSERT_EQ(verify->GetFindingCount(), 0u) << Describe(FindingsOf(verify.get()));

  std::uint64_t imageBytes = 0;
  for (std::uint32_t i = 0; i < verify->GetFileCount(); ++i) {
    quarn::burner::ImageVerifyFile file{};
    ASSERT_TRUE(verify->GetFile(i, &file));
    imageBytes += static_cast<std::uint64_t>(file.bytes);
  }
  const std::map<std::uint32_t, std::uint64_t> totals = {
      {quarn::burner::kVerifyPhaseBackups, 3},
      {quarn::burner::kVerifyPhaseNavigationPacks, std::stoull(CheckedOf(verify.get())[5])},
      {quarn::burner::kVerifyPhaseFolder, imageBytes}};
  for (const auto& [phase, total] : totals) {
    SCOPED_TRACE(phase);
    const auto& calls = reports.calls[phase];
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().first, 0u);
    EXPECT_EQ(calls.back().first, total);
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].second, total);
      if (i > 0) {
        EXPECT_GE(calls[i].first, calls[i - 1].first);
      }
    }
  }
  EXPECT_NE(std::find(reports.items.begin(), reports.items.end(), "/VIDEO_TS/VTS_01_1.VOB"), reports.items.end());

  // Without a callback nothing is called.
  verify->SetProgressCallback(nullptr, nullptr);
  reports = Reports();
  ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr));
  EXPECT_TRUE(reports.calls.empty());
}

TEST_F(ImageVerifyTest, WhatCannotBeVerifiedFailsWithAnEmptyReport) {
  Ref<IImageVerify> verify = NewVerify();
  EXPECT_FALSE(verify->CompareWithFolder(dir_.path().u8string().c_str(), nullptr));
  EXPECT_FALSE(verify->Verify(nullptr, nullptr));
  EXPECT_STRNE(verify->GetFailureText(), "");

  const fs::path noise = dir_.WriteFile("noise.iso", std::string(300 * kSector, '\x17'));
  EXPECT_FALSE(verify->VerifyPath(noise.u8string().c_str(), nullptr));
  EXPECT_STRNE(verify->GetFailureText(), "");
  EXPECT_FALSE(verify->VerifyPath((dir_ / "missing.iso").u8string().c_str(), nullptr));
  EXPECT_STRNE(verify->GetFailureText(), "");
  EXPECT_EQ(verify->GetFindingCount(), 0u);
  EXPECT_EQ(verify->GetCheckedCount(), 0u);
  EXPECT_EQ(verify->GetFileCount(), 0u);
  ImageVerifyFinding finding{};
  EXPECT_FALSE(verify->GetFinding(0, &finding));
  EXPECT_FALSE(verify->CompareWithFolder(dir_.path().u8string().c_str(), nullptr));

  // An image reader whose Open failed holds nothing to verify.
  Ref<quarn::burner::IDiscImage> reader =
      Ref<quarn::burner::IDiscImage>::Adopt(quarn::burner::Library::CreateDiscImage());
  EXPECT_FALSE(reader->Open(noise.u8string().c_str()));
  EXPECT_FALSE(verify->Verify(reader.get(), nullptr));
  EXPECT_STRNE(verify->GetFailureText(), "");
}

}  // namespace

namespace {

// Where a written image may change layers: judged only when asked (or when it
// needs two layers), each break the library allows on a 16-sector block, and a
// break it does not allow a finding that says why and names the nearest ones.
TEST_F(ImageVerifyTest, TheLayerBreakIsJudgedWhenAskedAndAnUnusableOneIsAFinding) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const fs::path image = WriteImage(folder, "pal-menu");
  Ref<IImageVerify> verify = NewVerify();
  quarn::burner::ImageVerifyLayerBreak lb{};

  ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr));
  ASSERT_TRUE(verify->GetLayerBreak(&lb));
  EXPECT_EQ(lb.judged, 0) << "a one-layer image, nothing asked";
  EXPECT_FALSE(verify->GetLayerBreakCell(0, nullptr));

  // The sample's image lays no cell on a 16-sector block: with nothing asked
  // that is a warning, a break asked about is an error.
  struct Case {
    std::int64_t layerBreak;
    std::int32_t severity;
    const char* why;  // in the finding's sentence
  };
  for (const Case& c : {Case{-1, quarn::burner::kDiscFindingWarning, "no cell of a title starts on a 16-sector block"},
                        Case{1000, quarn::burner::kDiscFindingError, "it is not a multiple of 16"},
                        Case{1216, quarn::burner::kDiscFindingError, "layer 0 holds only 1,200 sectors"},
                        Case{480, quarn::burner::kDiscFindingError, "sectors, more than layer 0"}}) {
    SCOPED_TRACE(c.layerBreak);
    quarn::burner::ImageVerifyLayerBreakRequest request{};
    request.layer0Capacity = 1200;
    request.layerBreak = c.layerBreak;
    request.dualLayer = 1;
    verify->SetLayerBreakRequest(&request);
    ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr));
    ASSERT_TRUE(verify->GetLayerBreak(&lb));
    EXPECT_EQ(lb.judged, 1);
    EXPECT_STREQ(lb.medium, "DVD+R DL");
    EXPECT_EQ(lb.layer0Capacity, 1200);
    EXPECT_EQ(lb.given, c.layerBreak);
    EXPECT_EQ(lb.givenUsable, 0);
    for (std::uint32_t i = 0; i < lb.usableCount; ++i) {
      quarn::burner::ImageVerifyBreakCell cell{};
      ASSERT_TRUE(verify->GetLayerBreakCell(i, &cell));
      EXPECT_EQ(cell.breakSector % 16, 0);
      EXPECT_LE(cell.breakSector, 1200);
    }
    EXPECT_FALSE(verify->GetLayerBreakCell(lb.usableCount, nullptr));
    const std::vector<Finding> findings = FindingsOf(verify.get());
    const auto layerBreak =
        std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.check == "layer-break"; });
    ASSERT_NE(layerBreak, findings.end()) << Describe(findings);
    EXPECT_EQ(layerBreak->severity, c.severity);
    EXPECT_EQ(layerBreak->actual, c.layerBreak);
    EXPECT_NE(layerBreak->text.find(c.why), std::string::npos) << layerBreak->text;
    const std::vector<std::string> checked = CheckedOf(verify.get());
    ASSERT_FALSE(checked.empty());
    EXPECT_NE(checked.back().find("title cells where this image may change layers on a DVD+R DL (layer 0 of 1,200 "
                                  "sectors)"),
              std::string::npos)
        << checked.back();
  }

  verify->SetLayerBreakRequest(nullptr);
  ASSERT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr));
  ASSERT_TRUE(verify->GetLayerBreak(&lb));
  EXPECT_EQ(lb.judged, 0) << "the defaults again";
}

}  // namespace
