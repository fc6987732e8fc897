// The navigation command decoder: its table against commands written by hand
// from the command format, and against the commands dvdauthor writes for its
// own command language, read back from the information files it makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ifo/NavigationCommand.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
  bool known;
  const char* text;
  CommandTarget target;
  std::uint32_t number;
  std::uint32_t second;
  std::uint32_t titleSet;
  const char* targetText;
};

void ExpectDecoded(const std::uint8_t* bytes, const Expected& expected) {
  const NavigationCommand command = DecodeNavigationCommand(bytes);
  EXPECT_EQ(command.known, expected.known);
  EXPECT_EQ(command.text, expected.text);
  EXPECT_EQ(command.target, expected.target);
  EXPECT_EQ(command.number, expected.number);
  EXPECT_EQ(command.second, expected.second);
  EXPECT_EQ(command.titleSet, expected.titleSet);
  EXPECT_EQ(command.targetText, expected.targetText);
}

TEST(NavigationCommandTest, EachFormOfTheTableDecodesToItsTextAndTarget) {
  struct Row {
    std::uint8_t bytes[8];
    Expected expected;
  };
  const Row rows[] = {
      {{0x00, 0x00, 0, 0, 0, 0, 0, 0}, {true, "Nop", CommandTarget::None, 0, 0, 0, ""}},
      {{0x00, 0x01, 0, 0, 0, 0, 0, 0x04}, {true, "Goto 4", CommandTarget::None, 4, 0, 0, ""}},
      {{0x30, 0x01, 0, 0, 0, 0, 0, 0}, {true, "Exit", CommandTarget::None, 0, 0, 0, ""}},
      {{0x30, 0x02, 0, 0, 0, 0x05, 0, 0}, {true, "JumpTT 5", CommandTarget::Title, 5, 0, 0, "JumpTT 5"}},
      {{0x30, 0x03, 0, 0, 0, 0x02, 0, 0},
       {true, "JumpVTS_TT 2", CommandTarget::TitleSetTitle, 2, 0, 0, "JumpVTS_TT 2"}},
      {{0x30, 0x05, 0x00, 0x0C, 0, 0x03, 0, 0},
       {true, "JumpVTS_PTT 3:12", CommandTarget::TitleSetChapter, 3, 12, 0, "JumpVTS_PTT 3:12"}},
      {{0x20, 0x04, 0, 0, 0, 0, 0x00, 0x0C}, {true, "LinkPGCN 12", CommandTarget::Chain, 12, 0, 0, "LinkPGCN 12"}},
      {{0x20, 0x06, 0, 0, 0, 0, 0, 0x03}, {true, "LinkPGN 3", CommandTarget::Program, 3, 0, 0, "LinkPGN 3"}},
      {{0x20, 0x07, 0, 0, 0, 0, 0, 0x09}, {true, "LinkCN 9", CommandTarget::Cell, 9, 0, 0, "LinkCN 9"}},
      {{0x20, 0x01, 0, 0, 0, 0, 0x04, 0x10}, {true, "RSM", CommandTarget::None, 0, 0, 0, ""}},
      {{0x30, 0x08, 0, 0, 0x01, 0x83, 0, 0},
       {true, "CallSS VTSM root", CommandTarget::TitleSetMenu, 3, 0, 0, "CallSS VTSM root"}},
      {{0x30, 0x08, 0, 0, 0x01, 0x00, 0, 0}, {true, "CallSS FP", CommandTarget::FirstPlay, 0, 0, 0, "CallSS FP"}},
      {{0x30, 0x06, 0x00, 0x02, 0x03, 0x85, 0, 0},
       {true, "JumpSS VTSM 3:2 audio", CommandTarget::TitleSetMenu, 5, 2, 3, "JumpSS VTSM 3:2 audio"}},
      {{0x30, 0x06, 0x00, 0x07, 0x00, 0xC0, 0, 0},
       {true, "JumpSS VMGM PGC 7", CommandTarget::ManagerChain, 7, 0, 0, "JumpSS VMGM PGC 7"}},
      // A condition on two registers before a jump, on a value before a link.
      {{0x30, 0x32, 0, 0, 0, 0x04, 0x81, 0x02},
       {true, "if (s1 != g2) JumpTT 4", CommandTarget::Title, 4, 0, 0, "JumpTT 4"}},
      {{0x20, 0xC4, 0, 0x05, 0x01, 0x00, 0x00, 0x02},
       {true, "if (g5 >= 256) LinkPGCN 2", CommandTarget::Chain, 2, 0, 0, "LinkPGCN 2"}},
      // A register set with a link after it.
      {{0x71, 0x04, 0x00, 0x03, 0x00, 0x09, 0x00, 0x05},
       {true, "g3 = 9; LinkPGCN 5", CommandTarget::Chain, 5, 0, 0, "LinkPGCN 5"}},
      {{0x56, 0x00, 0, 0, 0x04, 0x00, 0, 0}, {true, "SetHL_BTNN", CommandTarget::None, 0, 0, 0, ""}},
      // Unknown: a jump operation, a link operation, a set operation, a
      // command group, a menu id and a menu of the wrong domain.
      {{0x30, 0x0F, 0, 0, 0, 0, 0, 0}, {false, "30 0f 00 00 00 00 00 00", CommandTarget::None, 0, 0, 0, ""}},
      {{0x20, 0x03, 0, 0, 0, 0, 0, 0x01}, {false, "20 03 00 00 00 00 00 01", CommandTarget::None, 0, 0, 0, ""}},
      {{0x7C, 0x00, 0, 0x01, 0, 0x01, 0, 0}, {false, "7c 00 00 01 00 01 00 00", CommandTarget::None, 0, 0, 0, ""}},
      {{0xE0, 0x00, 0, 0, 0, 0, 0, 0}, {false, "e0 00 00 00 00 00 00 00", CommandTarget::None, 0, 0, 0, ""}},
      {{0x30, 0x08, 0, 0, 0x01, 0x89, 0, 0}, {false, "30 08 00 00 01 89 00 00", CommandTarget::None, 0, 0, 0, ""}},
      {{0x30, 0x08, 0, 0, 0x01, 0x82, 0, 0}, {false, "30 08 00 00 01 82 00 00", CommandTarget::None, 0, 0, 0, ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected.text);
    ExpectDecoded(row.bytes, row.expected);
  }
}

std::uint32_t Be16(const std::string& b, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(b.at(at))} << 8) | static_cast<std::uint8_t>(b.at(at + 1));
}
std::uint32_t Be32(const std::string& b, std::size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pre (or post) commands of each chain of the chain table at byte `table`
// of `ifo`, chain after chain, read straight from the bytes.
std::vector<std::vector<std::string>> CommandsOfChains(const std::string& ifo, std::size_t table, bool post) {
  std::vector<std::vector<std::string>> chains;
  for (std::uint32_t i = 0; i < Be16(ifo, table); ++i) {
    const std::size_t chain = table + Be32(ifo, table + 8 + 8 * i + 4);
    std::vector<std::string> list;
    if (const std::uint32_t offset = Be16(ifo, chain + 0xE4)) {
      const std::size_t commands = chain + offset;
      const std::uint32_t pre = Be16(ifo, commands);
      const std::uint32_t count = post ? Be16(ifo, commands + 2) : pre;
      const std::size_t first = commands + 8 + (post ? 8 * pre : 0);
      for (std::uint32_t c = 0; c < count; ++c) list.push_back(ifo.substr(first + 8 * c, 8));
    }
    chains.push_back(list);
  }
  return chains;
}

// The first language unit's chain table of the menu table at sector field `field`.
std::size_t MenuChains(const std::string& ifo, std::size_t field) {
  const std::size_t table = std::size_t{Be32(ifo, field)} * 2048;
  return table + Be32(ifo, table + 8 + 4);
}

class DvdauthorCommandTest : public testsupport::SampleFolderTest {};

// Each row is one program chain of a disc dvdauthor makes here: its commands
// in dvdauthor's language, and the decoded text of every command dvdauthor
// writes for them, with the target of the last one.
TEST_F(DvdauthorCommandTest, TheDecoderReadsTheCommandsDvdauthorWritesForItsOwnLanguage) {
  const fs::path sample = Sample("pal-nomenu");
  if (sample.empty()) return;
  enum Where { Manager, TitleSetMenu, Title };
  struct Row {
    Where where;
    const char* attributes;  // of the chain
    const char* pre;
    const char* post;
    std::vector<std::string> texts;  // of the pre commands, or of the post commands when `pre` is empty
    Expected last;
  };
  const Row rows[] = {
      {Manager,
       " entry=\"title\"",
       "jump title 2;",
       "",
       {"JumpTT 2"},
       {true, "JumpTT 2", CommandTarget::Title, 2, 0, 0, "JumpTT 2"}},
      {Manager,
       "",
       "jump titleset 1 menu;",
       "",
       {"JumpSS VTSM 1:1 root"},
       {true, "JumpSS VTSM 1:1 root", CommandTarget::TitleSetMenu, 3, 1, 1, "JumpSS VTSM 1:1 root"}},
      {Manager,
       "",
       "g1 = 5; jump vmgm menu 1;",
       "",
       {"g1 = 5", "JumpSS VMGM PGC 1"},
       {true, "JumpSS VMGM PGC 1", CommandTarget::ManagerChain, 1, 0, 0, "JumpSS VMGM PGC 1"}},
      {TitleSetMenu,
       " entry=\"root\"",
       "jump menu 2;",
       "",
       {"LinkPGCN 2"},
       {true, "LinkPGCN 2", CommandTarget::Chain, 2, 0, 0, "LinkPGCN 2"}},
      {TitleSetMenu,
       "",
       "jump vmgm menu entry title;",
       "",
       {"JumpSS VMGM title"},
       {true, "JumpSS VMGM title", CommandTarget::ManagerMenu, 2, 0, 0, "JumpSS VMGM title"}},
      {TitleSetMenu,
       " entry=\"ptt\"",
       "jump title 1 chapter 2;",
       "",
       {"JumpVTS_PTT 1:2"},
       {true, "JumpVTS_PTT 1:2", CommandTarget::TitleSetChapter, 1, 2, 0, "JumpVTS_PTT 1:2"}},
      {TitleSetMenu,
       "",
       "jump title 2;",
       "",
       {"JumpVTS_TT 2"},
       {true, "JumpVTS_TT 2", CommandTarget::TitleSetTitle, 2, 0, 0, "JumpVTS_TT 2"}},
      {TitleSetMenu, "", "g2 = 7; exit;", "", {"g2 = 7", "Exit"}, {true, "Exit", CommandTarget::None, 0, 0, 0, ""}},
      {Title,
       "",
       "g0 = 3; if (g0 == 3) jump chapter 2;",
       "",
       {"g0 = 3", "if (g0 == 3) LinkPTTN 2"},
       {true, "if (g0 == 3) LinkPTTN 2", CommandTarget::Chapter, 2, 0, 0, "LinkPTTN 2"}},
      {Title,
       "",
       "",
       "call vmgm menu;",
       {"CallSS VMGM title"},
       {true, "CallSS VMGM title", CommandTarget::ManagerMenu, 2, 0, 0, "CallSS VMGM title"}},
      {Title,
       "",
       "",
       "call menu entry root;",
       {"CallSS VTSM root"},
       {true, "CallSS VTSM root", CommandTarget::TitleSetMenu, 3, 0, 0, "CallSS VTSM root"}},
  };

  const std::string vob = (sample / "VIDEO_TS" / "VTS_01_1.VOB").u8string();
  std::string manager, menus, titles;
  for (const Row& row : rows) {
    std::string chain = std::string("<pgc") + row.attributes + ">";
    if (row.pre[0] != '\0') chain += std::string("<pre>") + row.pre + "</pre>";
    if (row.where == Title) chain += "<vob file=\"" + vob + "\" chapters=\"0,0:01,0:02\"/>";
    if (row.post[0] != '\0') chain += std::string("<post>") + row.post + "</post>";
    chain += "</pgc>\n";
    (row.where == Manager ? manager : row.where == TitleSetMenu ? menus : titles) += chain;
  }
  testsupport::TempDir dir;
  dir.WriteFile("dvd.xml", "<dvdauthor dest=\"" + (dir / "out").u8string() + "\">\n<vmgm><menus>\n" + manager +
                               "</menus></vmgm>\n<titleset><menus>\n" + menus + "</menus><titles>\n" + titles +
                               "</titles></titleset>\n</dvdauthor>\n");
  const std::string command = "VIDEO_FORMAT=PAL dvdauthor -x \"" + (dir / "dvd.xml").u8string() + "\" >\"" +
                              (dir / "log.txt").u8string() + "\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir / "log.txt");

  const std::string vmg = ReadAll(dir / "out" / "VIDEO_TS" / "VIDEO_TS.IFO");
  const std::string vts = ReadAll(dir / "out" / "VIDEO_TS" / "VTS_01_0.IFO");
  std::size_t next[3] = {0, 0, 0};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pre) + row.post);
    const bool post = row.pre[0] == '\0';
    const std::vector<std::vector<std::string>> chains =
        row.where == Manager        ? CommandsOfChains(vmg, MenuChains(vmg, 0xC8), post)
        : row.where == TitleSetMenu ? CommandsOfChains(vts, MenuChains(vts, 0xD0), post)
                                    : CommandsOfChains(vts, std::size_t{Be32(vts, 0xCC)} * 2048, post);
    const std::size_t at = next[row.where]++;
    ASSERT_LT(at, chains.size());
    std::vector<std::string> texts;
    for (const std::string& bytes : chains[at])
      texts.push_back(DecodeNavigationCommand(reinterpret_cast<const std::uint8_t*>(bytes.data())).text);
    EXPECT_EQ(texts, row.texts);
    if (!chains[at].empty()) ExpectDecoded(reinterpret_cast<const std::uint8_t*>(chains[at].back().data()), row.last);
  }
}

