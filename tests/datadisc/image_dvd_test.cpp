// The image writer on real DVD-Video folders made by ffmpeg and dvdauthor
// (scripts/make-sample-dvd.sh), as they are and with filler gaps: the image
// must read back through the peers a player and a computer use (libdvdread,
// isoinfo of genisoimage), and every sector that the information files name
// must hold what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "datadisc/writer/ImageWriter.h"
#include "support/DvdreadCheck.h"
#include "support/ImageCheck.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::datadisc::ImageNode;
using testsupport::Be16;
using testsupport::Be32;
using testsupport::CheckPlayerSectors;
using testsupport::ParsedImage;
using testsupport::PutBe32;
using testsupport::ShiftTitleSets;
using testsupport::ShiftTitleVobs;
using testsupport::TempDir;

constexpr std::uint32_t kSector = 2048;

bool HaveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the sample folder `variant` below `dir`; empty path (and a reason) when the tools are missing.
fs::path MakeSample(const TempDir& dir, const std::string& variant, std::string* reason) {
  if (VIDEODVD_TARGET_WINDOWS) {
    // std::system runs cmd.exe there; the sample script and the peers are POSIX programs.
    *reason = "the sample folder is made, and read back, by POSIX programs run through a shell";
    return {};
  }
  if (!HaveTool("ffmpeg") || !HaveTool("dvdauthor")) {
    *reason = "ffmpeg and dvdauthor are needed to make a DVD-Video folder";
    return {};
  }
  const fs::path out = dir / ("sample-" + variant);
  const std::string command = std::string("\"") + VIDEODVD_SOURCE_DIR + "/scripts/make-sample-dvd.sh\" \"" +
                              out.string() + "\" " + variant + " >\"" + (dir / "make.log").string() + "\" 2>&1";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "make-sample-dvd.sh failed:\n" << Slurp(dir / "make.log");
    return {};
  }
  return out / "VIDEO_TS";
}

std::uint32_t SectorsOf(const fs::path& path) {
  return fs::exists(path) ? static_cast<std::uint32_t>((fs::file_size(path) + kSector - 1) / kSector) : 0;
}

// The VIDEO_TS files in disc order (video manager, then per title set IFO,
// menu VOB, title VOBs, BUP), each followed by the filler that makes the next
// file start where the information files say: what the layout engine
// computes, worked out here from the IFOs for this test's own purpose.
ImageNode DiscTree(const fs::path& videoTs) {
  const std::vector<std::uint8_t> vmg = testsupport::ReadWholeFile(videoTs / "VIDEO_TS.IFO");
  const std::size_t table = static_cast<std::size_t>(Be32(vmg, 0xC4)) * kSector;
  std::map<int, std::uint32_t> starts;
  for (std::uint16_t t = 0; t < Be16(vmg, table); ++t) {
    starts[vmg[table + 8 + 12u * t + 6]] = Be32(vmg, table + 8 + 12u * t + 8);
  }
  ImageNode folder = ImageNode::Folder("VIDEO_TS");
  std::uint32_t position = 0;  // sectors from VIDEO_TS.IFO
  auto add = [&](const std::string& name) {
    const fs::path path = videoTs / name;
    if (!fs::exists(path)) return;
    folder.children.push_back(ImageNode::DiskFile(name, path.u8string(), fs::file_size(path)));
    position += SectorsOf(path);
  };
  auto fillTo = [&](std::uint32_t target) {
    ASSERT_GE(target, position) << "the sample's files overlap what its IFOs say";
    if (target > position) folder.children.push_back(ImageNode::Filler(target - position));
    position = target;
  };
  add("VIDEO_TS.IFO");
  add("VIDEO_TS.VOB");
  add("VIDEO_TS.BUP");
  for (const auto& [number, start] : starts) {
    fillTo(start);
    char base[16];
    std::snprintf(base, sizeof(base), "VTS_%02d_", number);
    const std::vector<std::uint8_t> vts = testsupport::ReadWholeFile(videoTs / (std::string(base) + "0.IFO"));
    add(std::string(base) + "0.IFO");
    add(std::string(base) + "0.VOB");
    fillTo(start + Be32(vts, 0xC4));
    for (int part = 1; part <= 9; ++part) add(std::string(base) + std::to_string(part) + ".VOB");
    add(std::string(base) + "0.BUP");
  }
  return ImageNode::Folder("", {ImageNode::Folder("AUDIO_TS"), folder});
}

