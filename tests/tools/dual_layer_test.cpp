// Dual-layer discs: the layer break that plan shows, map draws and image
// writes. The rule that judges each cell is pure and runs as a table; the
// rest runs the built tool on real folders made by ffmpeg and dvdauthor, with
// a layer 0 small enough (--layer0-sectors) that the break must fall inside a
// title, and reads the images back with the project's own image reader and
// with libdvdread.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quarn/burner/LayerBreak.h"
#include "support/DvdFolder.h"
#include "support/DvdreadCheck.h"
#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/DualLayer.h"
#include "tools/ToolShell.h"
#include "tools/render/DualLayerText.h"
#include "tools/render/SeamlessFlagText.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quarn::burner::LayerBreakCandidate;
using tooltest::Quote;
using tooltest::ToolCommand;

// Cells at `sector` (from VIDEO_TS.IFO) with `flags`, as the library lists them.
LayerBreakCandidate Cell(std::int64_t sector, std::uint32_t flags) {
  LayerBreakCandidate cell{};
  cell.titleSet = 1;
  cell.title = 1;
  cell.chapter = 1;
  cell.cell = 1;
  cell.sector = sector;
  cell.flags = flags;
  cell.usable = (flags & (quarn::burner::kCellInterleaved | quarn::burner::kCellInAngleBlock)) == 0 ? 1 : 0;
  cell.preferred = cell.usable != 0 && (flags & quarn::burner::kCellSeamless) == 0 ? 1 : 0;
  return cell;
}

TEST(DualLayerTest, EachCellIsJudgedForTheImageAndTheMedium) {
  using namespace quarn::burner;
  // VIDEO_TS.IFO at sector 300, VIDEO_TS.BUP 3 sectors later: a shift of 3 or
  // more would join them in one block. An image of 3,000 sectors, layer 0 of 1,700.
  constexpr std::int64_t kVideoTs = 300, kBackup = 3, kImage = 3000, kLayer0 = 1700;
  const struct {
    const char* what;
    LayerBreakCandidate cell;
    std::int64_t shift, breakSector;
    const char* refusal;  // "" when a break may lie there
  } cases[] = {
      // 300 + 1218 = 1518: 2 sectors to the block at 1520.
      {"a cell a player pauses at", Cell(1218, 0), 2, 1520, ""},
      {"a seamless cell", Cell(1234, kCellSeamless), 2, 1536, ""},
      {"an interleaved cell", Cell(1300, kCellSeamless | kCellInterleaved), 0, 1600, "an interleaved cell"},
      {"a cell of an angle block", Cell(1316, kCellInAngleBlock), 0, 1616, "a cell of an angle block"},
      // 300 + 1245 = 1545: 7 sectors would put VIDEO_TS.IFO into VIDEO_TS.BUP's block.
      {"a shift that joins VIDEO_TS.IFO and VIDEO_TS.BUP", Cell(1245, 0), 7, 1552,
       "moving VIDEO_TS 7 sectors would put VIDEO_TS.IFO and VIDEO_TS.BUP in one 16-sector block"},
      {"past layer 0", Cell(1412, 0), 0, 1712, "layer 0 would hold 1,712 sectors, more than its 1,700"},
      {"layer 1 larger than layer 0", Cell(1092, 0), 0, 1392,
       "layer 1 would hold 1,608 sectors, more than layer 0's 1,392"},
  };
  std::vector<LayerBreakCandidate> cells;
  for (const auto& c : cases) cells.push_back(c.cell);
  const videodvd_tool::LayerBreakPlan plan =
      videodvd_tool::PlanLayerBreak(cells, {}, kVideoTs, kBackup, kImage, kLayer0);
  ASSERT_EQ(plan.candidates.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const videodvd_tool::BreakCandidate& c = plan.candidates[i];
    EXPECT_EQ(c.verdict.shift, cases[i].shift);
    EXPECT_EQ(c.verdict.breakSector, cases[i].breakSector);
    EXPECT_EQ(c.verdict.breakSector % 16, 0);
    EXPECT_EQ(c.verdict.layer1Sectors, kImage + c.verdict.shift - c.verdict.breakSector);
    EXPECT_EQ(videodvd_tool::RefusalText(c.verdict, kLayer0), cases[i].refusal);
    EXPECT_EQ(c.usable(), std::string(cases[i].refusal).empty());
  }
  // The library's rule takes the preferred cell over the later seamless one.
  EXPECT_TRUE(plan.found);
  EXPECT_FALSE(plan.fitsOneLayer);
  EXPECT_EQ(plan.chosen, 0u);
  EXPECT_TRUE(plan.problem.empty());
  EXPECT_EQ(plan.ranking, (std::vector<std::uint32_t>{0, 1}));
  const LayerBreakSectorVerdict at1536 = videodvd_tool::JudgeBreakSector(plan, 1536);
  EXPECT_EQ(at1536.refusal, kBreakSectorUsable);
  EXPECT_EQ(at1536.candidate, 1u);
  const LayerBreakSectorVerdict at1552 = videodvd_tool::JudgeBreakSector(plan, 1552);
  EXPECT_EQ(at1552.refusal, kBreakSectorCellRefused) << "a refused cell's sector";
  EXPECT_EQ(at1552.cellRefusal, kBreakJoinsBackup);
  const LayerBreakSectorVerdict at1530 = videodvd_tool::JudgeBreakSector(plan, 1530);
  ASSERT_EQ(at1530.nearestCount, 2u);
  EXPECT_EQ(at1530.nearest[0], 1u);
  EXPECT_EQ(at1530.nearest[1], 0u);

  // Without the two usable cells nothing may take the break, and the sentence counts why.
  const std::vector<LayerBreakCandidate> refused(cells.begin() + 2, cells.end());
  const videodvd_tool::LayerBreakPlan none =
      videodvd_tool::PlanLayerBreak(refused, {}, kVideoTs, kBackup, kImage, kLayer0);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.problem,
            "no cell of the 5 cells can start layer 1: 2 cells lie in an angle block or interleaved block; 1 cell "
            "leaves layer 1 larger than layer 0; 1 cell lies past the 1,700 sectors of layer 0; 1 cell needs a shift "
            "of VIDEO_TS that puts VIDEO_TS.IFO and VIDEO_TS.BUP in one block");
  // An image that fits layer 0 needs no break.
  EXPECT_TRUE(videodvd_tool::PlanLayerBreak(refused, {}, kVideoTs, kBackup, 1600, kLayer0).fitsOneLayer);
  EXPECT_TRUE(videodvd_tool::PlanLayerBreak(refused, {}, kVideoTs, kBackup, 1600, kLayer0).problem.empty());
}

