// The videodvd tool run as a user runs it: a subprocess on real DVD-Video folders
// made by ffmpeg and dvdauthor, and on copies of them broken one way each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using ToolRun = tooltest::Outcome;
using nlohmann::json;
using tooltest::Quote;
using tooltest::ReadAll;

// Runs the built tool with `args`; stdout and stderr are captured separately.
ToolRun Tool(const std::vector<std::string>& args) {
  static testsupport::TempDir scratch;
  static int counter = 0;
  const fs::path out = scratch / ("out" + std::to_string(counter));
  const fs::path err = scratch / ("err" + std::to_string(counter++));
  std::string command = Quote(std::string(VIDEODVD_BINARY_DIR) + "/tools/videodvd");
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

std::uint32_t Be32(const std::string& bytes, std::size_t offset) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset))) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + 1))) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + 2))) << 8) |
         static_cast<unsigned char>(bytes.at(offset + 3));
}

std::string TitleSetFile(int n, const char* suffix) {
  char name[32];
  std::snprintf(name, sizeof name, "VTS_%02d_%s", n, suffix);
  return name;
}

// Where the information files of the folder say each file starts, read here on
// their own, independently of the library and the tool: file name => sector.
std::map<std::string, std::uint64_t> NamedStarts(const fs::path& videoTs) {
  std::map<std::string, std::uint64_t> starts;
  const std::string vmgi = ReadAll(videoTs / "VIDEO_TS.IFO");
  const auto sectorsOf = [&](const std::string& name) { return fs::file_size(videoTs / name) / 2048; };
  starts["VIDEO_TS.IFO"] = 0;
  if (Be32(vmgi, 0xC0) != 0) starts["VIDEO_TS.VOB"] = Be32(vmgi, 0xC0);
  starts["VIDEO_TS.BUP"] = Be32(vmgi, 0x0C) + 1 - sectorsOf("VIDEO_TS.BUP");
  const std::size_t ttSrpt = std::size_t{Be32(vmgi, 0xC4)} * 2048;
  const unsigned titles =
      (static_cast<unsigned char>(vmgi.at(ttSrpt)) << 8) | static_cast<unsigned char>(vmgi.at(ttSrpt + 1));
  std::vector<std::uint32_t> titleSetStarts;
  for (unsigned t = 0; t < titles; ++t) titleSetStarts.push_back(Be32(vmgi, ttSrpt + 8 + 12 * t + 8));
  std::sort(titleSetStarts.begin(), titleSetStarts.end());
  titleSetStarts.erase(std::unique(titleSetStarts.begin(), titleSetStarts.end()), titleSetStarts.end());
  for (std::size_t i = 0; i < titleSetStarts.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const std::uint64_t start = titleSetStarts[i];
    const std::string vtsi = ReadAll(videoTs / TitleSetFile(n, "0.IFO"));
    starts[TitleSetFile(n, "0.IFO")] = start;
    if (Be32(vtsi, 0xC0) != 0) starts[TitleSetFile(n, "0.VOB")] = start + Be32(vtsi, 0xC0);
    starts[TitleSetFile(n, "1.VOB")] = start + Be32(vtsi, 0xC4);
    starts[TitleSetFile(n, "0.BUP")] = start + Be32(vtsi, 0x0C) + 1 - sectorsOf(TitleSetFile(n, "0.BUP"));
  }
  return starts;
}

class ToolTest : public ::testing::Test {
 protected:
  static fs::path Sample(const std::string& variant) {
    std::string why;
    const fs::path folder = testsupport::SampleFolder(variant, &why);
    if (folder.empty()) {
      ADD_FAILURE() << "no sample: " << why;
    }
    return folder;
  }
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v dvdauthor >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "real DVD-Video samples skipped: ffmpeg or dvdauthor is not installed";
    }
  }
  // A copy of a sample folder in this test's temporary folder, to break.
  fs::path Copy(const std::string& variant) {
    const fs::path copy = temp_ / variant;
    fs::copy(Sample(variant), copy, fs::copy_options::recursive);
    return copy;
  }
  testsupport::TempDir temp_;
};

