// videodvd burn and videodvd drives on the burning library's pseudo-drives: a
// regular file (read and written at random), a file open for reading only,
// a pipe (written in order), a file system too small for the image, a reader
// that goes away in the middle; and the read back that finds a changed sector.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "quarn/burner/DiscBurn.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/Media.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Outcome;
using tooltest::Quote;
using tooltest::ReadAll;

// Bytes in one DVD sector. The tests divide file sizes by it to get sector counts and multiply
// sector numbers by it to get byte offsets.
constexpr std::uint64_t kSector = 2048;
// Put before each `image` and `burn` command so that both take the same fixed time. Without it two
// runs could write different dates, and the byte for byte comparisons would fail. The space at the
// end separates it from the command that follows.
constexpr const char* kEpoch = "SOURCE_DATE_EPOCH=1700000000 ";

// Gives each test a work folder inside its temporary folder. Only pseudo-drives and files whose
// survival is tested belong in the work folder; images and captured output go beside it, so that
// Listing shows just what a burn left.
class BurnTest : public testsupport::SampleFolderTest {
 protected:
  void SetUp() override {
    testsupport::SampleFolderTest::SetUp();
    // An empty text means that this build can burn. A skip in SetUp also keeps the test body from
    // running, so no test here has to ask again.
    if (quarn::burner::BurnUnavailableText()[0] != '\0')
      GTEST_SKIP() << "this build burns nothing: " << quarn::burner::BurnUnavailableText();
    work_ = temp_ / "work";
    fs::create_directories(work_);
  }
  // Each call captures its output in a new numbered pair of files, out0 and err0, then out1 and
  // err1, so a later run does not overwrite what an earlier one wrote.
  Outcome Bash(const std::string& script) {
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash(script, temp_ / ("out" + n), temp_ / ("err" + n));
  }
  // The image that `image` writes of the sample, for comparing.
  fs::path Image(const std::string& folder) {
    // The path is the same for every call, so a second call within one test would replace the
    // first image.
    const fs::path iso = temp_ / "image.iso";
    const Outcome image =
        Bash(kEpoch + tooltest::ToolCommand() + " image " + Quote(folder) + " -o " + Quote(iso.string()));
    // EXPECT and not ASSERT, which needs a function returning void. The path is therefore returned
    // after a failure too, and the caller's own file checks then fail or throw.
    EXPECT_EQ(image.status, 0) << image.err;
    return iso;
  }
  // Only builds the command line; Bash runs it. `folder` may also be the path of an image file.
  // `more` goes in unquoted, so it can hold several options, and callers may append redirections
  // or further shell commands to the result.
  std::string Burn(const std::string& folder, const std::string& drive, const std::string& more = "") {
    return kEpoch + tooltest::ToolCommand() + " burn " + Quote(folder) + " --drive " + Quote(drive) + " " + more;
  }
  // The names in the work folder: what a failed burn may not add to.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) names.insert(entry.path().filename().string());
    return names;
  }

  testsupport::TempDir temp_;
  fs::path work_;
  int counter_ = 0;
};

TEST_F(BurnTest, AFolderBurntToAPseudoDriveFileIsTheImageByteForByteAndReadsBackWhole) {
  const std::string folder = Sample("pal-menu").string();
  const fs::path iso = Image(folder);
  const fs::path disc = work_ / "disc.iso";
  const Outcome burn = Bash(Burn(folder, "stdio:" + disc.string(), "--progress=none"));
  ASSERT_EQ(burn.status, 0) << burn.err;
  ASSERT_TRUE(fs::exists(disc));
  EXPECT_EQ(fs::file_size(disc), fs::file_size(iso));
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not the bytes of
  // two whole images.
  EXPECT_TRUE(ReadAll(disc) == ReadAll(iso)) << "the burnt file differs from the image";
  std::string sectors = std::to_string(fs::file_size(iso) / kSector);
  // Sets commas from the right, as the tool's message has them: 1234567 becomes 1234,567 at i = 7
  // and 1,234,567 at i = 4, then i = 1 ends the loop. With 123456 it stops at i = 3, so no comma
  // comes first.
  for (std::size_t i = sectors.size(); i > 3; i -= 3) sectors.insert(i - 3, ",");
  EXPECT_NE(burn.err.find("read back: all " + sectors + " sectors equal the image"), std::string::npos) << burn.err;
  EXPECT_EQ(Listing(), std::set<std::string>{"disc.iso"});
}

