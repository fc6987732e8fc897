#include "verify/ImageVerify.h"

#include <algorithm>
#include <cstring>

#include "quarn/burner/Library.h"
#include "verify/Checks.h"

namespace quarn::verify {

Report VerifyImage(burner::IDiscImage* image, const std::string& against, const std::string& shownAs,
                   const Progress& progress, const LayerBreakRequest& layerBreak) {
  Report report;
  Session session(&report, image, progress, layerBreak);
  session.ReadFileSystems();
  CheckFileSystems(session);
  if (FindVideoTs(session)) {
    CheckVideoTsFiles(session);
    CheckInformationFiles(session);
  }
  session.ReadLateFindings();
  report.bytesRead = image->GetBytesRead();
  if (!against.empty()) {
    CompareWithFolder(session, against, shownAs.empty() ? against : shownAs);
    session.ReadLateFindings();
    report.bytesRead = image->GetBytesRead();
  }
  return report;
}

void ImageVerify::SetProgressCallback(burner::ImageVerifyProgressCallback callback, void* context) {
  progress_.callback = callback;
  progress_.context = context;
}

void ImageVerify::Clear() {
  image_.Reset();
  failure_.clear();
  report_ = Report();
}

bool ImageVerify::Verify(burner::IDiscImage* image, const char* againstFolder) {
  Clear();
  if (image == nullptr) {
    failure_ = "no image was given";
    return false;
  }
  if (image->GetFileSystems() == 0) {
    failure_ = "it holds no file system this reader knows";
    return false;
  }
  image_ = Ref<burner::IDiscImage>::Share(image);
  const std::string against = againstFolder != nullptr ? againstFolder : "";
  report_ = VerifyImage(image, against, against, progress_, layerBreak_);
  return true;
}

bool ImageVerify::VerifyPath(const char* path, const char* againstFolder) {
  Clear();
  Ref<burner::IDiscImage> image = Ref<burner::IDiscImage>::Adopt(burner::Library::CreateDiscImage());
  if (path == nullptr || !image->Open(path)) {
    failure_ = path == nullptr ? "no image was given" : image->GetOpenErrorText();
    if (failure_.empty()) failure_ = "it holds no file system this reader knows";
    return false;
  }
  return Verify(image.get(), againstFolder);
}

bool ImageVerify::CompareWithFolder(const char* folder, const char* shownAs) {
  if (!image_ || folder == nullptr) return false;
  const std::uint64_t before = image_->GetBytesRead();
  Session session(&report_, image_.get(), progress_);
  verify::CompareWithFolder(session, folder, shownAs != nullptr && *shownAs != '\0' ? shownAs : folder);
  session.ReadLateFindings();
  report_.bytesRead += image_->GetBytesRead() - before;
  return true;
}

const char* ImageVerify::GetFailureText() { return failure_.c_str(); }
std::uint32_t ImageVerify::GetFileSystems() { return report_.fileSystems; }
std::int64_t ImageVerify::GetImageSectors() { return report_.imageSectors; }
std::int64_t ImageVerify::GetVolumeSectors() { return report_.volumeSectors; }
std::uint64_t ImageVerify::GetBytesRead() { return report_.bytesRead; }
std::uint32_t ImageVerify::GetCheckedCount() { return static_cast<std::uint32_t>(report_.checked.size()); }

const char* ImageVerify::GetChecked(std::uint32_t index) {
  return index < report_.checked.size() ? report_.checked[index].c_str() : nullptr;
}

std::uint32_t ImageVerify::GetFindingCount() { return static_cast<std::uint32_t>(report_.findings.size()); }

bool ImageVerify::GetFinding(std::uint32_t index, burner::ImageVerifyFinding* finding) {
  if (finding == nullptr || index >= report_.findings.size()) return false;
  const Finding& f = report_.findings[index];
  *finding = {f.error ? burner::kDiscFindingError : burner::kDiscFindingWarning,
              f.check.c_str(),
              f.file.c_str(),
              f.expected,
              f.actual,
              f.text.c_str()};
  return true;
}

std::uint32_t ImageVerify::GetErrorCount() {
  return static_cast<std::uint32_t>(
      std::count_if(report_.findings.begin(), report_.findings.end(), [](const Finding& f) { return f.error; }));
}

std::uint32_t ImageVerify::GetWarningCount() { return GetFindingCount() - GetErrorCount(); }
std::uint32_t ImageVerify::GetFileCount() { return static_cast<std::uint32_t>(report_.files.size()); }

bool ImageVerify::GetFile(std::uint32_t index, burner::ImageVerifyFile* file) {
  if (file == nullptr || index >= report_.files.size()) return false;
  const File& f = report_.files[index];
  *file = {f.path.c_str(), f.bytes, static_cast<std::uint32_t>(f.extents.size())};
  return true;
}

bool ImageVerify::GetFileExtent(std::uint32_t index, std::uint32_t extent, burner::DiscImageExtent* out) {
  if (out == nullptr || index >= report_.files.size() || extent >= report_.files[index].extents.size()) return false;
  const Extent& e = report_.files[index].extents[extent];
  *out = {e.sector, e.bytes};
  return true;
}

void ImageVerify::SetLayerBreakRequest(const burner::ImageVerifyLayerBreakRequest* request) {
  layerBreak_ = LayerBreakRequest();
  if (request == nullptr) return;
  layerBreak_.dualLayer = request->dualLayer != 0;
  const std::string medium(request->medium, strnlen(request->medium, sizeof request->medium));
  if (!medium.empty()) layerBreak_.medium = medium;
  layerBreak_.layer0Capacity = request->layer0Capacity > 0 ? request->layer0Capacity : 0;
  layerBreak_.layerBreak = request->layerBreak >= 0 ? request->layerBreak : -1;
}

bool ImageVerify::GetLayerBreak(burner::ImageVerifyLayerBreak* out) {
  if (out == nullptr) return false;
  const LayerBreakResult& lb = report_.layerBreak;
  *out = {lb.judged ? 1 : 0, lb.medium.c_str(),      lb.layer0Capacity,
          lb.given,          lb.givenUsable ? 1 : 0, static_cast<std::uint32_t>(lb.usable.size())};
  return true;
}

bool ImageVerify::GetLayerBreakCell(std::uint32_t index, burner::ImageVerifyBreakCell* out) {
  if (out == nullptr || index >= report_.layerBreak.usable.size()) return false;
  *out = report_.layerBreak.usable[index];
  return true;
}

std::uint32_t ImageVerify::GetReadErrorCount() {
  return static_cast<std::uint32_t>(
      std::count_if(report_.findings.begin(), report_.findings.end(),
                    [](const Finding& f) { return f.check == kReadErrorCheck || f.check == kFolderReadErrorCheck; }));
}

void ImageVerify::Release() {
  if (DecrementRef() == 0) delete this;
}

}  // namespace quarn::verify

namespace quarn::burner {

IImageVerify* Library::CreateImageVerify() {
  auto* verify = new verify::ImageVerify();
  verify->AddRef();
  return verify;
}

}  // namespace quarn::burner
