// videodvd burn and videodvd drives: the writers the burning interface finds,
// and one burn of a folder (laid out as image lays it out, its image streamed
// to the drive) or of an image file, read back and verified after it.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "quarn/burner/DiscBurn.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/Media.h"
#include "quarn/burner/ReferenceCounted.h"
#include "quarn/burner/Sector.h"
#include "tools/Build.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Label.h"
#include "tools/Media.h"
#include "tools/ProgressRate.h"
#include "tools/Signals.h"
#include "tools/Text.h"
#include "tools/render/Messages.h"
#include "tools/render/ProgressText.h"

namespace videodvd_tool {
namespace {

using quarn::burner::BurnOutcome;
using quarn::burner::BurnProgress;

// These words go into both the table and the JSON "status" field of RunDrives, so changing one
// changes what programs read. A status without its own case becomes "unknown".
const char* StatusName(std::int32_t status) {
  switch (status) {
    case quarn::burner::kMediumNone:
      return "none";
    case quarn::burner::kMediumBlank:
      return "blank";
    case quarn::burner::kMediumAppendable:
      return "appendable";
    case quarn::burner::kMediumClosed:
      return "closed";
    default:
      return "unknown";
  }
}

// The image of a laid-out folder, written again for each pass (the burn, the
// read back), byte for byte the same: one timestamp for both.
struct FolderImage {
  // Borrowed: the Ref in RunBurn owns the disc and has to outlive both the burn and the read back,
  // which reach it through this pointer.
  quarn::burner::IDataDisc* disc = nullptr;
  std::int64_t timestamp = -1;
  static bool Produce(void* context, quarn::burner::ImageSink sink, void* sinkContext) {
    // The burning interface passes a plain function and a void pointer, so the object comes back
    // through context. RunBurn picks the function and the pointer by the same fromImage test; a
    // mismatch would make this cast read the wrong type.
    auto* self = static_cast<FolderImage*>(context);
    quarn::burner::ImageWriteOptions write;
    write.timestamp = self->timestamp;
    return self->disc->WriteImageTo(sink, sinkContext, "the drive", &write);
  }
};

// An image file, read in order for each pass.
struct FileImage {
  std::string path;
  // The length to send, which RunBurn derives from the verifier's sector count. Produce stops
  // there even when the file goes on.
  std::uint64_t bytes = 0;
  std::string why;  // the system's reason when a read failed
  // Opens the file anew on each call, so the read back starts at byte 0 again. False means that
  // the file did not open, a read failed or came up short, or the sink wanted no more.
  static bool Produce(void* context, quarn::burner::ImageSink sink, void* sinkContext) {
    auto* self = static_cast<FileImage*>(context);
    std::FILE* file = std::fopen(self->path.c_str(), "rb");
    if (file == nullptr) {
      self->why = std::generic_category().message(errno);
      return false;
    }
    // One mebibyte at a time: 2,500,000 bytes go out as 1,048,576, 1,048,576 and 402,848, the last
    // cut down by the min below so that nothing past the length is read.
    std::vector<char> buffer(1u << 20);
    std::uint64_t left = self->bytes;
    bool whole = true;
    while (left > 0 && whole) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      const std::size_t got = std::fread(buffer.data(), 1, want, file);
      if (got != want) {
        // fread returns a short count for an error and for the end of the file alike; ferror tells
        // them apart.
        self->why = std::ferror(file) ? std::generic_category().message(errno) : "it is shorter than it was";
        whole = false;
        break;
      }
      // A false from the sink ends the loop and becomes the result. Like the break above, it still
      // passes through fclose.
      whole = sink(sinkContext, buffer.data(), got);
      left -= got;
    }
    std::fclose(file);
    return whole;
  }
};

// The burn's progress on stderr, in the forms of image's: the bar (with the
// buffers' fill) or one JSON object a line; a stop signal cancels.
class BurnProgressShown {
 public:
  // The phase is kept as a pointer, so its text has to outlive the object; RunBurn passes
  // literals. It goes into the JSON unescaped and so must hold no quote or backslash.
  BurnProgressShown(ProgressForm form, const char* phase) : form_(form), phase_(phase) {}
  ~BurnProgressShown() { Finish(); }
  BurnProgressShown(const BurnProgressShown&) = delete;
  BurnProgressShown& operator=(const BurnProgressShown&) = delete;