TEST(DualLayerTest, EachSeamlessFlagFailureHasItsSentence) {
  using namespace quarn::burner;
  const struct {
    SeamlessFlagResult result;
    const char* text;
  } cases[] = {
      {{kSeamlessFlagFailed, kSeamlessFlagUnreadable, 1}, "VTS_03_0.BUP cannot be read"},
      {{kSeamlessFlagFailed, kSeamlessFlagUnreadable, 0}, "VTS_03_0.IFO cannot be read"},
      {{kSeamlessFlagFailed, kSeamlessFlagTooShort, 0},
       "VTS_03_0.IFO is too short to hold the cell's category at byte 4392"},
      {{kSeamlessFlagFailed, kSeamlessFlagCopiesDiffer, 1},
       "VTS_03_0.BUP differs from VTS_03_0.IFO at byte 4392, the break cell's category"},
  };
  for (const auto& c : cases) EXPECT_EQ(videodvd_tool::SeamlessFlagFailureText(c.result, 3, 4392), c.text);
}

class DualLayerToolTest : public testsupport::SampleFolderTest {
 protected:
  // The tool with `args` (each quoted), SOURCE_DATE_EPOCH fixed.
  tooltest::Outcome Tool(const std::vector<std::string>& args) {
    std::string script = "SOURCE_DATE_EPOCH=1700000000 " + ToolCommand();
    for (const std::string& arg : args) script += " " + Quote(arg);
    return tooltest::RunBash(script, temp_ / "out.txt", temp_ / "err.txt");
  }
  json PlanJson(const fs::path& folder, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"plan", folder.string(), "--json"};
    args.insert(args.end(), more.begin(), more.end());
    const tooltest::Outcome run = Tool(args);
    return json::parse(run.out);
  }
  std::int64_t ImageSectors(const fs::path& folder) {
    const tooltest::Outcome run = Tool({"size", folder.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return std::stoll(run.out);
  }
  fs::path Out(const std::string& name) const { return temp_ / name; }

  testsupport::TempDir temp_;
};

// plan --json, size --json and verify --json name the layer-0 capacity
// layer0_capacity and the break break_sector, each once.
TEST_F(DualLayerToolTest, PlanSizeAndVerifyNameTheBreakAlike) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const std::int64_t layer0 = ImageSectors(folder) * 3 / 4;
  const std::vector<std::string> medium = {"--media", "dvd+r-dl", "--layer0-sectors", std::to_string(layer0)};
  const json lb = PlanJson(folder, medium).at("layer_break");
  EXPECT_EQ(lb.at("layer0_capacity"), layer0);
  const json& chosen = lb.at("chosen");
  ASSERT_FALSE(chosen.is_null()) << lb.dump(1);
  const std::int64_t breakSector = chosen.at("break_sector");
  EXPECT_EQ(chosen.count("layer0_sectors"), 0u) << chosen.dump();

  std::vector<std::string> size = {"size", folder.string(), "--json"};
  size.insert(size.end(), medium.begin(), medium.end());
  const tooltest::Outcome sized = Tool(size);
  ASSERT_EQ(sized.status, 0) << sized.err;
  const json sizeJson = json::parse(sized.out);
  EXPECT_EQ(sizeJson.at("layer0_capacity"), layer0);
  EXPECT_EQ(sizeJson.at("break_sector"), breakSector);
  // A single-layer medium has neither.
  const json single = json::parse(Tool({"size", folder.string(), "--json"}).out);
  EXPECT_EQ(single.count("layer0_capacity") + single.count("break_sector"), 0u) << single.dump();

  const fs::path image = Out("vocabulary.iso");
  std::vector<std::string> write = {"image", folder.string(), "-o", image.string()};
  write.insert(write.end(), medium.begin(), medium.end());
  ASSERT_EQ(Tool(write).status, 0);
  const tooltest::Outcome verified = Tool({"verify", image.string(), "--json", "--layer0-sectors",
                                           std::to_string(layer0), "--layer-break", std::to_string(breakSector)});
  ASSERT_EQ(verified.status, 0) << verified.out << verified.err;
  const json verifyBreak = json::parse(verified.out).at("layer_break");
  EXPECT_EQ(verifyBreak.at("layer0_capacity"), layer0);
  EXPECT_EQ(verifyBreak.count("layer0_sectors"), 0u);
  ASSERT_FALSE(verifyBreak.at("candidates").empty());
  EXPECT_EQ(verifyBreak.at("candidates").at(0).at("break_sector"), breakSector);
  EXPECT_EQ(verifyBreak.at("candidates").at(0).count("sector"), 0u);
}

