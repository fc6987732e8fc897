// Writing an image through the data-disc object's public operations: what a
// program that only sees IDataDisc gets (the label, the times, progress and
// stopping, the error it can show a person), and a real DVD-Video folder read
// back through libdvdread when it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "datadisc/tree/DataFile.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#if VIDEODVD_HAVE_DVDREAD
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#endif

namespace {

namespace fs = std::filesystem;
using quarn::burner::IDataDisc;
using quarn::burner::ImageWriteOptions;
using quarn::burner::Library;

using DiscRef = quarn::Ref<IDataDisc>;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

class DataDiscImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nodesBefore_ = quarn::datadisc::LiveNodeCount();
    dir_.WriteFile("src/VIDEO_TS/VIDEO_TS.IFO", std::string(3 * 2048, 'i'));
    dir_.WriteFile("src/VIDEO_TS/VIDEO_TS.BUP", std::string(3 * 2048, 'b'));
    dir_.WriteFile("src/notes.txt", "a few bytes");
    dir_.MakeDir("out");
  }
  void TearDown() override { EXPECT_EQ(quarn::datadisc::LiveNodeCount(), nodesBefore_); }

  // A data-disc object in mode 4 holding the tree of src/.
  DiscRef LoadedDisc() {
    DiscRef disc = DiscRef::Adopt(Library::CreateDataDisc());
    EXPECT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
    EXPECT_TRUE(disc->LoadFolder((dir_ / "src").u8string().c_str(), 0));
    return disc;
  }
  std::string Out(const std::string& name) const { return (dir_ / "out" / name).u8string(); }

  testsupport::TempDir dir_;

 private:
  std::int64_t nodesBefore_ = 0;
};

TEST_F(DataDiscImageTest, RefusesWhatCannotBeWrittenAndSaysWhy) {
  struct Case {
    const char* what;
    bool mode;
    bool tree;
    const char* path;  // "" stands for null
    const char* text;
  };
  const std::vector<Case> cases = {
      {"no tree", true, false, "disc.iso", "There is no tree to write"},
      {"no mode", false, true, "disc.iso", "No image mode was selected (SetMode)"},
      {"null destination", true, true, "", "No destination for the image was given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscRef disc = DiscRef::Adopt(Library::CreateDataDisc());
    if (c.mode) disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
    if (c.tree) disc->LoadFolder((dir_ / "src").u8string().c_str(), 0);
    const std::string path = *c.path != '\0' ? Out(c.path) : std::string();
    EXPECT_FALSE(disc->WriteImage(*c.path != '\0' ? path.c_str() : nullptr, nullptr));
    EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorInvalidParameter);
    EXPECT_STREQ(disc->GetImageErrorText(), c.text);
    if (*c.path != '\0') {
      std::uint64_t bytes = 12345;
      EXPECT_FALSE(disc->GetImageSize(&bytes));
      EXPECT_EQ(bytes, 12345u);
      EXPECT_STREQ(disc->GetImageErrorText(), c.text);
    }
  }
  EXPECT_EQ(Entries(dir_ / "out"), std::vector<std::string>{});

  DiscRef disc = LoadedDisc();
  EXPECT_FALSE(disc->GetImageSize(nullptr));
  EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorInvalidParameter);
  // The next success clears the report.
  std::uint64_t bytes = 0;
  EXPECT_TRUE(disc->GetImageSize(&bytes));
  EXPECT_EQ(disc->GetImageError(), 0u);
  EXPECT_STREQ(disc->GetImageErrorText(), "");
}