  // Called with the object as context for each progress report. Returning false once a stop signal
  // has come is how the signal reaches the burning code, which answers with kBurnErrorCancelled;
  // RunBurn looks for that code.
  static bool Callback(void* context, const BurnProgress* progress) {
    static_cast<BurnProgressShown*>(context)->Show(*progress);
    return StopSignal() == 0;
  }
  // Ends the open bar line, so that the next message starts on a line of its own. Clearing drawn_
  // lets RunBurn call this early and the destructor call it again without a second newline.
  void Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  void Show(const BurnProgress& progress) {
    if (form_ != ProgressForm::Json && form_ != ProgressForm::Bar) return;
    const auto now = std::chrono::steady_clock::now();
    // The rate is fed before either form asks for it, so both show an estimate that includes this
    // report.
    rate_.Add(now, progress.done, progress.total);
    const std::string buffers = Buffer("buffer", progress.bufferPercent) + Buffer("drive", progress.driveBufferPercent);
    if (form_ == ProgressForm::Json) {
      std::fprintf(
          stderr, "{\"phase\": \"%s\", \"done\": %llu, \"total\": %llu, \"buffer\": %s, \"drive_buffer\": %s, %s}\n",
          phase_, static_cast<unsigned long long>(progress.done), static_cast<unsigned long long>(progress.total),
          Percent(progress.bufferPercent).c_str(), Percent(progress.driveBufferPercent).c_str(),
          ProgressJsonRateFields(rate_.Rate(), rate_.SecondsLeft()).c_str());
    } else {
      // The carriage return draws each bar over the one before. The line therefore stays open
      // until Finish, which drawn_ remembers.
      std::fprintf(stderr, "\r%s %s%s%s", phase_,
                   ImageProgressBar(progress.done, progress.total, rate_.Rate(), rate_.SecondsLeft()).c_str(),
                   buffers.c_str(), progress.closing != 0 ? "  closing the disc" : "");
      drawn_ = true;
    }
    std::fflush(stderr);
  }
  // A negative percent stands for a fill that is not known and leaves the field out; 97 gives "
  // buffer 97%", and 0 is shown as an empty buffer.
  static std::string Buffer(const char* name, std::int32_t percent) {
    return percent < 0 ? "" : std::string("  ") + name + " " + std::to_string(percent) + "%";
  }
  // Unlike the bar, the JSON keeps the key and gives null, so each object has the same members.
  static std::string Percent(std::int32_t percent) { return percent < 0 ? "null" : std::to_string(percent); }

  ProgressForm form_;
  const char* phase_;
  bool drawn_ = false;
  RateEstimate rate_;
};

// "videodvd: MESSAGE" on stderr, and the status a burn failure has.
int Failed(const BurnOutcome& outcome) {
  std::cerr << "videodvd: " << Printable(outcome.text) << "\n";
  return kExitUsage;
}

// Opening is not enough of a test, since on Linux a folder opens for reading too. The second test
// looks for the words "not a folder" in the message of FolderArgumentProblem: rewording that
// message would send image files down the folder path of RunBurn.
bool IsRegularFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return FolderArgumentProblem(path).find("not a folder") != std::string::npos;
}

}  // namespace