// isoinfo's listing ("[ sector 00]  NAME;1") of one side, as path -> (sector, size).
std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> IsoinfoListing(const fs::path& image, bool joliet,
                                                                              const TempDir& dir) {
  const fs::path out = dir / "isoinfo.txt";
  const std::string command = std::string("isoinfo ") + (joliet ? "-J " : "") + "-l -i \"" + image.string() + "\" >\"" +
                              out.string() + "\" 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << Slurp(out);
  std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> files;
  std::istringstream lines(Slurp(out));
  std::string line, folder;
  const std::regex heading("^Directory listing of (.*)$");
  const std::regex file("^-\\S+\\s+\\d+\\s+\\d+\\s+\\d+\\s+(\\d+) .*\\[\\s*(\\d+) \\d+\\]  (.*?) ?$");
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, heading)) {
      folder = match[1];
    } else if (std::regex_match(line, match, file)) {
      files[folder + std::string(match[3])] = {static_cast<std::uint32_t>(std::stoul(match[2])), std::stoull(match[1])};
    }
  }
  return files;
}

TEST(ImageDvdTest, SampleFoldersAndGapVariantsReadBackThroughThePeers) {
  struct Case {
    const char* variant;
    std::uint32_t vmgGap;  // filler after VIDEO_TS.BUP
    std::uint32_t vtsGap;  // filler before the title VOBs of title set 1
  };
  const std::vector<Case> cases = {
      {"pal-menu", 0, 0}, {"ntsc-nomenu", 0, 0}, {"pal-menu", 7, 21}, {"ntsc-nomenu", 16, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " gaps " + std::to_string(c.vmgGap) + "/" + std::to_string(c.vtsGap));
    TempDir dir;
    std::string reason;
    const fs::path videoTs = MakeSample(dir, c.variant, &reason);
    if (!reason.empty()) GTEST_SKIP() << reason;
    ASSERT_FALSE(videoTs.empty());
    if (c.vmgGap > 0) ShiftTitleSets(videoTs, 1, c.vmgGap);
    if (c.vtsGap > 0) {
      ShiftTitleVobs(videoTs, 1, c.vtsGap);
      ShiftTitleSets(videoTs, 2, c.vtsGap);
    }
    const ImageNode root = DiscTree(videoTs);
    std::size_t fillerCount = 0;
    for (const ImageNode& node : root.children[1].children) fillerCount += node.kind == ImageNode::Kind::kFiller;
    if (c.vmgGap > 0 || c.vtsGap > 0) {
      EXPECT_GE(fillerCount, 2u);
    }
    quarn::datadisc::ImageOptions options;
    options.destination = (dir / "disc.iso").u8string();
    options.volumeLabel = "SAMPLE";
    options.timestamp = 1700000000;
    quarn::datadisc::ImageResult result;
    ASSERT_TRUE(WriteDiscImage(root, options, &result)) << result.message;

    const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(dir / "disc.iso");
    const ParsedImage parsed = testsupport::ParseImage(image);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    CheckPlayerSectors(image, parsed);

    if (HaveTool("isoinfo")) {
      for (bool joliet : {false, true}) {
        const auto listing = IsoinfoListing(dir / "disc.iso", joliet, dir);
        std::size_t files = 0;
        for (const auto& [path, extent] : parsed.udf) {
          if (extent.isFolder) continue;
          ++files;
          const std::string isoPath = path + ";1";  // isoinfo shows the version on both sides
          auto found = listing.find(isoPath);
          ASSERT_NE(found, listing.end()) << "isoinfo " << (joliet ? "-J " : "") << "does not list " << isoPath;
          EXPECT_EQ(found->second.first, extent.sector) << isoPath;
          EXPECT_EQ(found->second.second, extent.size) << isoPath;
        }
        EXPECT_EQ(listing.size(), files);
      }
    } else {
      std::printf("isoinfo not found (genisoimage package): ISO 9660 peer check skipped\n");
    }
    if (HaveTool("udfinfo")) {
      // udftools' own reader of the UDF side: revision, closed integrity, counts.
      const fs::path out = dir / "udfinfo.txt";
      ASSERT_EQ(std::system(("udfinfo \"" + (dir / "disc.iso").string() + "\" >\"" + out.string() + "\" 2>&1").c_str()),
                0)
          << Slurp(out);
      const std::string info = Slurp(out);
      std::size_t files = 0;
      for (const auto& [path, extent] : parsed.udf) files += extent.isFolder ? 0 : 1;
      for (const std::string& line :
           {std::string("udfrev=1.02"), std::string("integrity=closed"), std::string("accesstype=readonly"),
            std::string("lvid=SAMPLE"), "numfiles=" + std::to_string(files), std::string("numdirs=3")}) {
        EXPECT_NE(info.find(line + "\n"), std::string::npos) << line << " missing in:\n" << info;
      }
    }
#if VIDEODVD_HAVE_DVDREAD
    testsupport::CheckWithLibdvdread(dir / "disc.iso", videoTs);
#else
    std::printf("libdvdread not found at configure time: libdvdread peer check skipped\n");
#endif
  }
}

}  // namespace
