// `videodvd image` run as a user runs it: a subprocess on real DVD-Video folders
// made by ffmpeg and dvdauthor. The images are read back with the independent
// reader of tests/support (both file systems, every descriptor checked) and with
// isoinfo of genisoimage when it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Be16;
using testsupport::Be32;
using testsupport::CheckPlayerSectors;
using testsupport::ParsedImage;
using testsupport::PutBe32;

constexpr std::size_t kSector = 2048;

struct ImageRun {
  int status = -1;  // exit status, or 128 + the signal that ended the shell's job
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ShellQuote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Thousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string ToolPath() { return ShellQuote(std::string(VIDEODVD_BINARY_DIR) + "/tools/videodvd"); }

// Runs `script` with bash, stdout and stderr together in the result's `err`.
ImageRun Bash(const std::string& script, const fs::path& scratch) {
  static int counter = 0;
  const fs::path log = scratch / ("log" + std::to_string(counter++));
  const std::string command = "bash -c " + ShellQuote(script) + " >" + ShellQuote(log.string()) + " 2>&1 </dev/null";
  const int raw = std::system(command.c_str());
  ImageRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = Slurp(log);
  return run;
}

// `videodvd image ARGS...` with the environment assignments `env` ("NAME=value ...").
ImageRun Image(const std::vector<std::string>& args, const fs::path& scratch, const std::string& env = "") {
  std::string script = env + (env.empty() ? "" : " ") + ToolPath() + " image";
  for (const std::string& arg : args) script += " " + ShellQuote(arg);
  return Bash(script, scratch);
}

// Every file of `folder` is in the image under the same path on the UDF side,
// at the same sector and size on the ISO 9660 side (under the path with ";1",
// or the one `isoPaths` gives for it), and holds the same bytes.
void CheckFilesOfFolder(const std::vector<std::uint8_t>& image, const ParsedImage& parsed, const fs::path& folder,
                        const std::map<std::string, std::string>& isoPaths = {}) {
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + fs::relative(entry.path(), folder).generic_u8string();
    SCOPED_TRACE(path);
    ASSERT_EQ(parsed.udf.count(path), 1u);
    const testsupport::ImageExtent& udf = parsed.udf.at(path);
    const std::string isoPath = isoPaths.count(path) != 0 ? isoPaths.at(path) : path + ";1";
    ASSERT_EQ(parsed.iso.count(isoPath), 1u);
    EXPECT_EQ(parsed.iso.at(isoPath).sector, udf.sector);
    EXPECT_EQ(parsed.iso.at(isoPath).size, udf.size);
    const std::vector<std::uint8_t> want = testsupport::ReadWholeFile(entry.path());
    ASSERT_EQ(udf.size, want.size());
    const std::size_t at = std::size_t{udf.sector} * kSector;
    ASSERT_LE(at + want.size(), image.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), image.begin() + static_cast<std::ptrdiff_t>(at)))
        << "the image's bytes differ from the file";
  }
  std::size_t imageFiles = 0;
  for (const auto& [path, extent] : parsed.udf) imageFiles += extent.isFolder ? 0 : 1;
  EXPECT_EQ(imageFiles, files) << "the image lists files the folder does not have";
}

// isoinfo's listing of the ISO 9660 side: "/VIDEO_TS/VTS_01_1.VOB;1" => sector.
std::map<std::string, std::uint32_t> IsoinfoSectors(const fs::path& image, const fs::path& scratch) {
  const ImageRun run = Bash("isoinfo -l -i " + ShellQuote(image.string()), scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::uint32_t> sectors;
  std::istringstream lines(run.err);
  std::string line, folder;
  const std::regex heading("^Directory listing of (.*)$");
  const std::regex file("^-\\S+\\s+\\d+\\s+\\d+\\s+\\d+\\s+\\d+ .*\\[\\s*(\\d+) \\d+\\]  (.*?) ?$");
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, heading)) {
      folder = match[1];
    } else if (std::regex_match(line, match, file)) {
      sectors[folder + std::string(match[2])] = static_cast<std::uint32_t>(std::stoul(match[1]));
    }
  }
  return sectors;
}

// Names in `folder` that are not `keep`: leftovers such as a temporary image.
std::vector<std::string> OtherEntries(const fs::path& folder, const std::vector<std::string>& keep) {
  std::vector<std::string> others;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().u8string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) others.push_back(name);
  }
  return others;
}

class ImageCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v dvdauthor >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "real DVD-Video samples skipped: ffmpeg or dvdauthor is not installed";
    }
    fs::create_directory(temp_ / "out");
  }
  fs::path Sample(const std::string& variant) {
    std::string why;
    const fs::path folder = testsupport::SampleFolder(variant, &why);
    if (folder.empty()) ADD_FAILURE() << "no sample: " << why;
    return folder;
  }
  // A copy of a sample in this test's folder, under `name`, to change.
  fs::path Copy(const std::string& variant, const std::string& name) {
    const fs::path copy = temp_ / name;
    fs::copy(Sample(variant), copy, fs::copy_options::recursive);
    return copy;
  }
  fs::path Out(const std::string& name) const { return temp_ / "out" / name; }
  const fs::path& Scratch() const { return temp_.path(); }

  testsupport::TempDir temp_;
};

