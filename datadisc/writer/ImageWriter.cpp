#include "datadisc/writer/ImageWriter.h"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "datadisc/tree/Text.h"
#include "datadisc/writer/ImageFailure.h"
#include "datadisc/writer/ImageOutput.h"
#include "datadisc/writer/ImagePlan.h"
#include "platform/Platform.h"
#include "quarn/burner/Sector.h"

namespace quarn::datadisc {

namespace {

using burner::kSectorSize;

// File times count 100-nanosecond steps from 1601; the image records seconds from 1970.
constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000;
constexpr std::uint64_t kFileTimeTo1970Seconds = 11644473600;

std::int64_t ImageTimestamp(const ImageOptions& options) {
  if (options.timestamp >= 0) return options.timestamp;
  return static_cast<std::int64_t>(platform::GetSystemTimeAsFileTime() / kFileTimeTicksPerSecond -
                                   kFileTimeTo1970Seconds);
}

void Fail(ImageResult* result, const ImageFailure& failure) {
  if (result == nullptr) return;
  result->error = failure.code;
  result->message = failure.message;
}

void Describe(const ImagePlan& plan, ImageResult* result) {
  if (result == nullptr) return;
  result->imageBytes = plan.ImageBytes();
  result->notes = plan.Notes();
  const RecordedLabels& labels = plan.Labels();
  result->labels[burner::kLabelIso9660] = EncodeUtf8(labels.iso9660);
  result->labels[burner::kLabelJoliet] = EncodeUtf8(labels.joliet);
  result->labels[burner::kLabelUdfVolume] = EncodeUtf8(labels.udfVolume);
  result->labels[burner::kLabelUdfLogicalVolume] = EncodeUtf8(labels.udfLogicalVolume);
}

// At most 16 MiB of metadata at a time, and no more than a sixteenth of it
// (each writer passes over its whole plan once per window, so a handful of
// windows costs little, and the window is no longer the largest part of the
// memory an image of many small files takes); the first window also holds
// every structure at a fixed sector.
constexpr std::uint32_t kMetadataWindowSectors = 8192;
constexpr std::uint32_t kMetadataWindowsWanted = 16;
constexpr std::uint32_t kMinMetadataWindowSectors = 512;
static_assert(kMinMetadataWindowSectors >= MetadataWindow::kFixedSectors,
              "the first window holds the fixed structures");

std::uint32_t MetadataWindowSectors(std::uint32_t metadataSectors) {
  return std::clamp(metadataSectors / kMetadataWindowsWanted, kMinMetadataWindowSectors, kMetadataWindowSectors);
}

void CheckMode(const ImageOptions& options) {
  if (options.mode != burner::kDataDiscModeDvdVideo) throw failure::UnsupportedMode(options.mode);
}

// Writes the planned image: the writers' structures, the data area in plan
// order, the writers' last sector; then commits the file.
void WritePlanned(const ImagePlan& plan, const ImageOptions& options) {
  const std::vector<SourceState> found = CheckSources(plan.Runs());
  std::size_t nextFound = 0;
  ImageOutput out(options.destination, options.progress, options.progressContext, plan.ImageBytes());
  if (options.sink != nullptr) out.SendTo(options.sink, options.sinkContext);
  out.Open();

  // The metadata goes out a window at a time: a tree of many files has a
  // file entry sector for each, far more than is worth holding at once.
  const std::uint32_t metadataSectors = plan.MetadataSectors();
  const std::uint32_t windowSectors = MetadataWindowSectors(metadataSectors);
  std::vector<std::uint8_t> window(std::size_t{std::min(metadataSectors, windowSectors)} * kSectorSize);
  for (std::uint32_t first = 0; first < metadataSectors; first += windowSectors) {
    const std::uint32_t count = std::min(windowSectors, metadataSectors - first);
    std::fill(window.begin(), window.end(), std::uint8_t{0});
    const MetadataWindow part(window.data(), first, count);
    for (const FileSystemWriter* writer : plan.Writers()) writer->WriteMetadata(plan, part);
    out.Write(window.data(), std::size_t{count} * kSectorSize);
  }
  std::uint64_t position = std::uint64_t{metadataSectors} * kSectorSize;
  for (std::size_t i = 0; i < plan.Runs().size(); ++i) {
    const DataRun& run = plan.Runs()[i];
    const std::uint64_t start = static_cast<std::uint64_t>(run.sector) * kSectorSize;
    const std::uint64_t bytes = static_cast<std::uint64_t>(run.sectors) * kSectorSize;
    out.WriteZeros(start - position);
    if (run.zero) {
      out.WriteZeros(bytes);
    } else {
      CopySource(run, PlannedFor(run, found, &nextFound), &out);
    }
    position = start + bytes;
  }
  std::vector<std::uint8_t> last(kSectorSize, 0);
  for (const FileSystemWriter* writer : plan.Writers()) writer->WriteLastSector(plan, last.data());
  out.WriteZeros(static_cast<std::uint64_t>(plan.TotalSectors() - 1) * kSectorSize - position);
  out.Write(last.data(), last.size());
  out.Commit();
}

void DescribeFiles(const ImagePlan& plan, ImageResult* result) {
  if (result == nullptr) return;
  result->files.reserve(plan.Runs().size());
  for (const DataRun& run : plan.Runs()) {
    if (!run.zero) result->files.push_back({std::uint64_t{run.sector} * kSectorSize, run.Path()});
  }
}

}  // namespace

bool PlanDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result) {
  if (result != nullptr) *result = ImageResult{};
  try {
    CheckMode(options);
    const ImagePlan plan(root, options.volumeLabel, ImageTimestamp(options), options.timestamp >= 0,
                         options.videoTsShift, options.identifiers);
    Describe(plan, result);
    DescribeFiles(plan, result);
    return true;
  } catch (const ImageFailure& failure) {
    Fail(result, failure);
    return false;
  }
}

