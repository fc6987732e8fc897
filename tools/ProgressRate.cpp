#include "tools/ProgressRate.h"

namespace videodvd_tool {

void RateEstimate::Add(Clock::time_point now, std::uint64_t done, std::uint64_t total) {
  total_ = total;
  latest_ = {now, done};
  if (samples_.empty() || now - samples_.back().time >= kSpacing) samples_.push_back(latest_);
  // Keep one sample at or before the window's start, so that the span covers the whole window.
  while (samples_.size() > 1 && now - samples_[1].time >= kWindow) samples_.pop_front();
}

void RateEstimate::Reset() {
  samples_.clear();
  latest_ = {};
  total_ = 0;
}

double RateEstimate::Rate() const {
  if (samples_.empty()) return 0;
  const Sample& oldest = samples_.front();
  const std::chrono::duration<double> span = latest_.time - oldest.time;
  if (span.count() <= 0 || latest_.done < oldest.done) return 0;
  if (!Finished() && span < kMinimumSpan) return 0;
  return static_cast<double>(latest_.done - oldest.done) / span.count();
}

double RateEstimate::SecondsLeft() const {
  if (Finished()) return 0;
  const double rate = Rate();
  if (total_ == 0 || rate <= 0) return -1;
  return static_cast<double>(total_ - (latest_.done < total_ ? latest_.done : total_)) / rate;
}

}  // namespace videodvd_tool
