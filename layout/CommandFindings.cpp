// The findings of the navigation commands: every pre, post and cell command of
// the first-play chain, of the menus' chains and of the titles' chains, read
// from the disc model and decoded (ifo/NavigationCommand.h), its target looked
// up in the model. A command that names what the disc does not have, one of
// an unknown opcode, and an empty menu file that a command reaches are told.
//
// A jump or call to a menu of a domain that has no menus at all (no menu
// program chain table) is not told: authoring tools write one at the end of a
// title of a disc without menus, where a player ends playback.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "fileaccess/DVDFile.h"
#include "ifo/BigEndian.h"
#include "ifo/NavigationCommand.h"
#include "layout/VideoDVD.h"
#include "quarn/burner/Sector.h"

using quarn::burner::FindingKind;

namespace {

// Only so many findings of one kind are told per information file; then one
// finding with `item` 0 counts the further ones in `actual`.
constexpr int kToldPerFile = 8;

// Where the commands being read lie.
struct CommandPlace {
  std::int32_t titleSet = 0;          // 0 for the video manager
  bool titleDomain = false;           // the title chains of a title set
  const VTS_PGCIT* chains = nullptr;  // the chain table of the domain; null for the first-play chain
  const PGC* chain = nullptr;
  std::uint32_t chainNumber = 0;  // from 1
  std::string list;               // "title chain 2", "menu unit 1 chain 3", "first-play chain"
  std::string file;               // the information file
};

// True when a chain of `table` is the entry of menu `menuId`.
bool HasMenu(const PGCI_UT* table, std::uint32_t menuId) {
  if (table == nullptr) return false;
  for (const PGCI_LU& unit : table->language_units) {
    if (!unit.unit) continue;
    for (const PGC_Item& item : unit.unit->items) {
      const std::uint8_t category = item.search_pointer.pgc_category[0];
      if ((category & 0x80) != 0 && (category & 0x0F) == menuId) return true;
    }
  }
  return false;
}

// The most chains one language unit of `table` has.
std::size_t MostChains(const PGCI_UT* table) {
  std::size_t most = 0;
  if (table == nullptr) return most;
  for (const PGCI_LU& unit : table->language_units)
    if (unit.unit && unit.unit->items.size() > most) most = unit.unit->items.size();
  return most;
}

std::string FileOf(std::int32_t titleSet) {
  if (titleSet == 0) return "VIDEO_TS.IFO";
  char name[32];
  std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", static_cast<int>(titleSet));
  return name;
}

std::string MenuFileOf(std::int32_t titleSet) {
  char name[32];
  std::snprintf(name, sizeof name, "VTS_%02d_0.VOB", static_cast<int>(titleSet));
  return name;
}

void CopyText(char (&field)[32], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

}  // namespace

void VideoDVD::CheckCommands() {
  const DiscModel& model = model_;
  // Findings told per information file and kind, and those left untold.
  struct Tally {
    int told = 0;
    std::int64_t untold = 0;
  };
  std::map<std::pair<std::int32_t, FindingKind>, Tally> tallies;
  std::set<std::int32_t> reachedEmpty;  // title sets whose empty menu a command reaches, told once

  const auto tell = [&](FindingKind kind, const CommandPlace& place, const char* list, std::size_t index,
                        const std::string& cause, std::int64_t actual, std::int64_t expected) {
    Tally& tally = tallies[{place.titleSet, kind}];
    if (tally.told >= kToldPerFile) {
      ++tally.untold;
      return;
    }
    ++tally.told;
    NoteFinding(kind, place.titleSet, static_cast<std::int32_t>(index + 1), place.file, place.list + " " + list, actual,
                expected);
    CopyText(findings_.back().cause, cause);
  };

  // The number of chapters of the titles whose chapters lie in chain `chain`
  // of title set `titleSet`, the largest of them; 0 when no title does.
  const auto chaptersOfChain = [&](std::int32_t titleSet, std::uint32_t chain) {
    std::size_t most = 0;
    const VTSI* information = model.titleSets[static_cast<std::size_t>(titleSet - 1)].information.get();
    if (information == nullptr) return most;
    for (const PTT_Title& title : information->vts_ptt_srpt->titles)
      for (const PTT_Entry& entry : title.entries)
        if (FromBigEndian16(entry.pgc_number) == chain && title.entries.size() > most) most = title.entries.size();
    return most;
  };
  const auto titlesOf = [&](std::int32_t titleSet) -> const VTS_PTT_SRPT* {
    if (titleSet < 1 || static_cast<std::size_t>(titleSet) > model.titleSets.size()) return nullptr;
    const VTSI* information = model.titleSets[static_cast<std::size_t>(titleSet - 1)].information.get();
    return information == nullptr ? nullptr : information->vts_ptt_srpt.get();
  };

  // Whether the target of `command`, read at `place`, is there: false with
  // the count found there (-1 when the target is not counted).
  const auto targetThere = [&](const NavigationCommand& command, const CommandPlace& place, std::int64_t* count) {
    *count = -1;
    const std::uint32_t n = command.number;
    const auto within = [&](std::size_t have) {
      *count = static_cast<std::int64_t>(have);
      return n >= 1 && n <= have;
    };
    switch (command.target) {
      case CommandTarget::None:
        return true;
      case CommandTarget::Title:
        return within(model.titleCount);
      case CommandTarget::TitleSetTitle:
      case CommandTarget::TitleSetChapter: {
        const VTS_PTT_SRPT* titles = titlesOf(place.titleSet);
        if (titles == nullptr) return true;  // read where no title set is current: not judged
        if (!within(titles->titles.size())) return false;
        if (command.target == CommandTarget::TitleSetTitle) return true;
        const std::size_t chapters = titles->titles[n - 1].entries.size();
        *count = static_cast<std::int64_t>(chapters);
        return command.second >= 1 && command.second <= chapters;
      }
      case CommandTarget::Chain:
        return place.chains == nullptr || within(place.chains->items.size());
      case CommandTarget::Chapter: {
        if (!place.titleDomain) return true;
        const std::size_t chapters = chaptersOfChain(place.titleSet, place.chainNumber);
        return chapters == 0 || within(chapters);
      }
      case CommandTarget::Program:
        return place.chain == nullptr || within(place.chain->header.program_count[0]);
      case CommandTarget::Cell:
        return place.chain == nullptr || within(place.chain->header.cell_count[0]);
      case CommandTarget::FirstPlay:
        return model.firstPlay != nullptr;
      case CommandTarget::ManagerMenu:
        return model.managerMenuChains == nullptr || HasMenu(model.managerMenuChains.get(), n);
      case CommandTarget::ManagerChain:
        return model.managerMenuChains == nullptr || within(MostChains(model.managerMenuChains.get()));
      case CommandTarget::TitleSetMenu: {
        const std::int32_t set = command.titleSet != 0 ? static_cast<std::int32_t>(command.titleSet) : place.titleSet;
        if (set == 0) return true;  // no title set is current: not judged
        if (static_cast<std::size_t>(set) > model.titleSets.size()) {
          *count = static_cast<std::int64_t>(model.titleSets.size());
          return false;
        }
        const PGCI_UT* menus = model.titleSets[static_cast<std::size_t>(set - 1)].menuChains.get();
        return menus == nullptr || HasMenu(menus, n);
      }
    }
    return true;
  };

  // Command `i` (from 0) of list `list` at `place`.
  const auto readCommand = [&](const CommandPlace& place, const char* list, std::size_t i, const PGC_Command& bytes) {
    const NavigationCommand command = DecodeNavigationCommand(bytes.bytes);
    if (!command.known) {
      tell(FindingKind::CommandUnknown, place, list, i, command.text, 0, 0);
      return;
    }
    std::int64_t count = -1;
    if (!targetThere(command, place, &count)) {
      const std::int64_t named = command.target == CommandTarget::TitleSetChapter ? command.second : command.number;
      tell(FindingKind::CommandTargetMissing, place, list, i, command.targetText,
           command.target == CommandTarget::FirstPlay ? 0 : named, count);
      return;
    }
    // A menu of a title set that is there, whose menu file holds no sector.
    if (command.target != CommandTarget::TitleSetMenu) return;
    const std::int32_t set = command.titleSet != 0 ? static_cast<std::int32_t>(command.titleSet) : place.titleSet;
    if (set == 0 || reachedEmpty.count(set) != 0) return;
    const TitleSetModel& target = model.titleSets[static_cast<std::size_t>(set - 1)];
    if (target.menuChains == nullptr || target.menuBytes < 0 ||
        target.menuBytes >= static_cast<std::int64_t>(quarn::burner::kSectorSize))
      return;
    reachedEmpty.insert(set);
    for (quarn::burner::LayoutFinding& finding : findings_) {
      if (finding.kind != FindingKind::MenuEmpty || finding.titleSet != set) continue;
      finding = quarn::burner::LayoutFinding{};
      finding.kind = FindingKind::MenuReachedEmpty;
      finding.titleSet = set;
      finding.item = static_cast<std::int32_t>(i + 1);
      CopyText(finding.file, MenuFileOf(set));
      CopyText(finding.namedBy, place.list + " " + list);
      CopyText(finding.cause, command.targetText);
      finding.actual = target.menuBytes;
      finding.expected = place.titleSet;
      break;
    }
  };
  const auto readList = [&](const CommandPlace& place, const char* list, const std::vector<PGC_Command>& commands) {
    for (std::size_t i = 0; i < commands.size(); ++i) readCommand(place, list, i, commands[i]);
  };
  // The buttons of a menu run in one of its chains, which the static reading
  // does not tell: links within a chain are not judged, a chain number is
  // judged against the chains of the menu's one language unit.
  const auto readButtons = [&](CommandPlace place, const PGCI_UT* menus, const std::vector<MenuButton>& buttons) {
    place.chains = nullptr;
    if (menus != nullptr && !menus->language_units.empty()) {
      const VTS_PGCIT* unit = menus->language_units.front().unit.get();
      bool one = true;
      for (const PGCI_LU& other : menus->language_units) one = one && other.unit.get() == unit;
      if (one) place.chains = unit;
    }
    for (const MenuButton& button : buttons) {
      place.list = "menu VOBU " + std::to_string(button.vobu);
      readCommand(place, "button", button.button - 1, button.command);
    }
  };

  const auto readChain = [&](CommandPlace place) {
    if (place.chain == nullptr || place.chain->command_tables.empty()) return;
    const PGC_CommandTable& table = place.chain->command_tables.front();
    readList(place, "pre", table.pre_commands);
    readList(place, "post", table.post_commands);
    readList(place, "cell", table.cell_commands);
  };
  // Each distinct chain of a table once: several pointers may share one.
  const auto readTable = [&](CommandPlace place, const VTS_PGCIT* chains, const std::string& list) {
    if (chains == nullptr) return;
    std::set<const PGC*> seen;
    for (std::size_t i = 0; i < chains->items.size(); ++i) {
      const PGC* chain = chains->items[i].pgc.get();
      if (chain == nullptr || !seen.insert(chain).second) continue;
      place.chains = chains;
      place.chain = chain;
      place.chainNumber = static_cast<std::uint32_t>(i + 1);
      place.list = list + "chain " + std::to_string(i + 1);
      readChain(place);
    }
  };
  const auto readMenus = [&](CommandPlace place, const PGCI_UT* menus) {
    if (menus == nullptr) return;
    std::set<const VTS_PGCIT*> seen;
    const bool several = menus->language_units.size() > 1;
    for (std::size_t u = 0; u < menus->language_units.size(); ++u) {
      const VTS_PGCIT* unit = menus->language_units[u].unit.get();
      if (unit == nullptr || !seen.insert(unit).second) continue;
      readTable(place, unit, several ? "menu unit " + std::to_string(u + 1) + " " : "menu ");
    }
  };

  CommandPlace manager;
  manager.file = FileOf(0);
  manager.chain = model.firstPlay.get();
  manager.list = "first-play chain";
  readChain(manager);
  manager.chain = nullptr;
  readMenus(manager, model.managerMenuChains.get());
  readButtons(manager, model.managerMenuChains.get(), model.managerMenuButtons);
  for (std::size_t s = 0; s < model.titleSets.size(); ++s) {
    CommandPlace place;
    place.titleSet = static_cast<std::int32_t>(s + 1);
    place.file = FileOf(place.titleSet);
    readMenus(place, model.titleSets[s].menuChains.get());
    readButtons(place, model.titleSets[s].menuChains.get(), model.titleSets[s].menuButtons);
    place.titleDomain = true;
    const VTSI* information = model.titleSets[s].information.get();
    if (information != nullptr) readTable(place, information->vts_pgcit.get(), "title ");
  }

  for (const auto& [key, tally] : tallies) {
    if (tally.untold == 0) continue;
    NoteFinding(key.second, key.first, 0, FileOf(key.first), "", tally.untold, 0);
  }
}

void VideoDVD::NoteMenuButtons(const std::uint8_t* sector, std::uint32_t entry, std::vector<MenuButton>* buttons) {
  for (const ButtonCommand& button : NavigationPackButtonCommands(sector)) {
    if (buttons->size() >= kMostMenuButtons) return;
    // Each distinct command once, where it is first found.
    const bool known = std::any_of(buttons->begin(), buttons->end(), [&](const MenuButton& kept) {
      return std::memcmp(kept.command.bytes, button.bytes, sizeof kept.command.bytes) == 0;
    });
    if (known) continue;
    MenuButton kept;
    kept.vobu = entry;
    kept.button = button.button;
    std::memcpy(kept.command.bytes, button.bytes, sizeof kept.command.bytes);
    buttons->push_back(kept);
  }
}
