#include "ifo/NavigationCommand.h"

#include <cstdio>
#include <cstring>

#include "ifo/NavigationPack.h"
#include "quarn/burner/Sector.h"

namespace {

// Bits `start` down to `start` - `count` + 1 of the command, bit 63 being the
// top bit of byte 0.
std::uint32_t Bits(const std::uint8_t* bytes, int start, int count) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
  return static_cast<std::uint32_t>((word >> (start - count + 1)) & ((std::uint64_t{1} << count) - 1));
}

// Where a number lies in the command: its top bit and its width (0: none).
struct Field {
  std::uint8_t start;
  std::uint8_t count;
};
constexpr Field kNoField{0, 0};

// The tables a row belongs to, each selected by its own operation field.
enum class Group : std::uint8_t {
  Special,  // group 0, bits 51-48: Nop, Goto, Break, SetTmpPML
  Link,     // group 1 without the jump flag, and the link of groups 2 and 3, bits 51-48
  LinkSub,  // the link sub-instructions, bits 4-0
  Jump,     // group 1 with the jump flag, bits 51-48
  JumpSS,   // JumpSS by its domain, bits 23-22
  CallSS,   // CallSS by its domain, bits 23-22
  System,   // group 2, bits 59-56
  Set,      // groups 3 to 6, bits 59-56
};

struct Row {
  Group group;
  std::uint8_t operation;
  const char* name;
  CommandTarget target;
  Field number;
  Field second;
  Field titleSet;
};

