// The checks of a verification, one function each, in the order a run calls
// them. Each adds its findings to the session and one phrase saying what it
// checked.
#pragma once

#include <cstdint>
#include <string>

#include "quarn/burner/IVideoDVD.h"
#include "verify/VerifySession.h"

namespace quarn::verify {

// The file systems a player and other readers look for: UDF, where players
// find the files ("no-udf", only when no UDF volume was recognised at all, not
// when one was read with faults), and the ISO 9660 bridge beside it
// ("iso-bridge-missing", a warning); neither where the reader told why.
void CheckFileSystems(Session& session);

// True when some file lies under /VIDEO_TS; else a "video-ts" finding (naming
// a VIDEO_TS folder deeper down, where there is one) and false.
bool FindVideoTs(Session& session);

// The files of /VIDEO_TS: one extent each ("extents"), below 1 GiB
// ("file-size"), upper-case names ("name-case", a warning).
void CheckVideoTsFiles(Session& session);

// The information files read from the image's tree by a video-disc object:
// its refusal ("information-files") or its findings; then, when VIDEO_TS.IFO
// has a sector, the placement, the backups, the navigation packs and the
// layer break.
void CheckInformationFiles(Session& session);

// Every file start the information files name against where the image has it
// ("placement"), counted from VIDEO_TS.IFO's first sector `origin`; stores the
// highest title set they name in `*titleSets`.
void CheckPlacement(Session& session, burner::IVideoDVD* dvd, std::int64_t origin, std::int32_t* titleSets);

// Each information file of the video manager and of title sets 1 to
// `titleSets` against its backup copy, byte by byte ("backup-differs") and
// block by block ("backup-block", a warning).
void CheckBackups(Session& session, std::int32_t titleSets);

// Every VOBU address of the VOBU address maps on a navigation pack
// ("navigation-pack"), counted from `origin`; a sector that cannot be read is
// a "read-error" instead.
void CheckNavigationPacks(Session& session, burner::IVideoDVD* dvd, std::int64_t origin);

// Where the image, as it is written, may change layers, when it needs two
// layers or the session's request asks ("layer-break"): the cells of its
// titles that start a 16-sector block where layer 0 may end, and the break
// asked about, counted from `origin`.
void CheckLayerBreak(Session& session, burner::IVideoDVD* dvd, std::int64_t origin);

// Every file of the image byte by byte against the folder at `folder`, and the
// files on one side only ("against"); a file of the folder that cannot be read
// is an "against-read-error", one of the image a "read-error". `shownAs` names
// the folder in the sentences.
void CompareWithFolder(Session& session, const std::string& folder, const std::string& shownAs);

}  // namespace quarn::verify
