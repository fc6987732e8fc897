// The navigation commands of a real disc (made by ffmpeg and dvdauthor),
// edited a few bytes at a time in the information file and its backup alike:
// a command whose target is not there, an unknown opcode, an empty menu file
// that a command reaches and one that nothing reaches. Each gives its finding
// through the folder's layout and through the image's verification, and where
// the finding is an error a real player (libdvdnav) stops on the image.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "quarn/burner/DiscRules.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/LayoutOptions.h"
#include "quarn/burner/Library.h"
#include "support/PlayerCheck.h"
#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "verify/LibraryImage.h"

namespace {

namespace fs = std::filesystem;
using quarn::Ref;
using quarn::burner::FindingKind;
using quarn::burner::IImageVerify;
using quarn::burner::IVideoDVD;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// Replaces the one command `from` of `stem`.IFO and `stem`.BUP in `folder`
// with `to`: the command must be there exactly once in each.
void ReplaceCommand(const fs::path& folder, const std::string& stem, const std::string& from, const std::string& to) {
  for (const char* extension : {".IFO", ".BUP"}) {
    const fs::path path = folder / "VIDEO_TS" / (stem + extension);
    std::string bytes = ReadAll(path);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << path;
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << path;
    bytes.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
}

bool IsCommandKind(FindingKind kind) {
  return kind == FindingKind::CommandTargetMissing || kind == FindingKind::CommandUnknown ||
         kind == FindingKind::MenuReachedEmpty || kind == FindingKind::MenuEmpty;
}

// The findings of the commands and empty menus of the layout of `folder`, each
// as "check set item file by namedBy: cause actual vs expected".
std::vector<std::string> FolderFindings(const fs::path& folder, std::uint32_t options = 0,
                                        std::vector<std::string>* sentences = nullptr) {
  Ref<IVideoDVD> dvd = Ref<IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
  EXPECT_TRUE(quarn::burner::SetLayoutOptions(dvd.get(), options));
  EXPECT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str())) << std::hex << dvd->GetLastError();
  std::uint32_t count = 0;
  EXPECT_TRUE(quarn::burner::GetLayoutFindings(dvd.get(), nullptr, 0, &count, nullptr));
  std::vector<quarn::burner::LayoutFinding> findings(count);
  quarn::burner::GetLayoutFindings(dvd.get(), findings.data(), count, &count, nullptr);
  std::vector<std::string> lines;
  for (const quarn::burner::LayoutFinding& f : findings) {
    if (!IsCommandKind(f.kind)) continue;
    lines.push_back(std::string(quarn::burner::FindingCheckName(f.kind)) + " set " + std::to_string(f.titleSet) +
                    " item " + std::to_string(f.item) + " " + f.file + " by " + f.namedBy + ": " + f.cause + " " +
                    std::to_string(f.actual) + " vs " + std::to_string(f.expected));
    if (sentences != nullptr) {
      std::string text(300, '\0');
      text.resize(quarn::burner::DescribeLayoutFinding(&f, text.data(), 300));
      sentences->push_back(text);
    }
  }
  return lines;
}

class CommandFindingsTest : public testsupport::SampleFolderTest {
 protected:
  fs::path Copy(const std::string& variant, const std::string& name) {
    const fs::path original = Sample(variant);
    if (original.empty()) return {};
    const fs::path copy = dir_ / name;
    testsupport::CopySample(original, copy);
    return copy;
  }

  // The image of `folder` as the library lays it out and writes it.
  fs::path WriteImage(const fs::path& folder, const std::string& name) {
    return verifytest::WriteLibraryImage(folder, dir_ / (name + ".iso"));
  }

  testsupport::TempDir dir_;
};

// The verification's findings of `image`, each as "check severity", and their sentences.
std::vector<std::string> ImageFindings(const fs::path& image, std::string* text) {
  Ref<IImageVerify> verify = Ref<IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
  EXPECT_TRUE(verify->VerifyPath(image.u8string().c_str(), nullptr)) << verify->GetFailureText();
  std::vector<std::string> findings;
  for (std::uint32_t i = 0; i < verify->GetFindingCount(); ++i) {
    quarn::burner::ImageVerifyFinding f{};
    EXPECT_TRUE(verify->GetFinding(i, &f));
    findings.push_back(std::string(f.check) + (f.severity == quarn::burner::kDiscFindingError ? " error" : " warning"));
    *text += std::string(f.text) + "\n";
  }
  return findings;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& entry : list)
    if (entry == item) return true;
  return false;
}