TEST_F(DataDiscImageTest, WritesTheTreeWithItsLabelAtThePlannedSize) {
  struct Case {
    const char* label;  // null: none set
    const char* udf;
    const char* iso;
  };
  const std::vector<Case> cases = {{nullptr, "DVD_VIDEO", "DVD_VIDEO"},
                                   {"", "DVD_VIDEO", "DVD_VIDEO"},
                                   {"Summer 2024", "Summer 2024", "SUMMER_2024"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label != nullptr ? c.label : "(none)");
    DiscRef disc = LoadedDisc();
    if (c.label != nullptr) disc->SetVolumeLabel(c.label);
    EXPECT_STREQ(disc->GetVolumeLabel(), c.label != nullptr ? c.label : "");
    std::uint64_t planned = 0;
    ASSERT_TRUE(disc->GetImageSize(&planned)) << disc->GetImageErrorText();
    ASSERT_TRUE(disc->WriteImage(Out("disc.iso").c_str(), nullptr)) << disc->GetImageErrorText();
    EXPECT_EQ(disc->GetImageError(), 0u);
    EXPECT_EQ(fs::file_size(Out("disc.iso")), planned);

    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(Out("disc.iso"));
    const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.udfLabel, c.udf);
    EXPECT_EQ(parsed.isoLabel, c.iso);
    // What the object says it wrote is what the reader finds.
    EXPECT_EQ(disc->GetRecordedLabel(quarn::burner::kLabelIso9660), parsed.isoLabel);
    EXPECT_EQ(disc->GetRecordedLabel(quarn::burner::kLabelJoliet), parsed.jolietLabel);
    EXPECT_EQ(disc->GetRecordedLabel(quarn::burner::kLabelUdfVolume), parsed.udfPrimaryLabel);
    EXPECT_EQ(disc->GetRecordedLabel(quarn::burner::kLabelUdfLogicalVolume), parsed.udfLabel);
    EXPECT_STREQ(disc->GetRecordedLabel(4), "");
    EXPECT_EQ(std::string(disc->GetImageNotes()),
              parsed.isoLabel == c.udf
                  ? std::string()
                  : "ISO 9660 readers show the label \"" + std::string(c.udf) + "\" as \"" + c.iso +
                        "\" (its volume identifier holds 32 characters of A-Z, 0-9 and _)\n");
    // The root folder's own name ("src") is not recorded: its children are the disc's.
    ASSERT_EQ(parsed.udf.count("/VIDEO_TS/VIDEO_TS.BUP"), 1u);
    const testsupport::ImageExtent notes = parsed.udf.at("/notes.txt");
    const auto at = image.begin() + static_cast<std::ptrdiff_t>(std::size_t{notes.sector} * 2048);
    EXPECT_EQ(std::string(at, at + static_cast<std::ptrdiff_t>(notes.size)), "a few bytes");
  }
}

struct Progress {
  std::vector<std::uint64_t> written;
  std::uint64_t total = 0;
  std::size_t stopAfter = SIZE_MAX;  // calls that return true
};

bool Record(void* context, std::uint64_t written, std::uint64_t total) {
  auto* progress = static_cast<Progress*>(context);
  progress->written.push_back(written);
  progress->total = total;
  return progress->written.size() <= progress->stopAfter;
}

TEST_F(DataDiscImageTest, ProgressRunsToTheTotalAndCanStopTheWrite) {
  dir_.WriteFile("src/big.bin", std::string(3u << 20, 'x'));
  DiscRef disc = LoadedDisc();
  Progress full;
  ImageWriteOptions options;
  options.progress = &Record;
  options.progressContext = &full;
  ASSERT_TRUE(disc->WriteImage(Out("disc.iso").c_str(), &options)) << disc->GetImageErrorText();
  ASSERT_GE(full.written.size(), 2u);
  EXPECT_EQ(full.written.front(), 0u);
  EXPECT_TRUE(std::is_sorted(full.written.begin(), full.written.end()));
  EXPECT_EQ(full.written.back(), full.total);
  EXPECT_EQ(full.total, fs::file_size(Out("disc.iso")));

  // Stopped at each point it reports, the write fails, keeps the old image and leaves nothing behind.
  for (std::size_t stop = 0; stop + 1 < full.written.size(); ++stop) {
    SCOPED_TRACE("stopped after " + std::to_string(stop) + " reports");
    std::ofstream(Out("old.iso"), std::ios::binary) << "the old image";
    Progress stopped;
    stopped.stopAfter = stop;
    options.progressContext = &stopped;
    EXPECT_FALSE(disc->WriteImage(Out("old.iso").c_str(), &options));
    EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorCancelled);
    EXPECT_EQ(std::string(disc->GetImageErrorText()), "Writing \"" + Out("old.iso") + "\" was cancelled");
    EXPECT_EQ(stopped.written.size(), stop + 1);
    EXPECT_EQ(Slurp(Out("old.iso")), "the old image");
    EXPECT_EQ(Entries(dir_ / "out"), (std::vector<std::string>{"disc.iso", "old.iso"}));
  }
}

TEST_F(DataDiscImageTest, TheTimestampFixesTheBytes) {
  const auto write = [&](const std::string& name, std::int64_t timestamp) {
    DiscRef disc = LoadedDisc();
    ImageWriteOptions options;
    options.timestamp = timestamp;
    EXPECT_TRUE(disc->WriteImage(Out(name).c_str(), &options)) << disc->GetImageErrorText();
    return testsupport::ReadWholeFile(Out(name));
  };
  const std::vector<std::uint8_t> first = write("a.iso", 1700000000);
  EXPECT_TRUE(first == write("b.iso", 1700000000));
  EXPECT_FALSE(first == write("c.iso", 1600000000));
}

