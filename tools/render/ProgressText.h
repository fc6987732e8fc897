// The progress lines of image and verify on stderr: the bar a person watches
// on a terminal, redrawn in place, and the numbers of a JSON progress line a
// program reads. Rates and times come from a RateEstimate (ProgressRate.h):
// a rate of 0 is one not measured yet, a time left below 0 one not estimated.
// Numbers are written without the locale, so that none makes a point a comma.
#pragma once

#include <cstdint>
#include <string>

namespace videodvd_tool {

// 11010048.0 => "10.5 MB/s" (MB of 2^20 bytes, as the bar counts them); "-- MB/s" for 0.
std::string RateText(double bytesPerSecond);
// 65.2 => "1:06 left", 3725 => "1:02:05 left", 0 => "0:00 left"; "--:-- left" below 0.
std::string TimeLeftText(double seconds);
// image's bar, without the carriage return that redraws it:
// "[#########.....................]  30.0%  1,320 of 4,400 MB  10.5 MB/s  4:53 left".
std::string ImageProgressBar(std::uint64_t done, std::uint64_t total, double bytesPerSecond, double secondsLeft);
// verify's: the phase at hand ("navigation packs", "backup copies", "files
// against the folder") with its done of total, what was read from the image,
// the rate at which it is read and the time left of the phase.
std::string VerifyProgressBar(const char* phase, std::uint64_t done, std::uint64_t total, std::uint64_t bytesRead,
                              double bytesPerSecond, double secondsLeft);
// The fields that end a JSON progress line, without braces: `"rate": 11010048,
// "eta": 293`, the rate in whole bytes a second (0 until measured) and the
// seconds left rounded up (null until they can be estimated).
std::string ProgressJsonRateFields(double bytesPerSecond, double secondsLeft);

}  // namespace videodvd_tool
