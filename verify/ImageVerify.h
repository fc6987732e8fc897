// The verification object behind IImageVerify: a run's report and the
// records handed out from it.
#pragma once

#include <string>
#include <vector>

#include "quarn/burner/ImageVerify.h"
#include "verify/VerifySession.h"

namespace quarn::verify {

// The report of verifying `image` (opened by the caller) and, when `against`
// is not empty, of comparing it with that folder, named `shownAs` in the
// sentences: the work of IImageVerify::Verify.
Report VerifyImage(burner::IDiscImage* image, const std::string& against, const std::string& shownAs,
                   const Progress& progress, const LayerBreakRequest& layerBreak = {});

class ImageVerify final : public burner::IImageVerify {
 public:
  void SetProgressCallback(burner::ImageVerifyProgressCallback callback, void* context) override;
  bool Verify(burner::IDiscImage* image, const char* againstFolder) override;
  bool VerifyPath(const char* path, const char* againstFolder) override;
  bool CompareWithFolder(const char* folder, const char* shownAs) override;
  const char* GetFailureText() override;
  std::uint32_t GetFileSystems() override;
  std::int64_t GetImageSectors() override;
  std::int64_t GetVolumeSectors() override;
  std::uint64_t GetBytesRead() override;
  std::uint32_t GetCheckedCount() override;
  const char* GetChecked(std::uint32_t index) override;
  std::uint32_t GetFindingCount() override;
  bool GetFinding(std::uint32_t index, burner::ImageVerifyFinding* finding) override;
  std::uint32_t GetErrorCount() override;
  std::uint32_t GetWarningCount() override;
  std::uint32_t GetFileCount() override;
  bool GetFile(std::uint32_t index, burner::ImageVerifyFile* file) override;
  bool GetFileExtent(std::uint32_t index, std::uint32_t extent, burner::DiscImageExtent* out) override;
  void SetLayerBreakRequest(const burner::ImageVerifyLayerBreakRequest* request) override;
  bool GetLayerBreak(burner::ImageVerifyLayerBreak* out) override;
  bool GetLayerBreakCell(std::uint32_t index, burner::ImageVerifyBreakCell* out) override;
  std::uint32_t GetReadErrorCount() override;
  void Release() override;

 private:
  ~ImageVerify() override = default;
  // Starts a run: no report, no image, no failure.
  void Clear();

  Progress progress_;
  LayerBreakRequest layerBreak_;
  Ref<burner::IDiscImage> image_;  // the image of the last successful run
  std::string failure_;
  Report report_;
};

}  // namespace quarn::verify
