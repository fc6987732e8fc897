/*
 * Holds one folder tree and the settings for an image, and turns them into an image size or a
 * written image through kept_. A tree arrives by LoadFolder or SetRoot, which both drop the kept
 * plan, and SetMode must have accepted the mode before a size or image can be made. GetImageSize,
 * WriteImage and WriteImageTo build their options in OptionsOfImage and report through Outcome.
 * GetImageFileSector and GetImageFileAt answer from the file starts that GetImageSize stored, so
 * it has to succeed first.
 */
#include "datadisc/facade/DataDisc.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "datadisc/tree/FolderTree.h"
#include "datadisc/tree/Text.h"
#include "datadisc/writer/ImageFailure.h"
#include "datadisc/writer/ImageWriter.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::datadisc {

DataDisc::~DataDisc() {
  if (root_ != nullptr) root_->Release();
}

void DataDisc::Release() {
  // The last reference deletes the object, so nothing here may touch a member afterwards.
  if (DecrementRef() == 0) delete this;
}

bool DataDisc::LoadFolder(const char* path, std::int32_t flags) {
  // Cleared before the arguments are checked, so a load that fails reports no left-out paths from
  // an earlier one.
  leftOut_.clear();
  if (path == nullptr || (flags & ~burner::kLoadFolderFollowLinksOut) != 0) {
    loadErrorText_ = path == nullptr ? "No folder was given" : "Unknown flags " + std::to_string(flags);
    loadFailure_ = burner::LoadFolderFailure::InvalidArgument;
    return false;
  }
  // Filled apart from the member, so what a failed read collected never shows in GetLeftOut.
  std::vector<std::string> leftOut;
  burner::IDataFile* root = ReadFolderTree(path, (flags & burner::kLoadFolderFollowLinksOut) != 0, leaveOut_, &leftOut,
                                           &loadErrorText_, &loadFailure_);
  // A failed load keeps the former tree and its plan.
  if (root == nullptr) return false;
  leftOut_ = std::move(leftOut);
  loadErrorText_.clear();
  // The old tree goes only once the new one is complete. The new root is stored without AddRef:
  // its reference passes to this object.
  if (root_ != nullptr) root_->Release();
  root_ = root;
  kept_.Forget();
  return true;
}

// The node goes to the caller and is not put into this object's tree; only the load error state
// changes here.
burner::IDataFile* DataDisc::LoadFile(const char* utf8Path, std::int32_t flags) {
  if (utf8Path == nullptr || flags != 0) {
    loadErrorText_ = utf8Path == nullptr ? "No file was given" : "Unknown flags " + std::to_string(flags);
    loadFailure_ = burner::LoadFolderFailure::InvalidArgument;
    return nullptr;
  }
  burner::IDataFile* node = ReadFileNode(utf8Path, &loadErrorText_, &loadFailure_);
  if (node != nullptr) loadErrorText_.clear();
  return node;
}

// Paths add up over calls and stay for later loads until a null clears them. The decoded text is
// dropped: decoding only proves the path is valid UTF-8.
bool DataDisc::LeaveOutOfLoad(const char* utf8Path) {
  if (utf8Path == nullptr) {
    leaveOut_.clear();
    return true;
  }
  std::u16string decoded;
  if (*utf8Path == '\0' || !DecodeUtf8(utf8Path, &decoded)) return false;
  leaveOut_.emplace_back(utf8Path);
  return true;
}

// A refused mode leaves the earlier one in place.
bool DataDisc::SetMode(std::int32_t mode) {
  if (mode != burner::kDataDiscModeDvdVideo) return false;
  mode_ = mode;
  return true;
}

// On success the caller owns a reference and must release it. Without a tree the caller's pointer
// is set to null and the result is false.
bool DataDisc::GetRoot(burner::IDataFile** root) {
  if (root == nullptr) return false;
  *root = root_;
  if (root_ == nullptr) return false;
  root_->AddRef();
  return true;
}

bool DataDisc::SetRoot(burner::IDataFile* root) {
  if (root != nullptr && !root->IsFolder()) return false;
  // The new reference is taken before the old one is dropped: setting the root already held, with
  // a count of 1, goes 1, 2, 1 instead of reaching 0 and freeing it. A null root empties the disc.
  if (root != nullptr) root->AddRef();
  if (root_ != nullptr) root_->Release();
  root_ = root;
  kept_.Forget();
  return true;
}

bool DataDisc::Outcome(bool ok, ImageFailure failure) {
  imageError_ = ok ? 0 : failure.code;
  imageErrorText_ = ok ? std::string() : std::move(failure.message);
  return ok;
}

void DataDisc::KeepPlan(const ImageResult& result) {
  imageNotes_.clear();
  for (const std::string& note : result.notes) imageNotes_ += note + "\n";
  for (int i = 0; i < 4; ++i) recordedLabels_[i] = result.labels[i];
}

ImageOptions DataDisc::OptionsOfImage(const burner::ImageWriteOptions* options) const {
  ImageOptions image;
  // Copies only the base part, the caller's options; the fields set below belong to this object.
  if (options != nullptr) static_cast<burner::ImageWriteOptions&>(image) = *options;
  image.volumeLabel = volumeLabel_;
  image.mode = mode_;
  image.videoTsShift = videoTsShift_;
  image.identifiers = identifiers_;
  return image;
}