// The 128 bytes of an ISO 9660 identifier field at `at` of `sector`, trailing spaces removed.
std::string IsoField(const std::vector<std::uint8_t>& image, std::size_t sector, std::size_t at, std::size_t length) {
  std::string text(image.begin() + sector * 2048 + at, image.begin() + sector * 2048 + at + length);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(DataDiscImageTest, VolumeIdentifiersAreCheckedCopiedAndRecordedInThePrimaryDescriptor) {
  using quarn::burner::VolumeIdentifiers;
  DiscRef disc = LoadedDisc();
  std::string application = "my app";
  VolumeIdentifiers given;
  given.application = application.c_str();
  given.system = "LINUX";
  given.volumeSet = nullptr;  // none
  given.volumeSetSize = 2;
  given.volumeSequenceNumber = 2;
  ASSERT_TRUE(disc->SetVolumeIdentifiers(&given));
  application = "changed after the call";  // the object keeps its own copy

  struct Refused {
    const char* what;
    VolumeIdentifiers identifiers;
  };
  std::vector<Refused> refused(4);
  refused[0].what = "a structure shorter than the first version";
  refused[0].identifiers.size = sizeof(std::uint32_t) + sizeof(const char*);
  refused[1].what = "a text not in UTF-8";
  refused[1].identifiers.publisher = "\xC3(";
  refused[2].what = "a sequence number past the set";
  refused[2].identifiers.volumeSetSize = 2;
  refused[2].identifiers.volumeSequenceNumber = 3;
  refused[3].what = "a set of no disc";
  refused[3].identifiers.volumeSetSize = 0;
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(disc->SetVolumeIdentifiers(&r.identifiers));
  }

  ImageWriteOptions options;
  options.timestamp = 1700000000;
  ASSERT_TRUE(disc->WriteImage(Out("ids.iso").c_str(), &options)) << disc->GetImageErrorText();
  const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(Out("ids.iso"));
  ASSERT_GE(image.size(), 17u * 2048);
  EXPECT_EQ(IsoField(image, 16, 8, 32), "LINUX");
  EXPECT_EQ(IsoField(image, 16, 574, 128), "MY APP") << "in a-characters, the text as set, not as changed later";
  EXPECT_EQ(IsoField(image, 16, 190, 128), "");
  EXPECT_EQ(image[16 * 2048 + 120], 2);
  EXPECT_EQ(image[16 * 2048 + 124], 2);

  // Null forgets them: the image is the one written without any.
  ASSERT_TRUE(disc->SetVolumeIdentifiers(nullptr));
  ASSERT_TRUE(disc->WriteImage(Out("none.iso").c_str(), &options)) << disc->GetImageErrorText();
  DiscRef fresh = LoadedDisc();
  ASSERT_TRUE(fresh->WriteImage(Out("fresh.iso").c_str(), &options)) << fresh->GetImageErrorText();
  EXPECT_TRUE(testsupport::ReadWholeFile(Out("none.iso")) == testsupport::ReadWholeFile(Out("fresh.iso")));
}

// Sets the modification time of `path` to `seconds` since 1970 UTC. The half
// second keeps the clocks' conversion from rounding into the second before.
// False where the system refuses (a folder's time under Wine).
bool SetModified(const fs::path& path, std::int64_t seconds) {
  using namespace std::chrono;
  const auto wanted =
      system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(seconds * 1000 + 500)));
  const auto offset = fs::file_time_type::clock::now().time_since_epoch() -
                      duration_cast<fs::file_time_type::duration>(system_clock::now().time_since_epoch());
  std::error_code error;
  fs::last_write_time(
      path, fs::file_time_type(duration_cast<fs::file_time_type::duration>(wanted.time_since_epoch()) + offset), error);
  return !error;
}