// Gathers the list and any problem first, prints the JSON object or the table, and only then turns
// the problem into a message and a status. With --json the object is thus printed on failure too.
int RunDrives(const Options& options) {
  const std::string why = quarn::burner::BurnUnavailableText();
  std::vector<quarn::burner::BurnDrive> drives(64);
  std::uint32_t count = 0;
  BurnOutcome outcome{};
  // The drives are not asked for when burning is unavailable. count then stays 0, and the loops
  // below have nothing to show. The 64 has to match the size of the vector.
  const bool listed = why.empty() && quarn::burner::ListBurnDrives(drives.data(), 64, &count, &outcome);
  const std::string problem = !why.empty() ? why : listed ? "" : outcome.text;
  if (options.json) {
    nlohmann::json out;
    out["drives"] = nlohmann::json::array();
    for (std::uint32_t i = 0; i < count; ++i) {
      const quarn::burner::BurnDrive& d = drives[i];
      out["drives"].push_back({{"address", d.address},
                               {"vendor", d.vendor},
                               {"product", d.product},
                               {"profile", d.medium.profile},
                               {"status", StatusName(d.medium.status)},
                               {"capacity_sectors", d.medium.capacitySectors},
                               {"layers", d.medium.layers}});
    }
    out["message"] = !problem.empty() ? problem : count == 0 ? "no writer found" : "";
    // Drive strings come from the hardware and may not be UTF-8. With the replace handler dump
    // substitutes the bad bytes; by default it would throw.
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else if (listed && count > 0) {
    std::cout << "ADDRESS              VENDOR    PRODUCT           MEDIUM        STATUS      SECTORS  LAYERS\n";
    for (std::uint32_t i = 0; i < count; ++i) {
      const quarn::burner::BurnDrive& d = drives[i];
      char line[1400];
      std::snprintf(line, sizeof line, "%-20s %-9s %-17s %-13s %-10s %9lld  %d\n", d.address, d.vendor, d.product,
                    d.medium.profile[0] != '\0' ? d.medium.profile : "-", StatusName(d.medium.status),
                    static_cast<long long>(d.medium.capacitySectors), d.medium.layers);
      std::cout << Printable(line);
    }
  }
  if (!problem.empty()) {
    std::cerr << "videodvd: cannot list the drives: " << Printable(problem) << "\n";
    return kExitUsage;
  }
  // Finding no writer is not a failure: the status stays kExitOk.
  if (count == 0) std::cerr << "videodvd: no writer found (a pseudo-drive stdio:PATH is taken wherever a drive is)\n";
  return kExitOk;
}

// Settles the drive and the source first, then makes two passes over the same producer: BurnImage
// writes it and ReadBackImage compares the disc with it. What cannot be read, opened or burnt ends
// with kExitUsage; an image that is refused, has no usable break or reads back wrong ends with
// kExitRefused.
int RunBurn(const Options& options) {
  const std::string why = quarn::burner::BurnUnavailableText();
  if (!why.empty()) {
    std::cerr << "videodvd: cannot burn: " << Printable(why) << "\n";
    return kExitUsage;
  }
  if (options.drive.empty()) {
    std::cerr << "videodvd: burn needs --drive ADDRESS (videodvd drives lists them; stdio:PATH is a pseudo-drive)\n";
    return kExitUsage;
  }
  const bool fromImage = IsRegularFile(options.folder);
  // The drive and its disc first: a writer's disc says which medium a folder is laid out for.
  quarn::burner::BurnDrive drive{};
  BurnOutcome outcome{};
  // A pseudo-drive is looked at by the burn itself: a pipe is opened by every look.
  const bool pseudo = options.drive.rfind("stdio:", 0) == 0;
  if (!pseudo && !quarn::burner::InspectBurnDrive(options.drive.c_str(), &drive, &outcome)) return Failed(outcome);
  // Only PrepareImage gets this copy, with the medium and layer capacity of the disc in the drive
  // filled in. An image file is already laid out, so its branch reads the options as given.
  Options laidOut = options;
  Medium inDrive = Medium::Dvd5;
  if (drive.role == quarn::burner::kDriveRoleWriter && MediumOfProfile(drive.medium.profileNumber, &inDrive)) {
    if (!options.mediaGiven) laidOut.media = InfoOf(inDrive).option;
    // The layer-0 capacity the drive reports for this disc, unless --layer0-sectors says otherwise.
    if (IsDualLayer(inDrive) && laidOut.media == InfoOf(inDrive).option && options.layer0Sectors == 0 &&
        drive.medium.layer0Sectors > 0)
      laidOut.layer0Sectors = drive.medium.layer0Sectors;
  }
  quarn::Ref<quarn::burner::IDataDisc> disc;
  FolderImage folderImage;
  FileImage fileImage;
  PreparedImage prepared;
  std::uint64_t bytes = 0;
  std::int64_t breakSector = 0;
  std::int64_t imageSectors = 0;
  bool needsBreak = false;
  if (fromImage) {
    quarn::Ref<quarn::burner::IImageVerify> verify =
        quarn::Ref<quarn::burner::IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
    // False means that the image could not be verified at all, a matter of kExitUsage. Errors
    // found in an image that was read are counted separately below and refuse it instead.
    if (!verify->VerifyPath(options.folder.c_str(), nullptr)) {
      std::cerr << "videodvd: cannot burn '" << Printable(options.folder)
                << "': " << Printable(verify->GetFailureText()) << "\n";
      return kExitUsage;
    }
    if (verify->GetErrorCount() > 0) {
      quarn::burner::ImageVerifyFinding finding{};
      // GetFinding returns false past the last finding, which ends the loop. Warnings are skipped:
      // they do not stop a burn.
      for (std::uint32_t i = 0; verify->GetFinding(i, &finding); ++i) {
        if (finding.severity == quarn::burner::kDiscFindingError)
          std::cerr << "videodvd: " << (options.force ? "warning: " : "") << Printable(finding.text) << "\n";
      }
      if (!options.force) {
        std::cerr << "videodvd: '" << Printable(options.folder)
                  << "' is not a good DVD-Video image; not burnt (--force burns it all the same)\n";
        return kExitRefused;
      }
    }
    imageSectors = verify->GetImageSectors();
    // An image larger than one layer: the break asked for, or the best the verifier found.
    if (imageSectors > static_cast<std::int64_t>(quarn::burner::kSingleLayerSectors)) {
      quarn::burner::ImageVerifyBreakCell best{};
      needsBreak = true;
      // A negative value means that no sector was asked for. A sector that was asked for is taken
      // as it is, without consulting the verifier's list.
      if (options.layerBreak >= 0) {
        breakSector = options.layerBreak;
      } else if (verify->GetLayerBreakCell(0, &best)) {
        breakSector = best.breakSector;
      } else {
        std::cerr << "videodvd: cannot burn '" << Printable(options.folder)
                  << "': it is larger than one layer and has no cell where layer 0 may end\n";
        return kExitRefused;
      }
    }
    // Counted from the sectors the verifier found, so bytes in the file after the last of them are
    // not sent.
    bytes = static_cast<std::uint64_t>(imageSectors) * quarn::burner::kSectorSize;
    fileImage.path = options.folder;
    fileImage.bytes = bytes;
  } else {
    const int status = PrepareImage(laidOut, &prepared);
    if (status != kExitOk) return status;
    disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
    disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
    disc->SetRoot(prepared.build.root.get());
    disc->SetVolumeLabel(prepared.label.c_str());
    const LayerBreakPlan& layerBreak = prepared.build.plan.layerBreak;
    const BreakCandidate* cut = prepared.breakCandidate >= 0
                                    ? &layerBreak.candidates[static_cast<std::size_t>(prepared.breakCandidate)]
                                    : nullptr;
    // The shift moves VIDEO_TS, so it is set before the size and the sector of VIDEO_TS.IFO are
    // asked for; both have to describe the layout that will be burnt.
    if (cut != nullptr) disc->SetVideoTsShift(static_cast<std::int32_t>(cut->verdict.shift));
    // The disc built here has to come to the size PrepareImage decided on. A difference means that
    // the checks were made for another image, so nothing is burnt.
    if (!disc->GetImageSize(&bytes) || bytes != prepared.bytes) {
      std::cerr << "videodvd: cannot burn '" << Printable(options.folder)
                << "': " << Printable(disc->GetImageErrorText()) << "\n";
      return kExitUsage;
    }
    imageSectors = static_cast<std::int64_t>(bytes / quarn::burner::kSectorSize);
    if (cut != nullptr) {
      // The cell's sector counts from the start of VIDEO_TS.IFO, while the drive needs one counted
      // from the start of the disc. With the file at sector 300 and the cell at 1,000,000, the
      // break is 1,000,300.
      breakSector = disc->GetImageFileSector("/VIDEO_TS/VIDEO_TS.IFO") + cut->cell.sector;
      needsBreak = true;
    }
    folderImage.disc = disc.get();
    // Both passes write the same bytes: the time is fixed once.
    folderImage.timestamp =
        prepared.timestamp >= 0 ? prepared.timestamp : static_cast<std::int64_t>(std::time(nullptr));
  }
  // Both passes use this pair. The objects behind it are locals of this function, so they last
  // until the read back is over.
  const quarn::burner::BurnImageProducer producer = fromImage ? &FileImage::Produce : &FolderImage::Produce;
  void* producerContext = fromImage ? static_cast<void*>(&fileImage) : static_cast<void*>(&folderImage);

  // A pseudo-drive has no layers: the break only needs the layout, which the image has.
  if (needsBreak && pseudo)
    std::cerr << "videodvd: note: '" << Printable(options.drive)
              << "' is a pseudo-drive without layers; the image keeps its layer break at sector " << breakSector
              << "\n";

  quarn::burner::BurnRequest request{};
  request.drive = options.drive.c_str();
  request.bytes = bytes;
  request.producer = producer;
  request.producerContext = producerContext;
  request.speed = options.speed;
  request.dummy = options.dummy ? 1 : 0;
  // Zero tells the burn that no layer break is needed.
  request.layer0Sectors = needsBreak ? static_cast<std::uint32_t>(breakSector) : 0;
  // The burn reports the drive it found here, and its role decides below whether a read back is
  // possible. A pseudo-drive was not inspected earlier, so its role comes from this call.
  request.found = &drive;
  // A disc read back stays in: the read back needs it.
  request.eject = options.eject && (options.noVerify || options.dummy) ? 1 : 0;
  bool burnt = false;
  int stopSignal = 0;
  {
    const StopGuard guard;
    BurnProgressShown shown(options.progress, "burn");
    request.progress = &BurnProgressShown::Callback;
    request.progressContext = &shown;
    burnt = quarn::burner::BurnImage(&request, &outcome);
    shown.Finish();
    // The signal is kept in a variable because it is acted on after the guard's scope has ended.
    stopSignal = StopSignal();
  }
  if (!burnt) {
    Failed(outcome);
    // The image is fine but this drive cannot be given the break, so the user gets the command
    // line for another burning program, with the break and the size filled in.
    if (outcome.code == quarn::burner::kBurnErrorNoLayerBoundary) {
      std::cerr << "videodvd: write the image (videodvd image) and burn it with: "
                << BurnCommand(fromImage ? options.folder : "IMAGE.iso", breakSector, imageSectors) << "\n";
      return kExitRefused;
    }
    // A cancelled burn with a signal behind it ends the process by that signal, so that the caller
    // sees a stop and not an ordinary failure. Without a signal it falls through to kExitUsage.
    if (outcome.code == quarn::burner::kBurnErrorCancelled && stopSignal != 0) {
      std::cerr.flush();
      DieOfSignal(stopSignal);
    }
    return kExitUsage;
  }
  std::cerr << "videodvd: " << (options.dummy ? "test burn of " : "burnt ") << Thousands(bytes) << " bytes ("
            << Thousands(static_cast<std::uint64_t>(imageSectors)) << " sectors) " << (options.dummy ? "on '" : "to '")
            << Printable(options.drive) << "'" << (options.dummy ? "; nothing was written" : "") << "\n";
  if (options.noVerify || options.dummy || drive.role == quarn::burner::kDriveRoleSequential) {
    if (!options.noVerify && !options.dummy)
      std::cerr << "videodvd: note: '" << Printable(options.drive) << "' is written in order only; not read back\n";
    return kExitOk;
  }

  quarn::burner::BurnReadBack readBack{};
  bool read = false;
  {
    const StopGuard guard;
    BurnProgressShown shown(options.progress, "read back");
    read = quarn::burner::ReadBackImage(options.drive.c_str(), bytes, producer, producerContext,
                                        &BurnProgressShown::Callback, &shown, &readBack, &outcome);
    shown.Finish();
    stopSignal = StopSignal();
  }
  if (!read) {
    Failed(outcome);
    if (outcome.code == quarn::burner::kBurnErrorCancelled && stopSignal != 0) DieOfSignal(stopSignal);
    return kExitUsage;
  }
  // The library's verifier on what the disc holds now, against the folder it was made from.
  quarn::Ref<quarn::burner::IImageVerify> verify =
      quarn::Ref<quarn::burner::IImageVerify>::Adopt(quarn::burner::Library::CreateImageVerify());
  bool verified = false;
  // With no path to read from, the verifier is left out, verified stays false and the closing
  // message speaks only of equal sectors.
  if (readBack.path[0] != '\0')
    verified = verify->VerifyPath(readBack.path, fromImage ? nullptr : options.folder.c_str());
  int status = kExitOk;
  // Each difference is a run of sectors: sector 1000 with a count of 5 is told as "sectors 1000 to
  // 1004 differ". A run outside every file has an empty name.
  for (std::uint32_t i = 0; i < readBack.differenceCount; ++i) {
    const quarn::burner::BurnDifference& d = readBack.differences[i];
    const std::string file = d.file;
    std::cerr << "videodvd: read back: " << (d.count == 1 ? "sector " : "sectors ") << d.sector;
    if (d.count > 1) std::cerr << " to " << d.sector + d.count - 1;
    std::cerr << (d.unreadable != 0 ? " cannot be read" : (d.count == 1 ? " differs" : " differ"))
              << (file.empty() ? " (no file: the file systems' own sectors)" : " in " + Printable(file)) << "\n";
    status = kExitRefused;
  }
  if (readBack.sectorsDiffering + readBack.sectorsUnreadable > 0) {
    std::cerr << "videodvd: read back: " << Thousands(static_cast<std::uint64_t>(readBack.sectorsDiffering))
              << " sectors differ and " << Thousands(static_cast<std::uint64_t>(readBack.sectorsUnreadable))
              << " cannot be read of " << Thousands(static_cast<std::uint64_t>(readBack.sectorsCompared)) << "\n";
  }
  // This judges the disc as DVD-Video, apart from the comparison. An image burnt with --force
  // despite its errors can therefore match in every sector and still end with kExitRefused.
  if (verified && verify->GetErrorCount() > 0) {
    quarn::burner::ImageVerifyFinding finding{};
    for (std::uint32_t i = 0; verify->GetFinding(i, &finding); ++i) {
      if (finding.severity == quarn::burner::kDiscFindingError)
        std::cerr << "videodvd: read back: " << Printable(finding.text) << "\n";
    }
    status = kExitRefused;
  }
  if (status == kExitOk) {
    std::cerr << "videodvd: read back: all " << Thousands(static_cast<std::uint64_t>(readBack.sectorsCompared))
              << " sectors equal the image" << (verified ? ", and the disc verifies as DVD-Video" : "") << "\n";
  }
  return status;
}

}  // namespace videodvd_tool
