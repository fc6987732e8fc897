// The sentences that tell a person what a build of the information files
// refused or found: one copy, for the tool's check of a folder and for the
// findings of an image's verification alike.
#include "layout/LayoutText.h"

#include <cstdio>
#include <cstring>

#include "quarn/burner/VideoDVDError.h"

namespace layout_text {

using quarn::burner::LayoutCheck;
using quarn::burner::LayoutDiagnostic;

namespace {

// The number is padded to two digits, so set 2 with "0.IFO" gives "VTS_02_0.IFO". VideoOf relies
// on this 12-character form when it tells a menu file from a title file.
std::string TitleSetFile(int number, const char* suffix) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "VTS_%02d_%s", number, suffix);
  return buffer;
}

// Names the two ends of the range that title video can occupy, whether or not each of the files
// exists.
std::string TitleFiles(int titleSet) {
  return TitleSetFile(titleSet, "1.VOB") + " to " + TitleSetFile(titleSet, "9.VOB");
}

// The system's words for the read failure `code` (Win32 numbering); a
// phrase of its own when the source gave no code or the system has no words.
std::string ReadFailureText(std::int64_t code) {
  // Sized before the call because SystemErrorText writes straight into the string's storage.
  std::string text(256, '\0');
  const std::uint32_t length = quarn::burner::SystemErrorText(static_cast<std::uint32_t>(code), text.data(),
                                                              static_cast<std::uint32_t>(text.size()));
  // A returned length of 256 or more keeps 255 characters; a length of 0 empties the string and
  // leads to the phrase below.
  text.resize(length < text.size() ? length : text.size() - 1);
  // Code 0 is overridden even if the system had words for it, since Win32 reads 0 as success and
  // that text would contradict the failure.
  if (code == 0 || text.empty()) text = "its source reported a read failure";
  return text;
}

// "the menu video (VTS_01_0.VOB)" or "the title video": the video objects of `file`.
std::string VideoOf(const std::string& file) {
  // In "VTS_01_0.VOB" the five characters from index 7 are "0.VOB", while "VTS_01_1.VOB" has
  // "1.VOB" there and counts as title video. The size test must come first: compare throws when
  // the string is shorter than its start index.
  const bool menu = file == "VIDEO_TS.VOB" || (file.size() == 12 && file.compare(7, 5, "0.VOB") == 0);
  return menu ? "the menu video (" + file + ")" : "the title video";
}

// Both numbers travel in one value, VOB * 256 + cell: 770 reads as VOB 3 cell 2.
std::string VobAndCell(std::int64_t ids) {
  return "VOB " + std::to_string(ids / 256) + " cell " + std::to_string(ids % 256);
}