const std::string kExit = Bytes({0x30, 0x01, 0, 0, 0, 0, 0, 0});
const std::string kJumpTitle1 = Bytes({0x30, 0x02, 0, 0, 0, 0x01, 0, 0});
const std::string kCallManagerTitleMenu = Bytes({0x30, 0x08, 0, 0, 0x01, 0x42, 0, 0});
const std::string kJumpTitleSetTitle1 = Bytes({0x30, 0x03, 0, 0, 0, 0x01, 0, 0});
const std::string kLinkChain1 = Bytes({0x20, 0x04, 0, 0, 0, 0, 0, 0x01});

// What libdvdnav does with an edited image, against the unedited one.
enum class Player {
  NotPlayed,   // nothing that the player test starts reaches the command
  Plays,       // plays as far as on the unedited image
  Fails,       // ends with an error or an assertion
  StopsEarly,  // stops at the command, having played fewer blocks
};

// The blocks the player says it played ("327 blocks, 4 cells, ..."); -1 when it does not say.
long BlocksPlayed(const std::string& output) {
  const std::size_t at = output.rfind(" blocks, ");
  if (at == std::string::npos) return -1;
  std::size_t start = at;
  while (start > 0 && output[start - 1] >= '0' && output[start - 1] <= '9') --start;
  return start == at ? -1 : std::stol(output.substr(start, at - start));
}