namespace {

// Runs a write: its failures become `result`'s error, and any other exception
// but an allocation failure an unexpected one.
bool GuardedWrite(ImageResult* result, const std::function<bool()>& work) {
  if (result != nullptr) *result = ImageResult{};
  try {
    return work();
  } catch (const ImageFailure& failure) {
    Fail(result, failure);
    return false;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Fail(result, failure::Unexpected(e.what()));
    return false;
  }
}

}  // namespace

bool WriteDiscImage(const ImageNode& root, const ImageOptions& options, ImageResult* result) {
  return GuardedWrite(result, [&] {
    CheckMode(options);
    if (options.destination.empty()) throw failure::NoDestination();
    const ImagePlan plan(root, options.volumeLabel, ImageTimestamp(options), options.timestamp >= 0,
                         options.videoTsShift, options.identifiers);
    Describe(plan, result);
    WritePlanned(plan, options);
    return true;
  });
}

KeptImage::KeptImage() = default;
KeptImage::~KeptImage() = default;

void KeptImage::Forget() {
  plan_.reset();
  tree_.reset();
}

const ImagePlan* KeptImage::Take(burner::IDataFile* root, const ImageOptions& options, ImageResult* result) {
  if (plan_ != nullptr && videoTsShift_ == options.videoTsShift && SameImageTree(root, *tree_)) {
    CheckMode(options);
    plan_->Restamp(options.volumeLabel, ImageTimestamp(options), options.timestamp >= 0, options.identifiers);
    return plan_.get();
  }
  // The old plan goes first: two plans of a tree of many files would double the memory.
  Forget();
  auto tree = std::make_unique<ImageNode>();
  if (!ToImageTree(root, tree.get(), result)) return nullptr;
  CheckMode(options);
  auto plan = std::make_unique<ImagePlan>(*tree, options.volumeLabel, ImageTimestamp(options), options.timestamp >= 0,
                                          options.videoTsShift, options.identifiers);
  tree_ = std::move(tree);
  plan_ = std::move(plan);
  videoTsShift_ = options.videoTsShift;
  return plan_.get();
}

bool KeptImage::Plan(burner::IDataFile* root, const ImageOptions& options, ImageResult* result) {
  if (result != nullptr) *result = ImageResult{};
  try {
    const ImagePlan* plan = Take(root, options, result);
    if (plan == nullptr) return false;
    Describe(*plan, result);
    DescribeFiles(*plan, result);
    return true;
  } catch (const ImageFailure& failure) {
    Fail(result, failure);
    return false;
  }
}

bool KeptImage::Write(burner::IDataFile* root, const ImageOptions& options, ImageResult* result) {
  return GuardedWrite(result, [&] {
    if (options.destination.empty()) {
      // As WriteDiscImage: a tree that cannot be converted is named first.
      ImageNode tree;
      if (!ToImageTree(root, &tree, result)) return false;
      CheckMode(options);
      throw failure::NoDestination();
    }
    const ImagePlan* plan = Take(root, options, result);
    if (plan == nullptr) return false;
    Describe(*plan, result);
    WritePlanned(*plan, options);
    return true;
  });
}

}  // namespace quarn::datadisc