TEST_F(ToolTest, CheckAcceptsRealFolders) {
  for (const char* variant : {"pal-menu", "pal-nomenu", "ntsc-menu"}) {
    SCOPED_TRACE(variant);
    const ToolRun run = Tool({"check", Sample(variant).string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("valid DVD-Video: 2 title sets, ", 0), 0u) << run.out;
  }
  // The menu-less disc declares a video manager of 32 sectors for a 3-sector
  // information file: the gap is filled after VIDEO_TS.IFO.
  EXPECT_EQ(Tool({"check", Sample("pal-nomenu").string()}).out,
            "valid DVD-Video: 2 title sets, 8 files, 26 filler sectors\n");
}

TEST_F(ToolTest, PlanJsonPutsEveryFileWhereTheInformationFilesSay) {
  for (const char* variant : {"pal-menu", "pal-nomenu", "ntsc-nomenu"}) {
    SCOPED_TRACE(variant);
    const fs::path folder = Sample(variant);
    const ToolRun run = Tool({"plan", folder.string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json plan = json::parse(run.out);
    EXPECT_EQ(plan["folder"], folder.string());
    EXPECT_EQ(plan["ok"], true);
    EXPECT_EQ(plan["error"]["code"], 117440512);
    EXPECT_EQ(plan["error"]["name"], "NoError");
    EXPECT_TRUE(plan["warnings"].empty());

    // Pre-order: the root first, each folder before its children; starts are
    // running sums of the sectors before an item inside VIDEO_TS.
    const json& items = plan["items"];
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0]["type"], "folder");
    std::map<std::string, std::uint64_t> starts;
    std::uint64_t next = 0;
    bool inVideoTs = false;
    for (const json& item : items) {
      const bool child = item["path"].is_null() || item["path"].get<std::string>().rfind("/VIDEO_TS/", 0) == 0;
      if (item["path"] == "/VIDEO_TS")
        inVideoTs = true;
      else if (inVideoTs && !child)
        inVideoTs = false;
      EXPECT_EQ(item["sectors"], (item["bytes"].get<std::uint64_t>() + 2047) / 2048);
      if (inVideoTs && child) {
        ASSERT_TRUE(item["start"].is_number()) << item.dump();
        EXPECT_EQ(item["start"], next) << item.dump();
        next += item["sectors"].get<std::uint64_t>();
        if (item["type"] == "file") starts[item["path"].get<std::string>().substr(10)] = item["start"];
      } else {
        EXPECT_TRUE(item["start"].is_null()) << item.dump();
      }
      if (item["type"] == "filler") {
        EXPECT_TRUE(item["path"].is_null());
      }
    }
    const auto named = NamedStarts(folder / "VIDEO_TS");
    ASSERT_GE(named.size(), 6u);
    for (const auto& [name, sector] : named) {
      ASSERT_TRUE(starts.count(name)) << name;
      EXPECT_EQ(starts[name], sector) << name;
    }
  }
}

// File names are bytes on POSIX systems, read as UTF-8: a folder named outside
// ASCII is checked and planned like the same folder under a plain name.
TEST_F(ToolTest, FolderNamesOutsideAsciiAreCheckedAndPlannedAlike) {
  const fs::path plain = Copy("pal-menu");
  const ToolRun wantCheck = Tool({"check", plain.string()});
  ASSERT_EQ(wantCheck.status, 0) << wantCheck.err;
  const ToolRun wantPlan = Tool({"plan", plain.string(), "--json"});
  ASSERT_EQ(wantPlan.status, 0) << wantPlan.err;
  for (const char* name : {u8"w\u00e9", u8"\u0424\u0438\u043b\u044c\u043c", u8"\u6620\u753b"}) {
    SCOPED_TRACE(name);
    const fs::path folder = temp_ / name;
    fs::copy(Sample("pal-menu"), folder, fs::copy_options::recursive);
    const ToolRun check = Tool({"check", folder.u8string()});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.out, wantCheck.out);
    const ToolRun plan = Tool({"plan", folder.u8string(), "--json"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    const json got = json::parse(plan.out);
    EXPECT_EQ(got["folder"], folder.u8string());
    EXPECT_EQ(got["items"], json::parse(wantPlan.out)["items"]);
  }
}

TEST_F(ToolTest, PlanOutputIsStable) {
  const fs::path folder = Sample("pal-menu");
  const ToolRun first = Tool({"plan", folder.string(), "--json"});
  const ToolRun second = Tool({"plan", folder.string(), "--json"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  const ToolRun table = Tool({"plan", folder.string()});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("/VIDEO_TS/VTS_02_0.BUP"), std::string::npos) << table.out;
}

struct Breakage {
  const char* variant;
  const char* what;
  void (*apply)(const fs::path& videoTs);
  const char* error;     // "Name (0x...)" as the tool prints it
  const char* sentence;  // part of the sentence that names the file and the check
};

void Append(const fs::path& file, std::size_t bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(bytes, '\0');
}

const Breakage kBreakages[] = {
    {"pal-menu", "VIDEO_TS in lower case", [](const fs::path& v) { fs::rename(v, v.parent_path() / "video_ts"); },
     "InvalidStructure (0x07000001)", "there is no VIDEO_TS folder"},
    {"pal-menu", "VIDEO_TS.BUP missing", [](const fs::path& v) { fs::remove(v / "VIDEO_TS.BUP"); },
     "InvalidStructure (0x07000001)", "VIDEO_TS.BUP is missing"},
    {"pal-menu", "backup copy one sector longer", [](const fs::path& v) { Append(v / "VIDEO_TS.BUP", 2048); },
     "VideoManagerSizeError (0x07000002)", "VIDEO_TS.BUP is 7 sectors long, but VIDEO_TS.IFO is 6"},
    {"pal-menu", "menu shorter than a sector", [](const fs::path& v) { fs::resize_file(v / "VIDEO_TS.VOB", 1000); },
     "VideoManagerMenuEmpty (0x07000003)", "VIDEO_TS.VOB holds no whole sector (1000 bytes)"},
    {"pal-menu", "menu named but missing", [](const fs::path& v) { fs::remove(v / "VIDEO_TS.VOB"); },
     "VideoManagerMenuMismatch (0x07000004)", "VIDEO_TS.IFO names a menu, but VIDEO_TS.VOB is missing"},
    {"pal-menu", "title set backup missing", [](const fs::path& v) { fs::remove(v / "VTS_02_0.BUP"); },
     "TitleSetNotFound (0x07000005)", "VTS_02_0.BUP is missing or cannot be opened (title set 2 of 2)"},
    {"pal-menu", "title set backup longer", [](const fs::path& v) { Append(v / "VTS_01_0.BUP", 2048); },
     "TitleSetSizeError (0x07000006)", "VTS_01_0.BUP is 10 sectors long, but VTS_01_0.IFO is 9 (title set 1 of 2)"},
    {"pal-menu", "no title video", [](const fs::path& v) { fs::remove(v / "VTS_01_1.VOB"); },
     "TitleSetVideoError (0x07000008)", "VTS_01_1.VOB to VTS_01_9.VOB hold no whole sector (title set 1 of 2)"},
    {"pal-menu", "a folder where the title file belongs",
     [](const fs::path& v) {
       fs::remove(v / "VTS_01_1.VOB");
       fs::create_directory(v / "VTS_01_1.VOB");
     },
     "TitleSetVideoError (0x07000008)",
     "VTS_01_1.VOB is a folder, not a file, and no other title file holds a whole sector (title set 1 of 2)"},
    {"pal-menu", "title set menu named but missing", [](const fs::path& v) { fs::remove(v / "VTS_02_0.VOB"); },
     "TitleSetMenuMismatch (0x07000009)", "VTS_02_0.IFO names a menu, but VTS_02_0.VOB is missing (title set 2 of 2)"},
    {"pal-menu", "title search table cut off", [](const fs::path& v) { fs::resize_file(v / "VIDEO_TS.IFO", 2048); },
     "TitleSearchTableError (0x0700000A)", "title search pointer table"},
};

TEST_F(ToolTest, RefusedFoldersNameTheErrorTheFileAndTheCheck) {
  for (const Breakage& b : kBreakages) {
    SCOPED_TRACE(b.what);
    const fs::path folder = Copy(b.variant);
    b.apply(folder / "VIDEO_TS");
    const ToolRun check = Tool({"check", folder.string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "");
    EXPECT_NE(check.err.find(b.error), std::string::npos) << check.err;
    EXPECT_NE(check.err.find(b.sentence), std::string::npos) << check.err;

    // The JSON form carries the same code and the copied tree as the library left it.
    const ToolRun plan = Tool({"plan", folder.string(), "--json"});
    EXPECT_EQ(plan.status, 1);
    const json parsed = json::parse(plan.out);
    EXPECT_EQ(parsed["ok"], false);
    EXPECT_EQ(std::string(b.error).find(parsed["error"]["name"].get<std::string>() + " ("), 0u);
    EXPECT_FALSE(parsed["items"].empty());
    for (const json& item : parsed["items"]) EXPECT_NE(item["type"], "filler");
    fs::remove_all(folder);
  }
}

TEST_F(ToolTest, PartialSectorFileIsAWarningAndAnErrorWithStrict) {
  const fs::path folder = Copy("pal-menu");
  // 100 bytes more: still counted as 463 whole sectors by the layout, but
  // written as 464, so everything after it moves by one sector.
  Append(folder / "VIDEO_TS" / "VTS_01_1.VOB", 100);
  // image writes it only with --force: check calls it no valid folder.
  const ToolRun check = Tool({"check", folder.string()});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.err.find("warning: VTS_01_0.BUP will start at sector 581, VTS_01_0.IFO names 580 "
                           "(VTS_01_1.VOB is 948324 bytes, not a whole number of sectors)"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("videodvd: refused: files will not start where the information files name them (image "
                           "--force writes it all the same)\n"),
            std::string::npos)
      << check.err;
  EXPECT_EQ(Tool({"check", folder.string(), "--strict"}).status, 1);
  const json plan = json::parse(Tool({"plan", folder.string(), "--json"}).out);
  EXPECT_EQ(plan["ok"], true);
  ASSERT_GE(plan["warnings"].size(), 2u);  // VTS_01_0.BUP and everything of title set 2
}

// Discs the layout accepts but a player cannot play: check warns and refuses
// them, and image writes nothing without --force.
TEST_F(ToolTest, DiscsAPlayerCannotPlayAreWarnedAboutAndRefusedWithStrict) {
  // `check` is the library's check name, which check prints beside the
  // sentence; where `verifyStatus` is not -1, verify of the image written
  // with --force names the same check and exits with it.
  struct Fault {
    const char* what;
    std::function<void(const fs::path&)> apply;
    const char* warning;
    const char* check;
    int verifyStatus = -1;
  };
  const Fault faults[] = {
      {"two title sets' starts swapped", [](const fs::path& d) { testsupport::SwapTitleSetStarts(d); },
       "warning: title 1 of VIDEO_TS.IFO names title set 1 at sector 589, but VTS_01_0.IFO lies at sector 60",
       "title-pointer"},
      {"a title of title set 99", [](const fs::path& d) { testsupport::SetTitleSetNumber(d, 1, 99); },
       "warning: title 1 of VIDEO_TS.IFO names title set 99, but the disc has 2 title sets", "title-pointer"},
      {"a middle title file deleted", [](const fs::path& d) { testsupport::DropMiddleTitleFile(d, 1); },
       "warning: VOBU 8 of VTS_01_0.IFO starts at sector 334 of the title video, but VTS_01_1.VOB to VTS_01_9.VOB "
       "hold 309 sectors",
       "vobu-outside-video"},
      {"a menu cut short", [](const fs::path& d) { testsupport::ResizeVideoTsFile(d, "VTS_02_0.VOB", 10 * 2048); },
       "warning: cell 1 of VTS_02_0.IFO's menu ends at sector 47 of the menu video, but VTS_02_0.VOB holds 10 sectors",
       "cell-outside-video"},
      {"a lower-case copy of a title file",
       [](const fs::path& d) { fs::copy_file(d / "VIDEO_TS" / "VTS_01_1.VOB", d / "VIDEO_TS" / "vts_01_1.vob"); },
       "warning: vts_01_1.vob in VIDEO_TS is no DVD-Video file, but disc readers can take it for VTS_01_1.VOB",
       "ambiguous-name"},
      {"an emptied menu", [](const fs::path& d) { testsupport::ResizeVideoTsFile(d, "VTS_01_0.VOB", 0); },
       "warning: VTS_01_0.VOB holds no whole sector (0 bytes), but VTS_01_0.IFO names a menu", "menu-empty"},
      {"a backup copy with one byte changed",
       [](const fs::path& d) { testsupport::OverwriteVideoTsBytes(d, "VTS_01_0.BUP", 1000, "\x55"); },
       "warning: VTS_01_0.BUP differs from VTS_01_0.IFO from byte 1000: a player that falls back on the backup copy "
       "reads another disc",
       "backup-differs", 1},
      {"the first VOBU without its navigation pack",
       [](const fs::path& d) { testsupport::OverwriteVideoTsBytes(d, "VTS_01_1.VOB", 0, std::string(4, '\0')); },
       "warning: entry 1 of VTS_01_0.IFO's title VOBU address map names sector 0, which holds no navigation pack",
       "navigation-pack", 1},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    const fs::path folder = temp_ / ("fault-" + std::to_string(&fault - faults));
    testsupport::CopySample(Sample("pal-menu"), folder);
    fault.apply(folder);
    const ToolRun check = Tool({"check", folder.string()});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.err.find(fault.warning), std::string::npos) << check.err;
    EXPECT_NE(check.err.find(std::string(" [") + fault.check + "]\n"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("videodvd: refused: a player may not play this disc (image --force writes it all the "
                             "same)\n"),
              std::string::npos)
        << check.err;
    EXPECT_EQ(Tool({"check", folder.string(), "--strict"}).status, 1);
    const ToolRun image = Tool({"image", folder.string(), "-o", (temp_ / "fault.iso").string()});
    EXPECT_EQ(image.status, 1);
    EXPECT_NE(image.err.find("no image written: a player may not play this disc"), std::string::npos) << image.err;
    EXPECT_FALSE(fs::exists(temp_ / "fault.iso"));
    if (fault.verifyStatus < 0) continue;
    // The image of the same folder: verify applies the same rule under the same name.
    const fs::path iso = temp_ / "forced.iso";
    ASSERT_EQ(Tool({"image", "--force", folder.string(), "-o", iso.string()}).status, 0);
    const ToolRun verify = Tool({"verify", iso.string()});
    EXPECT_EQ(verify.status, fault.verifyStatus) << verify.out;
    EXPECT_NE(verify.out.find(std::string("error: ")), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find(std::string(" [") + fault.check + "]"), std::string::npos) << verify.out;
    fs::remove(iso);
  }
}

// A title set file that VIDEO_TS.IFO does not list is no title set: the count
// is the video manager's, and the stray file is a finding of its own.
TEST_F(ToolTest, AStrayTitleSetFileIsNoTitleSetButAFinding) {
  const fs::path folder = Copy("pal-menu");
  fs::copy_file(folder / "VIDEO_TS" / "VTS_01_0.IFO", folder / "VIDEO_TS" / "VTS_05_0.IFO");
  const ToolRun check = Tool({"check", folder.string()});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "valid DVD-Video: 2 title sets, 12 files, 0 filler sectors\n");
  EXPECT_NE(check.err.find("videodvd: warning: VTS_05_0.IFO in VIDEO_TS belongs to title set 5, but VIDEO_TS.IFO "
                           "lists 2 title sets [stray-title-set-file]\n"),
            std::string::npos)
      << check.err;
  EXPECT_EQ(Tool({"check", folder.string(), "--strict"}).status, 1);
}

// A second VIDEO_TS or AUDIO_TS in the root, its name differing only in case,
// cannot be told from the one the disc uses by a reader that ignores case:
// check and verify warn under the same check, --strict refuses, and image
// writes it only with --force, as for such a name in VIDEO_TS. A lone
// audio_ts is no duplicate.
TEST_F(ToolTest, ARootNameThatDiffersFromVideoTsOnlyInCaseIsWarnedAboutAndRefusedWithStrict) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> apply;
    std::string warning;  // "" when there is none
    const char* file;     // the image path verify names
  };
  const Case cases[] = {
      {"a folder video_ts beside VIDEO_TS",
       [](const fs::path& d) {
         fs::create_directory(d / "video_ts");
         fs::copy_file(d / "VIDEO_TS" / "VIDEO_TS.IFO", d / "video_ts" / "VIDEO_TS.IFO");
       },
       "the folder video_ts in the root differs from VIDEO_TS only in case: disc readers ignore case and cannot "
       "tell the two apart",
       "/video_ts"},
      {"a file Video_TS beside VIDEO_TS", [](const fs::path& d) { std::ofstream(d / "Video_TS") << "not a folder"; },
       "the file Video_TS in the root differs from VIDEO_TS only in case: disc readers ignore case and cannot tell "
       "the two apart",
       "/Video_TS"},
      {"a folder audio_ts beside AUDIO_TS", [](const fs::path& d) { fs::create_directory(d / "audio_ts"); },
       "the folder audio_ts in the root differs from AUDIO_TS only in case: disc readers ignore case and cannot "
       "tell the two apart",
       "/audio_ts"},
      {"a lone audio_ts", [](const fs::path& d) { fs::rename(d / "AUDIO_TS", d / "audio_ts"); }, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = temp_ / ("root-" + std::to_string(&c - cases));
    testsupport::CopySample(Sample("pal-menu"), folder);
    c.apply(folder);
    const std::size_t entries =
        static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    if (!c.warning.empty() && entries != 3)
      GTEST_SKIP() << "this file system does not hold names that differ only in case";
    const bool found = !c.warning.empty();
    const std::string line = "videodvd: warning: " + c.warning + " [ambiguous-name]\n";
    const std::string refused =
        "videodvd: refused: a player may not play this disc (image --force writes it all the "
        "same)\n";
    const ToolRun check = Tool({"check", folder.string()});
    EXPECT_EQ(check.status, found ? 1 : 0) << check.err;
    EXPECT_EQ(check.err, found ? line + refused : "");
    const ToolRun strict = Tool({"check", "--strict", folder.string()});
    EXPECT_EQ(strict.status, found ? 1 : 0) << strict.err;
    EXPECT_EQ(strict.err, found ? line + refused : "");

    const fs::path iso = temp_ / "root.iso";
    const ToolRun image = Tool({"image", folder.string(), "-o", iso.string()});
    EXPECT_EQ(image.status, found ? 1 : 0) << image.err;
    EXPECT_EQ(image.err.find("no image written: a player may not play this disc") != std::string::npos, found)
        << image.err;
    EXPECT_EQ(fs::exists(iso), !found);
    ASSERT_EQ(Tool({"image", "--force", folder.string(), "-o", iso.string()}).status, 0);
    const ToolRun verify = Tool({"verify", iso.string()});
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_EQ(verify.out.find("warning: " + c.warning + " [ambiguous-name]\n") != std::string::npos, found)
        << verify.out;
    EXPECT_EQ(Tool({"verify", "--strict", iso.string()}).status, found ? 1 : 0);
    const json report = json::parse(Tool({"verify", "--json", iso.string()}).out);
    std::vector<std::string> named;
    for (const json& f : report["findings"])
      named.push_back(f["severity"].get<std::string>() + " " + f["check"].get<std::string>() + " " +
                      (f["file"].is_null() ? "-" : f["file"].get<std::string>()));
    EXPECT_EQ(named, found ? std::vector<std::string>{std::string("warning ambiguous-name ") + c.file}
                           : std::vector<std::string>{});
    fs::remove(iso);
  }
}

// Four bytes can ask for a terabyte of filler: check refuses the disc for the
// medium, single- or dual-layer, as image does.
TEST_F(ToolTest, AFillerLargerThanAnyDiscIsRefused) {
  const fs::path folder = Copy("pal-menu");
  for (const char* name : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
    std::fstream file(folder / "VIDEO_TS" / name, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0x0C);
    file.write("\x20\x00\x00\x00", 4);  // vts_last_sector 0x20000000
  }
  const ToolRun check = Tool({"check", folder.string()});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.err.find("videodvd: refused: the image ("), std::string::npos) << check.err;
  EXPECT_NE(check.err.find(" bytes) will not fit a DVD-5 (4,700,372,992 bytes)"), std::string::npos) << check.err;
  const ToolRun dual = Tool({"check", folder.string(), "--media", "dvd9"});
  EXPECT_EQ(dual.status, 1);
  EXPECT_NE(dual.err.find(" bytes) will not fit a DVD-9 (8,547,991,552 bytes)"), std::string::npos) << dual.err;
}

// A sparse information file of 5 GiB whose VOBU map claims 4 GiB: refused at
// once, and the message says the tables ask for too much, not that the file is short.
TEST_F(ToolTest, AnInformationFileAskingForGigabytesIsRefusedForWhatItAsks) {
  const fs::path folder = Copy("pal-menu");
  std::error_code error;
  for (const char* name : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
    const fs::path path = folder / "VIDEO_TS" / name;
    std::string bytes = ReadAll(path);
    const std::size_t map = std::size_t{Be32(bytes, 0xE4)} * 2048;  // vts_vobu_admap_sector
    bytes.replace(map, 4, "\xff\xff\xff\xff");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::resize_file(path, std::uintmax_t{5} << 30, error);
  }
  if (error) GTEST_SKIP() << "this file system holds no sparse file of 5 GiB";
  const ToolRun check = Tool({"check", folder.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find("TitleSetSizeError (0x07000006)\n  VTS_02_0.IFO: its tables ask for more reading than "
                           "the file can justify (title set 2 of 2)"),
            std::string::npos)
      << check.err;
}

// A folder that cannot be read is refused naming the entry that stops it, and
// why: also when links are followed out of it on request.
TEST_F(ToolTest, AnUnreadableFolderIsRefusedNamingTheEntry) {
  const fs::path decoy = temp_ / "decoy-fifo";
  ASSERT_EQ(::mkfifo(decoy.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string said;      // by check
    std::string followed;  // by image and size --follow-links
  } cases[] = {
      {"a dangling link", [](const fs::path& a) { fs::create_symlink(a / "nowhere", a / "dangling"); },
       "dangling\" leads to nothing", "Cannot follow the symbolic link \"" + (temp_ / "a dangling link").string()},
      {"a FIFO", [](const fs::path& a) { ASSERT_EQ(::mkfifo((a / "fifo").c_str(), 0600), 0); },
       "fifo\" is neither a file nor a folder", "fifo\" is neither a file nor a folder"},
      {"a loop of links",
       [](const fs::path& a) {
         fs::create_symlink(a / "loop2", a / "loop1");
         fs::create_symlink(a / "loop1", a / "loop2");
       },
       "loop1\" leads to nothing", "Cannot follow the symbolic link \"" + (temp_ / "a loop of links").string()},
      {"a link to a FIFO", [&decoy](const fs::path& a) { fs::create_symlink(decoy, a / "pipe"); },
       "pipe\" leads to \"" + decoy.string() + "\", outside the folder",
       "pipe\" leads to \"" + decoy.string() + "\", which is neither a file nor a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = temp_ / c.what;
    testsupport::CopySample(Sample("pal-menu"), folder);
    c.make(folder / "AUDIO_TS");
    const ToolRun check = Tool({"check", folder.string()});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.err.find("cannot read folder '" + folder.string() + "': "), std::string::npos) << check.err;
    EXPECT_NE(check.err.find(c.said), std::string::npos) << check.err;
    const json plan = json::parse(Tool({"plan", folder.string(), "--json"}).out);
    EXPECT_NE(plan["message"].get<std::string>().find(c.said), std::string::npos);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"image", folder.string(), "-o", (temp_ / "x.iso").string(), "--follow-links"},
          {"size", folder.string(), "--follow-links"}}) {
      SCOPED_TRACE(args[0]);
      const ToolRun followed = Tool(args);
      EXPECT_EQ(followed.status, 2);
      EXPECT_NE(followed.err.find("cannot read folder '" + folder.string() + "': "), std::string::npos) << followed.err;
      EXPECT_NE(followed.err.find(c.followed), std::string::npos) << followed.err;
    }
  }
}