TEST_F(BurnTest, AnImageFileBurnsAsItIsAndOneWithErrorsOnlyWithForce) {
  const std::string folder = Sample("pal-nomenu").string();
  const fs::path iso = Image(folder);
  const Outcome good = Bash(Burn(iso.string(), "stdio:" + (work_ / "good.iso").string(), "--no-verify"));
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(ReadAll(work_ / "good.iso") == ReadAll(iso));

  // A backup copy that differs from its information file: an error of the verifier.
  quarn::Ref<quarn::burner::IImageVerify> verify =
      quarn::Ref<quarn::burner::IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
  ASSERT_TRUE(verify->VerifyPath(iso.string().c_str(), nullptr));
  // Stays -1 if the backup file is not listed or has no extent; the ASSERT_GE below then stops the
  // test before a file offset is worked out from it.
  std::int64_t backup = -1;
  quarn::burner::ImageVerifyFile file{};
  for (std::uint32_t i = 0; verify->GetFile(i, &file); ++i) {
    quarn::burner::DiscImageExtent extent{};
    if (std::string(file.path) == "/VIDEO_TS/VIDEO_TS.BUP" && verify->GetFileExtent(i, 0, &extent))
      backup = extent.sector;
  }
  ASSERT_GE(backup, 0);
  const fs::path bad = temp_ / "bad.iso";
  fs::copy_file(iso, bad);
  {
    // Opened for reading and writing because an output stream alone would empty the file. The
    // block closes the stream, so the changed byte is on file before the burn reads it.
    std::fstream out(bad, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 200 of the backup file's first sector. With the file at sector 300 that is 300 * 2048 +
    // 200 = 614600. One byte is overwritten, so the image keeps its length.
    out.seekp(static_cast<std::streamoff>(backup * kSector + 200));
    out.put('\x5a');
  }
  // No --force here: the findings on the image must end the run with status 1, before the target
  // file is created.
  const Outcome refused = Bash(Burn(bad.string(), "stdio:" + (work_ / "bad-disc.iso").string()));
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("is not a good DVD-Video image; not burnt"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(work_ / "bad-disc.iso"));
  const Outcome forced = Bash(Burn(bad.string(), "stdio:" + (work_ / "bad-disc.iso").string(), "--force --no-verify"));
  EXPECT_EQ(forced.status, 0) << forced.err;
  // With --force the damaged image is burnt as it stands, the changed byte included.
  EXPECT_TRUE(ReadAll(work_ / "bad-disc.iso") == ReadAll(bad));
}

TEST_F(BurnTest, ADummyBurnLeavesThePseudoDriveAsItWas) {
  const std::string folder = Sample("pal-menu").string();
  const fs::path disc = work_ / "disc.iso";
  // The unnamed stream is closed at the end of this statement, so the text is on file before the
  // burn starts.
  std::ofstream(disc, std::ios::binary) << "what the disc held before";
  const Outcome burn = Bash(Burn(folder, "stdio:" + disc.string(), "--dummy"));
  ASSERT_EQ(burn.status, 0) << burn.err;
  EXPECT_EQ(ReadAll(disc), "what the disc held before");
  EXPECT_NE(burn.err.find("nothing was written"), std::string::npos) << burn.err;
  // Nor does one on a file that is not there make it.
  const Outcome none = Bash(Burn(folder, "stdio:" + (work_ / "none.iso").string(), "--dummy"));
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(Listing(), std::set<std::string>{"disc.iso"});
}

TEST_F(BurnTest, APseudoDriveOnAPipeGetsTheWholeStream) {
  const std::string folder = Sample("ntsc-menu").string();
  const fs::path iso = Image(folder);
  const fs::path pipe = work_ / "pipe";
  const fs::path received = temp_ / "received.iso";
  const Outcome burn =
      Bash("mkfifo " + Quote(pipe.string()) + " && { cat " + Quote(pipe.string()) + " > " + Quote(received.string()) +
           " & } && " + Burn(folder, "stdio:" + pipe.string()) + "; status=$?; wait; exit $status");
  // The reader runs in the background because opening a pipe for writing waits for a reader. The
  // script saves the burn's status before `wait`, which would replace it, and waits so that
  // received.iso is complete when it is compared.
  ASSERT_EQ(burn.status, 0) << burn.err;
  EXPECT_TRUE(ReadAll(received) == ReadAll(iso)) << "the reader got " << fs::file_size(received) << " bytes";
  EXPECT_NE(burn.err.find("is written in order only; not read back"), std::string::npos) << burn.err;
}

// A reader that takes 64 KiB each 50 ms keeps the burn going long enough to be stopped.
TEST_F(BurnTest, AnInterruptStopsTheBurnAndLeavesTheDriveUsable) {
  if (Bash("command -v python3").status != 0) GTEST_SKIP() << "python3 is needed for a slow reader";
  const std::string folder = Sample("pal-menu").string();
  const fs::path iso = Image(folder);
  const std::string pipe = Quote((work_ / "pipe").string());
  const std::string progress = Quote((temp_ / "progress").string());
  // The read returns nothing once the writing end is closed, which ends the loop and lets the
  // script's `wait $reader` return.
  const std::string slowReader =
      "python3 -c 'import sys, time\nf = open(sys.argv[1], \"rb\")\nwhile f.read(65536): time.sleep(0.05)\n' ";
  // Job control, so that the background burn does not start with INT ignored.
  const Outcome run =
      Bash("set -m; mkfifo " + pipe + " && { " + slowReader + pipe + " & } && reader=$! && { " +
           Burn(folder, "stdio:" + (work_ / "pipe").string(), "--progress=json") + " 2>" + progress +
           " & } && burner=$! && " + "for i in $(seq 200); do grep -q '\"phase\": \"burn\"' " + progress +
           " && break; sleep 0.05; done; " + "kill -INT $burner; wait $burner; echo stopped=$?; wait $reader; " +
           "{ cat " + pipe + " > " + Quote((temp_ / "again.iso").string()) + " & } && " +
           Burn(folder, "stdio:" + (work_ / "pipe").string()) + "; echo again=$?; wait");
  // The script looks for the burn phase in the progress file up to 200 times, 50 ms apart, and
  // only then sends INT, so the stop falls within the writing. 130 is 128 plus signal 2. It waits
  // for the slow reader before starting the next, or the two would share the second stream.
  EXPECT_NE(run.out.find("stopped=130"), std::string::npos) << run.out << run.err;
  const std::string lines = ReadAll(temp_ / "progress");
  EXPECT_NE(lines.find("was stopped; the disc is incomplete"), std::string::npos) << lines;
  // The burn's error output holds JSON lines and then a plain sentence, so only the first line is
  // parsed. It must already be a burn report, and its total counts bytes, not sectors.
  const nlohmann::json first = nlohmann::json::parse(lines.substr(0, lines.find('\n')));
  EXPECT_EQ(first.at("phase"), "burn");
  EXPECT_EQ(first.at("total"), fs::file_size(iso));
  EXPECT_TRUE(first.contains("buffer") && first.contains("drive_buffer") && first.contains("rate") &&
              first.contains("eta"))
      << first.dump();
  // The same pseudo-drive takes the next burn whole.
  EXPECT_NE(run.out.find("again=0"), std::string::npos) << run.out << run.err;
  // Equality also shows that nothing of the stopped burn was left in the pipe ahead of the second
  // one.
  EXPECT_TRUE(ReadAll(temp_ / "again.iso") == ReadAll(iso));
}

// Each fails with its own sentence and status 2, and leaves the work folder as it was.
TEST_F(BurnTest, APseudoDriveThatCannotTakeTheImageFailsClearlyAndTouchesNothingElse) {
  const std::string folder = Sample("pal-menu").string();
  const fs::path before = work_ / "before.iso";
  std::ofstream(before, std::ios::binary) << "kept";
  const fs::path pipe = work_ / "pipe";
  struct Case {
    const char* name;
    std::string script;
    const char* says;
  };
  // In the first case the shell opens before.iso for reading only as descriptor 5, which the burn
  // is then told to write. In the second, `head` leaves after 1000000 bytes and closes the reading
  // end in the middle of the image. That script removes its pipe so that the listing matches, and
  // keeps the burn's status past the clean-up.
  const std::vector<Case> cases = {
      {"read-only", Burn(folder, "stdio:/dev/fd/5") + " 5<" + Quote(before.string()), "': it cannot be written"},
      {"reader gone midway",
       "mkfifo " + Quote(pipe.string()) + " && { head -c 1000000 " + Quote(pipe.string()) + " >/dev/null & } && " +
           Burn(folder, "stdio:" + pipe.string()) + "; status=$?; wait; rm -f " + Quote(pipe.string()) +
           "; exit $status",
       "failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Bash(c.script);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(Listing(), std::set<std::string>{"before.iso"});
    EXPECT_EQ(ReadAll(before), "kept");
  }
}

// A file system of 1 MiB (a tmpfs in a user namespace of its own) holds less than the image.
TEST_F(BurnTest, APseudoDriveTooSmallIsRefusedBeforeTheFirstWrite) {
  const std::string folder = Sample("pal-menu").string();
  const std::uint64_t sectors = fs::file_size(Image(folder)) / kSector;
  // 1 MiB is 1048576 / 2048 = 512 sectors, so a smaller image would fit and the refusal could not
  // be tested.
  ASSERT_GT(sectors, 512u);
  const fs::path mount = work_ / "small";
  fs::create_directories(mount);
  // Tries the same namespace and mount without a burn, so that a machine that forbids them skips
  // the test and does not fail it.
  const Outcome probe = Bash("unshare --user --map-root-user --mount sh -c " +
                             Quote("mount -t tmpfs -o size=1m none " + Quote(mount.string())));
  if (probe.status != 0) GTEST_SKIP() << "no user namespace with a tmpfs here: " << probe.err;
  const fs::path disc = mount / "disc.iso";
  // The mount is seen only inside this namespace and goes when its shell ends, so `ls` has to run
  // in the same script. The script is quoted whole as one argument of `sh -c`, around paths
  // already quoted.
  const Outcome run = Bash("unshare --user --map-root-user --mount sh -c " +
                           Quote("mount -t tmpfs -o size=1m none " + Quote(mount.string()) + " && " +
                                 Burn(folder, "stdio:" + disc.string()) + "; status=$?; ls -A " +
                                 Quote(mount.string()) + "; exit $status"));
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("the image needs " + std::to_string(sectors) + " sectors, the disc holds 512"),
            std::string::npos)
      << run.err;
  // Not even an empty disc.iso may be there, since the size is to be checked before the file is
  // made.
  EXPECT_EQ(run.out, "") << "the small file system holds: " << run.out;
}

// The image file as a producer for the read back.
bool ProduceFile(void* context, quarn::burner::ImageSink sink, void* sinkContext) {
  // `context` must point to an fs::path. The whole file is read into memory and handed over in one
  // call, and the sink's answer is returned so that a refusal reaches the caller.
  const std::string bytes = ReadAll(*static_cast<const fs::path*>(context));
  return sink(sinkContext, bytes.data(), bytes.size());
}

TEST_F(BurnTest, TheReadBackFindsASectorChangedOnThePseudoDriveAndNamesItsFile) {
  const std::string folder = Sample("pal-menu").string();
  const fs::path iso = Image(folder);
  const fs::path disc = work_ / "disc.iso";
  const Outcome burn = Bash(Burn(folder, "stdio:" + disc.string(), "--no-verify"));
  ASSERT_EQ(burn.status, 0) << burn.err;

  quarn::Ref<quarn::burner::IImageVerify> verify =
      quarn::Ref<quarn::burner::IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
  ASSERT_TRUE(verify->VerifyPath(iso.string().c_str(), nullptr));
  std::int64_t video = -1;
  quarn::burner::ImageVerifyFile file{};
  for (std::uint32_t i = 0; verify->GetFile(i, &file); ++i) {
    quarn::burner::DiscImageExtent extent{};
    // The fourth sector of the file's first extent, counted from the start of the image, so that
    // the read back has to find a place inside a file and not just its start.
    if (std::string(file.path) == "/VIDEO_TS/VTS_01_1.VOB" && verify->GetFileExtent(i, 0, &extent))
      video = extent.sector + 3;
  }
  ASSERT_GT(video, 0);
  {
    std::fstream out(disc, std::ios::in | std::ios::out | std::ios::binary);
    // With the file at sector 500, `video` is 503 and the offset 503 * 2048 + 1000 = 1031144. Byte
    // 1000 lies well within the sector, so no neighbour changes. The test relies on that byte not
    // being 1 already.
    out.seekp(static_cast<std::streamoff>(video * kSector + 1000));
    out.put('\x01');
  }
  quarn::burner::BurnReadBack readBack{};
  quarn::burner::BurnOutcome outcome{};
  // A copy that is not const, because the producer's context is passed as a plain void pointer.
  fs::path source = iso;
  // True means that the comparison ran to its end, even where sectors differ; the differences are
  // told in `readBack`.
  ASSERT_TRUE(quarn::burner::ReadBackImage(("stdio:" + disc.string()).c_str(), fs::file_size(iso), &ProduceFile,
                                           &source, nullptr, nullptr, &readBack, &outcome))
      << outcome.text;
  EXPECT_EQ(readBack.sectorsCompared, static_cast<std::int64_t>(fs::file_size(iso) / kSector));
  EXPECT_EQ(readBack.sectorsDiffering, 1);
  EXPECT_EQ(readBack.sectorsUnreadable, 0);
  // ASSERT, because the lines below read the first entry.
  ASSERT_EQ(readBack.differenceCount, 1u);
  EXPECT_EQ(readBack.differences[0].sector, video);
  EXPECT_EQ(readBack.differences[0].count, 1);
  EXPECT_STREQ(readBack.differences[0].file, "/VIDEO_TS/VTS_01_1.VOB");

  // Unchanged, the same comparison finds nothing.
  fs::copy_file(iso, disc, fs::copy_options::overwrite_existing);
  // `readBack` still holds the counts of the first comparison, so the zeros below also show that a
  // call starts them afresh.
  ASSERT_TRUE(quarn::burner::ReadBackImage(("stdio:" + disc.string()).c_str(), fs::file_size(iso), &ProduceFile,
                                           &source, nullptr, nullptr, &readBack, &outcome));
  EXPECT_EQ(readBack.sectorsDiffering, 0);
  EXPECT_EQ(readBack.differenceCount, 0u);
}

TEST_F(BurnTest, DrivesOnAMachineWithoutWritersListsNoneAndSaysSo) {
  for (const char* device : {"/dev/sr0", "/dev/sr1", "/dev/cdrom"}) {
    if (fs::exists(device)) GTEST_SKIP() << "this machine has a drive: " << device;
  }
  const Outcome json = Bash(tooltest::ToolCommand() + " drives --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  // Checked apart from emptiness, since a JSON null counts as empty too.
  EXPECT_TRUE(parsed.at("drives").is_array());
  EXPECT_TRUE(parsed.at("drives").empty());
  EXPECT_EQ(parsed.at("message"), "no writer found");
  const Outcome table = Bash(tooltest::ToolCommand() + " drives");
  EXPECT_EQ(table.status, 0);
  // The message goes to the error output, so a script reading the table gets no line that is not a
  // drive.
  EXPECT_EQ(table.out, "");
  EXPECT_NE(table.err.find("no writer found"), std::string::npos) << table.err;
}

TEST_F(BurnTest, BurnRefusesWhatItCannotUseBeforeLookingAtADrive) {
  const std::string folder = Sample("pal-menu").string();
  struct Case {
    std::string args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"burn " + Quote(folder), "burn needs --drive ADDRESS"},
      {"burn " + Quote(folder) + " --drive stdio:x --speed fast", "--speed needs a number of kilobytes per second"},
      {"burn --drive stdio:x", "burn needs a FOLDER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Run from the work folder because `stdio:x` is a relative path: a file made by mistake would
    // show up in Listing.
    const Outcome run = Bash("cd " + Quote(work_.string()) + " && " + tooltest::ToolCommand() + " " + c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(Listing().empty());
  }
}

// A build without a burning library says so, and why, wherever burning is asked for.
TEST(BurnUnavailableTest, BurnAndDrivesSayThatThisBuildBurnsNothing) {
  const std::string why = quarn::burner::BurnUnavailableText();
  // The reverse of the fixture's skip, and the reason this test does not use BurnTest, whose SetUp
  // would skip it in just the builds it is for.
  if (why.empty()) GTEST_SKIP() << "this build burns";
  testsupport::TempDir temp;
  const fs::path disc = temp / "disc.iso";
  const Outcome burn = tooltest::RunBash(tooltest::ToolCommand() + " burn " + Quote(temp.path().string()) +
                                             " --drive " + Quote("stdio:" + disc.string()),
                                         temp / "out", temp / "err");
  EXPECT_EQ(burn.status, 2);
  EXPECT_NE(burn.err.find("cannot burn: " + why), std::string::npos) << burn.err;
  EXPECT_FALSE(fs::exists(disc));
  const Outcome drives = tooltest::RunBash(tooltest::ToolCommand() + " drives --json", temp / "out", temp / "err");
  EXPECT_EQ(drives.status, 2);
  // The JSON is still printed whole when the command fails, so a caller that reads only the output
  // learns the reason.
  const nlohmann::json parsed = nlohmann::json::parse(drives.out);
  EXPECT_TRUE(parsed.at("drives").empty());
  EXPECT_EQ(parsed.at("message"), why);
}

// The medium a writer's disc is laid out for, from the profile the drive reports.
TEST(BurnMediumTest, TheProfileOfTheDiscInAWriterNamesItsMedium) {
  using videodvd_tool::Medium;
  // Several profiles may share a medium, as 0x13 and 0x14 do. Where `known` is false, `medium` is
  // the value set before the call, which must still be there afterwards.
  const struct {
    int profile;
    bool known;
    Medium medium;
  } cases[] = {
      {0x11, true, Medium::DvdMinusR},   {0x13, true, Medium::DvdMinusRw},  {0x14, true, Medium::DvdMinusRw},
      {0x15, true, Medium::DvdMinusRDl}, {0x16, true, Medium::DvdMinusRDl}, {0x1a, true, Medium::DvdPlusRw},
      {0x1b, true, Medium::DvdPlusR},    {0x2b, true, Medium::DvdPlusRDl},  {0x10, false, Medium::Dvd5},
      {0x09, false, Medium::Dvd5},       {0x41, false, Medium::Dvd5},       {0xffff, false, Medium::Dvd5},
      {0, false, Medium::Dvd5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    Medium medium = Medium::Dvd5;
    EXPECT_EQ(videodvd_tool::MediumOfProfile(c.profile, &medium), c.known);
    EXPECT_EQ(medium, c.medium);
  }
}

}  // namespace