// The sentences of the cells' addresses and of the navigation packs' fields.
std::string DescribeCellOrPack(const quarn::burner::LayoutFinding& f) {
  using quarn::burner::FindingKind;
  // In these kinds `file` is the video file and `namedBy` the information file whose tables are
  // checked against it.
  const std::string video = VideoOf(f.file);
  const std::string actual = std::to_string(f.actual);
  const std::string expected = std::to_string(f.expected);
  const std::string cause = f.cause;
  const bool cells = f.kind == FindingKind::CellAddress || f.kind == FindingKind::CellIdsDiffer;
  // Item 0 marks the closing summary, where `actual` is the number of findings not listed one by
  // one. It has to return here, because the texts below would decode the 0 as a cell or a map
  // entry.
  if (f.item == 0)
    return actual + (cells ? " more cells of " + std::string(f.namedBy) + " do not fit the VOBUs of " + video
                           : " more navigation packs of " + video + " do not fit " + f.namedBy + "'s VOBU address map");
  // For the two cell kinds `item` packs program chain * 256 + cell, so 515 is cell 3 of program
  // chain 2.
  const std::string cell = "cell " + std::to_string(f.item % 256) + " of program chain " +
                           std::to_string(f.item / 256) + " of " + f.namedBy + " (" + video + ")";
  // For the two pack kinds `item` is a plain entry number and `causeBytes` carries a sector, not a
  // size. Both phrases are built for each kind, but only the one that fits the kind is used.
  const std::string pack = "the navigation pack at sector " + std::to_string(f.causeBytes) + " of " + video +
                           " (entry " + std::to_string(f.item) + " of " + f.namedBy + "'s VOBU address map)";
  switch (f.kind) {
    // The wording of `cause` also selects the sentence here, so whatever fills it must use exactly
    // these strings; another spelling drops to the last return of this case.
    case FindingKind::CellAddress:
      // A last VOBU start on the map but before the first: `expected` is the first.
      if (cause == "last VOBU start" && f.expected > f.actual)
        return cell + " gives sector " + actual + " as its last VOBU start, before its first VOBU start at sector " +
               expected;
      // A last VOBU start gets here only when `expected` is not above `actual`. With 120 and 100
      // the bracket says the VOBU before it starts at sector 100; a negative `expected` means
      // there is none to name and leaves the bracket out.
      if (cause == "first VOBU start" || cause == "last VOBU start")
        return cell + " gives sector " + actual + " as its " + cause + ", but no VOBU of the map starts there" +
               (f.expected >= 0 ? " (the VOBU before it starts at sector " + expected + ")" : "");
      if (cause == "last sector")
        return cell + " gives sector " + actual + " as its last sector, but its last VOBU ends at sector " + expected;
      return cell + " gives sector " + actual + " as its " + cause + ", outside the cell's sectors";
    // `actual` and `expected` are packed VOB and cell numbers here, so they go through VobAndCell
    // instead of the plain number strings made above.
    case FindingKind::CellIdsDiffer:
      return cell + " is " + VobAndCell(f.expected) +
             " in its cell position table, but the navigation pack at its "
             "first sector " +
             std::to_string(f.causeBytes) + " says " + VobAndCell(f.actual);
    case FindingKind::NavigationPackAddress:
      return pack + " gives " + actual + " as its own block number in its " + cause + ", but it lies at sector " +
             expected;
    case FindingKind::NavigationPackLink:
      // A negative `expected` says the target lies outside the video, so there is no sector to
      // compare with. It is tested before `cause`, or the sentences below would print the negative
      // number as a sector.
      if (f.expected < 0) return pack + " names sector " + actual + " as its " + cause + ", outside the video objects";
      if (cause == "VOBU end")
        return pack + " says its VOBU ends at sector " + actual + ", but the VOBU ends at sector " + expected +
               ", before the next VOBU or at the video's end";
      // Any cause other than "next VOBU" is worded as the previous one, so a new kind of link
      // needs its own branch.
      return pack + " names sector " + actual + " as its " + cause + ", but the map's " +
             (cause == "next VOBU" ? "next" : "previous") + " VOBU starts at sector " + expected;
    // DescribeFinding passes on just the four kinds handled above, so the empty string serves only
    // to complete the switch.
    default:
      return "";
  }
}

