// The exit statuses as one table for every command: each outcome (a valid
// folder, a refused one, one too large for the medium, one that image writes
// only with --force, one with a file the image cannot hold, one with a source
// that cannot be read or whose reading fails, a usage error) gives the same status whichever command
// meets it; every --json prints exactly one object on every outcome; and check
// calls a folder valid exactly when image writes it under the same options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kOk = 0, kRefused = 1, kUsage = 2;

// One folder of the table: how it is made from a copy of pal-menu, and the
// status every command gives for it.
struct FolderCase {
  const char* what;
  std::function<void(const fs::path& folder, const fs::path& outside)> make;
  int status;
};

void Append(const fs::path& file, std::size_t bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(bytes, '\0');
}

// A sparse file: its size costs no disk.
void Sparse(const fs::path& file, std::uintmax_t bytes) {
  std::ofstream{file};
  fs::resize_file(file, bytes);
}

const std::vector<FolderCase>& FolderCases() {
  static const std::vector<FolderCase> cases = {
      {"a valid folder", [](const fs::path&, const fs::path&) {}, kOk},
      {"no VIDEO_TS.IFO", [](const fs::path& d, const fs::path&) { fs::remove(d / "VIDEO_TS" / "VIDEO_TS.IFO"); },
       kRefused},
      // Two files of 2.4 GiB: each one the image holds, together more than a DVD-5.
      {"too large for a DVD-5",
       [](const fs::path& d, const fs::path&) {
         Sparse(d / "AUDIO_TS" / "part1.bin", std::uintmax_t{2400} << 20);
         Sparse(d / "AUDIO_TS" / "part2.bin", std::uintmax_t{2400} << 20);
       },
       kRefused},
      {"a file of 4 GiB",
       [](const fs::path& d, const fs::path&) { Sparse(d / "AUDIO_TS" / "big.bin", std::uintmax_t{4} << 30); },
       kRefused},
      // Everything after the title video moves by a sector: image writes it only with --force.
      {"files that will not start where the information files name them",
       [](const fs::path& d, const fs::path&) { Append(d / "VIDEO_TS" / "VTS_01_1.VOB", 100); }, kRefused},
      {"a link that leads to nothing",
       [](const fs::path& d, const fs::path& outside) {
         fs::create_symlink(outside / "gone.bin", d / "AUDIO_TS" / "gone.bin");
       },
       kUsage},
      {"a FIFO among the files",
       [](const fs::path& d, const fs::path&) { ASSERT_EQ(::mkfifo((d / "AUDIO_TS" / "pipe").c_str(), 0600), 0); },
       kUsage},
  };
  return cases;
}

class ExitStatusTest : public testsupport::SampleFolderTest {
 protected:
  // The folder of `c`, made once per test under a name of its own.
  fs::path Folder(const FolderCase& c) {
    const fs::path folder = temp_ / ("folder-" + std::to_string(&c - FolderCases().data()));
    if (fs::exists(folder)) return folder;
    testsupport::CopySample(Sample("pal-menu"), folder);
    fs::create_directories(temp_ / "outside");
    c.make(folder, temp_ / "outside");
    return folder;
  }

  // `prefix` goes ahead of the command (the variables of a preloaded library).
  tooltest::Outcome Tool(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = prefix + tooltest::ToolCommand();
    for (const std::string& arg : args) command += " " + tooltest::Quote(arg);
    return tooltest::RunBash(command, temp_ / "out", temp_ / "err");
  }

  // The command lines run on `folder`: every command, those with --json too.
  std::vector<std::vector<std::string>> Commands(const fs::path& folder) const {
    const std::string f = folder.string();
    return {{"check", f},
            {"check", f, "--json"},
            {"plan", f},
            {"plan", f, "--json"},
            {"map", f, "-o", (temp_ / "map.svg").string()},
            {"size", f},
            {"size", f, "--json"},
            {"image", f, "-o", (temp_ / "disc.iso").string()}};
  }

  static std::string Shown(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    return shown;
  }

  testsupport::TempDir temp_;
};