TEST_F(ImageCommandTest, WritesImagesThatBothFileSystemsAndAPlayerReadAlike) {
  struct Case {
    const char* variant;
    std::uint32_t gap;  // sectors the title sets are moved out, for a filler before VTS_01_0.IFO
    const char* folderName;
    const char* label;      // -V; null: the default from the folder's name
    const char* wantLabel;  // what the UDF logical volume records: the label whole
    const char* wantIso;    // the ISO 9660 volume identifier
    const char* wantJoliet;
    const char* wantUdfVolume;  // the UDF primary volume identifier
    const char* written;        // what the last line says was written
  };
  const std::vector<Case> cases = {
      {"pal-menu", 0, "pal-menu", nullptr, "PAL-MENU", "PAL_MENU", "PAL-MENU", "PAL-MENU",
       "\"PAL_MENU\" in ISO 9660, \"PAL-MENU\" in Joliet and UDF"},
      {"ntsc-nomenu", 0, "Ntsc", "Holiday 2024", "Holiday 2024", "HOLIDAY_2024", "Holiday 2024", "Holiday 2024",
       "\"HOLIDAY_2024\" in ISO 9660, \"Holiday 2024\" in Joliet and UDF"},
      {"pal-menu", 7, "a folder whose name is far longer than a label", nullptr, "A FOLDER WHOSE NAME IS FAR LONGE",
       "A_FOLDER_WHOSE_NAME_IS_FAR_LONGE", "A FOLDER WHOSE N", "A FOLDER WHOSE NAME IS FAR LON",
       "\"A_FOLDER_WHOSE_NAME_IS_FAR_LONGE\" in ISO 9660, \"A FOLDER WHOSE N\" in Joliet, \"A FOLDER WHOSE NAME IS "
       "FAR LON\" in the UDF volume, \"A FOLDER WHOSE NAME IS FAR LONGE\" in the UDF logical volume"},
      {"ntsc-menu", 16, "gap16", nullptr, "GAP16", "GAP16", "GAP16", "GAP16", "GAP16"},
      // Letters beyond ASCII are upper-cased in the default label too; ISO 9660 gets them without accents.
      {"pal-nomenu", 0, u8"w\u00e9", nullptr, u8"W\u00c9", "WE", u8"W\u00c9", u8"W\u00c9",
       u8"\"WE\" in ISO 9660, \"W\u00c9\" in Joliet and UDF"},
      {"ntsc-nomenu", 0, u8"\u0424\u0438\u043b\u044c\u043c", u8"\u041f\u0440\u0430\u0437\u0434\u043d\u0438\u043a",
       u8"\u041f\u0440\u0430\u0437\u0434\u043d\u0438\u043a", "________",
       u8"\u041f\u0440\u0430\u0437\u0434\u043d\u0438\u043a", u8"\u041f\u0440\u0430\u0437\u0434\u043d\u0438\u043a",
       u8"\"________\" in ISO 9660, \"\u041f\u0440\u0430\u0437\u0434\u043d\u0438\u043a\" in Joliet and UDF"},
      {"ntsc-nomenu", 0, u8"\u0444\u0438\u043b\u044c\u043c", nullptr, u8"\u0424\u0418\u041b\u042c\u041c", "_____",
       u8"\u0424\u0418\u041b\u042c\u041c", u8"\u0424\u0418\u041b\u042c\u041c",
       u8"\"_____\" in ISO 9660, \"\u0424\u0418\u041b\u042c\u041c\" in Joliet and UDF"},
      {"pal-menu", 0, u8"\u6620\u753b", nullptr, u8"\u6620\u753b", "__", u8"\u6620\u753b", u8"\u6620\u753b",
       u8"\"__\" in ISO 9660, \"\u6620\u753b\" in Joliet and UDF"},
      {"pal-nomenu", 0, u8"My Movie (2020) \u00e9t\u00e9 \u2014 \u65e5\u672c", nullptr,
       u8"MY MOVIE (2020) \u00c9T\u00c9 \u2014 \u65e5\u672c", "MY_MOVIE__2020__ETE_____", "MY MOVIE (2020)",
       u8"MY MOVIE (2020) \u00c9T\u00c9 ",
       u8"\"MY_MOVIE__2020__ETE_____\" in ISO 9660, \"MY MOVIE (2020)\" in Joliet, \"MY MOVIE (2020) \u00c9T\u00c9 \" "
       u8"in "
       u8"the UDF volume, \"MY MOVIE (2020) \u00c9T\u00c9 \u2014 \u65e5\u672c\" in the UDF logical volume"},
      // 42 characters: ISO 9660 keeps 32, and the last line says so.
      {"ntsc-nomenu", 0, "long", "ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHI",
       "ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHI", "ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHIJ", "ABCDEFGHIJ_ABCDE",
       "ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGH",
       "\"ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHIJ\" in ISO 9660, \"ABCDEFGHIJ_ABCDE\" in Joliet, "
       "\"ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGH\" in the UDF volume, \"ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGHI\" in the "
       "UDF "
       "logical volume"},
  };
  const bool haveIsoinfo = std::system("command -v isoinfo >/dev/null 2>&1") == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " gap " + std::to_string(c.gap));
    const fs::path folder = Copy(c.variant, c.folderName);
    if (c.gap > 0) testsupport::ShiftTitleSets(folder / "VIDEO_TS", 1, c.gap);
    const fs::path iso = Out(std::string(c.folderName) + ".iso");
    std::vector<std::string> args = {folder.string(), "-o", iso.string()};
    if (c.label != nullptr) args.insert(args.end(), {"-V", c.label});
    const ImageRun run = Image(args, Scratch());
    ASSERT_EQ(run.status, 0) << run.err;
    // The only warnings: one line for each identifier that records the label otherwise.
    std::string warnings;
    const auto shown = [&](const std::string& recorded, const std::string& readers, const std::string& holds) {
      if (recorded == c.wantLabel) return;
      warnings += "videodvd: warning: " + readers + " show the label \"" + c.wantLabel + "\" as \"" + recorded +
                  "\" (" + holds + ")\n";
    };
    shown(c.wantIso, "ISO 9660 readers", "its volume identifier holds 32 characters of A-Z, 0-9 and _");
    shown(c.wantJoliet, "Joliet readers", "its volume identifier holds 16 characters");
    shown(c.wantUdfVolume, "UDF readers of the volume identifier", "it holds 30 characters of Latin-1, else 15");
    const std::string wrote = "videodvd: wrote " + iso.string() + " (";
    ASSERT_NE(run.err.find(wrote), std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find(wrote)), warnings);
    EXPECT_EQ(run.err.substr(run.err.size() - std::strlen(c.written) - 10),
              std::string(", label ") + c.written + ")\n");
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "a progress bar drawn into a log: " << run.err;

    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(iso);
    const ParsedImage parsed = testsupport::ParseImage(image);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.udfLabel, c.wantLabel);
    EXPECT_EQ(parsed.isoLabel, c.wantIso);
    EXPECT_EQ(parsed.jolietLabel, c.wantJoliet);
    EXPECT_EQ(parsed.udfPrimaryLabel, c.wantUdfVolume);
    if (haveIsoinfo) {
      const ImageRun volume = Bash("isoinfo -d -i " + ShellQuote(iso.string()), Scratch());
      EXPECT_NE(volume.err.find(std::string("Volume id: ") + c.wantIso + "\n"), std::string::npos) << volume.err;
    }
    EXPECT_EQ(image.size() % kSector, 0u);
    EXPECT_NE(run.err.find(" (" + Thousands(image.size()) + " bytes, "), std::string::npos) << run.err;
    CheckFilesOfFolder(image, parsed, folder);
    CheckPlayerSectors(image, parsed);
    if (haveIsoinfo) {
      const std::map<std::string, std::uint32_t> listed = IsoinfoSectors(iso, Scratch());
      std::size_t files = 0;
      for (const auto& [path, extent] : parsed.udf) {
        if (extent.isFolder) continue;
        ++files;
        ASSERT_EQ(listed.count(path + ";1"), 1u) << "isoinfo does not list " << path;
        EXPECT_EQ(listed.at(path + ";1"), extent.sector) << path;
      }
      EXPECT_EQ(listed.size(), files);
    }
    EXPECT_EQ(OtherEntries(Out(""), {iso.filename().string()}), std::vector<std::string>{});
    fs::remove(iso);
  }
  if (!haveIsoinfo) std::printf("isoinfo not found (genisoimage package): its listing was not compared\n");
}

TEST_F(ImageCommandTest, SourceDateEpochMakesTheImageReproducible) {
  const fs::path folder = Sample("pal-nomenu");
  const auto write = [&](const std::string& name, const std::string& env) {
    const ImageRun run = Image({folder.string(), "-o", Out(name).string()}, Scratch(), env);
    EXPECT_EQ(run.status, 0) << run.err;
    return testsupport::ReadWholeFile(Out(name));
  };
  const std::vector<std::uint8_t> first = write("first.iso", "SOURCE_DATE_EPOCH=1700000000");
  const std::vector<std::uint8_t> second = write("second.iso", "SOURCE_DATE_EPOCH=1700000000");
  const std::vector<std::uint8_t> later = write("later.iso", "SOURCE_DATE_EPOCH=1700086400");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the same folder and SOURCE_DATE_EPOCH gave different images";
  EXPECT_EQ(first.size(), later.size());
  EXPECT_FALSE(first == later) << "SOURCE_DATE_EPOCH did not reach the recorded times";
}

