// videodvd image: lays a folder out and writes its disc image through the
// data-disc library's public interface.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"
#include "quarn/burner/Sector.h"
#include "tools/Commands.h"
#include "tools/Label.h"
#include "tools/Links.h"
#include "tools/Media.h"
#include "tools/Signals.h"
#include "tools/Terminal.h"
#include "tools/Text.h"

namespace videodvd_tool {
namespace {

constexpr std::size_t kLabelCharacters = 32;  // what the ISO 9660 volume identifier holds

// The folder's own name, its letters upper-cased (UpperCase), cut to 32
// characters (not bytes: a UTF-8 sequence is never split); "DVD_VIDEO" when it
// has none.
std::string DefaultLabel(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(std::filesystem::u8path(folder), error);
  if (error) path = std::filesystem::u8path(folder);
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
  const std::string name = UpperCase(path.filename().u8string());
  std::string label;
  std::size_t characters = 0;
  for (char c : name) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (!continuation && characters++ == kLabelCharacters) break;
    label += c;
  }
  return label.empty() ? "DVD_VIDEO" : label;
}

// SOURCE_DATE_EPOCH (decimal seconds since 1970) is the image's time and the
// latest one it records, so that the same folder gives the same image; without
// it, the current time, and each file keeps its own. False with `why` set for a
// value that is no number or that the image cannot record.
bool ImageTimestamp(std::int64_t* timestamp, std::string* why) {
  *timestamp = -1;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return true;
  std::int64_t value = 0;
  for (const char* p = epoch; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') {
      *why = "SOURCE_DATE_EPOCH is not a whole number of seconds since 1970";
      return false;
    }
    value = value > (quarn::burner::kLatestImageTimestamp - 9) / 10 ? quarn::burner::kLatestImageTimestamp + 1
                                                                    : value * 10 + (*p - '0');
  }
  if (value > quarn::burner::kLatestImageTimestamp) {
    *why = "SOURCE_DATE_EPOCH " + std::string(epoch) + " lies after 2155-12-31 23:59:59 UTC (" +
           std::to_string(quarn::burner::kLatestImageTimestamp) + "), the last time ISO 9660 directory records hold";
    return false;
  }
  *timestamp = value;
  return true;
}

// The progress bar on a terminal: redrawn in place only when the shown tenth of
// a percent changes, so a fast disk does not spend its time drawing.
class ProgressBar {
 public:
  explicit ProgressBar(bool draw) : draw_(draw) {}
  ~ProgressBar() { Finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  static bool Callback(void* context, std::uint64_t written, std::uint64_t total) {
    static_cast<ProgressBar*>(context)->Show(written, total);
    return StopSignal() == 0;
  }

  // Ends the bar's line, once.
  void Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  void Show(std::uint64_t written, std::uint64_t total) {
    if (!draw_ || total == 0) return;
    const int permille = static_cast<int>(written >= total ? 1000 : written * 1000 / total);
    if (permille == shown_) return;
    shown_ = permille;
    constexpr int kWidth = 30;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < permille * kWidth / 1000 ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d.%d%%  %s of %s MB", bar, permille / 10, permille % 10,
                 Thousands(written >> 20).c_str(), Thousands(total >> 20).c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  bool draw_;
  bool drawn_ = false;
  int shown_ = -1;
};

}  // namespace

int RunImage(const Options& options) {
  const std::filesystem::path folder = std::filesystem::u8path(options.folder);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::cerr << "videodvd: cannot read folder '" << options.folder
              << "': " << (std::filesystem::exists(folder, error) ? "not a folder" : "no such folder") << "\n";
    return kExitUsage;
  }
  std::int64_t timestamp = -1;
  std::string timestampProblem;
  if (!ImageTimestamp(&timestamp, &timestampProblem)) {
    std::cerr << "videodvd: " << timestampProblem << "\n";
    return kExitUsage;
  }

  const Build build = RunBuild(options.folder, options.followLinks);
  if (!build.plan.ok && build.diagnostic.check == quarn::burner::LayoutCheck::FolderUnreadable) {
    const std::string why = options.followLinks ? std::string() : WhyFolderUnreadable(options.folder);
    std::cerr << "videodvd: cannot read folder '" << options.folder << "'" << (why.empty() ? "" : ": " + why) << "\n";
    return kExitUsage;
  }
  if (!build.plan.ok) {
    ReportFailure(build);
    return kExitRefused;
  }
  ReportWarnings(build.plan);
  if (!build.plan.warnings.empty() && !options.force) {
    std::cerr << "videodvd: no image written: "
              << (build.plan.playbackWarnings ? "a player may not play this disc"
                                              : "files will not start where the information files name them")
              << " (--force writes it all the same)\n";
    return kExitRefused;
  }
  if (!build.root) {
    std::cerr << "videodvd: the library gave no result tree for '" << options.folder << "'\n";
    return kExitUsage;
  }

  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  const std::string label = options.label.empty() ? DefaultLabel(options.folder) : options.label;
  disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
  disc->SetRoot(build.root.get());
  disc->SetVolumeLabel(label.c_str());

  // The size is known from the plan before a byte is written: a fabricated
  // information file can ask for a terabyte of filler, which must not fill the disk.
  // The build planned it already (the label does not change the size).
  const Medium medium = options.media == "dvd9" ? Medium::Dvd9 : Medium::Dvd5;
  std::uint64_t imageBytes = build.plan.imageBytes;
  if (!build.plan.imageError.empty()) {
    std::cerr << "videodvd: cannot write '" << Printable(options.output) << "': " << Printable(build.plan.imageError)
              << "\n";
    return kExitUsage;
  }
  const std::string overflow = MediumOverflow(imageBytes, medium);
  if (!overflow.empty() && !options.force) {
    std::cerr << "videodvd: no image written: " << overflow << " (--force writes it all the same"
              << (medium == Medium::Dvd5 ? "; --media dvd9 for a dual-layer disc" : "") << ")\n";
    return kExitRefused;
  }
  if (!overflow.empty()) std::cerr << "videodvd: warning: " << overflow << "\n";

  bool written = false;
  int stopSignal = 0;
  {
    const StopGuard guard;
    ProgressBar bar(StderrIsTerminal());
    quarn::burner::ImageWriteOptions write;
    write.timestamp = timestamp;
    write.progress = &ProgressBar::Callback;
    write.progressContext = &bar;
    written = disc->WriteImage(options.output.c_str(), &write);
    bar.Finish();
    stopSignal = StopSignal();
  }
  if (!written && stopSignal != 0 && disc->GetImageError() == quarn::burner::kImageErrorCancelled) {
    std::cerr << "videodvd: interrupted; no image written to '" << options.output << "'\n";
    std::cerr.flush();
    DieOfSignal(stopSignal);
    return kExitUsage;
  }
  if (!written) {
    std::cerr << "videodvd: cannot write '" << options.output << "': " << disc->GetImageErrorText() << "\n";
    return kExitUsage;
  }
  ReportImageNotes(disc.get());
  std::cerr << "videodvd: wrote " << options.output << " (" << Thousands(imageBytes) << " bytes, "
            << Thousands(imageBytes / quarn::burner::kSectorSize) << " sectors, label " << WrittenLabel(disc.get())
            << ")\n";
  return kExitOk;
}

}  // namespace videodvd_tool