constexpr Row kRows[] = {
    {Group::Special, 0, "Nop", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Special, 1, "Goto", CommandTarget::None, {7, 8}, kNoField, kNoField},
    {Group::Special, 2, "Break", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Special, 3, "SetTmpPML", CommandTarget::None, {11, 4}, {7, 8}, kNoField},

    {Group::Link, 0, "LinkNop", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Link, 4, "LinkPGCN", CommandTarget::Chain, {14, 15}, kNoField, kNoField},
    {Group::Link, 5, "LinkPTTN", CommandTarget::Chapter, {9, 10}, kNoField, kNoField},
    {Group::Link, 6, "LinkPGN", CommandTarget::Program, {6, 7}, kNoField, kNoField},
    {Group::Link, 7, "LinkCN", CommandTarget::Cell, {7, 8}, kNoField, kNoField},

    {Group::LinkSub, 0, "LinkNoLink", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 1, "LinkTopC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 2, "LinkNextC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 3, "LinkPrevC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 5, "LinkTopPG", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 6, "LinkNextPG", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 7, "LinkPrevPG", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 9, "LinkTopPGC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 10, "LinkNextPGC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 11, "LinkPrevPGC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 12, "LinkGoUpPGC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 13, "LinkTailPGC", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::LinkSub, 16, "RSM", CommandTarget::None, kNoField, kNoField, kNoField},

    {Group::Jump, 1, "Exit", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Jump, 2, "JumpTT", CommandTarget::Title, {22, 7}, kNoField, kNoField},
    {Group::Jump, 3, "JumpVTS_TT", CommandTarget::TitleSetTitle, {22, 7}, kNoField, kNoField},
    {Group::Jump, 5, "JumpVTS_PTT", CommandTarget::TitleSetChapter, {22, 7}, {41, 10}, kNoField},

    {Group::JumpSS, 0, "JumpSS FP", CommandTarget::FirstPlay, kNoField, kNoField, kNoField},
    {Group::JumpSS, 1, "JumpSS VMGM", CommandTarget::ManagerMenu, {19, 4}, kNoField, kNoField},
    {Group::JumpSS, 2, "JumpSS VTSM", CommandTarget::TitleSetMenu, {19, 4}, {39, 8}, {31, 8}},
    {Group::JumpSS, 3, "JumpSS VMGM PGC", CommandTarget::ManagerChain, {46, 15}, kNoField, kNoField},
    {Group::CallSS, 0, "CallSS FP", CommandTarget::FirstPlay, kNoField, kNoField, kNoField},
    {Group::CallSS, 1, "CallSS VMGM", CommandTarget::ManagerMenu, {19, 4}, kNoField, kNoField},
    {Group::CallSS, 2, "CallSS VTSM", CommandTarget::TitleSetMenu, {19, 4}, kNoField, kNoField},
    {Group::CallSS, 3, "CallSS VMGM PGC", CommandTarget::ManagerChain, {46, 15}, kNoField, kNoField},

    {Group::System, 1, "SetSTN", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::System, 2, "SetNVTMR", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::System, 3, "SetGPRMMD", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::System, 4, "SetAMXMD", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::System, 6, "SetHL_BTNN", CommandTarget::None, kNoField, kNoField, kNoField},

    {Group::Set, 1, "=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 2, "<->", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 3, "+=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 4, "-=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 5, "*=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 6, "/=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 7, "%=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 8, "= rnd", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 9, "&=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 10, "|=", CommandTarget::None, kNoField, kNoField, kNoField},
    {Group::Set, 11, "^=", CommandTarget::None, kNoField, kNoField, kNoField},
};

const Row* FindRow(Group group, std::uint32_t operation) {
  for (const Row& row : kRows)
    if (row.group == group && row.operation == operation) return &row;
  return nullptr;
}

std::uint32_t Value(const std::uint8_t* bytes, Field field) {
  return field.count == 0 ? 0 : Bits(bytes, field.start, field.count);
}

constexpr const char* kCompare[] = {"", "&", "==", "!=", ">=", ">", "<=", "<"};

std::string GeneralRegister(std::uint32_t value) { return "g" + std::to_string(value & 0x0F); }
// A general register, or a system register when the top bit is set.
std::string Register(std::uint32_t value) {
  return (value & 0x80) != 0 ? "s" + std::to_string(value & 0x1F) : GeneralRegister(value);
}

// "if (g0 == 3) " for compare operation `operation` (0: none), else empty.
std::string Condition(std::uint32_t operation, const std::string& left, const std::string& right) {
  if (operation == 0) return "";
  return "if (" + left + " " + kCompare[operation] + " " + right + ") ";
}

// The condition of groups 0 and 1 without the jump flag: a general register
// (byte 3) against a 16-bit value (bytes 4-5) or a register (byte 5).
std::string ConditionOfLink(const std::uint8_t* b) {
  const std::string right = Bits(b, 55, 1) != 0 ? std::to_string(Bits(b, 31, 16)) : Register(Bits(b, 23, 8));
  return Condition(Bits(b, 54, 3), GeneralRegister(Bits(b, 39, 8)), right);
}
// The condition of the jumps and of group 2: two registers (bytes 6 and 7).
std::string ConditionOfJump(const std::uint8_t* b) {
  return Condition(Bits(b, 54, 3), Register(Bits(b, 15, 8)), Register(Bits(b, 7, 8)));
}
// The condition of group 3: a general register (byte 2) against a 16-bit
// value (bytes 6-7) or a register (byte 7).
std::string ConditionOfSet(const std::uint8_t* b) {
  const std::string right = Bits(b, 55, 1) != 0 ? std::to_string(Bits(b, 15, 16)) : Register(Bits(b, 7, 8));
  return Condition(Bits(b, 54, 3), GeneralRegister(Bits(b, 43, 4)), right);
}

// Fills the target of `command` from `row` and appends its text.
void ApplyTarget(const std::uint8_t* b, const Row& row, NavigationCommand& command) {
  command.target = row.target;
  command.number = Value(b, row.number);
  command.second = Value(b, row.second);
  command.titleSet = Value(b, row.titleSet);
  std::string text = row.name;
  switch (row.target) {
    case CommandTarget::None:
      if (row.group == Group::Special && row.number.count != 0) text += " " + std::to_string(command.number);
      break;
    case CommandTarget::TitleSetChapter:
      text += " " + std::to_string(command.number) + ":" + std::to_string(command.second);
      break;
    case CommandTarget::FirstPlay:
      break;
    case CommandTarget::ManagerMenu:
    case CommandTarget::TitleSetMenu: {
      const char* menu = MenuIdName(command.number);
      // A title menu belongs to the video manager, the others to title sets.
      const bool fits = menu != nullptr && ((row.target == CommandTarget::ManagerMenu) == (command.number == 2));
      if (!fits) {
        command.known = false;
        return;
      }
      if (row.titleSet.count != 0)
        text += " " + std::to_string(command.titleSet) + ":" + std::to_string(command.second);
      text += command.number == 3 && row.target == CommandTarget::TitleSetMenu ? " root" : std::string(" ") + menu;
      break;
    }
    default:
      text += " " + std::to_string(command.number);
      break;
  }
  if (row.target != CommandTarget::None) command.targetText = text;
  command.text += text;
}

// The link of groups 1 to 3 (bits 51-48), with its sub-instructions.
bool ApplyLink(const std::uint8_t* b, NavigationCommand& command) {
  const std::uint32_t operation = Bits(b, 51, 4);
  const Row* row = operation == 1 ? FindRow(Group::LinkSub, Bits(b, 4, 5)) : FindRow(Group::Link, operation);
  if (row == nullptr) return false;
  ApplyTarget(b, *row, command);
  return true;
}

std::string Hex(const std::uint8_t* bytes) {
  char text[3 * 8];
  for (int i = 0; i < 8; ++i) std::snprintf(text + 3 * i, 4, i < 7 ? "%02x " : "%02x", bytes[i]);
  return text;
}

}  // namespace

const char* MenuIdName(std::uint32_t menuId) {
  switch (menuId) {
    case 2:
      return "title";
    case 3:
      return "root";
    case 4:
      return "subpicture";
    case 5:
      return "audio";
    case 6:
      return "angle";
    case 7:
      return "chapter";
    default:
      return nullptr;
  }
}

NavigationCommand DecodeNavigationCommand(const std::uint8_t* b) {
  NavigationCommand command;
  command.known = true;
  const std::uint32_t group = Bits(b, 63, 3);
  bool known = true;
  switch (group) {
    case 0: {
      const Row* row = FindRow(Group::Special, Bits(b, 51, 4));
      if (row == nullptr) {
        known = false;
        break;
      }
      command.text = ConditionOfLink(b);
      ApplyTarget(b, *row, command);
      break;
    }
    case 1:
      if (Bits(b, 60, 1) == 0) {
        command.text = ConditionOfLink(b);
        known = ApplyLink(b, command);
        break;
      } else {
        command.text = ConditionOfJump(b);
        const std::uint32_t operation = Bits(b, 51, 4);
        const Row* row = operation == 6   ? FindRow(Group::JumpSS, Bits(b, 23, 2))
                         : operation == 8 ? FindRow(Group::CallSS, Bits(b, 23, 2))
                                          : FindRow(Group::Jump, operation);
        if (row == nullptr) {
          known = false;
          break;
        }
        command.call = operation == 8;
        ApplyTarget(b, *row, command);
      }
      break;
    case 2: {
      const Row* row = FindRow(Group::System, Bits(b, 59, 4));
      if (row == nullptr) {
        known = false;
        break;
      }
      command.text = ConditionOfJump(b) + row->name;
      // A link follows unless the operation field is 0.
      if (Bits(b, 51, 4) != 0) {
        command.text += "; ";
        known = ApplyLink(b, command);
      }
      break;
    }
    case 3: {
      const Row* row = FindRow(Group::Set, Bits(b, 59, 4));
      if (row == nullptr) {
        known = false;
        break;
      }
      const std::string source = Bits(b, 60, 1) != 0 ? std::to_string(Bits(b, 31, 16)) : Register(Bits(b, 23, 8));
      command.text = ConditionOfSet(b) + GeneralRegister(Bits(b, 35, 4)) + " " + row->name + " " + source;
      if (Bits(b, 51, 4) != 0) {
        command.text += "; ";
        known = ApplyLink(b, command);
      }
      break;
    }
    case 4:
    case 5:
    case 6: {
      // A register set, a compare and a link sub-instruction in one command:
      // no named target.
      const Row* row = FindRow(Group::Set, Bits(b, 59, 4));
      const Row* link = FindRow(Group::LinkSub, Bits(b, 4, 5));
      if (row == nullptr || link == nullptr) {
        known = false;
        break;
      }
      command.text = std::string("set ") + row->name + ", compare, " + link->name;
      break;
    }
    default:
      known = false;
      break;
  }
  if (!known || !command.known) {
    command = NavigationCommand{};
    command.text = Hex(b);
  }
  return command;
}

std::vector<ButtonCommand> NavigationPackButtonCommands(const std::uint8_t* s) {
  std::vector<ButtonCommand> buttons;
  if (!IsNavigationPack(s)) return buttons;
  // The presentation control information follows the private stream 2
  // packet's start code, length and substream byte (IsNavigationPack checked
  // that they lie inside the sector).
  const std::size_t system = 14 + (s[13] & 0x07);
  const std::size_t pci = system + 6 + ((std::size_t{s[system + 4]} << 8) | s[system + 5]) + 7;
  // In it: the general information (60 bytes), the angle information (36),
  // then the highlight information: its status (2 bits at its start), the
  // button count (byte 17), and after the colours (24 bytes from byte 22) the
  // 36 button entries of 18 bytes, each ending in its 8-byte command.
  constexpr std::size_t kHighlight = 96;
  constexpr std::size_t kButtons = kHighlight + 22 + 24;
  constexpr std::size_t kEntry = 18;
  constexpr std::uint32_t kMostButtons = 36;
  if (pci + kButtons + kMostButtons * kEntry > quarn::burner::kSectorSize) return buttons;
  if ((s[pci + kHighlight + 1] & 0x03) == 0) return buttons;
  const std::uint32_t count = s[pci + kHighlight + 17];
  for (std::uint32_t i = 0; i < count && i < kMostButtons; ++i) {
    ButtonCommand button;
    button.button = i + 1;
    std::memcpy(button.bytes, s + pci + kButtons + i * kEntry + 10, 8);
    buttons.push_back(button);
  }
  return buttons;
}
