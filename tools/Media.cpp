#include "tools/Media.h"

#include <cctype>
#include <iterator>

namespace videodvd_tool {

namespace {

// dvd5 is what every single-layer disc holds (DVD+R, the smaller of the two);
// dvd9 is a DVD+R DL, the common dual-layer disc.
constexpr MediumInfo kMedia[] = {
    {Medium::Dvd5, "dvd5", "DVD-5", kDvdPlusRSectors, 0},
    {Medium::Dvd9, "dvd9", "DVD-9", kDvdPlusRDlSectors, kDvdPlusRDlLayer0Sectors},
    {Medium::DvdMinusR, "dvd-r", "DVD-R", kDvdMinusRSectors, 0},
    {Medium::DvdPlusR, "dvd+r", "DVD+R", kDvdPlusRSectors, 0},
    {Medium::DvdMinusRw, "dvd-rw", "DVD-RW", kDvdMinusRwSectors, 0},
    {Medium::DvdPlusRw, "dvd+rw", "DVD+RW", kDvdPlusRwSectors, 0},
    {Medium::DvdMinusRDl, "dvd-r-dl", "DVD-R DL", kDvdMinusRDlSectors, kDvdMinusRDlLayer0Sectors},
    {Medium::DvdPlusRDl, "dvd+r-dl", "DVD+R DL", kDvdPlusRDlSectors, kDvdPlusRDlLayer0Sectors},
};

// "DVD+R-DL" and "dvd+r-dl" name the same medium.
bool SameName(const std::string& given, const char* name) {
  std::size_t i = 0;
  for (; i < given.size() && name[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(given[i])) != name[i]) return false;
  }
  return i == given.size() && name[i] == '\0';
}

}  // namespace

const MediumInfo& InfoOf(Medium medium) {
  for (const MediumInfo& info : kMedia) {
    if (info.medium == medium) return info;
  }
  return kMedia[0];
}

bool ParseMedium(const std::string& option, Medium* medium) {
  for (const MediumInfo& info : kMedia) {
    if (SameName(option, info.option)) {
      *medium = info.medium;
      return true;
    }
  }
  return false;
}

std::string MediumOptions() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kMedia); ++i) {
    if (i > 0) text += i + 1 == std::size(kMedia) ? " or " : ", ";
    text += kMedia[i].option;
  }
  return text;
}

bool IsDualLayer(Medium medium) { return InfoOf(medium).layer0Sectors != 0; }

bool MediumOfProfile(int profile, Medium* medium) {
  switch (profile) {
    case 0x11:
      *medium = Medium::DvdMinusR;
      return true;
    case 0x13:  // DVD-RW, restricted overwrite
    case 0x14:
      *medium = Medium::DvdMinusRw;
      return true;
    case 0x15:  // DVD-R DL, sequential recording
    case 0x16:
      *medium = Medium::DvdMinusRDl;
      return true;
    case 0x1a:
      *medium = Medium::DvdPlusRw;
      return true;
    case 0x1b:
      *medium = Medium::DvdPlusR;
      return true;
    case 0x2b:
      *medium = Medium::DvdPlusRDl;
      return true;
    default:
      return false;
  }
}

std::uint64_t MediumBytes(Medium medium) { return InfoOf(medium).sectors * 2048; }

const char* MediumName(Medium medium) { return InfoOf(medium).name; }

std::string Thousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

std::string MediumOverflow(std::uint64_t imageBytes, Medium medium) {
  const std::uint64_t capacity = MediumBytes(medium);
  if (imageBytes <= capacity) return {};
  return "the image (" + Thousands(imageBytes) + " bytes) will not fit a " + MediumName(medium) + " (" +
         Thousands(capacity) + " bytes)";
}

}  // namespace videodvd_tool
