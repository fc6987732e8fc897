// A small DVD player without picture or sound: opens a disc image or folder
// with libdvdnav and plays it as a player does, following the navigation
// commands, until the disc stops, a block limit is reached or libdvdnav gives
// up. The tests run it as a separate process, so that an assertion or a crash
// inside the library is an exit status, not the end of a suite.
//
//   dvdnav_play PATH [--title T [--chapter C]] [--menu root|title]
//               [--activate] [--max-blocks N]
//
// Without --title it starts where a player starts, at the first-play chain.
// --menu calls that menu of the domain reached after the first block.
// --activate presses the highlighted button of each menu it stops at, so the
// button commands are followed too. Exit status: 0 when it played to the stop
// or to the block limit, 1 when libdvdnav reported an error (its words on
// standard error), 2 for a usage error; a signal (an abort, a crash, the
// watchdog's alarm) ends it as signals do.
#include <dvdnav/dvdnav.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: dvdnav_play PATH [--title T [--chapter C]] [--menu root|title] [--activate] "
               "[--max-blocks N]\n");
  return 2;
}

int Failed(dvdnav_t* nav, const char* what) {
  std::fprintf(stderr, "dvdnav_play: %s: %s\n", what, nav != nullptr ? dvdnav_err_to_string(nav) : "no player");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const char* path = argv[1];
  int title = 0;
  int chapter = 0;
  std::string menu;
  bool activate = false;
  long maxBlocks = 20000;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--title" && hasValue) {
      title = std::atoi(argv[++i]);
    } else if (arg == "--chapter" && hasValue) {
      chapter = std::atoi(argv[++i]);
    } else if (arg == "--menu" && hasValue) {
      menu = argv[++i];
    } else if (arg == "--activate") {
      activate = true;
    } else if (arg == "--max-blocks" && hasValue) {
      maxBlocks = std::atol(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (!menu.empty() && menu != "root" && menu != "title") return Usage();
  // A player that loops without end is stopped by the watchdog.
  alarm(60);

  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, path) != DVDNAV_STATUS_OK) return Failed(nav, "cannot open the disc");
  dvdnav_set_readahead_flag(nav, 0);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  if (title > 0) {
    const dvdnav_status_t started = chapter > 0 ? dvdnav_part_play(nav, title, chapter) : dvdnav_title_play(nav, title);
    if (started != DVDNAV_STATUS_OK) return Failed(nav, "cannot start the title");
  }

  static std::uint8_t block[DVD_VIDEO_LB_LEN];
  long blocks = 0;
  long events = 0;
  long cells = 0;
  long buttonsPressed = 0;
  bool menuCalled = false;
  int result = 0;
  for (;;) {
    if (blocks >= maxBlocks || ++events > 50 * maxBlocks + 1000) {
      std::printf("block limit reached\n");
      break;
    }
    int event = 0;
    int length = 0;
    if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK) {
      result = Failed(nav, "playback failed");
      break;
    }
    if (!menu.empty() && !menuCalled) {
      menuCalled = true;
      if (dvdnav_menu_call(nav, menu == "root" ? DVD_MENU_Root : DVD_MENU_Title) != DVDNAV_STATUS_OK) {
        result = Failed(nav, "cannot call the menu");
        break;
      }
      continue;
    }
    if (event == DVDNAV_BLOCK_OK) {
      ++blocks;
    } else if (event == DVDNAV_CELL_CHANGE) {
      ++cells;
    } else if (event == DVDNAV_STILL_FRAME) {
      pci_t* pci = dvdnav_get_current_nav_pci(nav);
      int32_t button = 0;
      if (activate && pci != nullptr && pci->hli.hl_gi.btn_ns > 0 &&
          dvdnav_get_current_highlight(nav, &button) == DVDNAV_STATUS_OK && button > 0) {
        ++buttonsPressed;
        if (dvdnav_button_activate(nav, pci) != DVDNAV_STATUS_OK) {
          result = Failed(nav, "cannot press the button");
          break;
        }
      } else {
        dvdnav_still_skip(nav);
      }
    } else if (event == DVDNAV_WAIT) {
      dvdnav_wait_skip(nav);
    } else if (event == DVDNAV_STOP) {
      std::printf("stopped\n");
      break;
    }
  }
  std::printf("%ld blocks, %ld cells, %ld buttons pressed\n", blocks, cells, buttonsPressed);
  dvdnav_close(nav);
  return result;
}
