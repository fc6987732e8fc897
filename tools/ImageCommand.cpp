// videodvd image: lays a folder out and writes its disc image through the
// data-disc library's public interface.
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"
#include "quarn/burner/Sector.h"
#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Label.h"
#include "tools/Media.h"
#include "tools/ProgressRate.h"
#include "tools/Signals.h"
#include "tools/StandardOutput.h"
#include "tools/Text.h"
#include "tools/render/Messages.h"
#include "tools/render/ProgressText.h"
#include "tools/render/SeamlessFlagText.h"

namespace videodvd_tool {
namespace {

// 1234 => " 12.34%", 10000 => "100.00%": genisoimage's "%6.2f%%", written out
// here so that no locale can make the point a comma.
std::string GenisoimagePercent(std::uint64_t hundredths) {
  std::string text = std::to_string(hundredths / 100) + "." + static_cast<char>('0' + hundredths % 100 / 10) +
                     static_cast<char>('0' + hundredths % 10) + "%";
  while (text.size() < 7) text.insert(text.begin(), ' ');
  return text;
}

// `time` as ctime writes it, without its newline, in English whatever the
// locale: "Wed Dec 23 21:40:00 2026".
std::string CtimeText(std::time_t time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm* local = std::localtime(&time);
  if (local == nullptr) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[local->tm_wday % 7],
                kMonths[local->tm_mon % 12], local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec,
                local->tm_year + 1900);
  return text;
}

// Progress on stderr: the bar on a terminal, redrawn in place only when the
// shown tenth of a percent changes or a second has passed, so that a fast disk
// does not spend its time drawing; or, for a program, one JSON object a line,
// at most a few a second and always the one at 100%. Both show the rate and
// the time left as a RateEstimate measures them.
class Progress {
 public:
  Progress(ProgressForm form, quarn::burner::IDataDisc* disc) : form_(form), disc_(disc) {}
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  static bool Callback(void* context, std::uint64_t written, std::uint64_t total) {
    static_cast<Progress*>(context)->Show(written, total);
    return StopSignal() == 0;
  }

  // Ends the bar's line, once.
  void Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  // A person sees no difference between more lines than this; a program reading them pays for each.
  static constexpr std::chrono::milliseconds kJsonInterval{250};
  static constexpr std::chrono::milliseconds kBarInterval{1000};

