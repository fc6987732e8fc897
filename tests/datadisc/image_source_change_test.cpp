// A loaded folder whose files change before their bytes are copied: a file
// swapped for a link to a private file of the same size, its folder swapped
// for a link, a file rewritten in place or replaced by another of its size,
// before the write or while it runs. The write is refused with the file named,
// leaves nothing at the destination and hands no byte of the private file to
// any output. The changes made while the image is written are made from the
// progress report the writer gives before its first byte, after it has
// checked every source: the same moment on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "io/Expect.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::burner::IDataDisc;
using quarn::burner::ImageWriteOptions;
using quarn::burner::Library;
using DiscRef = quarn::Ref<IDataDisc>;

const std::string kSecret = "SECRET-SECRET-42";  // as long as the file it stands in for

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().u8string());
  return names;
}

// The folder to image, a private file and a folder holding one beside it, and
// an empty place for the image. False where the system lets the test make no
// symbolic link (the folder then has none).
bool MakeFolder(const testsupport::TempDir& dir) {
  dir.WriteFile("dvd/AUDIO_TS/NOTES.TXT", "public notes....");
  const fs::path vob = dir.WriteFile("dvd/VIDEO_TS/VTS_01_1.VOB", std::string(3 * 2048, 'v'));
  // Written an hour ago, so that a rewrite now gives it another time.
  fs::last_write_time(vob, fs::last_write_time(vob) - std::chrono::hours(1));
  dir.WriteFile("dvd/EXTRA/B.TXT", "inside bytes....");
  dir.WriteFile("dvd/EXTRA/C.TXT", "other inside....");
  dir.WriteFile("secret.txt", kSecret);
  dir.WriteFile("decoy/NOTES.TXT", kSecret);
  dir.MakeDir("stage");
  dir.MakeDir("out");
  std::error_code error;
  // A link inside the folder, which the load follows.
  fs::create_symlink(dir / "dvd" / "EXTRA" / "B.TXT", dir / "dvd" / "LINKED.TXT", error);
  return !error;
}

// Puts a link to `target` at `path` in one step, as someone racing the writer would.
void SwapForLink(const fs::path& target, const fs::path& path, const fs::path& stage, bool folder) {
  const fs::path staged = stage / "link";
  if (folder) {
    fs::create_directory_symlink(target, staged);
    fs::rename(path, stage / "moved");
  } else {
    fs::create_symlink(target, staged);
  }
  fs::rename(staged, path);
}

// Writes `bytes` over the start of `path` without changing its size.
void Overwrite(const fs::path& path, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(0);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Change {
  std::function<void()> make;
  bool done = false;
  static bool OnProgress(void* context, std::uint64_t, std::uint64_t) {
    auto* change = static_cast<Change*>(context);
    if (!change->done && change->make) change->make();
    change->done = true;
    return true;
  }
};

struct Sink {
  std::string bytes;
  static bool Take(void* context, const void* data, std::size_t count) {
    static_cast<Sink*>(context)->bytes.append(static_cast<const char*>(data), count);
    return true;
  }
};

TEST(ImageSourceChangeTest, ASourceThatIsNoLongerWhatWasLoadedIsRefused) {
  enum class When { kBeforeTheWrite, kWhileItRuns, kNever };
  struct Case {
    const char* what;
    When when;
    bool needsLinks;
    // Changes the folder dvd/ of `dir`.
    std::function<void(const testsupport::TempDir& dir)> change;
    // The refusal: `lead`, the path of `file` (below dvd/, as in the tree), `rest`; no `lead` for a write that
    // succeeds.
    std::string lead;
    std::string file;
    std::string rest;
  };
  const std::string theWay = "The way to the file \"";
  const std::string theFile = "The file \"";
  const std::string behindLink = " now passes through a symbolic link that was not there when the folder was loaded";
  const std::string replacedNow = " was replaced by another file while the image was written";
  const auto swapFile = [](const testsupport::TempDir& dir) {
    SwapForLink(dir / "secret.txt", dir / "dvd" / "AUDIO_TS" / "NOTES.TXT", dir / "stage", false);
  };
  const auto swapFolder = [](const testsupport::TempDir& dir) {
    SwapForLink(dir / "decoy", dir / "dvd" / "AUDIO_TS", dir / "stage", true);
  };
  const auto rewriteVob = [](const testsupport::TempDir& dir) {
    Overwrite(dir / "dvd" / "VIDEO_TS" / "VTS_01_1.VOB", "other video");
  };
  const auto replaceVob = [](const testsupport::TempDir& dir) {
    fs::rename(dir.WriteFile("stage/VTS_01_1.VOB", std::string(3 * 2048, 'w')),
               dir / "dvd" / "VIDEO_TS" / "VTS_01_1.VOB");
  };
  const auto retargetLink = [](const testsupport::TempDir& dir) {
    SwapForLink(dir / "dvd" / "EXTRA" / "C.TXT", dir / "dvd" / "LINKED.TXT", dir / "stage", false);
  };
  // Windows follows a reparse point on the way; the file it leads to is not the loaded one.
  const bool posix = testsupport::kPosixBackend;
  const char* notes = "AUDIO_TS/NOTES.TXT";
  const char* vob = "VIDEO_TS/VTS_01_1.VOB";
  const std::vector<Case> cases = {
      {"a file swapped for a link to a private file of its size", When::kWhileItRuns, true, swapFile, theWay, notes,
       behindLink},
      {"its folder swapped for a link to a folder holding such a file", When::kWhileItRuns, true, swapFolder,
       posix ? theWay : theFile, notes, posix ? behindLink : replacedNow},
      {"a file rewritten in place at its size", When::kWhileItRuns, false, rewriteVob, theFile, vob,
       " was modified while the image was written"},
      {"a file replaced by another of its size", When::kWhileItRuns, false, replaceVob, theFile, vob, replacedNow},
      {"a link the load followed, led to another file of its size", When::kWhileItRuns, true, retargetLink, theFile,
       "LINKED.TXT", replacedNow},
      {"a file swapped for a link before the write", When::kBeforeTheWrite, true, swapFile, theFile, notes,
       " was replaced by another file since the folder was loaded"},
      {"a file rewritten in place before the write", When::kBeforeTheWrite, false, rewriteVob, theFile, vob,
       " was modified since the folder was loaded"},
      {"a file replaced before the write", When::kBeforeTheWrite, false, replaceVob, theFile, vob,
       " was replaced by another file since the folder was loaded"},
      {"nothing changed, the link inside the folder followed again", When::kNever, true, nullptr, "", "", ""},
  };
  for (const Case& c : cases) {
    for (const bool toSink : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (toSink ? ", to a sink" : ", to a file"));
      testsupport::TempDir dir;
      if (!MakeFolder(dir) && c.needsLinks) continue;  // no symbolic links here
      DiscRef disc = DiscRef::Adopt(Library::CreateDataDisc());
      ASSERT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
      ASSERT_TRUE(disc->LoadFolder((dir / "dvd").u8string().c_str(), 0)) << disc->GetLoadErrorText();
      Change change;
      if (c.when == When::kBeforeTheWrite) c.change(dir);
      if (c.when == When::kWhileItRuns) change.make = [&c, &dir] { c.change(dir); };
      ImageWriteOptions options;
      options.progress = &Change::OnProgress;
      options.progressContext = &change;
      Sink sink;
      const std::string destination = (dir / "out" / "disc.iso").u8string();
      const bool written = toSink ? disc->WriteImageTo(&Sink::Take, &sink, "the sink", &options)
                                  : disc->WriteImage(destination.c_str(), &options);
      EXPECT_EQ(sink.bytes.find(kSecret), std::string::npos) << "a private byte reached the sink";
      if (c.lead.empty()) {
        EXPECT_TRUE(written) << disc->GetImageErrorText();
        if (toSink) {
          EXPECT_NE(sink.bytes.find("inside bytes...."), std::string::npos);
        }
        EXPECT_EQ(Entries(dir / "out").size(), toSink ? 0u : 1u);
        continue;
      }
      EXPECT_FALSE(written);
      EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorSourceChanged);
      const std::string source = (dir / "dvd" / fs::u8path(c.file)).make_preferred().u8string();
      EXPECT_EQ(std::string(disc->GetImageErrorText()), c.lead + source + "\" (for \"/" + c.file + "\")" + c.rest);
      EXPECT_EQ(Entries(dir / "out"), std::vector<std::string>{}) << "a destination or a temporary is left";
    }
  }
}

