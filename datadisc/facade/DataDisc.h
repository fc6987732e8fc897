// The data-disc object of this library: a tree, a mode and a label, and the
// image written from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datadisc/writer/ImageFailure.h"
#include "datadisc/writer/ImageWriter.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFile.h"

namespace quarn::datadisc {

struct ImageResult;

class DataDisc final : public burner::IDataDisc {
 public:
  DataDisc() = default;
  DataDisc(const DataDisc&) = delete;
  DataDisc& operator=(const DataDisc&) = delete;

  bool LoadFolder(const char* path, std::int32_t flags) override;
  bool SetMode(std::int32_t mode) override;
  void Release() override;
  bool GetRoot(burner::IDataFile** root) override;
  std::int32_t GetMode() override { return mode_; }
  bool SetRoot(burner::IDataFile* root) override;
  void SetVolumeLabel(const char* utf8Label) override { volumeLabel_ = utf8Label != nullptr ? utf8Label : ""; }
  const char* GetVolumeLabel() override { return volumeLabel_.c_str(); }
  bool GetImageSize(std::uint64_t* bytes) override;
  bool WriteImage(const char* utf8Path, const burner::ImageWriteOptions* options) override;
  std::uint32_t GetImageError() override { return imageError_; }
  const char* GetImageErrorText() override { return imageErrorText_.c_str(); }
  const char* GetLoadErrorText() override { return loadErrorText_.c_str(); }
  burner::LoadFolderFailure GetLoadFailure() override { return loadFailure_; }
  bool LeaveOutOfLoad(const char* utf8Path) override;
  std::uint32_t GetLeftOutCount() override { return static_cast<std::uint32_t>(leftOut_.size()); }
  bool SetVolumeIdentifiers(const burner::VolumeIdentifiers* identifiers) override;
  const char* GetLeftOut(std::uint32_t index) override {
    return index < leftOut_.size() ? leftOut_[index].c_str() : nullptr;
  }
  bool WriteImageTo(burner::ImageSink sink, void* sinkContext, const char* utf8Name,
                    const burner::ImageWriteOptions* options) override;
  const char* GetImageFileAt(std::uint64_t offset) override;
  const char* GetImageNotes() override { return imageNotes_.c_str(); }
  const char* GetRecordedLabel(std::int32_t which) override {
    return which >= 0 && which < 4 ? recordedLabels_[which].c_str() : "";
  }
  bool SetVideoTsShift(std::int32_t sectors) override;
  std::int32_t GetVideoTsShift() override { return videoTsShift_; }
  std::int64_t GetImageFileSector(const char* utf8TreePath) override;
  burner::IDataFile* LoadFile(const char* utf8Path, std::int32_t flags) override;

 private:
  ~DataDisc() override;
  // Records the outcome of GetImageSize or WriteImage (`failure` unless `ok`); returns `ok`.
  bool Outcome(bool ok, ImageFailure failure);
  // Keeps what the plan of `result` says readers will see.
  void KeepPlan(const ImageResult& result);
  // What every plan and write of this object takes: the caller's `options`
  // (none: the defaults), and the label, mode, shift and identifiers set here.
  ImageOptions OptionsOfImage(const burner::ImageWriteOptions* options) const;

  std::int32_t mode_ = 0;
  burner::IDataFile* root_ = nullptr;  // one reference
  std::string volumeLabel_;
  std::uint32_t imageError_ = 0;
  std::string imageErrorText_;
  std::string loadErrorText_;
  burner::LoadFolderFailure loadFailure_ = burner::LoadFolderFailure::None;
  std::vector<std::string> leaveOut_;       // the paths of LeaveOutOfLoad
  std::vector<std::string> leftOut_;        // the tree paths the last load left out for them
  std::vector<ImageFileStart> imageFiles_;  // of the last successful GetImageSize
  std::uint64_t imageBytes_ = 0;
  std::string imageNotes_;
  std::string recordedLabels_[4];
  std::int32_t videoTsShift_ = 0;
  VolumeIdentifiers identifiers_;  // SetVolumeIdentifiers
  // The last plan, taken again by the next GetImageSize, WriteImage and
  // WriteImageTo while the tree gives the same writer's tree.
  KeptImage kept_;
};

}  // namespace quarn::datadisc
