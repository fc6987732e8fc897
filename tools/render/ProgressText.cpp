#include "tools/render/ProgressText.h"

#include <cmath>

#include "tools/Media.h"

namespace videodvd_tool {

namespace {

constexpr int kBarWidth = 30;

// "[####......]  40.0%": `done` of `total` as a bar and a percentage to a tenth.
std::string BarAndPercent(std::uint64_t done, std::uint64_t total) {
  const int permille = total == 0 ? 0 : static_cast<int>(done >= total ? 1000 : done * 1000 / total);
  std::string text = "[";
  for (int i = 0; i < kBarWidth; ++i) text += i < permille * kBarWidth / 1000 ? '#' : '.';
  std::string percent = std::to_string(permille / 10) + "." + std::to_string(permille % 10) + "%";
  while (percent.size() < 6) percent.insert(percent.begin(), ' ');
  return text + "] " + percent;
}

std::string TwoDigits(long long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string RateText(double bytesPerSecond) {
  if (!(bytesPerSecond > 0)) return "-- MB/s";
  const auto tenths = static_cast<unsigned long long>(std::llround(bytesPerSecond * 10 / (1024.0 * 1024.0)));
  return Thousands(tenths / 10) + "." + std::to_string(tenths % 10) + " MB/s";
}

std::string TimeLeftText(double seconds) {
  if (!(seconds >= 0)) return "--:-- left";
  // A run of more than a hundred days is no estimate worth its digits.
  const auto whole = static_cast<long long>(std::ceil(seconds < 1e7 ? seconds : 1e7));
  const long long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
  if (hours > 0) return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(rest) + " left";
  return std::to_string(minutes) + ":" + TwoDigits(rest) + " left";
}

std::string ImageProgressBar(std::uint64_t done, std::uint64_t total, double bytesPerSecond, double secondsLeft) {
  return BarAndPercent(done, total) + "  " + Thousands(done >> 20) + " of " + Thousands(total >> 20) + " MB  " +
         RateText(bytesPerSecond) + "  " + TimeLeftText(secondsLeft);
}

std::string VerifyProgressBar(const char* phase, std::uint64_t done, std::uint64_t total, std::uint64_t bytesRead,
                              double bytesPerSecond, double secondsLeft) {
  return BarAndPercent(done, total) + "  " + phase + " " + Thousands(done) + " of " + Thousands(total) + ", " +
         Thousands(bytesRead >> 20) + " MB read  " + RateText(bytesPerSecond) + "  " + TimeLeftText(secondsLeft);
}

std::string ProgressJsonRateFields(double bytesPerSecond, double secondsLeft) {
  const long long rate = bytesPerSecond > 0 ? std::llround(bytesPerSecond) : 0;
  const std::string eta = secondsLeft >= 0
                              ? std::to_string(static_cast<long long>(std::ceil(secondsLeft < 1e7 ? secondsLeft : 1e7)))
                              : std::string("null");
  return "\"rate\": " + std::to_string(rate) + ", \"eta\": " + eta;
}

}  // namespace videodvd_tool
