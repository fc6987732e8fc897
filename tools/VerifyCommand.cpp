// videodvd verify: the library's verification of an image (or a disc), and
// optionally of every file against the folder it was made from, taken into a
// VerifyReport for the renderers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "quarn/burner/DiscImage.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/Sector.h"
#include "tools/Commands.h"
#include "tools/Folder.h"
#include "tools/Json.h"
#include "tools/Media.h"
#include "tools/ProgressRate.h"
#include "tools/Text.h"
#include "tools/Verify.h"
#include "tools/render/ProgressText.h"
#include "tools/render/VerifyJson.h"
#include "tools/render/VerifyText.h"

namespace videodvd_tool {

using quarn::burner::IDiscImage;
using quarn::burner::IImageVerify;

std::uint64_t VerifyReport::errors() const {
  return static_cast<std::uint64_t>(
      std::count_if(findings.begin(), findings.end(), [](const VerifyFinding& f) { return f.error; }));
}

std::uint64_t VerifyReport::warnings() const { return findings.size() - errors(); }

namespace {

// The library's phrases and findings from `checked` and `finding` on, appended to `report`.
void TakeChecks(IImageVerify* verify, std::uint32_t checked, std::uint32_t finding, VerifyReport* report) {
  for (std::uint32_t i = checked; i < verify->GetCheckedCount(); ++i) report->checked.push_back(verify->GetChecked(i));
  for (std::uint32_t i = finding; i < verify->GetFindingCount(); ++i) {
    quarn::burner::ImageVerifyFinding f{};
    if (!verify->GetFinding(i, &f)) continue;
    report->findings.push_back(
        {f.severity == quarn::burner::kDiscFindingError, f.check, f.file, f.expected, f.actual, f.text});
  }
}

// The image's file systems, size and files as the library's report gives them.
void TakeImage(IImageVerify* verify, VerifyReport* report) {
  const std::uint32_t sides = verify->GetFileSystems();
  if (sides & quarn::burner::kDiscFileSystemUdf) report->fileSystems.push_back("UDF");
  if (sides & quarn::burner::kDiscFileSystemIso9660) report->fileSystems.push_back("ISO 9660");
  if (sides & quarn::burner::kDiscFileSystemJoliet) report->fileSystems.push_back("Joliet");
  report->imageSectors = verify->GetImageSectors();
  report->volumeSectors = verify->GetVolumeSectors();
  for (std::uint32_t i = 0; i < verify->GetFileCount(); ++i) {
    quarn::burner::ImageVerifyFile file{};
    if (!verify->GetFile(i, &file)) continue;
    VerifyFile entry;
    entry.path = file.path;
    entry.bytes = file.bytes;
    for (std::uint32_t e = 0; e < file.extentCount; ++e) {
      quarn::burner::DiscImageExtent extent{};
      if (verify->GetFileExtent(i, e, &extent)) entry.extents.push_back({extent.sector, extent.bytes});
    }
    report->files.push_back(std::move(entry));
  }
}

// The layer break as the library judged it, when it did.
void TakeLayerBreak(IImageVerify* verify, VerifyReport* report) {
  quarn::burner::ImageVerifyLayerBreak lb{};
  if (!verify->GetLayerBreak(&lb) || lb.judged == 0) return;
  report->dualLayer = true;
  report->layerBreak.medium = lb.medium;
  report->layerBreak.layer0Capacity = lb.layer0Capacity;
  report->layerBreak.given = lb.given;
  report->layerBreak.givenUsable = lb.givenUsable != 0;
  for (std::uint32_t i = 0; i < lb.usableCount; ++i) {
    quarn::burner::ImageVerifyBreakCell cell{};
    if (verify->GetLayerBreakCell(i, &cell)) report->layerBreak.usable.push_back({cell.cell, cell.breakSector});
  }
}

// verify's progress on stderr in image's forms: a bar per phase of the run,
// redrawn in place when its tenth of a percent changes or a second has passed;
// or one JSON object a line, at most a few a second, and always the first and
// the last of each phase. The rate is that of the bytes read from the image
// (a disc in a drive reads slowly, the work of a phase does not grow evenly
// with its bytes); the time left is that of the phase at hand, at the rate
// its own work has gone.
class VerifyProgress {
 public:
  VerifyProgress(ProgressForm form, IDiscImage* reader) : form_(form), reader_(reader) {}
  ~VerifyProgress() { Finish(); }
  VerifyProgress(const VerifyProgress&) = delete;
  VerifyProgress& operator=(const VerifyProgress&) = delete;

