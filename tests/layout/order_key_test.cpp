// The order key that puts DVD-Video files in disc order.
#include <gtest/gtest.h>

#include <string>

#include "layout/VideoDVD.h"

namespace {

TEST(OrderKeyTest, EveryRuleOfTheKeyTable) {
  struct Case {
    std::u16string name;
    std::u16string parent;
    int depth;
    int key;
  };
  const Case cases[] = {
      // The root, whatever its name.
      {u"disc", u"\\", 0, 30000},
      {u"VIDEO_TS", u"\\", 0, 30000},
      // Children of the root: the first eight characters decide.
      {u"AUDIO_TS", u"disc", 1, 22000},
      {u"VIDEO_TS", u"disc", 1, 12000},
      {u"VIDEO_TS.old", u"disc", 1, 12000},
      {u"video_ts", u"disc", 1, 0},
      {u"VIDEO_T", u"disc", 1, 0},
      {u"JACKET_P", u"disc", 1, 0},
      // The video manager.
      {u"VIDEO_TS.IFO", u"VIDEO_TS", 2, 11199},
      {u"VIDEO_TS.VOB", u"VIDEO_TS", 2, 11198},
      {u"VIDEO_TS.BUP", u"VIDEO_TS", 2, 11188},
      // Title sets: a block of 12 keys each.
      {u"VTS_01_0.IFO", u"VIDEO_TS", 2, 11187},
      {u"VTS_01_0.VOB", u"VIDEO_TS", 2, 11186},
      {u"VTS_01_1.VOB", u"VIDEO_TS", 2, 11185},
      {u"VTS_01_9.VOB", u"VIDEO_TS", 2, 11177},
      {u"VTS_01_0.BUP", u"VIDEO_TS", 2, 11176},
      {u"VTS_02_0.IFO", u"VIDEO_TS", 2, 11175},
      {u"VTS_99_0.IFO", u"VIDEO_TS", 2, 11199 - 12 * 99},
      {u"VTS_99_9.VOB", u"VIDEO_TS", 2, 11198 - 12 * 99 - 9},
      {u"VTS_99_0.BUP", u"VIDEO_TS", 2, 11188 - 12 * 99},
      // The part number does not enter the keys of the information file and backup.
      {u"VTS_01_5.IFO", u"VIDEO_TS", 2, 11187},
      {u"VTS_01_5.BUP", u"VIDEO_TS", 2, 11176},
      // Names outside the patterns.
      {u"VTS_1_1.VOB", u"VIDEO_TS", 2, 0},
      {u"VTS_01_X.VOB", u"VIDEO_TS", 2, 0},
      {u"VTS_0A_1.VOB", u"VIDEO_TS", 2, 0},
      {u"VTS-01_1.VOB", u"VIDEO_TS", 2, 0},
      {u"vts_01_1.vob", u"VIDEO_TS", 2, 0},
      {u"VTS_01_1.vob", u"VIDEO_TS", 2, 0},
      {u"VTS_01_1.AOB", u"VIDEO_TS", 2, 0},
      {u"VTS_01_1.VOB ", u"VIDEO_TS", 2, 0},
      {u"ATS_01_1.VOB", u"VIDEO_TS", 2, 0},
      {u"VIDEO_TS.TXT", u"VIDEO_TS", 2, 0},
      {u"VIDEO_TSXIFO", u"VIDEO_TS", 2, 0},
      // A manager name under the other folder: only the length and the extension count.
      {u"AUDIO_TS.IFO", u"VIDEO_TS", 2, 11199},
      // The folder is recognised by its first eight characters.
      {u"VTS_01_1.VOB", u"VIDEO_TS.old", 2, 11185},
      {u"VTS_01_0.IFO", u"video_ts", 2, 0},
      {u"VTS_01_0.IFO", u"disc", 2, 0},
      // The audio folder: ten thousand more, ".AOB" for the objects.
      {u"AUDIO_TS.IFO", u"AUDIO_TS", 2, 21199},
      {u"VIDEO_TS.IFO", u"AUDIO_TS", 2, 21199},
      {u"AUDIO_TS.BUP", u"AUDIO_TS", 2, 21188},
      {u"ATS_01_0.IFO", u"AUDIO_TS", 2, 21187},
      {u"ATS_01_1.AOB", u"AUDIO_TS", 2, 21185},
      {u"ATS_01_0.BUP", u"AUDIO_TS", 2, 21176},
      {u"VIDEO_TS.VOB", u"AUDIO_TS", 2, 0},
      {u"ATS_01_1.VOB", u"AUDIO_TS", 2, 0},
      {u"VTS_01_0.IFO", u"AUDIO_TS", 2, 0},
      // Depth 3 and beyond: nothing.
      {u"VIDEO_TS.IFO", u"VIDEO_TS", 3, 0},
      {u"VTS_01_1.VOB", u"VIDEO_TS", 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VideoDVD::ComputeOrderKey(c.name, c.parent, c.depth), c.key)
        << std::string(c.name.begin(), c.name.end()) << " in " << std::string(c.parent.begin(), c.parent.end())
        << " at depth " << c.depth;
  }
}

TEST(OrderKeyTest, VideoFilesComeBeforeEverythingWithKeyZero) {
  // With nn from 0 to 99 every VIDEO_TS key lies between 10000 and 11199.
  for (int titleSet = 0; titleSet <= 99; ++titleSet) {
    const char16_t tens = static_cast<char16_t>(u'0' + titleSet / 10);
    const char16_t ones = static_cast<char16_t>(u'0' + titleSet % 10);
    for (const std::u16string& tail :
         {std::u16string(u"_0.IFO"), std::u16string(u"_9.VOB"), std::u16string(u"_0.BUP")}) {
      const std::u16string name = std::u16string(u"VTS_") + tens + ones + tail;
      const int key = VideoDVD::ComputeOrderKey(name, u"VIDEO_TS", 2);
      EXPECT_GE(key, 10000);
      EXPECT_LE(key, 11199);
    }
  }
}

}  // namespace