// A POSIX path is the system's own: a disc under a folder whose name holds what
// Windows forbids in a path, or a control character, is read under that name,
// whether the path names it or the current directory is that folder, and so is
// a file with such a name outside VIDEO_TS. Each image is read back through its
// three file systems by the test's reader, and by isoinfo and 7z where installed.
TEST_F(ImageCommandTest, PosixPathsHoldAnyCharacterTheSystemAllows) {
  const bool haveIsoinfo = std::system("command -v isoinfo >/dev/null 2>&1") == 0;
  const bool have7z = std::system("command -v 7z >/dev/null 2>&1") == 0;
  const struct {
    std::string character;
    std::string joliet;  // what Joliet records for it
  } cases[] = {{"\"", "\""}, {"<", "<"},  {">", ">"},    {"|", "|"}, {"*", "_"},
               {"?", "_"},   {"\\", "_"}, {"\x01", "_"}, {"\t", "_"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("character " + std::to_string(static_cast<unsigned char>(c.character[0])));
    const fs::path parent = temp_ / ("Tom & Jerry " + c.character + " Best of");
    fs::create_directories(parent);
    fs::copy(Sample("pal-nomenu"), parent / "disc1", fs::copy_options::recursive);
    const std::string extra = "notes " + c.character + ".txt";
    std::ofstream(parent / "disc1" / "AUDIO_TS" / extra, std::ios::binary) << "liner notes";

    const fs::path byPath = Out("by-path.iso");
    const ImageRun run =
        Image({(parent / "disc1").string(), "-o", byPath.string()}, Scratch(), "SOURCE_DATE_EPOCH=1700000000");
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path fromHere = Out("from-here.iso");
    const ImageRun here = Bash("cd " + ShellQuote(parent.string()) + " && SOURCE_DATE_EPOCH=1700000000 " + ToolPath() +
                                   " image disc1 -o " + ShellQuote(fromHere.string()),
                               Scratch());
    ASSERT_EQ(here.status, 0) << here.err;
    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(byPath);
    EXPECT_TRUE(image == testsupport::ReadWholeFile(fromHere)) << "the current directory changed the image";

    const ParsedImage parsed = testsupport::ParseImage(image);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    CheckFilesOfFolder(image, parsed, parent / "disc1", {{"/AUDIO_TS/" + extra, "/AUDIO_TS/NOTES__.TXT;1"}});
    CheckPlayerSectors(image, parsed);
    ASSERT_EQ(parsed.udf.count("/AUDIO_TS/" + extra), 1u);
    const testsupport::ImageExtent notes = parsed.udf.at("/AUDIO_TS/" + extra);
    EXPECT_EQ(std::string(image.begin() + notes.sector * kSector, image.begin() + notes.sector * kSector + 11),
              "liner notes");
    EXPECT_EQ(parsed.joliet.count("/AUDIO_TS/notes " + c.joliet + ".txt"), 1u);
    EXPECT_EQ(parsed.iso.count("/AUDIO_TS/NOTES__.TXT;1"), 1u);
    if (haveIsoinfo) {
      const ImageRun iso = Bash("isoinfo -l -i " + ShellQuote(byPath.string()), Scratch());
      EXPECT_NE(iso.err.find("NOTES__.TXT;1"), std::string::npos) << iso.err;
      const ImageRun joliet = Bash("isoinfo -J -l -i " + ShellQuote(byPath.string()), Scratch());
      EXPECT_NE(joliet.err.find("notes " + c.joliet + ".txt"), std::string::npos) << joliet.err;
    }
    if (have7z) {
      const ImageRun listed = Bash("7z l -slt " + ShellQuote(byPath.string()), Scratch());
      EXPECT_EQ(listed.status, 0) << listed.err;
      EXPECT_NE(listed.err.find("Path = VIDEO_TS/VTS_02_1.VOB\n"), std::string::npos) << listed.err;
      EXPECT_NE(listed.err.find("Size = 11\n"), std::string::npos) << listed.err;
    }
  }
  if (!haveIsoinfo) std::printf("isoinfo not found (genisoimage package): its listing was not compared\n");
  if (!have7z) std::printf("7z not found (p7zip-full package): its listing was not compared\n");
}

// Without SOURCE_DATE_EPOCH each file keeps its own time; with it, times later
// than the epoch are the epoch and earlier ones stay: in UDF, ISO 9660 and
// Joliet as the test's reader finds them, and as isoinfo and 7z show them.
TEST_F(ImageCommandTest, FilesKeepTheirTimesUpToTheSourceDate) {
  const fs::path folder = Copy("pal-nomenu", "dated");
  const ImageRun touched =
      Bash("touch -d '2001-09-09 01:46:40 UTC' " + ShellQuote((folder / "VIDEO_TS" / "VIDEO_TS.IFO").string()) +
               " && touch -d '2019-01-01 00:00:00 UTC' " + ShellQuote((folder / "VIDEO_TS" / "VTS_01_1.VOB").string()),
           Scratch());
  ASSERT_EQ(touched.status, 0) << touched.err;
  const bool haveIsoinfo = std::system("command -v isoinfo >/dev/null 2>&1") == 0;
  const bool have7z = std::system("command -v 7z >/dev/null 2>&1") == 0;
  const struct {
    std::string env;
    std::int64_t ifo, vob;  // seconds since 1970
    const char* isoinfoIfo;
    const char* isoinfoVob;
    const char* sevenZipIfo;
    const char* sevenZipVob;
  } cases[] = {
      {"", 1000000000, 1546300800, "Sep  9 2001", "Jan  1 2019", "2001-09-09 01:46:40", "2019-01-01 00:00:00"},
      {"SOURCE_DATE_EPOCH=1500000000", 1000000000, 1500000000, "Sep  9 2001", "Jul 14 2017", "2001-09-09 01:46:40",
       "2017-07-14 02:40:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    const fs::path iso = Out("dated.iso");
    const ImageRun run = Image({folder.string(), "-o", iso.string()}, Scratch(), c.env);
    ASSERT_EQ(run.status, 0) << run.err;
    const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(iso));
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.udf.at("/VIDEO_TS/VIDEO_TS.IFO").time, c.ifo);
    EXPECT_EQ(parsed.iso.at("/VIDEO_TS/VIDEO_TS.IFO;1").time, c.ifo);
    EXPECT_EQ(parsed.joliet.at("/VIDEO_TS/VIDEO_TS.IFO").time, c.ifo);
    EXPECT_EQ(parsed.udf.at("/VIDEO_TS/VTS_01_1.VOB").time, c.vob);
    EXPECT_EQ(parsed.iso.at("/VIDEO_TS/VTS_01_1.VOB;1").time, c.vob);
    EXPECT_EQ(parsed.joliet.at("/VIDEO_TS/VTS_01_1.VOB").time, c.vob);
    if (haveIsoinfo) {
      for (const char* side : {"", "-J "}) {
        const ImageRun listed =
            Bash(std::string("TZ=UTC isoinfo ") + side + "-l -i " + ShellQuote(iso.string()), Scratch());
        EXPECT_NE(listed.err.find(std::string(c.isoinfoIfo) + " ["), std::string::npos) << side << listed.err;
        EXPECT_NE(listed.err.find(std::string(c.isoinfoVob) + " ["), std::string::npos) << side << listed.err;
      }
    }
    if (have7z) {
      const ImageRun listed = Bash("TZ=UTC 7z l " + ShellQuote(iso.string()), Scratch());
      EXPECT_NE(listed.err.find(std::string(c.sevenZipIfo) + " ....."), std::string::npos) << listed.err;
      EXPECT_NE(listed.err.find(std::string(c.sevenZipVob) + " ....."), std::string::npos) << listed.err;
    }
  }
}