// The image's sector N starts layer 1: a multiple of 16, within the medium's
// rules, the first sector of a cell of the title (a navigation pack), and the
// disc still reads through libdvdread as the folder holds it.
TEST_F(DualLayerToolTest, TheBreakLiesAtACellsFirstSectorOnABlockOfTheWrittenImage) {
  for (const char* variant : {"pal-menu", "ntsc-nomenu"}) {
    SCOPED_TRACE(variant);
    const fs::path folder = Sample(variant);
    if (folder.empty()) continue;
    const std::int64_t layer0 = ImageSectors(folder) * 3 / 4;
    const std::string capacity = std::to_string(layer0);
    const json plan = PlanJson(folder, {"--media", "dvd+r-dl", "--layer0-sectors", capacity});
    const json& lb = plan.at("layer_break");
    ASSERT_FALSE(lb.at("chosen").is_null()) << lb.dump(1);
    EXPECT_EQ(lb.at("layer0_capacity"), layer0);
    EXPECT_FALSE(lb.at("fits_one_layer").get<bool>());
    const json& chosen = lb.at("candidates").at(lb.at("chosen").at("candidate").get<std::size_t>());
    const std::int64_t breakSector = lb.at("chosen").at("break_sector");
    EXPECT_EQ(chosen.at("break_sector"), breakSector);

    const fs::path image = Out(std::string(variant) + ".iso");
    const tooltest::Outcome run =
        Tool({"image", folder.string(), "-o", image.string(), "--media", "dvd+r-dl", "--layer0-sectors", capacity});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("videodvd: layer break at sector " + std::to_string(breakSector) + ": title set "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("videodvd: burn it with: growisofs -dvd-compat -use-the-force-luke=break:" +
                           std::to_string(breakSector) + " -Z /dev/dvd=" + image.string() + "\n"),
              std::string::npos)
        << run.err;

    const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(image);
    const testsupport::ParsedImage parsed = testsupport::ParseImage(bytes);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    const std::int64_t total = parsed.totalSectors;
    // size counts the shift of VIDEO_TS in, as image writes it.
    const tooltest::Outcome size = Tool({"size", folder.string(), "--media", "dvd+r-dl", "--layer0-sectors", capacity});
    EXPECT_EQ(size.out, std::to_string(total) + "\n") << size.err;
    EXPECT_EQ(total, lb.at("image_sectors").get<std::int64_t>() + lb.at("chosen").at("shift").get<std::int64_t>());
    EXPECT_EQ(breakSector % 16, 0);
    EXPECT_LE(total - breakSector, breakSector);
    EXPECT_LE(breakSector, layer0);
    EXPECT_TRUE(testsupport::IsNavigationPack(bytes, static_cast<std::uint64_t>(breakSector)));
    const std::int64_t ifo = parsed.udf.at("/VIDEO_TS/VIDEO_TS.IFO").sector;
    EXPECT_EQ(ifo, lb.at("video_ts_sector").get<std::int64_t>() + lb.at("chosen").at("shift").get<std::int64_t>());
    EXPECT_EQ(breakSector, ifo + chosen.at("cell_sector").get<std::int64_t>());
    // Inside the title video of the cell's title set.
    char name[32];
    std::snprintf(name, sizeof name, "/VIDEO_TS/VTS_%02d_1.VOB", chosen.at("title_set").get<int>());
    const testsupport::ImageExtent& video = parsed.udf.at(name);
    EXPECT_GE(breakSector, video.sector);
    EXPECT_LT(breakSector, static_cast<std::int64_t>(video.sector + video.size / 2048));
    testsupport::CheckPlayerSectors(bytes, parsed);
#if VIDEODVD_HAVE_DVDREAD
    testsupport::CheckWithLibdvdread(image, folder / "VIDEO_TS");
    // libdvdread's own reading of the title set names a cell that starts there.
    dvd_reader_t* dvd = DVDOpen(image.string().c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vts = ifoOpen(dvd, chosen.at("title_set").get<int>());
    ASSERT_NE(vts, nullptr);
    bool cellStartsThere = false;
    for (int p = 0; p < vts->vts_pgcit->nr_of_pgci_srp; ++p) {
      const pgc_t* pgc = vts->vts_pgcit->pgci_srp[p].pgc;
      for (int c = 0; c < pgc->nr_of_cells; ++c)
        cellStartsThere = cellStartsThere || video.sector + pgc->cell_playback[c].first_sector == breakSector;
    }
    EXPECT_TRUE(cellStartsThere);
    ifoClose(vts);
    DVDClose(dvd);
#else
    std::printf("libdvdread not found at configure time: libdvdread peer check skipped\n");
#endif
  }
}

// plan --json's image bytes and size count the shift of VIDEO_TS that the
// layer break asks for, as image writes it; size follows a chosen --layer-break.
TEST_F(DualLayerToolTest, PlanAndSizeCountTheShiftImageWrites) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const std::string capacity = std::to_string(ImageSectors(folder) * 3 / 4);
  const std::vector<std::string> medium = {"--media", "dvd+r-dl", "--layer0-sectors", capacity};
  const json plan = PlanJson(folder, medium);
  const json& lb = plan.at("layer_break");
  ASSERT_FALSE(lb.at("chosen").is_null()) << lb.dump(1);
  ASSERT_GT(lb.at("chosen").at("shift").get<std::int64_t>(), 0) << "the sample's break needs no shift at this layer 0";
  std::vector<std::string> breaks = {"auto"};
  for (const json& c : lb.at("candidates")) {
    if (c.at("usable").get<bool>() && c.at("break_sector") != lb.at("chosen").at("break_sector") &&
        c.at("shift") != lb.at("chosen").at("shift"))
      breaks.push_back(std::to_string(c.at("break_sector").get<std::int64_t>()));
  }
  ASSERT_GE(breaks.size(), 2u) << "the sample has a second usable cell of another shift: " << lb.dump(1);
  for (const std::string& at : breaks) {
    SCOPED_TRACE("--layer-break " + at);
    const fs::path image = Out("shift-" + at + ".iso");
    std::vector<std::string> write = {"image", folder.string(), "-o", image.string(), "--layer-break", at};
    write.insert(write.end(), medium.begin(), medium.end());
    ASSERT_EQ(Tool(write).status, 0);
    const std::uint64_t written = fs::file_size(image);
    if (at == "auto") {
      EXPECT_EQ(plan.at("image").at("bytes").get<std::uint64_t>(), written);
    }
    std::vector<std::string> size = {"size", folder.string(), "--bytes", "--layer-break", at};
    size.insert(size.end(), medium.begin(), medium.end());
    const tooltest::Outcome sized = Tool(size);
    ASSERT_EQ(sized.status, 0) << sized.err;
    EXPECT_EQ(sized.out, std::to_string(written) + "\n");
  }
}