TEST_F(DataDiscImageTest, EachEntryRecordsItsOwnTimeAndAGivenTimestampIsTheLatest) {
  constexpr std::int64_t kIfo = 1000000000;      // 2001-09-09
  constexpr std::int64_t kNotes = 631152000;     // 1990-01-01
  constexpr std::int64_t kVideoTs = 1500000000;  // 2017-07-14
  constexpr std::int64_t kBup = 1800000000;      // 2027-01-15
  constexpr std::int64_t kFarOff = 7258118400;   // 2200-01-01, after what ISO 9660 records
  constexpr std::int64_t kRoot = 1400000000;     // 2014-05-13
  dir_.WriteFile("src/far.txt", "later");
  ASSERT_TRUE(SetModified(dir_ / "src/VIDEO_TS/VIDEO_TS.IFO", kIfo));
  ASSERT_TRUE(SetModified(dir_ / "src/VIDEO_TS/VIDEO_TS.BUP", kBup));
  ASSERT_TRUE(SetModified(dir_ / "src/notes.txt", kNotes));
  ASSERT_TRUE(SetModified(dir_ / "src/far.txt", kFarOff));
  // Where a folder's time cannot be set it stays the time of its making, later
  // than every timestamp below: then only the clamped times are known.
  const bool foldersTimed = SetModified(dir_ / "src/VIDEO_TS", kVideoTs) && SetModified(dir_ / "src", kRoot);
  constexpr std::int64_t kUnknown = INT64_MIN;
  constexpr std::int64_t kLatest = quarn::burner::kLatestImageTimestamp;
  ASSERT_EQ(kLatest, 5869583999);  // 2155-12-31 23:59:59 UTC

  struct Case {
    std::int64_t timestamp;  // -1: the current time, not a limit
    std::int64_t ifo, bup, notes, far, videoTs, root;
  };
  const std::vector<Case> cases = {
      {-1, kIfo, kBup, kNotes, kLatest, foldersTimed ? kVideoTs : kUnknown, foldersTimed ? kRoot : kUnknown},
      {1450000000, kIfo, 1450000000, kNotes, 1450000000, 1450000000, foldersTimed ? kRoot : 1450000000},
      {1200000000, kIfo, 1200000000, kNotes, 1200000000, 1200000000, 1200000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("timestamp " + std::to_string(c.timestamp));
    DiscRef disc = LoadedDisc();
    ImageWriteOptions options;
    options.timestamp = c.timestamp;
    ASSERT_TRUE(disc->WriteImage(Out("disc.iso").c_str(), &options)) << disc->GetImageErrorText();
    const testsupport::ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(Out("disc.iso")));
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    const std::vector<std::pair<std::string, std::int64_t>> udf = {{"/VIDEO_TS/VIDEO_TS.IFO", c.ifo},
                                                                   {"/VIDEO_TS/VIDEO_TS.BUP", c.bup},
                                                                   {"/notes.txt", c.notes},
                                                                   {"/far.txt", c.far},
                                                                   {"/VIDEO_TS", c.videoTs}};
    for (const auto& [path, time] : udf) {
      SCOPED_TRACE(path);
      if (time == kUnknown) continue;
      ASSERT_EQ(parsed.udf.count(path), 1u);
      EXPECT_EQ(parsed.udf.at(path).time, time) << "UDF";
      ASSERT_EQ(parsed.joliet.count(path), 1u);
      EXPECT_EQ(parsed.joliet.at(path).time, time) << "Joliet";
    }
    const std::vector<std::pair<std::string, std::int64_t>> iso = {{"/VIDEO_TS/VIDEO_TS.IFO;1", c.ifo},
                                                                   {"/VIDEO_TS/VIDEO_TS.BUP;1", c.bup},
                                                                   {"/NOTES.TXT;1", c.notes},
                                                                   {"/FAR.TXT;1", c.far},
                                                                   {"/VIDEO_TS", c.videoTs}};
    for (const auto& [path, time] : iso) {
      if (time == kUnknown) continue;
      ASSERT_EQ(parsed.iso.count(path), 1u) << path;
      EXPECT_EQ(parsed.iso.at(path).time, time) << path;
    }
    if (c.root != kUnknown) {
      EXPECT_EQ(parsed.isoRootTime, c.root);
    }
  }

  // A timestamp after what the records hold is refused, not wrapped around.
  for (const std::int64_t timestamp : {kLatest + 1, std::int64_t{922337203685477580}}) {
    DiscRef disc = LoadedDisc();
    ImageWriteOptions options;
    options.timestamp = timestamp;
    EXPECT_FALSE(disc->WriteImage(Out("late.iso").c_str(), &options));
    EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorInvalidParameter);
    EXPECT_EQ(std::string(disc->GetImageErrorText()),
              "The time " + std::to_string(timestamp) +
                  " (seconds since 1970) cannot be recorded: ISO 9660 directory records hold times from 1900 to "
                  "2155-12-31 23:59:59 UTC");
    EXPECT_FALSE(fs::exists(Out("late.iso")));
  }
  DiscRef disc = LoadedDisc();
  ImageWriteOptions options;
  options.timestamp = kLatest;
  EXPECT_TRUE(disc->WriteImage(Out("latest.iso").c_str(), &options)) << disc->GetImageErrorText();
}

