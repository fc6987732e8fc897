// How fast a long run goes and how long it has left, for the progress that
// image and verify show: a moving estimate over the last few seconds, so that
// a drive that slows down or a cache that fills shows in the rate soon, and a
// run's first moments give no estimate at all rather than an absurd one.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace videodvd_tool {

class RateEstimate {
 public:
  using Clock = std::chrono::steady_clock;
  // The rate is measured over about this much of the latest time...
  static constexpr std::chrono::milliseconds kWindow{5000};
  // ...and not before the samples span this much: a few early samples say little.
  static constexpr std::chrono::milliseconds kMinimumSpan{1000};

  // Records that `done` units of `total` (0: not known) are done at `now`.
  void Add(Clock::time_point now, std::uint64_t done, std::uint64_t total);
  // Forgets every sample, as for a new phase of a run.
  void Reset();

  // Units a second over the window; 0 while it cannot be measured yet (the
  // samples span less than kMinimumSpan and the run is not finished).
  double Rate() const;
  // Seconds left at Rate(): 0 once `done` reaches a known `total`; -1 while
  // it cannot be estimated (no rate yet, or no total).
  double SecondsLeft() const;

 private:
  struct Sample {
    Clock::time_point time;
    std::uint64_t done = 0;
  };
  bool Finished() const { return total_ > 0 && latest_.done >= total_; }

  // Samples at least kSpacing apart, the oldest no older than the window
  // needs; the latest sample is kept apart, whatever its spacing.
  static constexpr std::chrono::milliseconds kSpacing{100};
  std::deque<Sample> samples_;
  Sample latest_;
  std::uint64_t total_ = 0;
};

}  // namespace videodvd_tool