TEST_F(DualLayerToolTest, AGivenSectorMustBeAUsableCandidatesBreak) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const std::string capacity = std::to_string(ImageSectors(folder) * 3 / 4);
  const json lb = PlanJson(folder, {"--media", "dvd+r-dl", "--layer0-sectors", capacity}).at("layer_break");
  const std::int64_t best = lb.at("chosen").at("break_sector");
  std::int64_t other = -1;
  for (const json& c : lb.at("candidates")) {
    if (c.at("usable").get<bool>() && c.at("break_sector") != best) other = c.at("break_sector");
  }
  ASSERT_GE(other, 0) << "the sample has a second usable cell at this layer 0: " << lb.dump(1);

  const tooltest::Outcome taken =
      Tool({"image", folder.string(), "-o", Out("other.iso").string(), "--media", "dvd+r-dl", "--layer0-sectors",
            capacity, "--layer-break", std::to_string(other)});
  ASSERT_EQ(taken.status, 0) << taken.err;
  EXPECT_NE(taken.err.find("break:" + std::to_string(other) + " "), std::string::npos) << taken.err;
  const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(Out("other.iso"));
  EXPECT_TRUE(testsupport::IsNavigationPack(bytes, static_cast<std::uint64_t>(other)));

  for (const std::int64_t refused : {best + 1, best + 16}) {
    SCOPED_TRACE(refused);
    const tooltest::Outcome run =
        Tool({"image", folder.string(), "-o", Out("refused.iso").string(), "--media", "dvd+r-dl", "--layer0-sectors",
              capacity, "--layer-break", std::to_string(refused)});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("videodvd: no layer break at sector "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the nearest usable ones:\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("  --layer-break " + std::to_string(best) + "  (title set "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Out("refused.iso")));
  }
}