// The child of `folder` named `name`, owned by the caller; null when there is none.
quarn::burner::IDataFile* ChildNamed(quarn::burner::IDataFile* folder, const std::string& name) {
  quarn::burner::IDataFileList* children = folder->GetChildren();
  for (std::int32_t i = 0; children != nullptr && i < children->Count(); ++i) {
    quarn::Ref<quarn::burner::IDataFile> child = quarn::Ref<quarn::burner::IDataFile>::Adopt(children->GetAt(i));
    if (child && child->GetName() == name) return child.Detach();
  }
  return nullptr;
}

// A node time the image cannot record (before 1900, after 2155) is recorded as
// the nearest one it holds, and the notes say so, once for all such nodes. The
// times are set on the nodes: a file system may hold no such time (ext4's
// earliest is 1901-12-13).
TEST_F(DataDiscImageTest, TimesOutsideWhatTheImageRecordsAreNoted) {
  constexpr std::int64_t kEarliest = -2208988800;  // 1900-01-01 00:00:00 UTC
  constexpr std::int64_t k1850 = -3786825600;
  constexpr std::int64_t k2200 = 7258118400;
  constexpr std::int64_t kKept = 1000000000;
  const std::string early =
      " before 1900, recorded as 1900-01-01 00:00:00 UTC, such as \"/notes.txt\" (ISO 9660 directory records hold "
      "the years 1900 to 2155; UDF records the same times)\n";
  const std::string late =
      "1 file or folder has a time after 2155, recorded as 2155-12-31 23:59:59 UTC, such as \"/notes.txt\" (ISO 9660 "
      "directory records hold the years 1900 to 2155; UDF records the same times)\n";
  struct Case {
    const char* what;
    std::int64_t notes, ifo, timestamp;
    std::string said;
    std::int64_t recorded;  // the time of /notes.txt in the image
  };
  const std::vector<Case> cases = {
      {"times the image holds", kKept, kKept, -1, "", kKept},
      {"the earliest time it holds", kEarliest, kKept, -1, "", kEarliest},
      {"a second before it", kEarliest - 1, kKept, -1, "1 file or folder has a time" + early, kEarliest},
      {"two files of 1850", k1850, k1850, -1, "2 files or folders have times" + early, kEarliest},
      {"a time after 2155", k2200, kKept, -1, late, quarn::burner::kLatestImageTimestamp},
      {"after 2155 under a timestamp, which is the latest time", k2200, kKept, 1700000000, "", 1700000000},
      {"1850 under a timestamp", k1850, kKept, 1700000000, "1 file or folder has a time" + early, kEarliest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscRef disc = LoadedDisc();
    quarn::Ref<quarn::burner::IDataFile> root;
    ASSERT_TRUE(disc->GetRoot(root.Receive()));
    const auto notes = quarn::Ref<quarn::burner::IDataFile>::Adopt(ChildNamed(root.get(), "notes.txt"));
    const auto videoTs = quarn::Ref<quarn::burner::IDataFile>::Adopt(ChildNamed(root.get(), "VIDEO_TS"));
    ASSERT_TRUE(notes && videoTs);
    const auto ifo = quarn::Ref<quarn::burner::IDataFile>::Adopt(ChildNamed(videoTs.get(), "VIDEO_TS.IFO"));
    ASSERT_TRUE(ifo);
    notes->SetModificationTime(c.notes);
    ifo->SetModificationTime(c.ifo);
    ImageWriteOptions options;
    options.timestamp = c.timestamp;
    ASSERT_TRUE(disc->WriteImage(Out("times.iso").c_str(), &options)) << disc->GetImageErrorText();
    EXPECT_EQ(std::string(disc->GetImageNotes()), c.said);
    const testsupport::ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(Out("times.iso")));
    ASSERT_EQ(parsed.udf.count("/notes.txt"), 1u);
    EXPECT_EQ(parsed.udf.at("/notes.txt").time, c.recorded);
    EXPECT_EQ(parsed.iso.at("/NOTES.TXT;1").time, c.recorded);
  }
}