// "1 cell", "4 cells".
std::string Count(std::int64_t count, const char* noun) {
  // Only an "s" is added, so the noun needs a regular plural. Zero takes the plural: "0 cells".
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string DescribeDiagnostic(const LayoutDiagnostic& d) {
  const std::string file = d.file;
  // Title sets count from 1; 0 and -1 both fall to the video manager's file.
  const std::string ifo = d.titleSet > 0 ? TitleSetFile(d.titleSet, "0.IFO") : "VIDEO_TS.IFO";
  std::string where;
  // Stays empty for the video manager, so the sentences can append it unconditionally. A count of
  // 0 is left out: "(title set 2)" instead of "(title set 2 of 5)".
  if (d.titleSet > 0)
    where = " (title set " + std::to_string(d.titleSet) +
            (d.titleSetCount > 0 ? " of " + std::to_string(d.titleSetCount) : std::string()) + ")";
  const std::string actual = std::to_string(d.actual);
  const std::string expected = std::to_string(d.expected);
  // The meaning of `actual` and `expected` changes with the check: sectors, bytes, counts, an
  // error code or a flag. A new check must be worded to match what its caller passes to
  // NoteFailedCheck.
  switch (d.check) {
    case LayoutCheck::None:
      return "no check failed";
    case LayoutCheck::FolderUnreadable:
      return "the folder could not be read";
    case LayoutCheck::VideoTsMissing:
      return "there is no VIDEO_TS folder in the folder (the name must be upper case)";
    case LayoutCheck::FileMissing:
      return file + " is missing or cannot be opened" + where;
    case LayoutCheck::TitleSearchTable:
      return "VIDEO_TS.IFO: its title search pointer table is cut short or holds a refused value";
    case LayoutCheck::InformationTooShort:
      return file + " is too short for its own tables" + where;
    case LayoutCheck::InformationBadValue:
      return file + " holds a field value that is not allowed" + where;
    case LayoutCheck::BackupLengthDiffers:
      return file + " is " + actual + " sectors long, but " + ifo + " is " + expected + where;
    // `expected` is the count that the file lists, `actual` the number of distinct starts found
    // among its titles.
    case LayoutCheck::TitleSetCountDiffers:
      return "VIDEO_TS.IFO lists " + expected + " title sets, but its titles start at " + actual + " distinct sectors";
    case LayoutCheck::ManagerTooSmall:
      return "VIDEO_TS.IFO gives the video manager " + actual + " sectors, but its files need at least " + expected;
    case LayoutCheck::MenuNotNamed:
      return file + " exists, but " + ifo + " names no menu" + where;
    case LayoutCheck::MenuNamedButMissing:
      return ifo + " names a menu, but " + file + " is missing" + where;
    case LayoutCheck::MenuEmpty:
      return file + " holds no whole sector (" + actual + " bytes)" + where;
    // The names are built from the title set number because the check concerns the whole range,
    // not the one file in `file`.
    case LayoutCheck::NoTitleVideo:
      return TitleSetFile(d.titleSet, "1.VOB") + " to " + TitleSetFile(d.titleSet, "9.VOB") + " hold no whole sector" +
             where;
    case LayoutCheck::FileTooLarge:
      return file + " is " + actual + " bytes, more sectors than a sector number can count (at most " + expected +
             " bytes)" + where;
    // `actual` is a flag here: 1 for a folder, anything else for a file that cannot be read.
    case LayoutCheck::TitleFileUnreadable:
      return file + (d.actual == 1 ? " is a folder, not a file" : " is there but cannot be read") +
             ", and no other title file holds a whole sector" + where;
    case LayoutCheck::InformationBudget:
      return file + ": its tables ask for more reading than the file can justify" + where;
    // `actual` carries the system's error code, with 0 when the source gave none.
    case LayoutCheck::InformationUnreadable:
      return file + " could not be read: " + ReadFailureText(d.actual) + where;
    case LayoutCheck::TitleSetTooSmall:
      return ifo + " gives the title set " + actual + " sectors, but its files need at least " + expected + where;
  }
  // Reached by a value outside the enumerators above, which a caller can hand in through the
  // public struct.
  return "an unknown check failed";
}

// The sentence for one finding, such as "VTS_02_0.IFO will start at sector
// 1450, VIDEO_TS.IFO names 1447", with the file that shifts it where the
// library names one.
std::string DescribeFinding(const quarn::burner::LayoutFinding& f) {
  using quarn::burner::FindingKind;
  const std::string item = std::to_string(f.item);
  const std::string actual = std::to_string(f.actual);
  const std::string expected = std::to_string(f.expected);
  switch (f.kind) {
    case FindingKind::FileMoved: {
      std::string sentence =
          std::string(f.file) + " will start at sector " + actual + ", " + f.namedBy + " names " + expected;
      // FindMisplacedFiles leaves `cause` empty when each earlier file fills whole sectors;
      // `causeBytes` has a meaning only together with a name.
      if (f.cause[0] != '\0')
        sentence += " (" + std::string(f.cause) + " is " + std::to_string(f.causeBytes) +
                    " bytes, not a whole number of sectors)";
      return sentence;
    }
    // CheckTitlePointers stores -1 as this finding's title set, so the number the title asks for
    // is taken from `actual`.
    case FindingKind::TitleSetUnknown:
      return "title " + item + " of VIDEO_TS.IFO names title set " + actual + ", but the disc has " + expected +
             (f.expected == 1 ? " title set" : " title sets");
    // The roles are turned round from FileMoved: `actual` is the sector VIDEO_TS.IFO gives,
    // `expected` the one where the layout has the title set.
    case FindingKind::TitleSetElsewhere:
      return "title " + item + " of VIDEO_TS.IFO names title set " + std::to_string(f.titleSet) + " at sector " +
             actual + ", but " + f.file + " lies at sector " + expected;
    case FindingKind::CellOutsideVideo:
    case FindingKind::VobuOutsideVideo: {
      // CheckVideoAddresses puts the menu file's name in `cause`, and an empty one means title
      // video. Sectors count from 0 and `expected` is their number, so with 500 sectors the last
      // valid one is 499 and an end at sector 500 is already outside.
      const bool menu = f.cause[0] != '\0';
      return (f.kind == FindingKind::CellOutsideVideo ? "cell " : "VOBU ") + item + " of " + f.file +
             (menu ? "'s menu" : "") + (f.kind == FindingKind::CellOutsideVideo ? " ends" : " starts") + " at sector " +
             actual + (menu ? " of the menu video, but " : " of the title video, but ") +
             (menu ? std::string(f.cause) + " holds " : TitleFiles(f.titleSet) + " hold ") + expected + " sectors";
    }
    case FindingKind::TitleFileUnreadable:
      return std::string(f.file) + (f.actual == 1 ? " is a folder, not a file" : " is there but cannot be read") +
             "; the title files after it move into its place";
    // `cause` is the name as ReaderForm cuts it: "vts_01_1.vob" is reported as readable as
    // "VTS_01_1.VOB".
    case FindingKind::AmbiguousName:
      return std::string(f.file) + " in VIDEO_TS is no DVD-Video file, but disc readers can take it for " + f.cause +
             " (they ignore case and cut names to 8 + 3 characters)";
    case FindingKind::MenuEmpty:
      return std::string(f.file) + " holds no whole sector (" + actual + " bytes), but " + f.namedBy + " names a menu";
    case FindingKind::BackupDiffers:
      // Item 0 compares the two lengths. Otherwise `item` is the byte offset plus 1, which keeps a
      // difference in the very first byte (item 1, "from byte 0") apart from the length case.
      if (f.item == 0)
        return std::string(f.file) + " is " + actual + " bytes, " + f.namedBy + " " + expected +
               ": a player that falls back on the backup copy reads another disc";
      return std::string(f.file) + " differs from " + f.namedBy + " from byte " + std::to_string(f.item - 1) +
             ": a player that falls back on the backup copy reads another disc";
    case FindingKind::BackupSharesBlock:
      return std::string(f.namedBy) + " and " + f.file + " share the 16-sector block at sector " + expected +
             ": one damaged block loses both copies";
    case FindingKind::NoNavigationPack: {
      const std::string map =
          std::string(f.file) + "'s " + (f.cause[0] != '\0' ? "menu" : "title") + " VOBU address map";
      // Item 0 is the summary again, with `actual` as a count; for a single entry `actual` is the
      // sector that the map names.
      if (f.item == 0) return actual + " more entries of " + map + " miss their navigation packs";
      return "entry " + item + " of " + map + " names sector " + actual + ", which holds no navigation pack";
    }
    case FindingKind::AmbiguousRootName: {
      const std::string what = std::string(f.actual == 1 ? "the folder " : "the file ") + f.file + " in the root";
      // Two children of the root can bear the very same name, and then "only in case" would be
      // untrue.
      if (std::strcmp(f.file, f.cause) == 0)
        return what + " has the name of another: readers cannot tell the two apart";
      return what + " differs from " + f.cause +
             " only in case: disc readers ignore case and cannot tell the two apart";
    }
    // `expected` is the byte position of the failed read and `actual` the system's error code.
    case FindingKind::VideoUnreadable:
      return std::string(f.file) + " could not be read at byte " + expected + ": " + ReadFailureText(f.actual);
    case FindingKind::StrayTitleSetFile:
      return std::string(f.file) + " in VIDEO_TS belongs to title set " + actual + ", but VIDEO_TS.IFO lists " +
             expected + (f.expected == 1 ? " title set" : " title sets");
    case FindingKind::CellAddress:
    case FindingKind::CellIdsDiffer:
    case FindingKind::NavigationPackAddress:
    case FindingKind::NavigationPackLink:
      return DescribeCellOrPack(f);
    // `causeBytes` carries the title number in both chapter kinds, since `item` is taken by the
    // chapter.
    case FindingKind::ChapterChainMissing:
      return "chapter " + item + " of title " + std::to_string(f.causeBytes) + " of " + f.file +
             " names program chain " + actual + ", but the title set has " + Count(f.expected, "program chain");
    case FindingKind::ChapterProgramMissing:
      return "chapter " + item + " of title " + std::to_string(f.causeBytes) + " of " + f.file + " names program " +
             actual + " of its program chain, which has " + Count(f.expected, "program");
    case FindingKind::ProgramEntryCell: {
      const std::string chain = "program " + item + " of " + (f.cause[0] != '\0' ? "menu " : "") + "program chain " +
                                std::to_string(f.causeBytes) + " of " + f.file + " enters at cell " + actual;
      // `expected` has two meanings. When `actual` is 0 or above it, it is the chain's cell count:
      // entry 7 against 5 says the chain has 5 cells. Otherwise it is the entry cell of the
      // program before: program 4 at cell 3 against 5 says not after cell 5, where program 3
      // enters.
      if (f.actual == 0 || f.actual > f.expected) return chain + ", but the chain has " + Count(f.expected, "cell");
      return chain + ", not after cell " + expected + " where program " + std::to_string(f.item - 1) + " enters";
    }
    case FindingKind::ChainTableShort: {
      // `causeBytes` is a table selector here, not a size. Value 1 also switches the counted noun
      // from cells to programs.
      const char* table = f.causeBytes == 1   ? "program map"
                          : f.causeBytes == 2 ? "cell playback table"
                                              : "cell position table";
      const std::string chain = std::string(f.cause[0] != '\0' ? "menu " : "") + "program chain " + item + " of " +
                                f.file + " counts " + Count(f.actual, f.causeBytes == 1 ? "program" : "cell");
      // Room for 0 entries is told as a table that is not there.
      if (f.expected == 0) return chain + ", but has no " + table;
      return chain + ", but its " + table + " has room for " + expected + " before the chain's next table";
    }
    case FindingKind::TitleSearchDisagrees:
      // `causeBytes` 0 means the title number itself is beyond the title set's titles; any other
      // value is the title within the set whose chapter count disagrees.
      if (f.causeBytes == 0)
        return "title " + item + " of VIDEO_TS.IFO is title " + actual + " of title set " + std::to_string(f.titleSet) +
               ", but " + f.file + " holds " + Count(f.expected, "title");
      return "title " + item + " of VIDEO_TS.IFO counts " + Count(f.actual, "chapter") + ", but title " +
             std::to_string(f.causeBytes) + " of " + f.file + " has " + expected;
    case FindingKind::CommandTargetMissing:
    case FindingKind::CommandUnknown: {
      const bool missing = f.kind == FindingKind::CommandTargetMissing;
      // Item 0 sums up the commands not listed singly, so it returns before `namedBy` and `item`
      // are used to point at one command.
      if (f.item == 0)
        return actual + " more commands of " + f.file +
               (missing ? " name what the disc does not have" : " are none that a player knows");
      const std::string where = std::string(f.namedBy) + " command " + item + " of " + f.file;
      if (!missing) return where + " is no command a player knows (" + f.cause + ")";
      // A negative `expected` means there is no count to give, and the bracket is dropped.
      return std::string(f.cause) + " (" + where + ") names what the disc does not have" +
             (f.expected >= 0 ? " (it has " + expected + ")" : "");
    }
    case FindingKind::MenuReachedEmpty: {
      char ifoName[32];
      // `expected` is the title set whose information file holds the command, 0 for the video
      // manager. It can differ from the title set of the empty menu in `file`.
      if (f.expected == 0)
        std::snprintf(ifoName, sizeof ifoName, "VIDEO_TS.IFO");
      else
        std::snprintf(ifoName, sizeof ifoName, "VTS_%02d_0.IFO", static_cast<int>(f.expected));
      return std::string(f.file) + " holds no whole sector (" + actual + " bytes), but " + f.cause + " (" + f.namedBy +
             " command " + item + " of " + ifoName + ") goes to its menu";
    }
  }
  // The switch has no default, so a kind without a case, or a number that is no kind, ends here.
  return "an unknown finding";
}

// A negative value prints as "0". Commas go in from the right, so an insertion never shifts the
// places still to come: 1234567 becomes "1234,567", then "1,234,567". The loop stops at three
// digits or fewer, which prevents a leading comma.
std::string Thousands(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// Returns the full length without the terminator, even when the text is cut. A caller can
// therefore pass a null buffer to learn the size, then come back with one byte more. A result
// equal to or above `capacity` means the text was cut: 10 characters into 8 bytes store 7 and the
// terminator, and return 10.
std::uint32_t CopyOut(const std::string& text, char* buffer, std::uint32_t capacity) {
  if (buffer != nullptr && capacity > 0) {
    const std::size_t copied = text.size() < capacity ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<std::uint32_t>(text.size());
}

}  // namespace layout_text

namespace quarn::burner {

// A null diagnostic gives 0 and leaves the buffer untouched, without even a terminator. No real
// sentence is empty, so 0 is unambiguous.
std::uint32_t DescribeLayoutDiagnostic(const LayoutDiagnostic* diagnostic, char* text, std::uint32_t capacity) {
  if (diagnostic == nullptr) return 0;
  return layout_text::CopyOut(layout_text::DescribeDiagnostic(*diagnostic), text, capacity);
}

// Same contract as DescribeLayoutDiagnostic. The name fields are read as C strings, so a finding
// that a caller fills in itself must end each of them with a zero byte, as CopyName does.
std::uint32_t DescribeLayoutFinding(const LayoutFinding* finding, char* text, std::uint32_t capacity) {
  if (finding == nullptr) return 0;
  return layout_text::CopyOut(layout_text::DescribeFinding(*finding), text, capacity);
}

}  // namespace quarn::burner