// Each outcome has one status, whichever command meets it; a usage error has 2.
TEST_F(ExitStatusTest, EveryCommandGivesTheStatusOfTheOutcome) {
  for (const FolderCase& c : FolderCases()) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Folder(c);
    for (const std::vector<std::string>& args : Commands(folder)) {
      SCOPED_TRACE(Shown(args));
      const tooltest::Outcome run = Tool(args);
      EXPECT_EQ(run.status, c.status) << run.err;
    }
  }
  const fs::path valid = Folder(FolderCases().front());
  for (std::vector<std::string> args : Commands(valid)) {
    args.insert(args.end(), {"--media", "dvd10"});
    SCOPED_TRACE(Shown(args));
    EXPECT_EQ(Tool(args).status, kUsage);
  }

  // verify: an image without errors, one with them, what is no image, what is not there.
  const fs::path good = temp_ / "good.iso", forced = temp_ / "forced.iso";
  ASSERT_EQ(Tool({"image", valid.string(), "-o", good.string()}).status, kOk);
  ASSERT_EQ(Tool({"image", Folder(FolderCases()[4]).string(), "-o", forced.string(), "--force"}).status, kOk);
  const struct {
    std::vector<std::string> args;
    int status;
  } images[] = {
      {{"verify", good.string()}, kOk},
      {{"verify", forced.string()}, kRefused},
      {{"verify", (valid / "VIDEO_TS" / "VIDEO_TS.IFO").string()}, kUsage},
      {{"verify", (temp_ / "missing.iso").string()}, kUsage},
      {{"verify", good.string(), "--media", "dvd10"}, kUsage},
  };
  for (const auto& v : images) {
    for (const bool json : {false, true}) {
      std::vector<std::string> args = v.args;
      if (json) args.push_back("--json");
      SCOPED_TRACE(Shown(args));
      EXPECT_EQ(Tool(args).status, v.status);
    }
  }
}

// A file of the folder that opens but whose reading fails (a damaged disc, a
// failing drive: support/shim/FailReads.cpp makes its reads fail with EIO) is
// what cannot be read, whichever command reads it and whichever part of the
// layout reads it: status 2, and the system's reason said.
TEST_F(ExitStatusTest, AFileThatFailsToBeReadGivesStatus2) {
#ifndef VIDEODVD_FAIL_READS_LIBRARY
  GTEST_SKIP() << "reads are made to fail through LD_PRELOAD, which this system's build does not offer";
#else
  const fs::path folder = Folder(FolderCases().front());
  const auto failing = [](const fs::path& file, const std::string& ranges) {
    // A sanitizer's run-time wants to be loaded first; the shim goes ahead of it.
    return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" VIDEODVD_FAIL_READS_FILE=" +
           tooltest::Quote(file.string()) + " VIDEODVD_FAIL_READS_RANGES=" + ranges +
           " LD_PRELOAD=" + tooltest::Quote(VIDEODVD_FAIL_READS_LIBRARY) + " ";
  };
  const char* const files[] = {
      "VIDEO_TS.IFO",  // the video manager's tables
      "VTS_01_0.IFO",  // a title set's tables
      "VTS_01_1.VOB",  // a title video's first VOBU, read for its navigation pack
      "VIDEO_TS.VOB",  // the video manager's menu, read likewise
  };
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string prefix = failing(folder / "VIDEO_TS" / name, "0-2048");
    for (const std::vector<std::string>& args : Commands(folder)) {
      SCOPED_TRACE(Shown(args));
      const tooltest::Outcome run = Tool(args, prefix);
      EXPECT_EQ(run.status, kUsage) << run.out << run.err;
      // The reason, on stderr, or in the JSON object's message.
      const std::string told = args.back() == "--json" ? json::parse(run.out).value("message", "") : run.err;
      EXPECT_NE(told.find("cannot read folder '" + folder.string() + "': " + name + " could not be read"),
                std::string::npos)
          << run.out << run.err;
      EXPECT_NE(told.find("Input/output error"), std::string::npos) << run.out << run.err;
    }
  }
  // The layout reads only the first sector of each VOBU; image copies the rest
  // and finds the failure there.
  const tooltest::Outcome copied = Tool({"image", folder.string(), "-o", (temp_ / "copied.iso").string()},
                                        failing(folder / "VIDEO_TS" / "VTS_01_1.VOB", "4096-6144"));
  EXPECT_EQ(copied.status, kUsage) << copied.err;
  EXPECT_NE(copied.err.find("VTS_01_1.VOB"), std::string::npos) << copied.err;
  EXPECT_NE(copied.err.find("Input/output error"), std::string::npos) << copied.err;
  // A small file is read whole in one read, straight into the image's buffer:
  // its failure is told as the large file's is, whether it fails at its
  // first byte or after some of it was read.
  const fs::path notes = folder / "NOTES.TXT";
  {
    std::ofstream out(notes, std::ios::binary);
    out << std::string(5000, 'n');
  }
  for (const char* ranges : {"0-2048", "4096-5000"}) {
    SCOPED_TRACE(ranges);
    const tooltest::Outcome small =
        Tool({"image", folder.string(), "-o", (temp_ / "small.iso").string()}, failing(notes, ranges));
    EXPECT_EQ(small.status, kUsage) << small.err;
    EXPECT_NE(small.err.find("NOTES.TXT"), std::string::npos) << small.err;
    EXPECT_NE(small.err.find("Input/output error"), std::string::npos) << small.err;
    EXPECT_FALSE(fs::exists(temp_ / "small.iso"));
  }
  // Its read ends early, as when the file is cut while it is read: the image
  // is refused, the file named as changed.
  const tooltest::Outcome cut = Tool({"image", folder.string(), "-o", (temp_ / "small.iso").string()},
                                     "VIDEODVD_FAIL_READS_AS=eof " + failing(notes, "4096-5000"));
  EXPECT_NE(cut.status, kOk) << cut.err;
  EXPECT_NE(cut.err.find("NOTES.TXT"), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("shorter"), std::string::npos) << cut.err;
  EXPECT_FALSE(fs::exists(temp_ / "small.iso"));
  fs::remove(notes);
  // Read without failures, the same folder is valid: the statuses above came from the failed reads.
  EXPECT_EQ(Tool({"check", folder.string()}).status, kOk);
