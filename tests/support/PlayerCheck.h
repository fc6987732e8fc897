// What a real DVD player does with a disc image or folder: the rules of the
// disc are shown against it. The player is support/players/dvdnav_play.cpp,
// libdvdnav without picture or sound, run as its own process so that an
// assertion or a crash inside libdvdnav is an exit status here. Built only
// where libdvdnav is installed: tests ask HaveDvdnavPlayer() and skip without
// it.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// What to play. A title of 0 starts where a player starts, at the first-play
// chain; `chapter` 0 plays the title from its start. `menu` ("root" or
// "title") calls that menu once the disc has started; `activate` presses the
// highlighted button of every menu the player stops at.
struct PlayRequest {
  int title = 0;
  int chapter = 0;
  std::string menu;
  bool activate = false;
  long maxBlocks = 20000;
};

// Title `title` from chapter `chapter` (0: from its start).
inline PlayRequest PlayTitle(int title, int chapter = 0) {
  PlayRequest request;
  request.title = title;
  request.chapter = chapter;
  return request;
}

struct PlayResult {
  // 0: played to the disc's stop or to the block limit; 1: libdvdnav reported
  // an error; 128 + N: ended by signal N (an assertion's abort is 134); -1:
  // the player could not be run.
  int exitCode = -1;
  std::string output;  // what the player and libdvdnav printed, both streams
};

// True when the player was built.
bool HaveDvdnavPlayer();

// Plays `disc` (an image file or a folder holding VIDEO_TS) as `request` says.
PlayResult PlayWithDvdnav(const std::filesystem::path& disc, const PlayRequest& request = {});

}  // namespace testsupport