TEST_F(ImageCommandTest, RefusedFoldersWriteNothingAndLeaveAnExistingImageAlone) {
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& videoTs);
    std::vector<std::string> flags;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a backup copy of another length",
       [](const fs::path& v) { fs::resize_file(v / "VTS_01_0.BUP", fs::file_size(v / "VTS_01_0.BUP") + 2048); },
       {},
       1,
       "is not a valid DVD-Video folder: "},
      {"no VIDEO_TS.IFO",
       [](const fs::path& v) { fs::remove(v / "VIDEO_TS.IFO"); },
       {},
       1,
       "VIDEO_TS.IFO is missing or cannot be opened"},
      {"a menu that is not whole sectors, without --force",
       [](const fs::path& v) { std::ofstream(v / "VTS_01_0.VOB", std::ios::app | std::ios::binary) << "abc"; },
       {},
       1,
       "no image written: files will not start where the information files name them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = temp_ / "spoilt";
    fs::remove_all(folder);
    fs::copy(Sample("pal-menu"), folder, fs::copy_options::recursive);
    c.spoil(folder / "VIDEO_TS");
    const fs::path iso = Out("disc.iso");
    std::ofstream(iso, std::ios::binary) << "an earlier image";
    std::vector<std::string> args = {folder.string(), "-o", iso.string()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ImageRun run = Image(args, Scratch());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(iso), "an earlier image");
    EXPECT_EQ(OtherEntries(Out(""), {"disc.iso"}), std::vector<std::string>{});
  }
}

TEST_F(ImageCommandTest, ForceWritesAFolderThePlacementCheckWarnsAbout) {
  const fs::path folder = Copy("pal-menu", "partial");
  std::ofstream(folder / "VIDEO_TS" / "VTS_01_0.VOB", std::ios::app | std::ios::binary) << "abc";
  const fs::path iso = Out("forced.iso");
  const ImageRun run = Image({folder.string(), "-o", iso.string(), "--force"}, Scratch());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("videodvd: warning: VTS_01_1.VOB will start at sector "), std::string::npos) << run.err;
  const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(iso);
  const ParsedImage parsed = testsupport::ParseImage(image);
  for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
  CheckFilesOfFolder(image, parsed, folder);
}

TEST_F(ImageCommandTest, UsageErrorsAndUnwritableDestinationsExitWithTwo) {
  const fs::path folder = Sample("pal-nomenu");
  fs::create_directory(Out("a folder"));
  struct Case {
    std::vector<std::string> args;
    std::string env;
    std::string message;
  };
  const std::string dir = folder.string();
  const std::vector<Case> cases = {
      {{dir}, "", "image needs -o FILE.iso"},
      {{dir, "-o"}, "", "-o needs a file name"},
      {{dir, "-o", Out("x.iso").string(), "-V"}, "", "-V needs a label"},
      {{dir, "-o", Out("x.iso").string(), "-V", ""}, "", "-V needs a label"},
      {{dir, "-o", Out("x.iso").string(), "--media", "dvd10"}, "", "unknown medium 'dvd10'"},
      {{dir, "-o", Out("x.iso").string(), "--media"},
       "",
       "--media needs dvd5, dvd9, dvd-r, dvd+r, dvd-rw, dvd+rw, dvd-r-dl or dvd+r-dl"},
      {{dir, "-o", Out("x.iso").string(), "--json"}, "", "unknown option '--json' for image"},
      {{dir, dir, "-o", Out("x.iso").string()}, "", "more than one folder given"},
      {{"-o", Out("x.iso").string()}, "", "image needs a FOLDER"},
      {{(folder / "missing").string(), "-o", Out("x.iso").string()}, "", "no such folder"},
      {{dir, "-o", Out("x.iso").string()}, "SOURCE_DATE_EPOCH=yesterday", "SOURCE_DATE_EPOCH is not a whole number"},
      {{dir, "-o", Out("x.iso").string()}, "SOURCE_DATE_EPOCH=-5", "SOURCE_DATE_EPOCH is not a whole number"},
      {{dir, "-o", Out("x.iso").string()},
       "SOURCE_DATE_EPOCH=922337203685477580",
       "SOURCE_DATE_EPOCH 922337203685477580 lies after 2155-12-31 23:59:59 UTC (5869583999), the last time ISO "
       "9660 directory records hold"},
      {{dir, "-o", Out("x.iso").string()},
       "SOURCE_DATE_EPOCH=99999999999999999999999",
       "SOURCE_DATE_EPOCH 99999999999999999999999 lies after 2155-12-31 23:59:59 UTC"},
      {{dir, "-o", Out("x.iso").string()},
       "SOURCE_DATE_EPOCH=5869584000",
       "SOURCE_DATE_EPOCH 5869584000 lies after 2155-12-31 23:59:59 UTC"},
      {{dir, "-o", (Out("no such folder") / "x.iso").string()},
       "",
       "cannot write '" + (Out("no such folder") / "x.iso").string() + "': Cannot create the image file "},
      {{dir, "-o", Out("a folder").string()},
       "",
       "cannot write '" + Out("a folder").string() + "': The destination \"" + Out("a folder").string() +
           "\" is a folder"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    SCOPED_TRACE(c.env + shown);
    const ImageRun run = Image(c.args, Scratch(), c.env);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(OtherEntries(Out(""), {"a folder"}), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(Out("a folder")));
  }
}

// The process holds a file open in `folder`: the temporary being written,
// named or not ("/d/#1234 (deleted)" for one without a name).
std::string WaitForTemporary(const fs::path& folder) {
  std::string prefix = folder.string();
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  return "for i in $(seq 3000); do ls -l /proc/$pid/fd 2>/dev/null | grep -qF " + ShellQuote(prefix) +
         " && break; sleep 0.01; done; ";
}

// An interrupted write removes its temporary file, leaves the earlier image as
// it was and ends the tool by the same signal, so that a calling script stops
// too: the signals of a user's stop (INT, TERM, QUIT), of a closed terminal
// (HUP) and of a reader gone away (PIPE) alike. Two large sparse files make the
// image bigger than a DVD-5, so the write lasts long enough to be stopped and
// the medium warning shows where --force writes it to a DVD-5 all the same.
TEST_F(ImageCommandTest, AnInterruptLeavesNoTemporaryAndTheEarlierImageUntouched) {
  const fs::path folder = Copy("pal-menu", "large");
  for (const char* name : {"EXTRA/ONE.BIN", "EXTRA/TWO.BIN"}) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary).close();
    fs::resize_file(folder / name, 2400ull << 20);
  }
  struct Case {
    const char* signal;
    int status;
    const char* media;
    bool warned;
  };
  const std::vector<Case> cases = {{"INT", 128 + 2, "dvd5", true},
                                   {"TERM", 128 + 15, "dvd9", false},
                                   {"HUP", 128 + 1, "dvd9", false},
                                   {"QUIT", 128 + 3, "dvd9", false},
                                   {"PIPE", 128 + 13, "dvd9", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    const fs::path iso = Out("disc.iso");
    std::ofstream(iso, std::ios::binary) << "an earlier image";
    // Job control gives the background job the default signal handling a
    // terminal's foreground job has. Signalled as soon as it holds its
    // temporary file open, the tool is seconds away from the end of its write.
    const std::string script = "ulimit -c 0; set -m; " + ToolPath() + " image " + ShellQuote(folder.string()) + " -o " +
                               ShellQuote(iso.string()) + " --force --media " + c.media + " & pid=$!; " +
                               WaitForTemporary(Out("")) + "kill -" + c.signal + " $pid; wait $pid";
    const ImageRun run = Bash(script, Scratch());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find("videodvd: interrupted; no image written to '" + iso.string() + "'"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("will not fit a DVD-5 (4,700,372,992 bytes)") != std::string::npos, c.warned) << run.err;
    EXPECT_EQ(Slurp(iso), "an earlier image");
    EXPECT_EQ(OtherEntries(Out(""), {"disc.iso"}), std::vector<std::string>{});
  }
}

