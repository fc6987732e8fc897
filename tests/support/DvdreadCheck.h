// The peer check of a disc image through libdvdread, the library that DVD
// players on computers read discs with: every information file and backup, and
// every menu and title video object, must read back byte for byte as the
// folder holds them. Header-only, for the suites that link libdvdread
// (VIDEODVD_HAVE_DVDREAD, set by tests/CMakeLists.txt when it is installed).
#pragma once

#if VIDEODVD_HAVE_DVDREAD
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ImageCheck.h"

namespace testsupport {

constexpr std::size_t kDvdreadBlock = 2048;

// The menu (part 0) or title (parts 1 to 9) video objects of title set
// `number` (0: VIDEO_TS.VOB) as one byte string, as libdvdread reads them.
inline std::vector<std::uint8_t> ConcatenateVobs(const std::filesystem::path& videoTs, int number, bool menu) {
  std::vector<std::uint8_t> all;
  for (int part = menu ? 0 : 1; part <= (menu ? 0 : 9); ++part) {
    char name[32];
    if (number == 0) {
      std::snprintf(name, sizeof(name), "VIDEO_TS.VOB");
    } else {
      std::snprintf(name, sizeof(name), "VTS_%02d_%d.VOB", number, part);
    }
    if (!std::filesystem::exists(videoTs / name)) continue;
    const std::vector<std::uint8_t> bytes = ReadWholeFile(videoTs / name);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}

// Opens `image` with libdvdread and compares what it reads with the files of
// `videoTs` (gtest assertions).
inline void CheckWithLibdvdread(const std::filesystem::path& image, const std::filesystem::path& videoTs) {
  dvd_reader_t* dvd = DVDOpen(image.string().c_str());
  ASSERT_NE(dvd, nullptr);
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr) << "libdvdread cannot open VIDEO_TS.IFO in the image";
  const int titleSets = vmg->vmgi_mat->vmg_nr_of_title_sets;
  ifoClose(vmg);
  ASSERT_GT(titleSets, 0);
  for (int number = 0; number <= titleSets; ++number) {
    SCOPED_TRACE("title set " + std::to_string(number));
    if (number > 0) {
      ifo_handle_t* vts = ifoOpen(dvd, number);
      EXPECT_NE(vts, nullptr);
      if (vts != nullptr) ifoClose(vts);
    }
    char base[16];
    std::snprintf(base, sizeof(base), number == 0 ? "VIDEO_TS" : "VTS_%02d_0", number);
    for (dvd_read_domain_t domain : {DVD_READ_INFO_FILE, DVD_READ_INFO_BACKUP_FILE}) {
      const std::vector<std::uint8_t> want =
          ReadWholeFile(videoTs / (std::string(base) + (domain == DVD_READ_INFO_FILE ? ".IFO" : ".BUP")));
      dvd_file_t* file = DVDOpenFile(dvd, number, domain);
      ASSERT_NE(file, nullptr);
      std::vector<std::uint8_t> got(want.size());
      EXPECT_EQ(DVDReadBytes(file, got.data(), got.size()), static_cast<ssize_t>(got.size()));
      EXPECT_EQ(got, want);
      DVDCloseFile(file);
    }
    for (bool menu : {true, false}) {
      if (number == 0 && !menu) continue;
      const std::vector<std::uint8_t> want = ConcatenateVobs(videoTs, number, menu);
      if (want.empty()) continue;
      dvd_file_t* file = DVDOpenFile(dvd, number, menu ? DVD_READ_MENU_VOBS : DVD_READ_TITLE_VOBS);
      ASSERT_NE(file, nullptr);
      const std::size_t blocks = want.size() / kDvdreadBlock;
      EXPECT_EQ(DVDFileSize(file), static_cast<ssize_t>(blocks));
      std::vector<std::uint8_t> got(want.size());
      std::size_t done = 0;
      while (done < blocks) {
        const std::size_t n = std::min<std::size_t>(512, blocks - done);
        const ssize_t read = DVDReadBlocks(file, static_cast<int>(done), n, got.data() + done * kDvdreadBlock);
        ASSERT_EQ(read, static_cast<ssize_t>(n));
        done += n;
      }
      EXPECT_TRUE(got == want) << (menu ? "menu" : "title") << " VOBs differ from the folder's files";
      DVDCloseFile(file);
    }
  }
  DVDClose(dvd);
}

}  // namespace testsupport
#endif  // VIDEODVD_HAVE_DVDREAD
