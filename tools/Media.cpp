#include "tools/Media.h"

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

std::uint64_t MediumBytes(Medium medium) { return medium == Medium::Dvd9 ? kDvd9Bytes : kDvd5Bytes; }

const char* MediumName(Medium medium) { return medium == Medium::Dvd9 ? "DVD-9" : "DVD-5"; }

std::string Thousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

bool PlannedImageBytes(quarn::burner::IDataFile* root, std::uint64_t* bytes, std::string* why) {
  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
  if (root == nullptr || !disc->SetRoot(root) || !disc->GetImageSize(bytes)) {
    if (why != nullptr) *why = root == nullptr ? "there is no result tree" : disc->GetImageErrorText();
    return false;
  }
  return true;
}

std::string MediumOverflow(std::uint64_t imageBytes, Medium medium) {
  const std::uint64_t capacity = MediumBytes(medium);
  if (imageBytes <= capacity) return {};
  return "the image (" + Thousands(imageBytes) + " bytes) will not fit a " + MediumName(medium) + " (" +
         Thousands(capacity) + " bytes)";
}

std::string LargestMediumOverflow(quarn::burner::IDataFile* root) {
  std::uint64_t bytes = 0;
  if (root == nullptr || !PlannedImageBytes(root, &bytes, nullptr)) return {};
  return MediumOverflow(bytes, kLargestMedium);
}

}  // namespace videodvd_tool