// The image's copies of the title set's information file and backup differ
// from the folder's in the break cell's seamless bit alone; the folder stays.
TEST_F(DualLayerToolTest, NonSeamlessBreakClearsExactlyThatBitInTheImagesCopies) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const std::string capacity = std::to_string(ImageSectors(folder) * 3 / 4);
  const json lb = PlanJson(folder, {"--media", "dvd+r-dl", "--layer0-sectors", capacity}).at("layer_break");
  // A seamless cell that may take the break.
  const json* cell = nullptr;
  for (const json& c : lb.at("candidates")) {
    const std::vector<std::string> flags = c.at("flags");
    if (c.at("usable").get<bool>() && std::find(flags.begin(), flags.end(), "seamless") != flags.end()) cell = &c;
  }
  ASSERT_NE(cell, nullptr) << lb.dump(1);
  const std::string sector = std::to_string(cell->at("break_sector").get<std::int64_t>());
  const std::int64_t categoryByte = cell->at("category_byte");
  char base[16];
  std::snprintf(base, sizeof base, "VTS_%02d_0", cell->at("title_set").get<int>());
  std::vector<std::vector<std::uint8_t>> sources;
  for (const char* ext : {".IFO", ".BUP"})
    sources.push_back(testsupport::ReadWholeFile(folder / "VIDEO_TS" / (std::string(base) + ext)));

  const std::vector<std::string> common = {"--media", "dvd+r-dl",      "--layer0-sectors",
                                           capacity,  "--layer-break", sector};
  std::vector<std::string> plainArgs = {"image", folder.string(), "-o", Out("plain.iso").string()};
  plainArgs.insert(plainArgs.end(), common.begin(), common.end());
  std::vector<std::string> clearedArgs = {"image", folder.string(), "-o", Out("cleared.iso").string(),
                                          "--non-seamless-break"};
  clearedArgs.insert(clearedArgs.end(), common.begin(), common.end());
  ASSERT_EQ(Tool(plainArgs).status, 0);
  const tooltest::Outcome cleared = Tool(clearedArgs);
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_NE(cleared.err.find(", not seamless in the image;"), std::string::npos) << cleared.err;

  const std::vector<std::uint8_t> plain = testsupport::ReadWholeFile(Out("plain.iso"));
  const std::vector<std::uint8_t> image = testsupport::ReadWholeFile(Out("cleared.iso"));
  ASSERT_EQ(plain.size(), image.size());
  const testsupport::ParsedImage parsed = testsupport::ParseImage(image);
  ASSERT_TRUE(parsed.errors.empty());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (image[i] != plain[i]) changed.push_back(i);
  }
  ASSERT_EQ(changed.size(), 2u) << "one byte in the IFO and one in the BUP";
  const char* exts[] = {".IFO", ".BUP"};
  for (std::size_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(exts[f]);
    const testsupport::ImageExtent& extent = parsed.udf.at("/VIDEO_TS/" + std::string(base) + exts[f]);
    const std::size_t at = std::size_t{extent.sector} * 2048 + static_cast<std::size_t>(categoryByte);
    EXPECT_EQ(changed[f], at);
    ASSERT_EQ(extent.size, sources[f].size());
    for (std::size_t i = 0; i < sources[f].size(); ++i) {
      const std::uint8_t written = image[std::size_t{extent.sector} * 2048 + i];
      if (i == static_cast<std::size_t>(categoryByte)) {
        EXPECT_EQ(sources[f][i] & quarn::burner::kCellCategorySeamlessBit, quarn::burner::kCellCategorySeamlessBit);
        EXPECT_EQ(written, sources[f][i] & ~quarn::burner::kCellCategorySeamlessBit);
      } else if (written != sources[f][i]) {
        ADD_FAILURE() << "byte " << i << " differs from the folder's";
        break;
      }
    }
    EXPECT_EQ(testsupport::ReadWholeFile(folder / "VIDEO_TS" / (std::string(base) + exts[f])), sources[f])
        << "the folder's file changed";
  }
}

