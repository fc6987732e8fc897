// The progress that image and verify show: the moving estimate of a run's
// rate and time left, fed samples of a made-up clock, and the bar's and the
// JSON line's texts of what it estimates.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/ProgressRate.h"
#include "tools/render/ProgressText.h"

namespace {

using videodvd_tool::RateEstimate;
using Clock = RateEstimate::Clock;
constexpr std::uint64_t kMiB = 1024 * 1024;

// (milliseconds from the start, units done) in the order they come.
using Samples = std::vector<std::pair<int, std::uint64_t>>;

TEST(RateEstimateTest, RateAndTimeLeftFollowTheLatestSecondsAndNeverDivideByNothing) {
  const struct {
    const char* what;
    Samples samples;
    std::uint64_t total;
    double rate;         // units a second; 0: not measured
    double secondsLeft;  // -1: not estimated
  } cases[] = {
      {"no sample", {}, 100 * kMiB, 0, -1},
      {"one sample", {{0, 0}}, 100 * kMiB, 0, -1},
      // Half a second at 10 MB/s would promise a time left from almost nothing.
      {"less than a second of samples", {{0, 0}, {200, 2 * kMiB}, {500, 5 * kMiB}}, 100 * kMiB, 0, -1},
      {"a steady 2 MB/s for 3 s",
       {{0, 0}, {1000, 2 * kMiB}, {2000, 4 * kMiB}, {3000, 6 * kMiB}},
       100 * kMiB,
       2.0 * kMiB,
       47},
      // 10 s at 10 MB/s, then 6 s at 1 MB/s: the window holds only the slow part.
      {"a run that slows down",
       {{0, 0},
        {2000, 20 * kMiB},
        {4000, 40 * kMiB},
        {6000, 60 * kMiB},
        {8000, 80 * kMiB},
        {10000, 100 * kMiB},
        {12000, 102 * kMiB},
        {14000, 104 * kMiB},
        {16000, 106 * kMiB}},
       200 * kMiB,
       1.0 * kMiB,
       94},
      {"a stalled run", {{0, 5 * kMiB}, {3000, 5 * kMiB}, {9000, 5 * kMiB}}, 100 * kMiB, 0, -1},
      {"no total known", {{0, 0}, {2000, 4 * kMiB}}, 0, 2.0 * kMiB, -1},
      // A run that ends in a moment has its rate, and nothing left.
      {"finished in a tenth of a second", {{0, 0}, {100, 10 * kMiB}}, 10 * kMiB, 100.0 * kMiB, 0},
      {"finished with no time passed", {{0, 0}, {0, 10 * kMiB}}, 10 * kMiB, 0, 0},
  };
  const Clock::time_point start{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RateEstimate estimate;
    for (const auto& [ms, done] : c.samples) estimate.Add(start + std::chrono::milliseconds(ms), done, c.total);
    EXPECT_NEAR(estimate.Rate(), c.rate, c.rate * 1e-9 + 1e-9);
    EXPECT_NEAR(estimate.SecondsLeft(), c.secondsLeft, 1e-6);
  }
}

TEST(RateEstimateTest, ResetStartsAnewForTheNextPhase) {
  RateEstimate estimate;
  const Clock::time_point start{};
  estimate.Add(start, 0, 10);
  estimate.Add(start + std::chrono::seconds(2), 10, 10);
  ASSERT_DOUBLE_EQ(estimate.SecondsLeft(), 0);
  estimate.Reset();
  estimate.Add(start + std::chrono::seconds(3), 0, 1000);
  estimate.Add(start + std::chrono::milliseconds(3500), 400, 1000);
  EXPECT_EQ(estimate.Rate(), 0);
  EXPECT_EQ(estimate.SecondsLeft(), -1);
}

TEST(ProgressTextTest, TheBarAndTheJsonFieldsShowTheRateAndTheTimeLeft) {
  using namespace videodvd_tool;
  const struct {
    double rate, secondsLeft;
    const char* rateText;
    const char* leftText;
    const char* json;
  } cases[] = {
      {0, -1, "-- MB/s", "--:-- left", "\"rate\": 0, \"eta\": null"},
      {10.5 * kMiB, 292.2, "10.5 MB/s", "4:53 left", "\"rate\": 11010048, \"eta\": 293"},
      {2048.0 * kMiB, 3725, "2,048.0 MB/s", "1:02:05 left", "\"rate\": 2147483648, \"eta\": 3725"},
      {1.0, 0, "0.0 MB/s", "0:00 left", "\"rate\": 1, \"eta\": 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rateText);
    EXPECT_EQ(RateText(c.rate), c.rateText);
    EXPECT_EQ(TimeLeftText(c.secondsLeft), c.leftText);
    EXPECT_EQ(ProgressJsonRateFields(c.rate, c.secondsLeft), c.json);
  }
  EXPECT_EQ(ImageProgressBar(1320 * kMiB, 4400 * kMiB, 10.5 * kMiB, 292.2),
            "[#########.....................]  30.0%  1,320 of 4,400 MB  10.5 MB/s  4:53 left");
  EXPECT_EQ(VerifyProgressBar("VOBU addresses", 500, 2000, 64 * kMiB, 1.5 * kMiB, 61),
            "[#######.......................]  25.0%  VOBU addresses 500 of 2,000, 64 MB read  1.5 MB/s  1:01 left");
}

}  // namespace