TEST_F(DataDiscImageTest, ASourceThatChangedAfterLoadingIsNamed) {
  struct Case {
    const char* what;
    void (*change)(const fs::path& src);
    std::uint32_t code;
    const char* text;  // after the source's path
  };
  const std::vector<Case> cases = {
      {"removed", [](const fs::path& src) { fs::remove(src / "notes.txt"); }, quarn::burner::kImageErrorFileNotFound,
       "\" (for \"/notes.txt\") is missing"},
      {"grown", [](const fs::path& src) { std::ofstream(src / "notes.txt", std::ios::app) << "more"; },
       quarn::burner::kImageErrorSourceChanged, "\" (for \"/notes.txt\") is 15 bytes, not 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.WriteFile("src/notes.txt", "a few bytes");
    DiscRef disc = LoadedDisc();
    std::ofstream(Out("disc.iso"), std::ios::binary) << "the old image";
    c.change(dir_ / "src");
    EXPECT_FALSE(disc->WriteImage(Out("disc.iso").c_str(), nullptr));
    EXPECT_EQ(disc->GetImageError(), c.code);
    const std::string text = disc->GetImageErrorText();
    EXPECT_NE(text.find((dir_ / "src" / "notes.txt").u8string() + c.text), std::string::npos) << text;
    EXPECT_EQ(Slurp(Out("disc.iso")), "the old image");
    EXPECT_EQ(Entries(dir_ / "out"), std::vector<std::string>{"disc.iso"});
  }
}

TEST_F(DataDiscImageTest, RefusesToWriteOverOneOfItsOwnSources) {
  fs::create_hard_link(dir_ / "src" / "notes.txt", dir_ / "out" / "link.iso");
  struct Case {
    std::string destination;
    const char* source;
  };
  const std::vector<Case> cases = {{(dir_ / "src" / "VIDEO_TS" / "VIDEO_TS.BUP").u8string(), "/VIDEO_TS/VIDEO_TS.BUP"},
                                   {(dir_ / "src" / "VIDEO_TS" / ".." / "notes.txt").u8string(), "/notes.txt"},
                                   {Out("link.iso"), "/notes.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    const std::string before = Slurp(fs::u8path(c.destination));
    DiscRef disc = LoadedDisc();
    EXPECT_FALSE(disc->WriteImage(c.destination.c_str(), nullptr));
    EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorInvalidParameter);
    EXPECT_EQ(std::string(disc->GetImageErrorText()), "The destination \"" + c.destination +
                                                          "\" holds the bytes of \"" + c.source +
                                                          "\"; writing the image there would destroy them");
    EXPECT_EQ(Slurp(fs::u8path(c.destination)), before);
  }
  EXPECT_EQ(Entries(dir_ / "out"), std::vector<std::string>{"link.iso"});
  EXPECT_EQ(Entries(dir_ / "src" / "VIDEO_TS"), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO"}));
}

#if VIDEODVD_HAVE_DVDREAD
// A dvdauthor folder needs no filler, so the folder as loaded is already in disc
// order: its image must read back through libdvdread file by file.
TEST(DataDiscImageDvdReadTest, LibdvdreadReadsEveryFileOfARealFolder) {
  for (const char* variant : {"pal-menu", "ntsc-menu"}) {
    SCOPED_TRACE(variant);
    std::string why;
    const fs::path folder = testsupport::SampleFolder(variant, &why);
    if (folder.empty()) GTEST_SKIP() << why;
    testsupport::TempDir dir;
    DiscRef disc = DiscRef::Adopt(Library::CreateDataDisc());
    disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
    ASSERT_TRUE(disc->LoadFolder(folder.u8string().c_str(), 0));
    const std::string iso = (dir / "disc.iso").u8string();
    ASSERT_TRUE(disc->WriteImage(iso.c_str(), nullptr)) << disc->GetImageErrorText();

    dvd_reader_t* dvd = DVDOpen(iso.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    ASSERT_NE(vmg, nullptr);
    const int titleSets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    ifoClose(vmg);
    ASSERT_EQ(titleSets, 2);
    for (int number = 0; number <= titleSets; ++number) {
      if (number > 0) {
        ifo_handle_t* vts = ifoOpen(dvd, number);
        EXPECT_NE(vts, nullptr) << "title set " << number;
        if (vts != nullptr) ifoClose(vts);
      }
      char base[16];
      std::snprintf(base, sizeof base, number == 0 ? "VIDEO_TS" : "VTS_%02d_", number);
      struct Part {
        dvd_read_domain_t domain;
        std::vector<std::string> files;
      };
      const std::string b = base;
      const std::vector<Part> parts = number == 0 ? std::vector<Part>{{DVD_READ_INFO_FILE, {b + ".IFO"}},
                                                                      {DVD_READ_INFO_BACKUP_FILE, {b + ".BUP"}},
                                                                      {DVD_READ_MENU_VOBS, {b + ".VOB"}}}
                                                  : std::vector<Part>{{DVD_READ_INFO_FILE, {b + "0.IFO"}},
                                                                      {DVD_READ_INFO_BACKUP_FILE, {b + "0.BUP"}},
                                                                      {DVD_READ_MENU_VOBS, {b + "0.VOB"}},
                                                                      {DVD_READ_TITLE_VOBS, {}}};
      for (Part part : parts) {
        // libdvdread reads a title set's title VOBs as one run from VTS_nn_1.VOB on.
        for (int p = 1; p <= 9 && part.domain == DVD_READ_TITLE_VOBS; ++p) {
          const std::string name = b + std::to_string(p) + ".VOB";
          if (fs::exists(folder / "VIDEO_TS" / name)) part.files.push_back(name);
        }
        ASSERT_FALSE(part.files.empty());
        SCOPED_TRACE(part.files.front());
        std::string want;
        for (const std::string& name : part.files) want += Slurp(folder / "VIDEO_TS" / name);
        ASSERT_FALSE(want.empty());
        dvd_file_t* file = DVDOpenFile(dvd, number, part.domain);
        ASSERT_NE(file, nullptr);
        std::string got(want.size(), '\0');
        if (part.domain == DVD_READ_INFO_FILE || part.domain == DVD_READ_INFO_BACKUP_FILE) {
          EXPECT_EQ(DVDReadBytes(file, got.data(), got.size()), static_cast<ssize_t>(got.size()));
        } else {
          const std::size_t blocks = want.size() / 2048;
          EXPECT_EQ(DVDFileSize(file), static_cast<ssize_t>(blocks));
          EXPECT_EQ(DVDReadBlocks(file, 0, blocks, reinterpret_cast<unsigned char*>(got.data())),
                    static_cast<ssize_t>(blocks));
        }
        EXPECT_TRUE(got == want) << "libdvdread reads other bytes than the folder's";
        DVDCloseFile(file);
      }
    }
    DVDClose(dvd);
  }
}
#endif

// A sink that keeps what it is given, and refuses from its `refuseAt`th call on.
struct Collector {
  std::vector<std::uint8_t> bytes;
  std::size_t calls = 0;
  std::size_t largest = 0;  // the most bytes one call carried
  std::size_t refuseAt = SIZE_MAX;
  static bool Take(void* context, const void* data, std::size_t count) {
    auto* self = static_cast<Collector*>(context);
    if (self->calls++ >= self->refuseAt) return false;
    self->largest = std::max(self->largest, count);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    self->bytes.insert(self->bytes.end(), begin, begin + count);
    return true;
  }
};

TEST_F(DataDiscImageTest, ASinkGetsTheImageAFileGetsAndARefusalFailsTheWrite) {
  dir_.WriteFile("src/big.bin", std::string(9u << 20, 'x'));  // more than one stretch of the writer
  DiscRef disc = LoadedDisc();
  ImageWriteOptions options;
  options.timestamp = 1700000000;
  ASSERT_TRUE(disc->WriteImage(Out("disc.iso").c_str(), &options)) << disc->GetImageErrorText();
  Collector all;
  ASSERT_TRUE(disc->WriteImageTo(&Collector::Take, &all, "the pipe", &options)) << disc->GetImageErrorText();
  EXPECT_TRUE(all.bytes == testsupport::ReadWholeFile(Out("disc.iso")));
  EXPECT_GE(all.calls, 3u);
  // In stretches a pipe's reader takes while they are still in the cache.
  EXPECT_EQ(all.largest, quarn::burner::kImageSinkStretch);
  EXPECT_EQ(Entries(dir_ / "out"), std::vector<std::string>{"disc.iso"}) << "a sink needs no temporary";

  Collector refusing;
  refusing.refuseAt = 1;
  EXPECT_FALSE(disc->WriteImageTo(&Collector::Take, &refusing, "the pipe", &options));
  EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorWriteFault);
  EXPECT_EQ(std::string(disc->GetImageErrorText()).rfind("Writing \"the pipe\" stopped after ", 0), 0u)
      << disc->GetImageErrorText();

  fs::remove(dir_ / "src" / "notes.txt");
  Collector changed;
  EXPECT_FALSE(disc->WriteImageTo(&Collector::Take, &changed, "the pipe", &options));
  EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorFileNotFound);
  EXPECT_FALSE(disc->WriteImageTo(nullptr, nullptr, "the pipe", &options));
}

TEST_F(DataDiscImageTest, GetImageFileAtNamesTheFileWhoseDataHoldsAByte) {
  DiscRef disc = LoadedDisc();
  EXPECT_STREQ(disc->GetImageFileAt(0), "") << "before any GetImageSize";
  std::uint64_t bytes = 0;
  ASSERT_TRUE(disc->GetImageSize(&bytes));
  ASSERT_TRUE(disc->WriteImage(Out("disc.iso").c_str(), nullptr)) << disc->GetImageErrorText();
  const testsupport::ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(Out("disc.iso")));
  std::size_t files = 0;
  for (const auto& [path, extent] : parsed.udf) {
    if (extent.isFolder) continue;
    ++files;
    const std::uint64_t start = std::uint64_t{extent.sector} * 2048;
    EXPECT_EQ(disc->GetImageFileAt(start), path);
    EXPECT_EQ(disc->GetImageFileAt(start + extent.size - 1), path);
  }
  EXPECT_EQ(files, 3u);
  EXPECT_STREQ(disc->GetImageFileAt(0), "") << "the volume descriptors are no file's";
  EXPECT_STREQ(disc->GetImageFileAt(bytes), "");
}