// Past a file-size limit (ulimit -f) the write fails with the system's reason
// instead of the process dying of SIGXFSZ halfway, and nothing is left.
TEST_F(ImageCommandTest, AFileSizeLimitFailsTheWriteWithAMessage) {
  const fs::path iso = Out("disc.iso");
  std::ofstream(iso, std::ios::binary) << "an earlier image";
  const ImageRun run = Bash("ulimit -f 1024; " + ToolPath() + " image " + ShellQuote(Sample("pal-menu").string()) +
                                " -o " + ShellQuote(iso.string()),
                            Scratch());
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("videodvd: cannot write '" + iso.string() + "': "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(iso), "an earlier image");
  EXPECT_EQ(OtherEntries(Out(""), {"disc.iso"}), std::vector<std::string>{});
}

// What a killed run may have left, under the names of earlier versions or of
// this one, is neither in the way of the next run nor taken into its image.
TEST_F(ImageCommandTest, LeftoverTemporariesAreNeitherInTheWayNorInTheImage) {
  for (int n = 1; n <= 1000; ++n) std::ofstream(Out(".disc.iso." + std::to_string(n) + ".part")) << "left";
  const ImageRun beside = Image({Sample("pal-nomenu").string(), "-o", Out("disc.iso").string()}, Scratch());
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(fs::is_regular_file(Out("disc.iso")));
  EXPECT_EQ(OtherEntries(Out(""), {}).size(), 1001u);

  const fs::path folder = Copy("pal-nomenu", "inside");
  for (const char* name : {".out.iso.1.part", ".out.iso.0123456789abcdef.part"})
    std::ofstream(folder / name) << "a killed run's leftover";
  const ImageRun inside = Image({folder.string(), "-o", (folder / "out.iso").string()}, Scratch());
  ASSERT_EQ(inside.status, 0) << inside.err;
  const ParsedImage parsed = testsupport::ParseImage(testsupport::ReadWholeFile(folder / "out.iso"));
  EXPECT_EQ(parsed.errors, std::vector<std::string>{});
  for (const auto& [path, extent] : parsed.udf) EXPECT_EQ(path.find(".part"), std::string::npos) << path;
  EXPECT_EQ(parsed.udf.count("/VIDEO_TS/VIDEO_TS.IFO"), 1u);
}

// What lies at a destination decides what any command may do there: only a
// regular file that is not one of the folder's own files is replaced; anything
// else is refused by name before a byte is written, and stays as it was.
TEST_F(ImageCommandTest, EveryOutputRefusesASourceAndWhatIsNotARegularFile) {
  const fs::path folder = Copy("pal-nomenu", "disc");
  const fs::path vob = folder / "VIDEO_TS" / "VTS_01_1.VOB";
  const std::string vobBytes = Slurp(vob);
  const fs::path target = Out("target.txt");
  std::ofstream(target) << "the link's target";
  fs::create_symlink(target, Out("link"));
  fs::create_directory(Out("folder"));
  ASSERT_EQ(Bash("mkfifo " + ShellQuote(Out("fifo").string()), Scratch()).status, 0);
  const bool device = Bash("mknod " + ShellQuote(Out("null").string()) + " c 1 3", Scratch()).status == 0;
  struct Case {
    fs::path destination;
    std::string said;
    fs::file_type kind;
  };
  std::vector<Case> cases = {
      {vob, "holds the bytes of \"/VIDEO_TS/VTS_01_1.VOB\"", fs::file_type::regular},
      {Out("folder"), "is a folder", fs::file_type::directory},
      {Out("fifo"), "is a FIFO, not a regular file", fs::file_type::fifo},
      {Out("link"), "is a symbolic link, not a regular file", fs::file_type::symlink},
  };
  if (device) cases.push_back({Out("null"), "is a character device, not a regular file", fs::file_type::character});
  for (const char* command : {"map", "image"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + " -o " + c.destination.string());
      const ImageRun run = Bash("timeout 60 " + ToolPath() + " " + command + " " + ShellQuote(folder.string()) +
                                    " -o " + ShellQuote(c.destination.string()),
                                Scratch());
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find("videodvd: cannot write '" + c.destination.string() + "': The destination \"" +
                             c.destination.string() + "\" " + c.said),
                std::string::npos)
          << run.err;
      EXPECT_EQ(fs::symlink_status(c.destination).type(), c.kind);
    }
  }
  EXPECT_EQ(Slurp(vob), vobBytes);
  EXPECT_EQ(Slurp(target), "the link's target");
  EXPECT_TRUE(fs::is_empty(Out("folder")));
  EXPECT_EQ(OtherEntries(Out(""), {"target.txt", "link", "folder", "fifo", "null"}), std::vector<std::string>{});
}

