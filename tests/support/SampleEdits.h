// Copies of a real DVD-Video folder broken one way each, as a hostile or
// unlucky user would: edits of the information files (made to the IFO and its
// BUP alike, so the layout still accepts the folder) and of the video files.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Copies the folder `original` (holding VIDEO_TS) to `copy`.
void CopySample(const std::filesystem::path& original, const std::filesystem::path& copy);

// Swaps the title set start sectors of the first title of title set 1 and the
// first title of title set 2 in VIDEO_TS.IFO and VIDEO_TS.BUP.
void SwapTitleSetStarts(const std::filesystem::path& folder);
// Sets the title set number of title `title` (from 1) in VIDEO_TS.IFO and VIDEO_TS.BUP.
void SetTitleSetNumber(const std::filesystem::path& folder, int title, int number);
// Splits VTS_nn_1.VOB at whole sectors into VTS_nn_1.VOB, _2 and _3, then
// deletes the middle one: the title files run short of the cells.
void DropMiddleTitleFile(const std::filesystem::path& folder, int titleSet);
// Resizes `name` in VIDEO_TS to `bytes` (a sparse file when it grows).
void ResizeVideoTsFile(const std::filesystem::path& folder, const std::string& name, std::uintmax_t bytes);
// Writes `bytes` over `name` in VIDEO_TS from byte `offset`: one file alone
// (a backup copy that no longer matches its information file, a video file
// whose first pack is no navigation pack).
void OverwriteVideoTsBytes(const std::filesystem::path& folder, const std::string& name, std::uintmax_t offset,
                           const std::string& bytes);

}  // namespace testsupport