TEST_F(DualLayerToolTest, AnImageThatFitsOneLayerGetsNoBreakAndSingleLayerMediaStayAsTheyWere) {
  const fs::path folder = Sample("pal-nomenu");
  if (folder.empty()) return;
  const tooltest::Outcome text = Tool({"plan", folder.string(), "--media", "dvd+r-dl"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Layer break on a DVD+R DL (layer 0 holds 2,086,912 sectors), image of "), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  none: the image fits layer 0 alone."), std::string::npos) << text.out;
  const json lb = PlanJson(folder, {"--media", "dvd-r-dl"}).at("layer_break");
  EXPECT_TRUE(lb.at("fits_one_layer").get<bool>());
  EXPECT_TRUE(lb.at("chosen").is_null());
  EXPECT_EQ(lb.at("layer0_capacity"), 2085856);
  EXPECT_EQ(lb.at("medium"), "DVD-R DL");

  const tooltest::Outcome image = Tool({"image", folder.string(), "-o", Out("one.iso").string(), "--media", "dvd9"});
  EXPECT_EQ(image.status, 0) << image.err;
  EXPECT_NE(image.err.find("videodvd: note: the image fits layer 0 of a DVD-9 alone: no layer break"),
            std::string::npos)
      << image.err;
  EXPECT_NE(image.err.find("videodvd: burn it with: growisofs -dvd-compat -Z /dev/dvd=" + Out("one.iso").string()),
            std::string::npos)
      << image.err;

  // Single-layer media: the plan as without --media, in text and JSON.
  const tooltest::Outcome bare = Tool({"plan", folder.string()});
  const tooltest::Outcome bareJson = Tool({"plan", folder.string(), "--json"});
  for (const char* medium : {"dvd5", "dvd-r", "dvd+r"}) {
    SCOPED_TRACE(medium);
    const tooltest::Outcome named = Tool({"plan", folder.string(), "--media", medium});
    EXPECT_EQ(named.status, bare.status);
    EXPECT_EQ(named.out, bare.out);
    EXPECT_EQ(named.err, bare.err);
    EXPECT_EQ(Tool({"plan", folder.string(), "--json", "--media", medium}).out, bareJson.out);
  }
  EXPECT_EQ(bare.out.find("Layer break"), std::string::npos);
}