// A standard stream that the caller closed is taken by no file the tool opens:
// the progress and the sentences meant for it never land in the image, which is
// the one written with every stream open.
TEST_F(ImageCommandTest, AClosedStandardStreamNeverBecomesTheImage) {
  const std::string folder = Sample("pal-menu").string();
  const std::string epoch = "SOURCE_DATE_EPOCH=1700000000 ";
  const fs::path reference = Out("reference.iso");
  const ImageRun open = Bash(epoch + ToolPath() + " image " + ShellQuote(folder) + " -o " +
                                 ShellQuote(reference.string()) + " --progress=json",
                             Scratch());
  ASSERT_EQ(open.status, 0) << open.err;
  const std::string want = Slurp(reference);
  struct Case {
    const char* name;
    std::string command;  // writing Out(name)
  };
  const std::vector<Case> cases = {
      {"json.iso",
       "image " + ShellQuote(folder) + " -o " + ShellQuote(Out("json.iso").string()) + " --progress=json 2>&-"},
      {"mkisofs.iso",
       "mkisofs -dvd-video -o " + ShellQuote(Out("mkisofs.iso").string()) + " " + ShellQuote(folder) + " 2>&-"},
      {"stdout.iso", "image " + ShellQuote(folder) + " -o " + ShellQuote(Out("stdout.iso").string()) + " >&-"},
      {"stdin.iso", "image " + ShellQuote(folder) + " -o " + ShellQuote(Out("stdin.iso").string()) + " <&-"},
      {"all.iso",
       "image " + ShellQuote(folder) + " -o " + ShellQuote(Out("all.iso").string()) + " --progress=json <&- >&- 2>&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ImageRun run = Bash(epoch + ToolPath() + " " + c.command, Scratch());
    EXPECT_EQ(run.status, 0) << run.err;
    std::string image = Slurp(Out(c.name));
    EXPECT_EQ(image.size(), want.size());
    const bool same = image == want;
    image.resize(std::min<std::size_t>(image.size(), 40));
    for (char& byte : image) byte = byte >= 0x20 && byte < 0x7f ? byte : '.';
    EXPECT_TRUE(same) << "the image differs from the one written with every stream open; it begins with \"" << image
                      << "\"";
  }
}

// Standard output that is a regular file holding one of the folder's own files
// (appended to, opened for reading and writing, or under another name through
// a hard link) is refused as `-o FILE` refuses it, before a byte is written; a
// regular file that holds no source still takes the image.
TEST_F(ImageCommandTest, StandardOutputHoldingASourceIsRefused) {
  const fs::path folder = Copy("pal-nomenu", "disc");
  const fs::path vob = folder / "VIDEO_TS" / "VTS_02_1.VOB";
  const std::string vobBytes = Slurp(vob);
  fs::create_hard_link(vob, Out("hard-link.vob"));
  const std::string refusal =
      "videodvd: cannot write 'standard output': The destination \"standard output\" holds the bytes of "
      "\"/VIDEO_TS/VTS_02_1.VOB\"; writing the image there would destroy them\n";
  for (const std::string& command :
       {"image " + ShellQuote(folder.string()) + " -o -", "mkisofs " + ShellQuote(folder.string())}) {
    for (const std::string& redirect : {">> " + ShellQuote(vob.string()), "1<> " + ShellQuote(vob.string()),
                                        ">> " + ShellQuote(Out("hard-link.vob").string())}) {
      SCOPED_TRACE(command + " " + redirect);
      const ImageRun run = Bash(ToolPath() + " " + command + " " + redirect, Scratch());
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
      EXPECT_TRUE(Slurp(vob) == vobBytes) << "the source changed";
    }
  }
  const ImageRun other =
      Bash(ToolPath() + " image " + ShellQuote(folder.string()) + " -o - 1<> " + ShellQuote(Out("x.iso").string()),
           Scratch());
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(testsupport::ParseImage(testsupport::ReadWholeFile(Out("x.iso"))).errors, std::vector<std::string>{});
}

// A file that is replaced keeps who may read it: a private 0600 map or image
// stays private.
TEST_F(ImageCommandTest, AReplacedFileKeepsItsPermissionBits) {
  const std::string folder = Sample("pal-nomenu").string();
  for (const char* command : {"map", "image"}) {
    SCOPED_TRACE(command);
    const fs::path output = Out(std::string("private.") + command);
    std::ofstream(output) << "old";
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write);
    const ImageRun run = Bash(
        "umask 022; " + ToolPath() + " " + command + " " + ShellQuote(folder) + " -o " + ShellQuote(output.string()),
        Scratch());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Slurp(output), "old");
    EXPECT_EQ(fs::status(output).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// The last title set's information file and backup of a copy of pal-nomenu
// claim 2^29 sectors: a terabyte of filler, more than any medium holds.
void ClaimATerabyte(const fs::path& folder) {
  for (const char* name : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
    std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(folder / "VIDEO_TS" / name);
    PutBe32(&bytes, 0x0C, 0x20000000);  // VTS_LAST_SECTOR of VTSI_MAT
    std::ofstream(folder / "VIDEO_TS" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// A folder that asks for a terabyte of filler: the image is refused from its
// plan, before a byte is written, unless --force says otherwise.
TEST_F(ImageCommandTest, AnImageLargerThanTheMediumIsRefusedBeforeAByteIsWritten) {
  const fs::path folder = Copy("pal-nomenu", "huge");
  ClaimATerabyte(folder);
  struct Case {
    const char* media;
    const char* name;
    const char* capacity;
  };
  for (const Case& c : {Case{"dvd5", "DVD-5", "4,700,372,992"}, Case{"dvd9", "DVD-9", "8,547,991,552"}}) {
    SCOPED_TRACE(c.media);
    const ImageRun run = Bash("timeout 60 " + ToolPath() + " image " + ShellQuote(folder.string()) + " -o " +
                                  ShellQuote(Out("huge.iso").string()) + " --media " + c.media,
                              Scratch());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(std::string("videodvd: no image written: the image (1,099,")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string("will not fit a ") + c.name + " (" + c.capacity + " bytes) (--force"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(OtherEntries(Out(""), {}), std::vector<std::string>{});
  }
}

// --media takes a medium's name in any case, and the rewritable discs hold what
// their write-once kinds hold; a name no medium has is a usage error. The same
// oversized folder makes size name the medium and its capacity.
TEST_F(ImageCommandTest, MediumNamesAreTakenInAnyCaseAndRewritableDiscsHoldWhatWriteOnceOnesDo) {
  const fs::path folder = Copy("pal-nomenu", "huge");
  ClaimATerabyte(folder);
  struct Case {
    const char* media;
    int status;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"DVD5", 1, "will not fit a DVD-5 (4,700,372,992 bytes)"},
      {"Dvd9", 1, "will not fit a DVD-9 (8,547,991,552 bytes)"},
      {"dvd+rw", 1, "will not fit a DVD+RW (4,700,372,992 bytes)"},
      {"DVD+RW", 1, "will not fit a DVD+RW (4,700,372,992 bytes)"},
      {"dvd-rw", 1, "will not fit a DVD-RW (4,707,319,808 bytes)"},
      {"DVD-RW", 1, "will not fit a DVD-RW (4,707,319,808 bytes)"},
      {"DVD-R", 1, "will not fit a DVD-R (4,707,319,808 bytes)"},
      {"DVD+R-DL", 1, "will not fit a DVD+R DL (8,547,991,552 bytes)"},
      {"dvd10", 2, "unknown medium 'dvd10' ("},
      {"dvd+rw-dl", 2, "unknown medium 'dvd+rw-dl' ("},
      {"dvd+r dl", 2, "unknown medium 'dvd+r dl' ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    const ImageRun run =
        Bash(ToolPath() + " size " + ShellQuote(folder.string()) + " --media " + ShellQuote(c.media), Scratch());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

}  // namespace

namespace {

// A link out of the folder would put any file the user may read (as root: any
// file) on the disc; it is refused with the way to allow it, which then works.
TEST_F(ImageCommandTest, ALinkOutOfTheFolderIsFollowedOnlyWhenAsked) {
  const fs::path folder = Copy("pal-nomenu", "linked");
  const fs::path secret = Out("secret.txt");
  std::ofstream(secret) << "a private file";
  fs::create_directories(folder / "AUDIO_TS");
  fs::create_symlink(secret, folder / "AUDIO_TS" / "README.TXT");
  const fs::path iso = Out("disc.iso");
  const ImageRun refused = Image({folder.string(), "-o", iso.string()}, Scratch());
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find("videodvd: cannot read folder '" + folder.string() + "': The symbolic link \"" +
                             (folder / "AUDIO_TS" / "README.TXT").string() + "\" leads to \"" +
                             fs::canonical(secret).string() +
                             "\", outside the folder (--follow-links follows links out of the folder)"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(iso));

  const ImageRun followed = Image({folder.string(), "-o", iso.string(), "--follow-links"}, Scratch());
  ASSERT_EQ(followed.status, 0) << followed.err;
  const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(iso);
  const ParsedImage parsed = testsupport::ParseImage(image);
  ASSERT_EQ(parsed.udf.count("/AUDIO_TS/README.TXT"), 1u);
  EXPECT_EQ(parsed.udf.at("/AUDIO_TS/README.TXT").size, std::string("a private file").size());
}

// The paths of the files an image holds on each of its three file systems
// (ISO 9660 ones without ";1"), each side once: what a reader of any side finds.
std::vector<std::string> FilesOfImage(const ParsedImage& parsed) {
  std::vector<std::string> paths;
  for (const auto* side : {&parsed.udf, &parsed.iso, &parsed.joliet}) {
    std::vector<std::string> files;
    for (const auto& [path, extent] : *side)
      if (!extent.isFolder)
        files.push_back(path.size() > 2 && path.compare(path.size() - 2, 2, ";1") == 0 ? path.substr(0, path.size() - 2)
                                                                                       : path);
    std::sort(files.begin(), files.end());
    paths.insert(paths.end(), files.begin(), files.end());
  }
  return paths;
}

// An output inside the folder, in VIDEO_TS or anywhere else either front puts
// into the image, is no part of it: the first run writes it there, the second
// leaves the first's output out (and says so) and writes the same image, which
// holds neither run's output on any of its file systems. A temporary's name
// beside it is left out too.
TEST_F(ImageCommandTest, AnOutputInsideTheFolderIsLeftOutOfTheImagesMadeFromIt) {
  const bool haveIsoinfo = std::system("command -v isoinfo >/dev/null 2>&1") == 0;
  const std::string epoch = "SOURCE_DATE_EPOCH=1700000000 ";
  const fs::path reference = Out("reference.iso");
  ASSERT_EQ(Bash(epoch + ToolPath() + " image " + ShellQuote(Copy("pal-nomenu", "reference").string()) + " -o " +
                     ShellQuote(reference.string()),
                 Scratch())
                .status,
            0);
  const std::vector<std::uint8_t> wanted = testsupport::ReadWholeFile(reference);
  const std::vector<std::string> wantedFiles = FilesOfImage(testsupport::ParseImage(wanted));
  int n = 0;
  for (const char* front : {"image", "mkisofs"}) {
    for (const char* where : {"VIDEO_TS/disc.iso", "disc.iso", "AUDIO_TS/disc.iso"}) {
      SCOPED_TRACE(std::string(front) + " -o FOLDER/" + where);
      // Named as the sample is, so that the default label is the same.
      const fs::path folder = temp_ / ("run" + std::to_string(n++)) / "reference";
      fs::create_directories(folder.parent_path());
      fs::copy(Sample("pal-nomenu"), folder, fs::copy_options::recursive);
      const fs::path output = folder / where;
      std::ofstream(output.parent_path() / ".disc.iso.0123456789abcdef.part") << "a killed run's leftover";
      const std::string command =
          std::string(front) == "image"
              ? " image " + ShellQuote(folder.string()) + " -o " + ShellQuote(output.string())
              : " mkisofs -quiet -dvd-video -udf -o " + ShellQuote(output.string()) + " " + ShellQuote(folder.string());
      const std::string note =
          "videodvd: note: left out /" + std::string(where) + ": it is the output file '" + output.string() + "'\n";
      for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ImageRun made = Bash(epoch + ToolPath() + command, Scratch());
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err.find(note) != std::string::npos, run == 2) << made.err;
        const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(output);
        const ParsedImage parsed = testsupport::ParseImage(image);
        EXPECT_EQ(parsed.errors, std::vector<std::string>{});
        EXPECT_EQ(FilesOfImage(parsed), wantedFiles);
        EXPECT_TRUE(image == wanted) << "the image differs from the folder's without its output";
        if (haveIsoinfo) {
          const ImageRun listed = Bash("isoinfo -J -f -i " + ShellQuote(output.string()), Scratch());
          EXPECT_EQ(listed.status, 0);
          EXPECT_EQ(listed.err.find("disc.iso"), std::string::npos) << listed.err;
        }
      }
    }
  }
}

// A map written into the folder is no part of the next map of it either: in
// VIDEO_TS, where the map draws every file, it would show as a file of its own.
TEST_F(ImageCommandTest, AMapInsideTheFolderIsLeftOutOfTheNextMap) {
  const fs::path folder = Copy("pal-nomenu", "mapped");
  const fs::path svg = folder / "VIDEO_TS" / "map.svg";
  const std::string command = ToolPath() + " map " + ShellQuote(folder.string()) + " -o " + ShellQuote(svg.string());
  const ImageRun first = Bash(command, Scratch());
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string drawn = Slurp(svg);
  const ImageRun second = Bash(command, Scratch());
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(
      second.err.find("videodvd: note: left out /VIDEO_TS/map.svg: it is the output file '" + svg.string() + "'\n"),
      std::string::npos)
      << second.err;
  EXPECT_EQ(Slurp(svg), drawn);
}

// The output file is left out under every name it has in the folder: a hard
// link to it, a symbolic link inside the folder, and a link out of it where
// --follow-links follows one. An output that is a file of the disc (a hard
// link to a title file) is not left out: the disc would be another one without
// it, and the image refuses to replace it.
TEST_F(ImageCommandTest, EveryNameOfTheOutputInTheFolderIsLeftOutButNoFileOfTheDisc) {
  const std::string epoch = "SOURCE_DATE_EPOCH=1700000000 ";
  const fs::path folder = Copy("pal-nomenu", "disc");
  const fs::path iso = Out("disc.iso");
  const auto image = [&](const std::string& extra) {
    return Bash(
        epoch + ToolPath() + " image " + ShellQuote(folder.string()) + " -o " + ShellQuote(iso.string()) + extra,
        Scratch());
  };
  ASSERT_EQ(image("").status, 0);
  const std::vector<std::uint8_t> first = testsupport::ReadWholeFile(iso);
  fs::create_hard_link(iso, folder / "AUDIO_TS" / "OLD.ISO");
  fs::create_symlink("../AUDIO_TS/OLD.ISO", folder / "VIDEO_TS" / "inside.iso");
  const ImageRun inside = image("");
  ASSERT_EQ(inside.status, 0) << inside.err;
  EXPECT_NE(inside.err.find("videodvd: note: left out /AUDIO_TS/OLD.ISO: it is the output file '" + iso.string() +
                            "'\nvideodvd: note: left out /VIDEO_TS/inside.iso: it is the output file '" + iso.string() +
                            "'\n"),
            std::string::npos)
      << inside.err;
  EXPECT_TRUE(testsupport::ReadWholeFile(iso) == first) << "the image holds an earlier one";

  fs::remove(folder / "AUDIO_TS" / "OLD.ISO");
  fs::remove(folder / "VIDEO_TS" / "inside.iso");
  fs::create_symlink(iso, folder / "AUDIO_TS" / "OUT.ISO");
  const ImageRun refused = image("");
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find("outside the folder (--follow-links follows links out of the folder)"), std::string::npos)
      << refused.err;
  const ImageRun followed = image(" --follow-links");
  ASSERT_EQ(followed.status, 0) << followed.err;
  EXPECT_NE(
      followed.err.find("videodvd: note: left out /AUDIO_TS/OUT.ISO: it is the output file '" + iso.string() + "'\n"),
      std::string::npos)
      << followed.err;
  EXPECT_TRUE(testsupport::ReadWholeFile(iso) == first) << "the image holds an earlier one";
  fs::remove(folder / "AUDIO_TS" / "OUT.ISO");

  const fs::path vob = folder / "VIDEO_TS" / "VTS_01_1.VOB";
  const std::string vobBytes = Slurp(vob);
  const fs::path linked = folder / "AUDIO_TS" / "TITLE.ISO";
  fs::create_hard_link(vob, linked);
  const ImageRun title = Bash(
      epoch + ToolPath() + " image " + ShellQuote(folder.string()) + " -o " + ShellQuote(linked.string()) + " --force",
      Scratch());
  EXPECT_EQ(title.status, 2) << title.err;
  EXPECT_NE(title.err.find("writing the image there would destroy them"), std::string::npos) << title.err;
  EXPECT_EQ(title.err.find("left out"), std::string::npos) << title.err;
  EXPECT_EQ(Slurp(vob), vobBytes);
}

}  // namespace

namespace {

// A source changed once the image is planned and its sources checked: a file
// of AUDIO_TS swapped for a link to a private file of its size, AUDIO_TS
// swapped for a link to a folder holding one, an information file rewritten in
// place with its time put back, a title file rewritten in place. The change is
// made by a library preloaded into the tool (tests/support/shim/SwapOnCreate.cpp) when the tool
// creates the image file, before it copies a byte of any source: every run
// alike. The tool refuses the image with the library's sentence, exits with 2
// and leaves neither the image nor its temporary; the mkisofs front shares the
// write.
TEST_F(ImageCommandTest, ASourceChangedAfterThePlanIsRefusedAndNothingIsLeft) {
#ifndef VIDEODVD_SWAP_PRELOAD
  GTEST_SKIP() << "the preloaded library that changes a source is built on ELF systems only";
#else
  const std::string secret = "SECRET-SECRET-42";
  fs::create_symlink(fs::path(VIDEODVD_BINARY_DIR) / "tools" / "videodvd", Scratch() / "mkisofs");
  struct Case {
    const char* what;
    bool mkisofs;
    // The shell command that changes the folder `dvd`, with `stage` a folder beside it.
    std::function<std::string(const fs::path& dvd, const fs::path& stage)> change;
    // The library's sentence after "<dvd>".
    std::function<std::string(const fs::path& dvd)> sentence;
  };
  const auto notes = [](const fs::path& dvd) { return (dvd / "AUDIO_TS" / "NOTES.TXT").string(); };
  const auto behindLink = [notes](const fs::path& dvd) {
    return "The way to the file \"" + notes(dvd) +
           "\" (for \"/AUDIO_TS/NOTES.TXT\") now passes through a symbolic link that was not there when the folder "
           "was loaded";
  };
  const auto swapFile = [this](const fs::path& dvd, const fs::path& stage) {
    return "ln -s " + ShellQuote(Out("secret.txt").string()) + " " + ShellQuote((stage / "NOTES.TXT").string()) +
           " && mv -T " + ShellQuote((stage / "NOTES.TXT").string()) + " " +
           ShellQuote((dvd / "AUDIO_TS" / "NOTES.TXT").string());
  };
  const std::vector<Case> cases = {
      {"a file of AUDIO_TS swapped for a link", false, swapFile, behindLink},
      {"AUDIO_TS swapped for a link to a folder", false,
       [this](const fs::path& dvd, const fs::path& stage) {
         return "mv " + ShellQuote((dvd / "AUDIO_TS").string()) + " " + ShellQuote((stage / "AUDIO_TS").string()) +
                " && ln -s " + ShellQuote(Out("decoy").string()) + " " + ShellQuote((dvd / "AUDIO_TS").string());
       },
       behindLink},
      {"an information file rewritten in place, its time put back", false,
       [](const fs::path& dvd, const fs::path& stage) {
         const std::string ifo = ShellQuote((dvd / "VIDEO_TS" / "VTS_01_0.IFO").string());
         const std::string time = ShellQuote((stage / "time").string());
         return "touch -r " + ifo + " " + time + " && printf '\\377' | dd of=" + ifo +
                " bs=1 seek=199 conv=notrunc status=none && touch -r " + time + " " + ifo;
       },
       [](const fs::path& dvd) {
         return "The file \"" + (dvd / "VIDEO_TS" / "VTS_01_0.IFO").string() +
                "\" (for \"/VIDEO_TS/VTS_01_0.IFO\") no longer holds the bytes the disc was laid out from (the first "
                "difference is at byte 199)";
       }},
      {"a title file rewritten in place", false,
       [](const fs::path& dvd, const fs::path&) {
         return "printf 'other video' | dd of=" + ShellQuote((dvd / "VIDEO_TS" / "VTS_01_1.VOB").string()) +
                " bs=1 seek=4096 conv=notrunc status=none";
       },
       [](const fs::path& dvd) {
         return "The file \"" + (dvd / "VIDEO_TS" / "VTS_01_1.VOB").string() +
                "\" (for \"/VIDEO_TS/VTS_01_1.VOB\") was modified while the image was written";
       }},
      {"a file of AUDIO_TS swapped for a link, through the mkisofs front", true, swapFile, behindLink},
  };
  std::ofstream(Out("secret.txt"), std::ios::binary) << secret;
  fs::create_directory(Out("decoy"));
  std::ofstream(Out("decoy") / "NOTES.TXT", std::ios::binary) << secret;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dvd = Copy("pal-menu", "dvd" + std::to_string(run));
    const fs::path stage = Scratch() / ("stage" + std::to_string(run));
    const fs::path images = Scratch() / ("images" + std::to_string(run++));
    fs::create_directories(stage);
    fs::create_directories(images);
    fs::create_directories(dvd / "AUDIO_TS");
    std::ofstream(dvd / "AUDIO_TS" / "NOTES.TXT", std::ios::binary) << "public notes....";
    // Written an hour ago, so that a rewrite now gives it another time.
    const fs::path vob = dvd / "VIDEO_TS" / "VTS_01_1.VOB";
    fs::last_write_time(vob, fs::last_write_time(vob) - std::chrono::hours(1));
    const fs::path iso = images / "disc.iso";
    const std::string tool =
        c.mkisofs ? ShellQuote((Scratch() / "mkisofs").string()) + " -dvd-video -o " + ShellQuote(iso.string()) + " " +
                        ShellQuote(dvd.string())
                  : ToolPath() + " image " + ShellQuote(dvd.string()) + " -o " + ShellQuote(iso.string());
    // The sanitizers' run-time library need not come first when a test library is preloaded.
    const ImageRun result = Bash(
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 SOURCE_DATE_EPOCH=1700000000 "
        "VIDEODVD_SWAP_WHEN_CREATING_IN=" +
            ShellQuote(images.string()) + " VIDEODVD_SWAP_COMMAND=" + ShellQuote(c.change(dvd, stage)) +
            " LD_PRELOAD=" + ShellQuote(VIDEODVD_SWAP_PRELOAD) + " " + tool,
        Scratch());
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("videodvd: cannot write '" + iso.string() + "': " + c.sentence(dvd) + "\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(OtherEntries(images, {}), std::vector<std::string>{}) << "the image or its temporary is left";
  }
#endif
}

}  // namespace