bool DataDisc::GetImageSize(std::uint64_t* bytes) {
  // An empty result wipes the notes and labels, so an early refusal below does not leave those of
  // an earlier image.
  KeepPlan(ImageResult{});
  if (bytes == nullptr) return Outcome(false, failure::NoPlaceForSize());
  if (root_ == nullptr) return Outcome(false, failure::NoTree());
  if (mode_ != burner::kDataDiscModeDvdVideo) return Outcome(false, failure::NoMode());
  const ImageOptions image = OptionsOfImage(nullptr);
  ImageResult result;
  const bool planned = kept_.Plan(root_, image, &result);
  // Done before the failure check, so the notes of a failed plan can be read too.
  KeepPlan(result);
  if (!planned) return Outcome(false, {result.error, std::move(result.message)});
  *bytes = result.imageBytes;
  // Size and file starts change together and only on success, so lookups keep using the last good
  // plan.
  imageBytes_ = result.imageBytes;
  imageFiles_ = std::move(result.files);
  return Outcome(true, {});
}

bool DataDisc::SetVolumeIdentifiers(const burner::VolumeIdentifiers* identifiers) {
  if (identifiers == nullptr) {
    identifiers_ = VolumeIdentifiers{};
    return true;
  }
  // The first version of the structure ends with the sequence number.
  constexpr std::size_t kFirstVersion =
      offsetof(burner::VolumeIdentifiers, volumeSequenceNumber) + sizeof(identifiers->volumeSequenceNumber);
  // The size is checked before any other field is read, as a shorter structure may not hold them.
  if (identifiers->size < kFirstVersion) return false;
  // The sequence number counts from 1: 3 of 3 passes, while 0 of 3 and 4 of 3 are refused.
  if (identifiers->volumeSetSize == 0 || identifiers->volumeSequenceNumber == 0 ||
      identifiers->volumeSequenceNumber > identifiers->volumeSetSize)
    return false;
  // Collected in a fresh object, so a refusal halfway leaves the current identifiers untouched,
  // and a null text gets the default, not the value set before.
  VolumeIdentifiers taken;
  const std::pair<const char*, std::string*> texts[] = {{identifiers->application, &taken.application},
                                                        {identifiers->system, &taken.system},
                                                        {identifiers->publisher, &taken.publisher},
                                                        {identifiers->dataPreparer, &taken.dataPreparer},
                                                        {identifiers->volumeSet, &taken.volumeSet}};
  for (const auto& [given, kept] : texts) {
    std::u16string decoded;
    if (given != nullptr) *kept = given;
    if (!DecodeUtf8(*kept, &decoded)) return false;
  }
  taken.volumeSetSize = identifiers->volumeSetSize;
  taken.volumeSequenceNumber = identifiers->volumeSequenceNumber;
  identifiers_ = std::move(taken);
  return true;
}

bool DataDisc::WriteImage(const char* utf8Path, const burner::ImageWriteOptions* options) {
  KeepPlan(ImageResult{});
  if (utf8Path == nullptr || *utf8Path == '\0') return Outcome(false, failure::NoDestinationGiven());
  if (root_ == nullptr) return Outcome(false, failure::NoTree());
  if (mode_ != burner::kDataDiscModeDvdVideo) return Outcome(false, failure::NoMode());
  // Checked before the write starts, because writing over a file the tree reads from would destroy
  // its content.
  const std::string source = SourceHeldAt(root_, utf8Path);
  if (!source.empty()) return Outcome(false, failure::DestinationIsSource(utf8Path, source));
  ImageOptions image = OptionsOfImage(options);
  image.destination = utf8Path;
  ImageResult result;
  const bool ok = kept_.Write(root_, image, &result);
  KeepPlan(result);
  return Outcome(ok, {result.error, std::move(result.message)});
}

bool DataDisc::WriteImageTo(burner::ImageSink sink, void* sinkContext, const char* utf8Name,
                            const burner::ImageWriteOptions* options) {
  if (sink == nullptr) return Outcome(false, failure::NoDestinationGiven());
  if (root_ == nullptr) return Outcome(false, failure::NoTree());
  if (mode_ != burner::kDataDiscModeDvdVideo) return Outcome(false, failure::NoMode());
  ImageOptions image = OptionsOfImage(options);
  image.destination = utf8Name != nullptr && *utf8Name != '\0' ? utf8Name : "the output";
  image.sink = sink;
  image.sinkContext = sinkContext;
  ImageResult result;
  const bool ok = kept_.Write(root_, image, &result);
  return Outcome(ok, {result.error, std::move(result.message)});
}

bool DataDisc::SetVideoTsShift(std::int32_t sectors) {
  if (sectors < 0 || sectors > 15) return false;
  videoTsShift_ = sectors;
  return true;
}

// The path must match exactly, byte for byte; -1 means null or not found.
std::int64_t DataDisc::GetImageFileSector(const char* utf8TreePath) {
  if (utf8TreePath == nullptr) return -1;
  for (const ImageFileStart& file : imageFiles_) {
    if (file.path == utf8TreePath) return static_cast<std::int64_t>(file.offset / burner::kSectorSize);
  }
  return -1;
}

const char* DataDisc::GetImageFileAt(std::uint64_t offset) {
  if (offset >= imageBytes_) return "";
  // Needs imageFiles_ in ascending offset order. It finds the first file starting after the
  // offset, and the one before it is the answer: with starts 4096 and 10240, offset 9000 gives the
  // first file and 1000 gives "". The returned text lasts until imageFiles_ is replaced.
  const auto after = std::upper_bound(imageFiles_.begin(), imageFiles_.end(), offset,
                                      [](std::uint64_t at, const ImageFileStart& file) { return at < file.offset; });
  return after == imageFiles_.begin() ? "" : std::prev(after)->path.c_str();
}

}  // namespace quarn::datadisc