TEST_F(DualLayerToolTest, MapDrawsTheBreakAcrossTheBands) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const std::string capacity = std::to_string(ImageSectors(folder) * 3 / 4);
  const json lb = PlanJson(folder, {"--media", "dvd+r-dl", "--layer0-sectors", capacity}).at("layer_break");
  const std::int64_t breakSector = lb.at("chosen").at("break_sector");
  const tooltest::Outcome run = Tool(
      {"map", folder.string(), "-o", Out("map.svg").string(), "--media", "dvd+r-dl", "--layer0-sectors", capacity});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = tooltest::ReadAll(Out("map.svg"));
  std::string thousands = std::to_string(breakSector);
  for (int i = static_cast<int>(thousands.size()) - 3; i > 0; i -= 3)
    thousands.insert(static_cast<std::size_t>(i), ",");
  EXPECT_NE(svg.find("layer break (red) at sector " + thousands + " of a DVD+R DL: title set "), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"layer-break\"><title>layer break: sector " + thousands), std::string::npos);
  // The bands before the break's are on layer 0 (the video manager at least).
  EXPECT_NE(svg.find("<text class=\"layer\""), std::string::npos);
  EXPECT_NE(svg.find(">layer 0</text>"), std::string::npos);

  const tooltest::Outcome plain = Tool({"map", folder.string(), "-o", Out("plain.svg").string()});
  ASSERT_EQ(plain.status, 0);
  // Nothing but the folder's own name (a build folder may have "layer" in its path) speaks of layers.
  std::string plainSvg = tooltest::ReadAll(Out("plain.svg"));
  for (std::size_t at = plainSvg.find(folder.string()); at != std::string::npos; at = plainSvg.find(folder.string()))
    plainSvg.erase(at, folder.string().size());
  EXPECT_EQ(plainSvg.find("layer"), std::string::npos);
}

// A title set whose only cells lie in an angle block or an interleaved block
// can take no break: plan and image say why, and image writes nothing.
TEST_F(DualLayerToolTest, ADiscWithoutAUsableCellIsRefusedWithTheReason) {
  testsupport::DiscShape disc;
  testsupport::PgcSpec chain;
  chain.cellCount = 4;
  chain.programCount = 2;
  chain.programCells = {1, 4};
  chain.cellCategories = {0x58, 0x98, 0xD8, 0x0C};
  chain.cellStarts = {0, 25, 50, 75};
  disc.titleSets[0].ifo.chains = {chain};
  // Each cell one VOBU.
  disc.titleSets[0].ifo.vobuStarts = {0, 25, 50, 75};
  disc.titleSets[0].ifo.pttTitles = {{testsupport::PttChapter{1, 1}, testsupport::PttChapter{1, 2}}};
  const fs::path folder = testsupport::WriteDiscFolder(testsupport::MakeDiscFiles(disc), temp_ / "angles");
  const std::string capacity = std::to_string(ImageSectors(folder) * 3 / 4);
  const std::string reason =
      "no layer break for a DVD+R DL: no cell of the 4 cells can start layer 1: 4 cells lie in an angle block or "
      "interleaved block";

  const tooltest::Outcome plan = Tool({"plan", folder.string(), "--media", "dvd+r-dl", "--layer0-sectors", capacity});
  EXPECT_EQ(plan.status, 1) << plan.err;
  EXPECT_NE(plan.err.find("videodvd: " + reason + "\n"), std::string::npos) << plan.err;
  const json lb = PlanJson(folder, {"--media", "dvd+r-dl", "--layer0-sectors", capacity}).at("layer_break");
  EXPECT_TRUE(lb.at("chosen").is_null());
  EXPECT_EQ(lb.at("candidates").size(), 4u);

  const tooltest::Outcome image = Tool({"image", folder.string(), "-o", Out("angles.iso").string(), "--media",
                                        "dvd+r-dl", "--layer0-sectors", capacity});
  EXPECT_EQ(image.status, 1) << image.err;
  EXPECT_NE(image.err.find("videodvd: no image written: " + reason), std::string::npos) << image.err;
  EXPECT_FALSE(fs::exists(Out("angles.iso")));
}

