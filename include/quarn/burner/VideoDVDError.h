// The error codes of the video-disc library, as IVideoDVD::GetLastError reports
// them. They are plain 32-bit numbers; 0x07000007 is never reported.
#pragma once

#include <cstdint>

#include "quarn/burner/Export.h"

namespace quarn::burner {

enum VideoDVDError : std::uint32_t {
  // The last build succeeded, or no build was run yet.
  NoError = 0x07000000,
  // The folder could not be read or gave no root; no VIDEO_TS folder; VIDEO_TS.IFO
  // or VIDEO_TS.BUP missing or unreadable; a bad field value in VIDEO_TS.IFO
  // (outside its title search pointer table) or in a VTS_nn_0.IFO; the number of
  // distinct title set start sectors differs from the video manager's title set count.
  InvalidStructure = 0x07000001,
  // VIDEO_TS.IFO too short for its own tables; VIDEO_TS.BUP of another length in
  // whole sectors; without VIDEO_TS.VOB, a video manager smaller than twice its
  // information file.
  VideoManagerSizeError = 0x07000002,
  // VIDEO_TS.VOB exists but holds no whole sector.
  VideoManagerMenuEmpty = 0x07000003,
  // VIDEO_TS.VOB and the video manager's menu sector disagree about the menu's
  // existence, or the video manager is too small for information file, backup and menu.
  VideoManagerMenuMismatch = 0x07000004,
  // VTS_nn_0.IFO or VTS_nn_0.BUP of a listed title set missing or unreadable.
  TitleSetNotFound = 0x07000005,
  // VTS_nn_0.IFO too short for its own tables; VTS_nn_0.BUP of another length.
  TitleSetSizeError = 0x07000006,
  // A title set without title video objects, or smaller than its information
  // file twice plus its menu and title video objects.
  TitleSetVideoError = 0x07000008,
  // VTS_nn_0.VOB and the title set's menu sector disagree about the menu's existence.
  TitleSetMenuMismatch = 0x07000009,
  // Reading VIDEO_TS.IFO stopped inside its title search pointer table.
  TitleSearchTableError = 0x0700000A,
};

// The name of a code above as it is spelled here ("TitleSetNotFound"), for
// messages and logs; "Unknown" for any other number. The text is static.
QUARN_VIDEODVD_API const char* ErrorName(std::uint32_t code);

// The system's own text (UTF-8, without a line break at its end) for a system
// error code in Win32 numbering, as a diagnostic reports it: copies at most
// `size` - 1 bytes and a terminating zero into `buffer` and returns the length
// of the whole text, 0 when the system has no text for `code` (or `buffer` is
// null or `size` is 0, when only the length is returned).
QUARN_VIDEODVD_API std::uint32_t SystemErrorText(std::uint32_t code, char* buffer, std::uint32_t size);

}  // namespace quarn::burner