  static void Callback(void* context, std::uint32_t phase, std::uint64_t done, std::uint64_t total, const char* item) {
    static_cast<VerifyProgress*>(context)->Show(phase, done, total, item != nullptr ? item : "");
  }

  // Ends the bar's line, once.
  void Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  static constexpr std::chrono::milliseconds kJsonInterval{250};
  static constexpr std::chrono::milliseconds kBarInterval{1000};

  // The phase as a JSON line names it, and as the bar does.
  static const char* JsonName(std::uint32_t phase) {
    switch (phase) {
      case quarn::burner::kVerifyPhaseBackups:
        return "backups";
      case quarn::burner::kVerifyPhaseNavigationPacks:
        return "navigation-packs";
      case quarn::burner::kVerifyPhaseFolder:
        return "folder";
      default:
        return "other";
    }
  }
  static const char* BarName(std::uint32_t phase) {
    switch (phase) {
      case quarn::burner::kVerifyPhaseBackups:
        return "backup copies";
      case quarn::burner::kVerifyPhaseNavigationPacks:
        return "VOBU addresses";
      case quarn::burner::kVerifyPhaseFolder:
        return "bytes against the folder";
      default:
        return "items";
    }
  }

  void Show(std::uint32_t phase, std::uint64_t done, std::uint64_t total, const char* item) {
    if (form_ != ProgressForm::Json && form_ != ProgressForm::Bar) return;
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t read = reader_->GetBytesRead();
    const bool first = phase != phase_;
    if (first) {
      Finish();
      phase_ = phase;
      work_.Reset();
      shown_ = -1;
    }
    bytes_.Add(now, read, 0);
    work_.Add(now, done, total);
    const bool last = done >= total;
    if (form_ == ProgressForm::Json) {
      if (!first && !last && now - lastReport_ < kJsonInterval) return;
      lastReport_ = now;
      std::fprintf(stderr, "{\"phase\": \"%s\", \"done\": %llu, \"total\": %llu, \"item\": %s, \"read\": %llu, %s}\n",
                   JsonName(phase), static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                   JsonString(item).c_str(), static_cast<unsigned long long>(read),
                   ProgressJsonRateFields(bytes_.Rate(), work_.SecondsLeft()).c_str());
      std::fflush(stderr);
      return;
    }
    const int permille = static_cast<int>(total == 0 || last ? 1000 : done * 1000 / total);
    if (permille == shown_ && now - lastReport_ < kBarInterval) return;
    shown_ = permille;
    lastReport_ = now;
    std::fprintf(stderr, "\r%s",
                 VerifyProgressBar(BarName(phase), done, total, read, bytes_.Rate(), work_.SecondsLeft()).c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  ProgressForm form_;
  IDiscImage* reader_;
  std::uint32_t phase_ = 0;
  int shown_ = -1;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastReport_;
  RateEstimate bytes_;  // of the whole run
  RateEstimate work_;   // of the phase at hand
};

}  // namespace

VerifyReport VerifyImage(const std::string& image, const VerifyRequest& request) {
  VerifyReport report;
  report.image = image;
  quarn::Ref<IDiscImage> reader = quarn::Ref<IDiscImage>::Adopt(quarn::burner::Library::CreateDiscImage());
  if (!reader->Open(image.c_str())) {
    report.failure = reader->GetOpenErrorText();
    if (report.failure.empty()) report.failure = "it holds no file system this reader knows";
    return report;
  }
  quarn::Ref<IImageVerify> verify = quarn::Ref<IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
  VerifyProgress progress(request.progress, reader.get());
  verify->SetProgressCallback(&VerifyProgress::Callback, &progress);
  quarn::burner::ImageVerifyLayerBreakRequest asked{};
  asked.dualLayer = request.dualLayer ? 1 : 0;
  std::snprintf(asked.medium, sizeof asked.medium, "%s", request.medium.c_str());
  asked.layer0Capacity = request.layer0Capacity;
  asked.layerBreak = request.layerBreak;
  verify->SetLayerBreakRequest(&asked);
  if (!verify->Verify(reader.get(), nullptr)) {
    report.failure = verify->GetFailureText();
    return report;
  }
  report.readable = true;
  TakeImage(verify.get(), &report);
  TakeChecks(verify.get(), 0, 0, &report);
  TakeLayerBreak(verify.get(), &report);
  if (!request.against.empty()) {
    const std::uint32_t checked = verify->GetCheckedCount();
    const std::uint32_t findings = verify->GetFindingCount();
    std::string note;
    verify->CompareWithFolder(FolderToLayOut(request.against, &note).c_str(), request.against.c_str());
    TakeChecks(verify.get(), checked, findings, &report);
  }
  report.bytesRead = verify->GetBytesRead();
  report.readErrors = verify->GetReadErrorCount();
  progress.Finish();
  return report;
}

int RunVerify(const Options& options) {
  VerifyRequest request;
  request.against = options.against;
  Medium medium = Medium::Dvd5;
  if (ParseMedium(options.media, &medium) && IsDualLayer(medium)) {
    request.dualLayer = true;
    request.medium = MediumName(medium);
    request.layer0Capacity =
        options.layer0Sectors > 0 ? options.layer0Sectors : static_cast<std::int64_t>(InfoOf(medium).layer0Sectors);
  }
  request.layerBreak = options.layerBreak;
  request.progress = options.progress;
  const std::string& image = options.folder;
  const bool json = options.json;
  const bool strict = options.strict;
  VerifyReport report = VerifyImage(image, request);
  // The medium named: an image larger than it cannot be written to it.
  const std::string overflow =
      options.mediaGiven && report.readable
          ? MediumOverflow(static_cast<std::uint64_t>(report.imageSectors) * quarn::burner::kSectorSize, medium)
          : "";
  if (!overflow.empty()) {
    report.findings.push_back({true, "medium-capacity", "", static_cast<std::int64_t>(InfoOf(medium).sectors),
                               report.imageSectors, overflow});
  }
  if (!report.readable) {
    if (json) std::cout << RenderVerifyJson(report, kExitUsage);
    std::error_code error;
    // A folder is what check takes: the one that holds VIDEO_TS, or VIDEO_TS itself.
    const std::string folderHint = std::filesystem::is_directory(std::filesystem::u8path(image), error)
                                       ? "; verify takes an image file (or a disc's device file), and check a "
                                         "folder: videodvd check " +
                                             ShellWord(image)
                                       : "";
    std::cerr << "videodvd: cannot read '" << Printable(image) << "': " << Printable(report.failure + folderHint)
              << "\n";
    return kExitUsage;
  }
  // What could not be read was not judged: the image is not known to be good or bad there.
  const int status = report.readErrors > 0             ? kExitUsage
                     : report.errors() > 0             ? kExitRefused
                     : strict && report.warnings() > 0 ? kExitRefused
                                                       : kExitOk;
  std::cout << (json ? RenderVerifyJson(report, status) : RenderVerifyReport(report));
  if (report.readErrors > 0) {
    std::cerr << "videodvd: cannot verify all of '" << Printable(image) << "': " << report.readErrors
              << (report.readErrors == 1 ? " read error\n" : " read errors\n");
  } else if (report.errors() == 0 && status == kExitRefused && !json) {
    std::cerr << "videodvd: --strict: the image has warnings\n";
  }
  return status;
}

}  // namespace videodvd_tool