// VIDEO_TS.IFO and VIDEO_TS.BUP of the fixture lie 3 sectors apart: shifts of
// 0 to 2 sectors keep them in different blocks, 3 joins them.
TEST_F(DataDiscImageTest, AVideoTsShiftMovesTheFilesAndGetImageFileSectorSaysWhere) {
  DiscRef disc = LoadedDisc();
  // LoadFolder lists VIDEO_TS.BUP first (byte order); a layout puts it after the IFO.
  {
    quarn::burner::IDataFile* root = nullptr;
    ASSERT_TRUE(disc->GetRoot(&root));
    const quarn::Ref<quarn::burner::IDataFile> rootRef = quarn::Ref<quarn::burner::IDataFile>::Adopt(root);
    const quarn::Ref<quarn::burner::IDataFile> videoTs =
        quarn::Ref<quarn::burner::IDataFile>::Adopt(root->FindByPath("/VIDEO_TS", 0));
    ASSERT_TRUE(videoTs);
    const quarn::Ref<quarn::burner::IDataFile> backup =
        quarn::Ref<quarn::burner::IDataFile>::Adopt(videoTs->GetChildren()->GetAt(0));
    ASSERT_STREQ(backup->GetName(), "VIDEO_TS.BUP");
    ASSERT_TRUE(videoTs->GetChildren()->RemoveAt(0));
    ASSERT_TRUE(videoTs->GetChildren()->Add(backup.get()));
  }
  EXPECT_EQ(disc->GetVideoTsShift(), 0);
  EXPECT_EQ(disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.IFO"), -1) << "before any GetImageSize";
  for (const std::int32_t refused : {-1, 16}) {
    EXPECT_FALSE(disc->SetVideoTsShift(refused));
    EXPECT_EQ(disc->GetVideoTsShift(), 0);
  }
  std::uint64_t unshiftedBytes = 0;
  ASSERT_TRUE(disc->GetImageSize(&unshiftedBytes));
  const std::int64_t unshifted = disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_GT(unshifted, 0);
  for (const std::int32_t shift : {1, 2}) {
    SCOPED_TRACE(shift);
    ASSERT_TRUE(disc->SetVideoTsShift(shift));
    EXPECT_EQ(disc->GetVideoTsShift(), shift);
    std::uint64_t bytes = 0;
    ASSERT_TRUE(disc->GetImageSize(&bytes)) << disc->GetImageErrorText();
    EXPECT_EQ(bytes, unshiftedBytes + std::uint64_t{2048} * static_cast<std::uint64_t>(shift));
    EXPECT_EQ(disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.IFO"), unshifted + shift);
    EXPECT_EQ(disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.BUP"), unshifted + shift + 3);
    EXPECT_EQ(disc->GetImageFileSector("/VIDEO_TS/NONE.IFO"), -1);
    EXPECT_EQ(disc->GetImageFileSector(nullptr), -1);
    ASSERT_TRUE(disc->WriteImage(Out("disc.iso").c_str(), nullptr)) << disc->GetImageErrorText();
    const testsupport::ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(Out("disc.iso")));
    EXPECT_TRUE(parsed.errors.empty());
    for (const char* name : {"/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VIDEO_TS.BUP", "/notes.txt"}) {
      EXPECT_EQ(parsed.udf.at(name).sector, disc->GetImageFileSector(name)) << name;
      const std::string isoName = name == std::string("/notes.txt") ? "/NOTES.TXT;1" : std::string(name) + ";1";
      EXPECT_EQ(parsed.iso.at(isoName).sector, disc->GetImageFileSector(name)) << name;
    }
  }
  ASSERT_TRUE(disc->SetVideoTsShift(3));
  std::uint64_t bytes = 0;
  EXPECT_FALSE(disc->GetImageSize(&bytes));
  EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorInvalidParameter);
  EXPECT_STREQ(disc->GetImageErrorText(),
               "VIDEO_TS cannot start 3 sectors later: VIDEO_TS.IFO and VIDEO_TS.BUP would share a 16-sector block "
               "(at most 2 sectors keep them apart)");
  EXPECT_FALSE(disc->WriteImage(Out("joined.iso").c_str(), nullptr));
  EXPECT_FALSE(fs::exists(Out("joined.iso")));
}

}  // namespace
