// Edits of the program chains, chapters and title search pointers of a real
// DVD-Video folder, a few bytes each, made to an information file and its
// backup copy alike (so that the layout still accepts the folder and the
// backup copies still agree). Each edit finds its bytes by the tables' own
// pointers, so it applies to every sample variant.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace testsupport {

// Sets chapter `chapter` of title `title` (both from 1) in the part-of-title
// table of VTS_nn_0.IFO and .BUP (nn = `titleSet`) to program chain `chain`
// and program `program`.
void SetChapter(const std::filesystem::path& folder, int titleSet, int title, int chapter, int chain, int program);

// The program chains an edit applies to: a title set's titles', or the first
// language unit of a menu (title set 0: the video manager's menu).
enum class ChainDomain { Titles, Menu };

// Sets the entry cell of program `program` of program chain `chain` (both
// from 1) of `domain` in title set `titleSet` to `cell`.
void SetProgramEntryCell(const std::filesystem::path& folder, int titleSet, ChainDomain domain, int chain, int program,
                         int cell);

// Writes `bytes` over the header of program chain `chain` of `domain` in
// title set `titleSet` from its byte `offset` (3: the cell count, 0xE6: the
// program map offset, 0xE8: the cell playback offset, 0xEA: the cell
// position offset).
void SetChainHeaderBytes(const std::filesystem::path& folder, int titleSet, ChainDomain domain, int chain,
                         std::size_t offset, const std::string& bytes);

// Sets title `title`'s title number within its title set and its chapter
// count in the title search table of VIDEO_TS.IFO and .BUP; a value below 0
// keeps the field as it is.
void SetTitleSearchEntry(const std::filesystem::path& folder, int title, int titleNumber, int chapters);

}  // namespace testsupport