// A stray file before VIDEO_TS.IFO takes sectors, but the information files
// count from VIDEO_TS.IFO: no false warning, and the plan starts there too.
TEST_F(ToolTest, StartsCountFromVideoTsIfoWhateverLiesBeforeIt) {
  const fs::path folder = Copy("pal-menu");
  std::ofstream(folder / "VIDEO_TS" / "AUDIO_TS.IFO", std::ios::binary) << std::string(4096, '\0');
  const ToolRun check = Tool({"check", folder.string(), "--strict"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
  const json plan = json::parse(Tool({"plan", folder.string(), "--json"}).out);
  std::map<std::string, std::int64_t> starts;
  for (const json& item : plan["items"])
    if (!item["start"].is_null() && !item["path"].is_null()) starts[item["path"]] = item["start"];
  EXPECT_EQ(starts["/VIDEO_TS/AUDIO_TS.IFO"], -2);
  EXPECT_EQ(starts["/VIDEO_TS/VIDEO_TS.IFO"], 0);
  EXPECT_EQ(starts["/VIDEO_TS/VTS_02_0.IFO"], 589);
  EXPECT_EQ(Tool({"image", folder.string(), "-o", (temp_ / "stray.iso").string()}).status, 0);
}

// A sparse title file of 2^32 sectors is refused as too large, not laid out
// with its length cut to 32 bits.
TEST_F(ToolTest, AFileOfTwoToTheThirtyTwoSectorsIsRefused) {
  const fs::path folder = Copy("pal-menu");
  std::error_code error;
  fs::resize_file(folder / "VIDEO_TS" / "VTS_02_1.VOB", std::uintmax_t{1} << 43, error);
  if (error) GTEST_SKIP() << "this file system holds no sparse file of 8 TiB";
  const ToolRun check = Tool({"check", folder.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find("TitleSetSizeError (0x07000006)\n  VTS_02_1.VOB is 8796093022208 bytes, more sectors "
                           "than a sector number can count (at most 4398046511103 bytes) (title set 2 of 2)"),
            std::string::npos)
      << check.err;
  // The plan table keeps its columns apart for numbers wider than them.
  EXPECT_NE(Tool({"plan", folder.string()}).out.find("       646 4294967296 8796093022208  /VIDEO_TS/VTS_02_1.VOB\n"),
            std::string::npos);
}

// check plans the image too: a folder that image would refuse is not passed.
TEST_F(ToolTest, CheckRefusesWhatTheImageWriterRefusesWithTheSameSentence) {
  const fs::path folder = Copy("pal-menu");
  std::error_code error;
  std::ofstream(folder / "AUDIO_TS" / "big.bin", std::ios::binary).close();
  fs::resize_file(folder / "AUDIO_TS" / "big.bin", std::uintmax_t{5} << 30, error);
  if (error) GTEST_SKIP() << "this file system holds no sparse file of 5 GiB";
  const std::string sentence =
      "The file \"/AUDIO_TS/big.bin\" is 5,368,709,120 bytes; files of 4 GiB and more are not supported";
  const ToolRun check = Tool({"check", folder.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "");
  EXPECT_NE(check.err.find("cannot be written as a disc image: " + sentence), std::string::npos) << check.err;
  const json plan = json::parse(Tool({"plan", folder.string(), "--json"}).out);
  EXPECT_EQ(plan["ok"], true);
  EXPECT_NE(plan["image"]["error"].get<std::string>().find(sentence), std::string::npos);
  const ToolRun image = Tool({"image", folder.string(), "-o", (temp_ / "big.iso").string()});
  EXPECT_NE(image.status, 0);
  EXPECT_NE(image.err.find(sentence), std::string::npos) << image.err;
  // The valid folder plans an image of the size that image then writes.
  const fs::path valid = Sample("pal-menu");
  const json planned = json::parse(Tool({"plan", valid.string(), "--json"}).out);
  ASSERT_EQ(Tool({"image", valid.string(), "-o", (temp_ / "valid.iso").string()}).status, 0);
  EXPECT_EQ(planned["image"]["bytes"], fs::file_size(temp_ / "valid.iso"));
}

// plan --json prints exactly one object whatever happens, and exits as check does.
TEST_F(ToolTest, PlanJsonIsOneObjectAndExitsAsCheckDoes) {
  const fs::path unreadable = Copy("pal-menu");
  fs::create_symlink(temp_ / "nowhere", unreadable / "AUDIO_TS" / "dangling");
  for (const fs::path& folder : {temp_ / "missing", unreadable, Sample("pal-menu")}) {
    SCOPED_TRACE(folder.string());
    const ToolRun plan = Tool({"plan", folder.string(), "--json"});
    const ToolRun check = Tool({"check", folder.string()});
    EXPECT_EQ(plan.status, check.status);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(plan.out)) << plan.out;
    EXPECT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["ok"], check.status == 0);
    if (check.status != 0) {
      EXPECT_FALSE(parsed["message"].get<std::string>().empty());
    }
  }
  EXPECT_EQ(Tool({"check", (temp_ / "missing").string()}).status, 2);
  EXPECT_EQ(Tool({"check", unreadable.string()}).status, 2);
}

// Control characters in names are shown as escapes: a newline in a name starts
// no new row of the plan table, and the map stays well-formed XML.
TEST_F(ToolTest, ControlCharactersInNamesAreEscaped) {
  const fs::path folder = temp_ / "bad\x01name";
  testsupport::CopySample(Sample("pal-menu"), folder);
  std::ofstream(folder / "AUDIO_TS" / "new\nline", std::ios::binary).close();
  std::ofstream(folder / "AUDIO_TS" / "tab\tand\x7f", std::ios::binary).close();
  const ToolRun plan = Tool({"plan", folder.string()});
  EXPECT_EQ(plan.out.find("\nline"), std::string::npos) << plan.out;
  for (const char* shown : {"/AUDIO_TS/new\\nline\n", "/AUDIO_TS/tab\\tand\\x7f\n"})
    EXPECT_NE(plan.out.find(shown), std::string::npos) << shown << " in\n" << plan.out;
  // On POSIX a control character is a name's own: the disc under it is valid.
  EXPECT_EQ(plan.status, 0) << plan.err;
  // A message that names such a folder escapes it.
  fs::create_directory(temp_ /
                       "bad\x01"
                       "empty");
  const ToolRun refused = Tool({"plan", (temp_ / "bad\x01"
                                                 "empty")
                                            .string()});
  EXPECT_NE(refused.status, 0);
  EXPECT_EQ(refused.err.find('\x01'), std::string::npos);
  EXPECT_NE(refused.err.find("bad\\x01empty"), std::string::npos) << refused.err;
  // JSON keeps the names exactly, escaped its own way.
  const json parsed = json::parse(Tool({"plan", folder.string(), "--json"}).out);
  EXPECT_EQ(parsed["folder"], folder.string());

  const fs::path svg = temp_ / "control.svg";
  Tool({"map", folder.string(), "-o", svg.string()});
  ASSERT_TRUE(fs::exists(svg));
  EXPECT_EQ(ReadAll(svg).find('\x01'), std::string::npos);
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(std::system(("xmllint --noout " + Quote(svg.string())).c_str()), 0);
}

// What check --strict passes, image writes: over the real samples, a stray
// file before VIDEO_TS.IFO, and every broken copy of the refusal table.
TEST_F(ToolTest, WhatStrictCheckPassesImageWrites) {
  std::vector<fs::path> folders;
  for (const char* variant : {"pal-menu", "ntsc-menu", "pal-nomenu", "ntsc-nomenu"}) folders.push_back(Sample(variant));
  const fs::path stray = temp_ / "stray";
  testsupport::CopySample(Sample("pal-menu"), stray);
  std::ofstream(stray / "VIDEO_TS" / "AUDIO_TS.IFO", std::ios::binary) << std::string(4096, '\0');
  folders.push_back(stray);
  for (const Breakage& b : kBreakages) {
    const fs::path folder = temp_ / ("broken-" + std::to_string(&b - kBreakages));
    testsupport::CopySample(Sample(b.variant), folder);
    b.apply(folder / "VIDEO_TS");
    folders.push_back(folder);
  }
  int passed = 0;
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    if (Tool({"check", folder.string(), "--strict"}).status != 0) continue;
    ++passed;
    const fs::path iso = temp_ / "strict.iso";
    const ToolRun image = Tool({"image", folder.string(), "-o", iso.string()});
    EXPECT_EQ(image.status, 0) << image.err;
    EXPECT_TRUE(fs::exists(iso));
    fs::remove(iso);
  }
  EXPECT_EQ(passed, 5);  // the four samples and the stray file
}

TEST_F(ToolTest, MapIsAnSvgThatRenders) {
  const fs::path svg = temp_ / "map.svg";
  const ToolRun run = Tool({"map", Sample("pal-nomenu").string(), "-o", svg.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadAll(svg);
  for (const char* label : {"Video manager", "Title set 1", "Title set 2", "VIDEO_TS.IFO", "VTS_02_1.VOB", "filler"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout " + Quote(svg.string())).c_str()), 0);
  }
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "rsvg-convert is not installed (apt-get install librsvg2-bin): the SVG was not rendered";
  }
  const fs::path png = temp_ / "map.png";
  ASSERT_EQ(std::system(("rsvg-convert -o " + Quote(png.string()) + " " + Quote(svg.string())).c_str()), 0);
  const std::string bytes = ReadAll(png);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// map -o - writes the picture to standard output, as image writes an image
// there, and no file named "-".
TEST_F(ToolTest, MapToStandardOutputIsThePictureItWritesToAFile) {
  const fs::path folder = Sample("pal-nomenu");
  const fs::path svg = temp_ / "map.svg";
  ASSERT_EQ(Tool({"map", folder.string(), "-o", svg.string()}).status, 0);
  const fs::path here = temp_ / "here";
  fs::create_directory(here);
  const tooltest::Outcome piped = tooltest::RunBash(
      "cd " + Quote(here.string()) + " && " + tooltest::ToolCommand() + " map " + Quote(folder.string()) + " -o -",
      temp_ / "piped.out", temp_ / "piped.err");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "videodvd: wrote standard output\n");
  EXPECT_EQ(piped.out, ReadAll(svg));
  EXPECT_TRUE(fs::is_empty(here)) << "a file was written in the current folder";
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
  const char* stream;  // "out" or "err"
  std::string text;
};

TEST(ToolUsageTest, FlagsAndExitStatus) {
  testsupport::TempDir temp;
  const std::string missing = (temp / "missing").string();
  const UsageCase cases[] = {
      {{}, 2, "err", "no command given"},
      {{"--help"}, 0, "out", "Usage: videodvd COMMAND FOLDER"},
      {{"--version"}, 0, "out", "videodvd " VIDEODVD_CONFIGURED_VERSION},
      {{"erase", temp.path().string()}, 2, "err", "unknown command 'erase'"},
      {{"check"}, 2, "err", "check needs a FOLDER"},
      {{"check", temp.path().string(), "--force"}, 2, "err", "unknown option '--force' for check"},
      {{"map", temp.path().string()}, 2, "err", "map needs -o FILE.svg"},
      {{"check", missing}, 2, "err", "cannot read folder '" + missing + "': no such folder"},
      {{"plan", missing, "--json"}, 2, "err", "no such folder"},
      {{"check", temp.path().string()}, 1, "err", "InvalidStructure (0x07000001)"},
  };
  for (const UsageCase& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status);
    const std::string& stream = std::string(c.stream) == "out" ? run.out : run.err;
    EXPECT_NE(stream.find(c.text), std::string::npos) << stream;
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos);
  }
}

// The version is the one CMake configured from project(VERSION), and the whole output.
TEST(ToolUsageTest, VersionIsTheProjectVersion) {
  const ToolRun run = Tool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("videodvd ") + VIDEODVD_CONFIGURED_VERSION + "\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