// A stream is burnt while it is written: the burner's command line, with the
// break and the stream's size, is on stderr before the first byte reaches
// standard output. The tool's standard output is a pipe that this test does
// not read until it has seen that line: were the line written after the
// image, the tool would stop with the pipe full (64 KiB of a 3 MB image) and
// the line would never come.
TEST_F(DualLayerToolTest, AStreamTellsItsBreakAndBurnCommandBeforeItsFirstByte) {
  const fs::path folder = Sample("pal-menu");
  if (folder.empty()) return;
  const std::int64_t layer0 = ImageSectors(folder) * 3 / 4;
  const std::string capacity = std::to_string(layer0);
  const json lb = PlanJson(folder, {"--media", "dvd+r-dl", "--layer0-sectors", capacity}).at("layer_break");
  ASSERT_FALSE(lb.at("chosen").is_null()) << lb.dump(1);
  const std::int64_t breakSector = lb.at("chosen").at("break_sector");
  const std::int64_t sectors =
      lb.at("image_sectors").get<std::int64_t>() + lb.at("chosen").at("shift").get<std::int64_t>();

  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  const std::string tool = std::string(VIDEODVD_BINARY_DIR) + "/tools/videodvd";
  const std::string folderArg = folder.string();
  std::vector<const char*> argv = {
      tool.c_str(), "image", folderArg.c_str(), "--media", "dvd+r-dl", "--layer0-sectors", capacity.c_str(), "-o",
      "-",          nullptr};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    execv(tool.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // stderr until the burn command's line has come, stdout untouched; a bound
  // that only keeps a broken tool from hanging the suite.
  const std::string burn =
      "videodvd: burn it with: growisofs -dvd-compat -use-the-force-luke=tracksize:" + std::to_string(sectors) +
      " -use-the-force-luke=break:" + std::to_string(breakSector) + " -Z /dev/dvd=/dev/stdin\n";
  std::string before;
  for (int waited = 0; before.find(burn) == std::string::npos && waited < 30; ++waited) {
    pollfd ready{err[0], POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(err[0], chunk, sizeof chunk);
    if (got <= 0) break;
    before.append(chunk, static_cast<std::size_t>(got));
  }
  const bool toldFirst = before.find(burn) != std::string::npos;
  // Now the image, whole, and whatever else went to stderr.
  std::string image;
  if (toldFirst) {
    char chunk[65536];
    for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;)
      image.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  std::string after;
  {
    char chunk[4096];
    for (ssize_t got; (got = read(err[0], chunk, sizeof chunk)) > 0;)
      after.append(chunk, static_cast<std::size_t>(got));
  }
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(toldFirst) << "not on stderr before the image was read: " << burn << "stderr: " << before << after;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << before << after;
  EXPECT_EQ(static_cast<std::int64_t>(image.size()), sectors * 2048);
  EXPECT_NE(before.find("videodvd: layer break at sector " + std::to_string(breakSector) + ": title set "),
            std::string::npos)
      << before;
  // Told once: not again when the stream has ended.
  const std::string all = before + after;
  EXPECT_EQ(all.find("videodvd: burn it with: "), all.rfind("videodvd: burn it with: ")) << all;
  EXPECT_EQ(all.find("videodvd: layer break at sector "), all.rfind("videodvd: layer break at sector ")) << all;
  EXPECT_NE(after.find("videodvd: wrote standard output ("), std::string::npos) << after;
}

}  // namespace