TEST_F(CommandFindingsTest, EachEditGivesItsFindingInTheFolderAndTheImageAndThePlayerAgrees) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::vector<std::string> folder;  // the layout's findings of commands and empty menus
    std::string sentence;             // of the first of them
    std::string imageFinding;         // the check and severity the image's verification gives
    std::string absentFromImage;      // one it does not give
    int play;                         // the title libdvdnav plays (0: from the first-play chain)
    const char* menu;                 // the menu it calls then, if any
    Player player;                    // what it does on the edited image
  };
  const Case cases[] = {
      {"the title menu's post command jumps to title 5 of 3",
       [](const fs::path& f) {
         ReplaceCommand(f, "VIDEO_TS", kJumpTitle1, Bytes({0x30, 0x02, 0, 0, 0, 0x05, 0, 0}));
       },
       {"command-target set 0 item 1 VIDEO_TS.IFO by menu chain 1 post: JumpTT 5 5 vs 3"},
       "JumpTT 5 (menu chain 1 post command 1 of VIDEO_TS.IFO) names what the disc does not have (it has 3)",
       "command-target error",
       "",
       0,
       "",
       Player::Fails},
      {"the title menu's post command links to chain 12 of 1",
       [](const fs::path& f) {
         ReplaceCommand(f, "VIDEO_TS", kJumpTitle1, Bytes({0x20, 0x04, 0, 0, 0, 0, 0, 0x0C}));
       },
       {"command-target set 0 item 1 VIDEO_TS.IFO by menu chain 1 post: LinkPGCN 12 12 vs 1"},
       "LinkPGCN 12 (menu chain 1 post command 1 of VIDEO_TS.IFO) names what the disc does not have (it has 1)",
       "command-target error",
       "",
       0,
       "",
       Player::Fails},
      {"a chapter menu's pre command links to chain 12 of 2",
       [](const fs::path& f) {
         ReplaceCommand(f, "VTS_01_0", kLinkChain1, Bytes({0x20, 0x04, 0, 0, 0, 0, 0, 0x0C}));
       },
       {"command-target set 1 item 1 VTS_01_0.IFO by menu chain 2 pre: LinkPGCN 12 12 vs 2"},
       "LinkPGCN 12 (menu chain 2 pre command 1 of VTS_01_0.IFO) names what the disc does not have (it has 2)",
       "command-target error",
       "",
       0,
       "",
       Player::NotPlayed},
      {"the root menu's post command jumps to chapter 9 of title 1, which has 4",
       [](const fs::path& f) {
         ReplaceCommand(f, "VTS_01_0", kJumpTitleSetTitle1, Bytes({0x30, 0x05, 0, 0x09, 0, 0x01, 0, 0}));
       },
       {"command-target set 1 item 1 VTS_01_0.IFO by menu chain 1 post: JumpVTS_PTT 1:9 9 vs 4"},
       "JumpVTS_PTT 1:9 (menu chain 1 post command 1 of VTS_01_0.IFO) names what the disc does not have (it has 4)",
       "command-target error",
       "",
       1,
       "root",
       Player::StopsEarly},
      {"a chapter menu's pre command links to cell 9 of its chain, which has none",
       [](const fs::path& f) {
         ReplaceCommand(f, "VTS_01_0", kLinkChain1, Bytes({0x20, 0x07, 0, 0, 0, 0, 0, 0x09}));
       },
       {"command-target set 1 item 1 VTS_01_0.IFO by menu chain 2 pre: LinkCN 9 9 vs 0"},
       "LinkCN 9 (menu chain 2 pre command 1 of VTS_01_0.IFO) names what the disc does not have (it has 0)",
       "command-target error",
       "",
       0,
       "",
       Player::NotPlayed},
      {"a button of the title menu's first navigation pack jumps to title 5 of 3",
       [](const fs::path& f) {
         // dvdauthor's pack: the presentation control information from byte
         // 0x2d; the highlight status, the button count, the first button's command.
         testsupport::OverwriteVideoTsBytes(f, "VIDEO_TS.VOB", 0x2D + 97, Bytes({0x01}));
         testsupport::OverwriteVideoTsBytes(f, "VIDEO_TS.VOB", 0x2D + 113, Bytes({0x01}));
         testsupport::OverwriteVideoTsBytes(f, "VIDEO_TS.VOB", 0x2D + 142 + 10,
                                            Bytes({0x30, 0x02, 0, 0, 0, 0x05, 0, 0}));
       },
       {"command-target set 0 item 1 VIDEO_TS.IFO by menu VOBU 1 button: JumpTT 5 5 vs 3"},
       "JumpTT 5 (menu VOBU 1 button command 1 of VIDEO_TS.IFO) names what the disc does not have (it has 3)",
       "command-target error",
       "",
       0,
       "",
       Player::NotPlayed},
      {"a title's post command of an unknown jump operation",
       [](const fs::path& f) {
         ReplaceCommand(f, "VTS_02_0", kExit, Bytes({0x30, 0x0F, 0, 0, 0, 0, 0, 0}));
       },
       {"command-unknown set 2 item 1 VTS_02_0.IFO by title chain 1 post: 30 0f 00 00 00 00 00 00 0 vs 0"},
       "title chain 1 post command 1 of VTS_02_0.IFO is no command a player knows (30 0f 00 00 00 00 00 00)",
       "command-unknown warning",
       "command-target error",
       3,
       "",
       Player::Plays},
      {"title 2 calls the root menu of its title set, whose menu file is empty",
       [](const fs::path& f) {
         ReplaceCommand(f, "VTS_01_0", kCallManagerTitleMenu, Bytes({0x30, 0x08, 0, 0, 0x01, 0x83, 0, 0}));
         testsupport::ResizeVideoTsFile(f, "VTS_01_0.VOB", 0);
       },
       {"menu-reached-empty set 1 item 1 VTS_01_0.VOB by title chain 2 post: CallSS VTSM root 0 vs 1"},
       "VTS_01_0.VOB holds no whole sector (0 bytes), but CallSS VTSM root (title chain 2 post command 1 of "
       "VTS_01_0.IFO) goes to its menu",
       "menu-reached-empty error",
       "menu-empty warning",
       2,
       "",
       Player::Fails},
      {"the same empty menu file, which no command reaches",
       [](const fs::path& f) { testsupport::ResizeVideoTsFile(f, "VTS_01_0.VOB", 0); },
       {"menu-empty set 1 item 0 VTS_01_0.VOB by VTS_01_0.IFO:  0 vs 0"},
       "VTS_01_0.VOB holds no whole sector (0 bytes), but VTS_01_0.IFO names a menu",
       "menu-empty warning",
       "menu-reached-empty error",
       2,
       "",
       Player::Plays},
  };

  const fs::path good = Copy("pal-menu", "good");
  if (good.empty()) return;
  EXPECT_TRUE(FolderFindings(good).empty());
  const fs::path goodImage = WriteImage(good, "good");
  const bool player = testsupport::HaveDvdnavPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / ("case" + std::to_string(&c - cases));
    testsupport::CopySample(good, folder);
    c.edit(folder);
    std::vector<std::string> sentences;
    EXPECT_EQ(FolderFindings(folder, 0, &sentences), c.folder);
    ASSERT_FALSE(sentences.empty());
    EXPECT_EQ(sentences.front(), c.sentence);

    const fs::path image = WriteImage(folder, "case" + std::to_string(&c - cases));
    std::string text;
    const std::vector<std::string> findings = ImageFindings(image, &text);
    EXPECT_TRUE(Has(findings, c.imageFinding)) << text;
    if (!c.absentFromImage.empty()) {
      EXPECT_FALSE(Has(findings, c.absentFromImage)) << text;
    }
    EXPECT_NE(text.find(c.sentence), std::string::npos) << text;

    if (c.player == Player::NotPlayed) continue;
    if (!player) {
      std::cout << "[  SKIPPED ] libdvdnav's player was not built: " << c.what << " not played\n";
      continue;
    }
    testsupport::PlayRequest request = testsupport::PlayTitle(c.play);
    request.menu = c.menu;
    const testsupport::PlayResult edited = testsupport::PlayWithDvdnav(image, request);
    const testsupport::PlayResult unedited = testsupport::PlayWithDvdnav(goodImage, request);
    EXPECT_EQ(unedited.exitCode, 0) << unedited.output;
    switch (c.player) {
      case Player::Fails:
        EXPECT_NE(edited.exitCode, 0) << edited.output;
        break;
      case Player::Plays:
        EXPECT_EQ(edited.exitCode, 0) << edited.output;
        EXPECT_EQ(BlocksPlayed(edited.output), BlocksPlayed(unedited.output)) << edited.output;
        break;
      case Player::StopsEarly:
        EXPECT_EQ(edited.exitCode, 0) << edited.output;
        EXPECT_GT(BlocksPlayed(edited.output), 0) << edited.output;
        EXPECT_LT(BlocksPlayed(edited.output), BlocksPlayed(unedited.output)) << edited.output << unedited.output;
        break;
      case Player::NotPlayed:
        break;
    }
  }
}