  void Show(std::uint64_t written, std::uint64_t total) {
    if (form_ == ProgressForm::Genisoimage) return ShowGenisoimage(written, total);
    if (form_ != ProgressForm::Json && form_ != ProgressForm::Bar) return;
    const auto now = std::chrono::steady_clock::now();
    rate_.Add(now, written, total);
    if (form_ == ProgressForm::Json) return ShowJson(now, written, total);
    if (total == 0) return;
    // Redrawn when the tenth of a percent changes, and each second for the rate and the time left.
    const int permille = static_cast<int>(written >= total ? 1000 : written * 1000 / total);
    if (permille == shown_ && now - lastReport_ < kBarInterval) return;
    shown_ = permille;
    lastReport_ = now;
    std::fprintf(stderr, "\r%s", ImageProgressBar(written, total, rate_.Rate(), rate_.SecondsLeft()).c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  void ShowJson(std::chrono::steady_clock::time_point now, std::uint64_t written, std::uint64_t total) {
    const bool last = written >= total;
    if (last ? finished_ : (reported_ && now - lastReport_ < kJsonInterval)) return;
    reported_ = true;
    finished_ = last;
    lastReport_ = now;
    // At the end the bytes are the last sector's, which no file holds: name the last file.
    const char* file = disc_->GetImageFileAt(last && written > 0 ? written - 1 : written);
    std::fprintf(stderr, "{\"done\": %llu, \"total\": %llu, \"file\": %s, %s}\n",
                 static_cast<unsigned long long>(written), static_cast<unsigned long long>(total),
                 JsonString(file).c_str(), ProgressJsonRateFields(rate_.Rate(), rate_.SecondsLeft()).c_str());
    std::fflush(stderr);
  }

  // Once a whole percent, as front-ends that parse these lines expect them; none at 0.
  void ShowGenisoimage(std::uint64_t written, std::uint64_t total) {
    const std::time_t now = std::time(nullptr);
    if (written == 0 || total == 0) {
      start_ = now;
      return;
    }
    const std::uint64_t hundredths = written >= total ? 10000 : written * 10000 / total;
    if (static_cast<int>(hundredths / 100) == shown_) return;
    shown_ = static_cast<int>(hundredths / 100);
    const std::time_t finish =
        start_ + static_cast<std::time_t>(static_cast<double>(now - start_) * static_cast<double>(total) /
                                          static_cast<double>(written));
    std::fprintf(stderr, "%s done, estimate finish %s\n", GenisoimagePercent(hundredths).c_str(),
                 CtimeText(finish).c_str());
    std::fflush(stderr);
  }

  ProgressForm form_;
  quarn::burner::IDataDisc* disc_;
  std::time_t start_ = 0;
  bool drawn_ = false;
  int shown_ = -1;
  bool reported_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point lastReport_;
  RateEstimate rate_;
};

// The sink of an image written to standard output; keeps the system's reason,
// or that a stop signal ended the write, and counts the bytes that reached it
// (the library counts only what the sink took whole, and a pipe may take a
// part of what it is given).
struct StdoutSink {
  std::string why;
  bool stopped = false;
  std::uint64_t written = 0;
  static bool Write(void* context, const void* data, std::size_t count) {
    auto* sink = static_cast<StdoutSink*>(context);
    if (WriteStandardOutput(data, count, &sink->why, &sink->written)) return true;
    sink->stopped = sink->why.empty();
    return false;
  }
};

// The tree path of the first file below `folder` (at tree path `path`) whose
// source standard output is, "" when none is: pouring the image there would
// destroy that source, as `-o FILE` naming it would.
std::string SourceOnStandardOutput(quarn::burner::IDataFile* folder, const std::string& path) {
  quarn::burner::IDataFileList* children = folder->GetChildren();
  const std::int32_t count = children != nullptr ? children->Count() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const quarn::Ref<quarn::burner::IDataFile> child = quarn::Ref<quarn::burner::IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    const std::string childPath = path + "/" + (child->GetName() != nullptr ? child->GetName() : "");
    if (child->IsFolder()) {
      std::string found = SourceOnStandardOutput(child.get(), childPath);
      if (!found.empty()) return found;
    } else if (child->GetSourceKind() == quarn::burner::kSourceKindFile && child->GetSourcePath() != nullptr &&
               *child->GetSourcePath() != '\0' && StandardOutputIsFile(child->GetSourcePath())) {
      return childPath;
    }
  }
  return {};
}

}  // namespace

int RunImage(const Options& options) {
  const bool toStdout = options.output == "-";
  if (toStdout && StdoutIsTerminal()) {
    std::cerr << "videodvd: standard output is a terminal; an image goes to a pipe or a file\n";
    return kExitUsage;
  }
  PreparedImage prepared;
  const int status = PrepareImage(options, &prepared);
  if (status != kExitOk) return status;
  const std::string shown = toStdout ? "standard output" : options.output;
  if (toStdout) {
    const std::string source = SourceOnStandardOutput(prepared.build.root.get(), "");
    if (!source.empty()) {
      std::cerr << StandardOutputIsSourceText(source);
      return kExitUsage;
    }
  }

  // The object that planned the image keeps the plan; it is taken again below
  // while the tree stays as it was.
  quarn::Ref<quarn::burner::IDataDisc> disc = prepared.build.disc;
  if (!disc) {
    disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
    disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
    disc->SetRoot(prepared.build.root.get());
  }
  disc->SetVolumeLabel(prepared.label.c_str());
  quarn::burner::VolumeIdentifiers identifiers;
  identifiers.application = options.applicationId.c_str();
  identifiers.system = options.systemId.c_str();
  identifiers.publisher = options.publisherId.c_str();
  identifiers.dataPreparer = options.preparerId.c_str();
  identifiers.volumeSet = options.volumeSetId.c_str();
  identifiers.volumeSetSize = static_cast<std::uint16_t>(options.volumeSetSize);
  identifiers.volumeSequenceNumber = static_cast<std::uint16_t>(options.volumeSequenceNumber);
  if (!disc->SetVolumeIdentifiers(&identifiers)) {
    std::cerr << "videodvd: the volume identifiers cannot be recorded: one is not valid UTF-8\n";
    return kExitUsage;
  }
  const LayerBreakPlan& layerBreak = prepared.build.plan.layerBreak;
  const BreakCandidate* cut = prepared.breakCandidate >= 0
                                  ? &layerBreak.candidates[static_cast<std::size_t>(prepared.breakCandidate)]
                                  : nullptr;
  if (cut != nullptr) {
    disc->SetVideoTsShift(static_cast<std::int32_t>(cut->verdict.shift));
    if (options.nonSeamlessBreak) {
      quarn::burner::SeamlessFlagResult flag{};
      quarn::burner::ClearLayerBreakSeamlessFlag(prepared.build.root.get(), cut->cell.titleSet, cut->categoryByte,
                                                 &flag);
      if (flag.outcome == quarn::burner::kSeamlessFlagFailed) {
        std::cerr << "videodvd: cannot clear the seamless flag of the break cell: "
                  << Printable(SeamlessFlagFailureText(flag, cut->cell.titleSet, cut->categoryByte)) << "\n";
        return kExitUsage;
      }
      if (flag.outcome == quarn::burner::kSeamlessFlagAlreadyClear)
        std::cerr << "videodvd: note: the break cell is not seamless already; its information file stays as it is\n";
    }
  }
  // Also what the progress lines name the files from.
  std::uint64_t planned = 0;
  if (!disc->GetImageSize(&planned) || planned != prepared.bytes) {
    std::cerr << "videodvd: cannot write '" << Printable(shown) << "': " << Printable(disc->GetImageErrorText())
              << "\n";
    return kExitUsage;
  }
  std::int64_t breakSector = 0;
  if (cut != nullptr) {
    // The break lies where the plan put it only if VIDEO_TS.IFO moved exactly by the shift.
    const std::int64_t ifo = disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.IFO");
    breakSector = ifo + cut->cell.sector;
    if (ifo != layerBreak.image.videoTsSector + cut->verdict.shift || breakSector != cut->verdict.breakSector ||
        breakSector % 16 != 0) {
      std::cerr << "videodvd: cannot write '" << Printable(shown) << "': the image would put the layer break at sector "
                << breakSector << ", not at " << cut->verdict.breakSector << "\n";
      return kExitUsage;
    }
  }

  const auto imageSectors = static_cast<std::int64_t>(prepared.bytes / quarn::burner::kSectorSize);
  const bool burnable = layerBreak.dualLayer && (cut != nullptr || layerBreak.fitsOneLayer);
  // A stream is burnt while it is written: the burner needs the break before the first byte.
  if (toStdout) {
    if (cut != nullptr)
      std::cerr << LayerBreakWrittenText(layerBreak, *cut, breakSector, imageSectors, options.nonSeamlessBreak);
    if (burnable)
      std::cerr << "videodvd: burn it with: " << BurnCommand(options.output, breakSector, imageSectors) << "\n";
    std::cerr.flush();
  }

  bool written = false;
  int stopSignal = 0;
  StdoutSink sink;
  {
    const StopGuard guard;
    Progress progress(options.progress, disc.get());
    quarn::burner::ImageWriteOptions write;
    write.timestamp = prepared.timestamp;
    write.progress = &Progress::Callback;
    write.progressContext = &progress;
    if (toStdout) {
      UseBinaryStandardOutput();
      WidenStandardOutputPipe();
      written = disc->WriteImageTo(&StdoutSink::Write, &sink, shown.c_str(), &write);
    } else {
      written = disc->WriteImage(options.output.c_str(), &write);
    }
    progress.Finish();
    stopSignal = StopSignal();
  }
  const bool cancelled = disc->GetImageError() == quarn::burner::kImageErrorCancelled;
  if (!written && stopSignal != 0 && (cancelled || sink.stopped)) {
    std::cerr << "videodvd: interrupted; "
              << (toStdout ? "the image on standard output is incomplete"
                           : "no image written to '" + Printable(options.output) + "'")
              << "\n";
    std::cerr.flush();
    DieOfSignal(stopSignal);
    return kExitUsage;
  }
  if (!written) {
    if (!sink.why.empty()) {
      std::cerr << StandardOutputStoppedText(sink.written, prepared.bytes, sink.why);
      return kExitUsage;
    }
    std::cerr << "videodvd: cannot write '" << Printable(shown) << "': " << Printable(disc->GetImageErrorText())
              << (toStdout ? "; what went to standard output is not a whole image" : "") << "\n";
    return kExitUsage;
  }
  if (options.genisoimageTotals) {
    std::cerr << prepared.bytes / quarn::burner::kSectorSize << " extents written (" << (prepared.bytes >> 20)
              << " MB)\n";
  }
  ReportImageNotes(disc.get());
  std::cerr << ImageWrittenText(shown, prepared.bytes, WrittenLabel(disc.get()));
  if (!toStdout && cut != nullptr)
    std::cerr << LayerBreakWrittenText(layerBreak, *cut, breakSector, imageSectors, options.nonSeamlessBreak);
  if (!toStdout && burnable)
    std::cerr << "videodvd: burn it with: " << BurnCommand(options.output, breakSector, imageSectors) << "\n";
  return kExitOk;
}

}  // namespace videodvd_tool