// The button commands of a navigation pack: none in a menu pack without
// highlight information; the first button-count entries once its highlight
// status is set; none in a sector that is no navigation pack.
TEST_F(DvdauthorCommandTest, TheButtonCommandsOfANavigationPackAreItsFirstButtonCountEntries) {
  const fs::path sample = Sample("pal-menu");
  if (sample.empty()) return;
  std::string sector = ReadAll(sample / "VIDEO_TS" / "VIDEO_TS.VOB").substr(0, 2048);
  ASSERT_EQ(sector.size(), 2048u);
  const auto commands = [&sector]() {
    std::vector<std::string> texts;
    for (const ButtonCommand& button :
         NavigationPackButtonCommands(reinterpret_cast<const std::uint8_t*>(sector.data())))
      texts.push_back(std::to_string(button.button) + " " + DecodeNavigationCommand(button.bytes).text);
    return texts;
  };
  EXPECT_TRUE(commands().empty());
  // dvdauthor's pack: the presentation control information from byte 0x2d,
  // its highlight information from 96 bytes in, the button entries from 142.
  constexpr std::size_t kPci = 0x2D;
  sector[kPci + 97] = 0x01;  // highlight status: new highlight information
  sector[kPci + 113] = 2;    // two buttons
  const std::uint8_t first[8] = {0x30, 0x02, 0, 0, 0, 0x05, 0, 0};
  const std::uint8_t second[8] = {0x20, 0x04, 0, 0, 0, 0, 0, 0x03};
  const std::uint8_t third[8] = {0x30, 0x01, 0, 0, 0, 0, 0, 0};
  sector.replace(kPci + 142 + 10, 8, reinterpret_cast<const char*>(first), 8);
  sector.replace(kPci + 142 + 18 + 10, 8, reinterpret_cast<const char*>(second), 8);
  sector.replace(kPci + 142 + 36 + 10, 8, reinterpret_cast<const char*>(third), 8);
  EXPECT_EQ(commands(), (std::vector<std::string>{"1 JumpTT 5", "2 LinkPGCN 3"}));
  sector[kPci + 113] = 3;
  EXPECT_EQ(commands(), (std::vector<std::string>{"1 JumpTT 5", "2 LinkPGCN 3", "3 Exit"}));
  sector[kPci + 97] = 0x00;
  EXPECT_TRUE(commands().empty());
  sector[kPci + 97] = 0x01;
  sector[3] = 0x00;  // no pack start code: no navigation pack
  EXPECT_TRUE(commands().empty());
  EXPECT_TRUE(NavigationPackButtonCommands(nullptr).empty());
}

}  // namespace