// A file whose bytes were recorded (as the layout records the information
// files it read) is written only while it holds exactly those; the refusal
// says where the first difference lies, also when only the lengths differ.
TEST(ImageSourceChangeTest, AFileIsWrittenOnlyWithTheBytesRecordedForIt) {
  const std::string bytes = "DVDVIDEO-VTS and its tables";
  struct Case {
    const char* what;
    std::string recorded;
    const char* text;  // after the file's path; "" for a write that succeeds
  };
  const std::vector<Case> cases = {
      {"the same bytes", bytes, ""},
      {"a byte changed", "DVDVIDEO-VMG and its tables",
       " no longer holds the bytes the disc was laid out from (the first "
       "difference is at byte 10)"},
      {"fewer bytes", bytes.substr(0, 8),
       " no longer holds the bytes the disc was laid out from (the first difference "
       "is at byte 8)"},
      {"more bytes", bytes + "!",
       " no longer holds the bytes the disc was laid out from (the first difference is at "
       "byte 27)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const fs::path file = dir.WriteFile("dvd/VIDEO_TS/VTS_01_0.IFO", bytes);
    dir.MakeDir("out");
    DiscRef disc = DiscRef::Adopt(Library::CreateDataDisc());
    ASSERT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
    ASSERT_TRUE(disc->LoadFolder((dir / "dvd").u8string().c_str(), 0));
    quarn::Ref<quarn::burner::IDataFile> root;
    ASSERT_TRUE(disc->GetRoot(root.Receive()));
    const auto node = quarn::Ref<quarn::burner::IDataFile>::Adopt(root->FindByPath("/VIDEO_TS/VTS_01_0.IFO", 0));
    ASSERT_TRUE(
        quarn::burner::RecordSourceBytes(node.get(), c.recorded.data(), static_cast<std::int64_t>(c.recorded.size())));
    const std::string destination = (dir / "out" / "disc.iso").u8string();
    const bool written = disc->WriteImage(destination.c_str(), nullptr);
    if (*c.text == '\0') {
      ASSERT_TRUE(written) << disc->GetImageErrorText();
      const std::string image = [&] {
        std::ifstream in(fs::u8path(destination), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }();
      EXPECT_NE(image.find(bytes), std::string::npos);
      continue;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(disc->GetImageError(), quarn::burner::kImageErrorSourceChanged);
    EXPECT_EQ(std::string(disc->GetImageErrorText()), "The file \"" + fs::path(file).make_preferred().u8string() +
                                                          "\" (for \"/VIDEO_TS/VTS_01_0.IFO\")" + c.text);
    EXPECT_EQ(Entries(dir / "out"), std::vector<std::string>{});
  }
}

}  // namespace
