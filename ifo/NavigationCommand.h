// Navigation commands: the 8-byte instructions of a program chain's pre, post
// and cell command lists and of a menu button, decoded for what a static
// reading of a disc needs: whether the opcode is one a player knows, a short
// text of the instruction ("JumpTT 5", "if (g0 == 3) LinkPTTN 2") and the
// target of a jump, link or call, if it names one.
//
// The decoder is pure and table-driven: the command group (bits 63 to 61 and,
// for group 1, the jump flag, bit 60), then the group's operation field select
// a row of one table, and each row says where its numbers lie. Bits are counted
// as the format counts them: bit 63 is the top bit of byte 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a command's target is; the numbers that name it are in NavigationCommand.
enum class CommandTarget : std::uint8_t {
  None,             // no named target (register work, relative links, resume, exit)
  Title,            // title `number` of the disc (JumpTT)
  TitleSetTitle,    // title `number` of the current title set (JumpVTS_TT)
  TitleSetChapter,  // chapter `second` of title `number` of the current title set (JumpVTS_PTT)
  Chain,            // program chain `number` of the current domain (LinkPGCN)
  Chapter,          // chapter `number` of the current title (LinkPTTN)
  Program,          // program `number` of the current program chain (LinkPGN)
  Cell,             // cell `number` of the current program chain (LinkCN)
  FirstPlay,        // the video manager's first-play program chain
  ManagerMenu,      // the video manager's menu with menu id `number` (2: title menu)
  ManagerChain,     // program chain `number` of the video manager's menu
  // the menu with menu id `number` (3 root, 4 subpicture, 5 audio, 6 angle,
  // 7 chapter) of title set `titleSet`, 0 for the current one; `second` is
  // the title within that title set a JumpSS names
  TitleSetMenu,
};

struct NavigationCommand {
  bool known = false;  // an opcode (and operand form) that a player knows
  bool call = false;   // a CallSS: the player comes back on a resume
  CommandTarget target = CommandTarget::None;
  std::uint32_t number = 0;
  std::uint32_t second = 0;
  std::uint32_t titleSet = 0;
  std::string text;        // the whole instruction, condition included
  std::string targetText;  // the jump, link or call alone ("CallSS VTSM root"); empty without a target
};

// Decodes the 8 bytes at `bytes`. An unknown command has `known` false, no
// target and its bytes in hexadecimal as its text ("70 0f 00 ...").
NavigationCommand DecodeNavigationCommand(const std::uint8_t* bytes);

// The menu's name of a menu id ("title", "root", "subpicture", "audio",
// "angle", "chapter"); null for another id.
const char* MenuIdName(std::uint32_t menuId);

// One button of the highlight information of a navigation pack: its number
// (from 1) and the command a player runs when it is pressed.
struct ButtonCommand {
  std::uint32_t button = 0;
  std::uint8_t bytes[8] = {};
};

// The commands of the buttons that the presentation control information of
// the navigation pack at `sector` (one sector of kSectorSize bytes) holds: the
// first `btn_ns` of its 36 button entries, when its highlight status says it
// has highlight information. None for a null pointer, a sector that is no
// navigation pack, or one without highlight information. Every byte read lies
// inside the sector.
std::vector<ButtonCommand> NavigationPackButtonCommands(const std::uint8_t* sector);