#endif
}

// Whatever the outcome, a program that asked for JSON reads one object from
// stdout, on one line; check's, verify's and size's say their status.
TEST_F(ExitStatusTest, EveryJsonPrintsExactlyOneObject) {
  std::vector<std::vector<std::string>> runs;
  for (const FolderCase& c : FolderCases()) {
    const std::string f = Folder(c).string();
    for (const char* command : {"check", "plan", "size"}) runs.push_back({command, f, "--json"});
  }
  const std::string valid = Folder(FolderCases().front()).string();
  const std::string missing = (temp_ / "missing").string();
  for (const char* command : {"check", "plan", "size"}) {
    runs.push_back({command, missing, "--json"});
    runs.push_back({command, valid, "--json", "--media", "dvd10"});
    runs.push_back({command, valid, "--json", "--no-such-option"});
  }
  const fs::path good = temp_ / "good.iso", forced = temp_ / "forced.iso";
  ASSERT_EQ(Tool({"image", valid, "-o", good.string()}).status, kOk);
  ASSERT_EQ(Tool({"image", Folder(FolderCases()[4]).string(), "-o", forced.string(), "--force"}).status, kOk);
  runs.push_back({"verify", good.string(), "--json"});
  runs.push_back({"verify", forced.string(), "--json"});
  runs.push_back({"verify", (Folder(FolderCases().front()) / "VIDEO_TS" / "VIDEO_TS.IFO").string(), "--json"});
  runs.push_back({"verify", missing, "--json"});
  runs.push_back({"verify", good.string(), "--json", "--media", "dvd10"});
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(Shown(args));
    const tooltest::Outcome run = Tool(args);
    ASSERT_FALSE(run.out.empty()) << run.err;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    json object;
    ASSERT_NO_THROW(object = json::parse(run.out)) << run.out;
    ASSERT_TRUE(object.is_object()) << run.out;
    // plan's "ok" is the layout's: a folder laid out may still be one image refuses.
    const bool ok = object.contains("ok") ? object.at("ok").get<bool>() : !object.at("sectors").is_null();
    if (args[0] == "plan") {
      EXPECT_TRUE(ok || run.status != kOk) << run.out;
    } else {
      EXPECT_EQ(ok, run.status == kOk) << run.out;
    }
    if (object.contains("exit")) {
      EXPECT_EQ(object.at("exit").get<int>(), run.status) << run.out;
    }
    // Every status of check and verify is said; size's when it refuses.
    if (args[0] == "verify") {
      EXPECT_TRUE(object.contains("exit")) << run.out;
    }
    // check counts the video sectors it read for the navigation packs of a folder it laid out.
    if (args[0] == "check" && object.contains("title_sets")) {
      ASSERT_TRUE(object.contains("navigation_packs")) << run.out;
      EXPECT_EQ(object.at("navigation_packs").is_null(), object.at("title_sets").is_null()) << run.out;
      if (!object.at("navigation_packs").is_null()) {
        EXPECT_GT(object.at("navigation_packs").get<std::uint64_t>(), 0u) << run.out;
      }
    }
    // check and size say why they refused.
    if (args[0] == "check" || (args[0] == "size" && run.status != kOk)) {
      EXPECT_TRUE(object.contains("exit")) << run.out;
      EXPECT_EQ(object.value("message", json()).is_string(), run.status != kOk) << run.out;
    }
  }
}