std::uint32_t Be16At(const std::string& b, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(b.at(at))} << 8) | static_cast<std::uint8_t>(b.at(at + 1));
}
std::uint32_t Be32At(const std::string& b, std::size_t at) { return (Be16At(b, at) << 16) | Be16At(b, at + 2); }

// The title menu of the video manager with one button in every navigation
// pack of VIDEO_TS.VOB, whose command is `command`, and its last cell a still
// that waits (in VIDEO_TS.IFO and VIDEO_TS.BUP alike): a player stops there
// with the button highlighted.
void MakeButtonMenu(const fs::path& folder, const std::string& command) {
  for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
    const fs::path path = folder / "VIDEO_TS" / name;
    std::string bytes = ReadAll(path);
    const std::size_t table = std::size_t{Be32At(bytes, 0xC8)} * 2048;
    const std::size_t unit = table + Be32At(bytes, table + 12);
    const std::size_t chain = unit + Be32At(bytes, unit + 12);
    const std::size_t cells = chain + Be16At(bytes, chain + 0xE8);
    const std::size_t count = static_cast<std::uint8_t>(bytes.at(chain + 3));
    ASSERT_GT(count, 0u);
    bytes.at(cells + 24 * (count - 1) + 2) = static_cast<char>(0xFF);  // the cell's still time: without end
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  const fs::path menu = folder / "VIDEO_TS" / "VIDEO_TS.VOB";
  std::string video = ReadAll(menu);
  int packs = 0;
  for (std::size_t at = 0; at + 2048 <= video.size(); at += 2048) {
    if (video.compare(at, 4, Bytes({0, 0, 1, 0xBA})) != 0 || video.compare(at + 0x26, 4, Bytes({0, 0, 1, 0xBF})) != 0)
      continue;
    // dvdauthor's pack: the presentation control information from byte 0x2d;
    // the highlight status, the button count, the first button's command.
    const std::size_t pci = at + 0x2D;
    video[pci + 97] = static_cast<char>(video[pci + 97] | 0x01);
    video[pci + 113] = 1;
    video.replace(pci + 142 + 10, 8, command);
    ++packs;
  }
  ASSERT_GT(packs, 0);
  std::ofstream(menu, std::ios::binary | std::ios::trunc) << video;
}

