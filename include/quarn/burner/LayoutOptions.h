// Options of a video-disc object's layout: what its builds accept beyond the
// library's default answer, and what a build accepted under them.
//
// A new object has no option set, and its builds answer as they always have;
// a caller that wants more sets it once, and it holds for every later build of
// that object. Like the diagnostic (LayoutDiagnostic.h), these are extensions
// beside IVideoDVD, reached through exported functions that take the object
// the factory returned, so IVideoDVD's virtual table stays as it is. Not
// thread-safe: set and ask while no build of the same object runs.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"
#include "quarn/burner/IVideoDVD.h"

namespace quarn::burner {

// An information file that names menu video objects while its menu file
// (VIDEO_TS.VOB, VTS_nn_0.VOB) is missing is laid out as if it named none,
// provided that no program chain of the menu (the language units of
// VMGM_PGCI_UT or VTSM_PGCI_UT) holds a cell and the menu's cell address
// table is absent or empty: such a menu runs commands only and plays no video
// (authoring tools write one for a menu of commands or for jump pads). The
// backup copy still ends at the last sector of the video manager or title set,
// and the title sets start where VIDEO_TS.IFO names them. A menu that names
// cells, or whose tables cannot be read, is refused as without the option
// (VideoManagerMenuMismatch, TitleSetMenuMismatch).
constexpr std::uint32_t kLayoutAcceptMenuWithoutVideo = 0x1;
// Every option this library knows.
constexpr std::uint32_t kLayoutKnownOptions = kLayoutAcceptMenuWithoutVideo;

// Sets the options of `dvd`, an object made by Library::CreateVideoDVD, for
// its later builds (the result of an earlier build stays as it is): a bitwise
// or of the kLayout... values, 0 for the default answer. False, and nothing
// changed, when `dvd` is null or no such object, or `options` holds a bit this
// library does not know (kLayoutKnownOptions).
QUARN_VIDEODVD_API bool SetLayoutOptions(IVideoDVD* dvd, std::uint32_t options);

// Stores the options of `dvd` into `*options`. False, and nothing stored, when
// either pointer is null or `dvd` is no object made by Library::CreateVideoDVD.
QUARN_VIDEODVD_API bool GetLayoutOptions(IVideoDVD* dvd, std::uint32_t* options);

// A menu that the last successful build laid out without its menu file, as
// kLayoutAcceptMenuWithoutVideo allows: a program tells a person so.
struct MenuWithoutVideo {
  std::int32_t titleSet;        // 0 for the video manager's menu, n for title set n's
  char file[32];                // the missing menu file ("VIDEO_TS.VOB"), zero-terminated
  char namedBy[32];             // the information file that names it ("VIDEO_TS.IFO")
  std::int64_t sector;          // where it names the menu video objects to start, from its own first sector
  std::uint32_t programChains;  // the menu's program chains (of every language unit), none of them with a cell
};

// The menus of the last successful build of `dvd` that were laid out without
// their menu file, in disc order: copies the first min(count, capacity) into
// `menus` (which may be null when `capacity` is 0) and stores their number into
// `*count`; 0 after a failed build, before any, and for every build without
// the option. False, and nothing stored, when `dvd` or `count` is null or
// `dvd` is no object made by Library::CreateVideoDVD.
QUARN_VIDEODVD_API bool GetMenusWithoutVideo(IVideoDVD* dvd, MenuWithoutVideo* menus, std::uint32_t capacity,
                                             std::uint32_t* count);

}  // namespace quarn::burner