// check calls a folder valid exactly when image writes it, under the same
// options: the medium and its layer 0, links out of the folder, lower-case names.
TEST_F(ExitStatusTest, CheckAgreesWithImage) {
  struct Options {
    const char* what;
    std::vector<std::string> args;
  };
  const std::vector<Options> options = {
      {"the defaults", {}},
      {"a DVD+R DL", {"--media", "dvd+r-dl"}},
      {"a DVD+R DL whose layer 0 holds less than half", {"--media", "dvd+r-dl", "--layer0-sectors", "600"}},
      {"a DVD+R DL whose layer 0 holds three quarters", {"--media", "dvd+r-dl", "--layer0-sectors", "1209"}},
      {"--follow-links", {"--follow-links"}},
      {"--uppercase", {"--uppercase"}},
      {"--exclude-junk", {"--exclude-junk"}},
  };
  std::vector<fs::path> folders;
  for (const FolderCase& c : FolderCases()) {
    // A folder too large for a DVD-5 would be written in full on a DVD+R DL.
    if (c.status == kRefused && std::string(c.what) == "too large for a DVD-5") continue;
    folders.push_back(Folder(c));
  }
  // A title video that lies outside the folder, and a folder under lower-case names.
  const fs::path linked = temp_ / "linked";
  testsupport::CopySample(Sample("pal-menu"), linked);
  fs::create_directories(temp_ / "outside");
  fs::rename(linked / "VIDEO_TS" / "VTS_01_1.VOB", temp_ / "outside" / "VTS_01_1.VOB");
  fs::create_symlink(temp_ / "outside" / "VTS_01_1.VOB", linked / "VIDEO_TS" / "VTS_01_1.VOB");
  folders.push_back(linked);
  const fs::path lower = temp_ / "lower";
  testsupport::CopySample(Sample("pal-menu"), lower);
  for (const fs::directory_entry& entry : fs::directory_iterator(lower / "VIDEO_TS")) {
    std::string name = entry.path().filename().string();
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    fs::rename(entry.path(), lower / "VIDEO_TS" / name);
  }
  fs::rename(lower / "VIDEO_TS", lower / "video_ts");
  folders.push_back(lower);
  // Files that do not belong on the disc: named in a warning, written unless left out.
  const fs::path junk = temp_ / "junk";
  testsupport::CopySample(Sample("pal-menu"), junk);
  std::ofstream(junk / "AUDIO_TS" / "Thumbs.db") << "thumbnails";
  std::ofstream(junk / "VIDEO_TS" / "VTS_01_0.IFO.bak") << "an editor's copy";
  folders.push_back(junk);

  int refusedBoth = 0, writtenBoth = 0;
  for (const fs::path& folder : folders) {
    for (const Options& o : options) {
      SCOPED_TRACE(folder.filename().string() + " with " + o.what);
      std::vector<std::string> check = {"check", folder.string()};
      check.insert(check.end(), o.args.begin(), o.args.end());
      std::vector<std::string> image = {"image", folder.string(), "-o", (temp_ / "agree.iso").string()};
      image.insert(image.end(), o.args.begin(), o.args.end());
      const tooltest::Outcome checked = Tool(check);
      const tooltest::Outcome written = Tool(image);
      EXPECT_EQ(checked.status == kOk, written.status == kOk) << "check: " << checked.err << "image: " << written.err;
      EXPECT_EQ(checked.status, written.status) << "check: " << checked.err << "image: " << written.err;
      (written.status == kOk ? writtenBoth : refusedBoth) += checked.status == written.status ? 1 : 0;
      fs::remove(temp_ / "agree.iso");
    }
  }
  // The table holds both verdicts, not one of them only.
  EXPECT_GT(writtenBoth, 3);
  EXPECT_GT(refusedBoth, 3);
}

}  // namespace