// A menu button whose command jumps to a title that is not there is told;
// libdvdnav, pressing it, stops on an assertion, and presses the same button
// with a title that is there.
TEST_F(CommandFindingsTest, AMenuButtonThatJumpsToAMissingTitleIsToldAndStopsThePlayer) {
  struct Case {
    const char* what;
    std::string command;
    std::vector<std::string> folder;
    bool playerFails;
  };
  const Case cases[] = {
      {"the button jumps to title 1", kJumpTitle1, {}, false},
      {"the button jumps to title 5 of 3",
       Bytes({0x30, 0x02, 0, 0, 0, 0x05, 0, 0}),
       {"command-target set 0 item 1 VIDEO_TS.IFO by menu VOBU 1 button: JumpTT 5 5 vs 3"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Copy("pal-menu", "buttons" + std::to_string(&c - cases));
    if (folder.empty()) return;
    MakeButtonMenu(folder, c.command);
    EXPECT_EQ(FolderFindings(folder), c.folder);
    const fs::path image = WriteImage(folder, "buttons" + std::to_string(&c - cases));
    std::string text;
    const std::vector<std::string> findings = ImageFindings(image, &text);
    EXPECT_EQ(Has(findings, "command-target error"), !c.folder.empty()) << text;
    if (!testsupport::HaveDvdnavPlayer()) {
      std::cout << "[  SKIPPED ] libdvdnav's player was not built: " << c.what << " not played\n";
      continue;
    }
    testsupport::PlayRequest request;
    request.activate = true;
    const testsupport::PlayResult played = testsupport::PlayWithDvdnav(image, request);
    if (c.playerFails) {
      EXPECT_NE(played.exitCode, 0) << played.output;
    } else {
      EXPECT_EQ(played.exitCode, 0) << played.output;
      EXPECT_NE(played.output.find("1 buttons pressed"), std::string::npos) << played.output;
    }
  }
}

// The real dvdauthor discs of the suites: their commands give no finding,
// except the jump pad disc, whose first-play command jumps to a root menu that
// its title set does not have (its one menu chain is a chapter menu), and on
// which libdvdnav stops with an assertion.
TEST_F(CommandFindingsTest, TheDvdauthorDiscsGiveNoCommandFindingButTheJumpPadsMissingRootMenu) {
  struct Disc {
    const char* variant;
    std::vector<std::string> findings;
  };
  const Disc discs[] = {
      {"pal-menu", {}},
      {"ntsc-menu", {}},
      {"pal-nomenu", {}},
      {"ntsc-nomenu", {}},
      {"pal-vmgm-commands", {}},
      {"pal-vtsm-commands", {}},
      {"pal-jumppad",
       {"command-target set 0 item 1 VIDEO_TS.IFO by first-play chain pre: JumpSS VTSM 1:1 root 3 vs -1"}},
  };
  for (const Disc& disc : discs) {
    SCOPED_TRACE(disc.variant);
    const fs::path folder = Sample(disc.variant);
    if (folder.empty()) return;
    EXPECT_EQ(FolderFindings(folder, quarn::burner::kLayoutAcceptMenuWithoutVideo), disc.findings);
    if (!testsupport::HaveDvdnavPlayer()) continue;
    const testsupport::PlayResult played = testsupport::PlayWithDvdnav(folder);
    if (disc.findings.empty()) {
      EXPECT_EQ(played.exitCode, 0) << played.output;
    } else {
      EXPECT_NE(played.exitCode, 0) << played.output;
    }
  }
}

}  // namespace
