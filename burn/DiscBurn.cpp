// Burning through libburn: the drives it finds, the medium of one, one track
// fed from a producer thread through a bounded buffer, and the read back.
#include "quarn/burner/DiscBurn.h"

#include <libburn/libburn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "burn/LayerBoundary.h"
#include "quarn/burner/ImageVerify.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace quarn::burner {

namespace {

using namespace ::burn;

// Both BurnImage and ReadBackImage refuse a byte count that is not a multiple of this, so their
// divisions from bytes to sectors lose nothing.
constexpr std::int64_t kSector = 2048;

// Accepts a null outcome, so callers need not test for one. The text goes through "%s" because
// addresses and libburn messages may hold percent signs; what does not fit the field is cut off,
// still terminated.
void SetOutcome(BurnOutcome* outcome, std::int32_t code, const std::string& text) {
  if (outcome == nullptr) return;
  outcome->code = code;
  std::snprintf(outcome->text, sizeof outcome->text, "%s", text.c_str());
}

// Fills a fixed field: a null source becomes the empty string and a long one is cut to capacity -
// 1 characters plus the terminator.
void Copy(char* to, std::size_t capacity, const char* from) {
  std::snprintf(to, capacity, "%s", from != nullptr ? from : "");
}

// libburn keeps one state per process: started once, its messages queued for
// the sentences below instead of printed.
bool Started() {
  // The static runs the start once, even when threads arrive together. A failure is kept as well:
  // later calls return false without trying again.
  static const bool started = [] {
    if (burn_initialize() != 1) return false;
    burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"), const_cast<char*>(""));
    // A pseudo-drive on a file that cannot be written is read-only (role 4),
    // one that cannot be opened at all is none.
    burn_allow_drive_role_4(1 | 2 | 4);
    return true;
  }();
  return started;
}

// The last of libburn's queued messages of severity SORRY or worse, "" when none; empties the queue.
std::string LastMessage() {
  std::string last;
  int code = 0;
  int priority = 0;
  // libburn is not told the size of these two buffers, so they must have at least the lengths its
  // interface asks for.
  char text[BURN_MSGS_MESSAGE_LEN];
  char severity[80];
  while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &priority, severity) > 0) last = text;
  return last;
}

// Takes the reason out of libburn's queue, which empties it, so call it once per failure. Trailing
// full stops and line ends go, because the sentence may continue: "cannot look for drives" with
// the message "Bus busy." gives "cannot look for drives: Bus busy".
std::string WithReason(const std::string& sentence) {
  const std::string why = LastMessage();
  if (why.empty()) return sentence;
  std::string reason = why;
  while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
  return sentence + ": " + reason;
}

// A grabbed drive, released when it goes.
class GrabbedDrive {
 public:
  // Covers every early return of the callers. After an explicit Release it does nothing, because
  // info_ is null by then.
  ~GrabbedDrive() { Release(false); }
  bool Grab(const std::string& address, BurnOutcome* outcome) {
    // Drops messages left from earlier calls, so that a reason added below belongs to this
    // attempt.
    LastMessage();
    // libburn takes the address as a writable char array, hence the terminated copy.
    std::vector<char> name(address.begin(), address.end());
    name.push_back('\0');
    if (burn_drive_scan_and_grab(&info_, name.data(), 1) != 1 || info_ == nullptr) {
      info_ = nullptr;
      SetOutcome(outcome, kBurnErrorNoDrive, WithReason("cannot use the drive '" + address + "'"));
      return false;
    }
    // Role 0 is libburn's null drive: the grab can succeed for an address behind which nothing can
    // be opened. It is given back before the error is reported.
    if (burn_drive_get_drive_role(info_[0].drive) == 0) {
      Release(false);
      SetOutcome(outcome, kBurnErrorNoDrive, "cannot use the drive '" + address + "': it cannot be opened");
      return false;
    }
    return true;
  }
  // May be called any number of times. BurnImage lets go of the drive halfway and grabs it again
  // with the same object, which works because info_ is reset here.
  void Release(bool eject) {
    if (info_ == nullptr) return;
    burn_drive_release(info_[0].drive, eject ? 1 : 0);
    burn_drive_info_free(info_);
    info_ = nullptr;
  }
  // Valid only between a successful Grab and the next Release; info_ is null otherwise. A pointer
  // obtained here must not be kept across a Release.
  burn_drive* drive() const { return info_[0].drive; }
  const burn_drive_info& info() const { return info_[0]; }

 private:
  burn_drive_info* info_ = nullptr;
};

// Tells which media can be written again from the start although they already hold data.
// DescribeDrive uses it to accept a disc that is not blank.
bool Overwritable(int profile, int role) {
  // DVD-RAM, DVD-RW restricted overwrite, DVD+RW, BD-RE; a pseudo-drive on a file.
  return role == 2 || profile == 0x12 || profile == 0x13 || profile == 0x1a || profile == 0x43;
}

int LayersOf(int profile) {
  // DVD-R DL sequential or jump, DVD+R DL, DVD+RW DL, BD-R/RE take two layers.
  if (profile == 0x15 || profile == 0x16 || profile == 0x2b || profile == 0x2a) return 2;
  // Profile 0 (no medium) and 0xffff (no known profile) claim no layers; any other profile not
  // listed above counts as one.
  return profile == 0 || profile == 0xffff ? 0 : 1;
}

// Fills the whole record from libburn's view of the drive. What it says of the medium can be
// relied on only while the drive is grabbed, which is why ListBurnDrives overrides the status when
// its grab fails.
void DescribeDrive(const std::string& address, burn_drive* drive, const burn_drive_info& info, BurnDrive* out) {
  std::memset(out, 0, sizeof *out);
  Copy(out->address, sizeof out->address, address.c_str());
  Copy(out->vendor, sizeof out->vendor, info.vendor);
  Copy(out->product, sizeof out->product, info.product);
  Copy(out->revision, sizeof out->revision, info.revision);
  out->role = burn_drive_get_drive_role(drive);
  BurnMedium& medium = out->medium;
  int profile = 0;
  char name[80] = {};
  burn_disc_get_profile(drive, &profile, name);
  Copy(medium.profile, sizeof medium.profile, name);
  medium.profileNumber = profile;
  switch (burn_disc_get_status(drive)) {
    case BURN_DISC_BLANK:
      medium.status = kMediumBlank;
      break;
    case BURN_DISC_APPENDABLE:
      medium.status = kMediumAppendable;
      break;
    case BURN_DISC_FULL:
      medium.status = kMediumClosed;
      break;
    case BURN_DISC_EMPTY:
      medium.status = kMediumNone;
      break;
    default:
      medium.status = kMediumUnknown;
      break;
  }
  medium.overwritable = Overwritable(profile, out->role) ? 1 : 0;
  // The remaining roles, 0 for a null drive and 4 for a read-only file among them, are not written
  // to, whatever medium they report.
  const bool writableRole = out->role == 1 || out->role == 2 || out->role == 3;
  // A blank medium is writable, and an overwritable one in any known state. A closed DVD+RW (0x1a)
  // therefore passes, while a DVD-R that is closed or appendable does not: appending to an earlier
  // session is not offered.
  medium.writable =
      writableRole && (medium.status == kMediumBlank ||
                       (medium.overwritable != 0 && medium.status != kMediumNone && medium.status != kMediumUnknown))
          ? 1
          : 0;
  // libburn answers in bytes. A medium that cannot be written gets 0, so the capacity must not be
  // read as the size of a disc that is already full.
  medium.capacitySectors = medium.writable != 0 ? burn_disc_available_space(drive, nullptr) / kSector : 0;
  medium.layers = LayersOf(profile);
  // -1 stands for not known. Only InspectBurnDrive replaces it, since asking needs the drive
  // released by libburn.
  medium.layer0Sectors = -1;
}

// The bounded buffer between the producer's thread and libburn's reads.
class Channel {
 public:
  // `total` is the exact number of bytes the producer has to deliver; Finish compares against it
  // and libburn is told it as the track's size.
  explicit Channel(std::uint64_t total) : total_(total) {}

  // The producer's side (ImageSink): blocks while the buffer is full.
  static bool Put(void* context, const void* data, std::size_t count) {
    auto* channel = static_cast<Channel*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::unique_lock<std::mutex> lock(channel->mutex_);
    while (count > 0) {
      // Waits for any free room, not for room for the whole piece, so a piece larger than the ring
      // passes through in parts. Closing also ends the wait; otherwise a producer facing a full
      // buffer would never return after the burn has ended.
      channel->changed_.wait(lock, [&] { return channel->closed_ || channel->size_ < kCapacity; });
      if (channel->closed_) return false;
      const std::size_t room = std::min(count, kCapacity - channel->size_);
      channel->Push(bytes, room);
      channel->produced_ += room;
      bytes += room;
      count -= room;
      // One condition variable serves both sides, with different conditions, so everyone is woken
      // and tests its own.
      channel->changed_.notify_all();
    }
    return true;
  }
  // The producer ended: with every byte or without.
  void Finish(bool whole) {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    // A producer that reports success after too few or too many bytes counts as failed too, so a
    // short image is not taken for a complete one.
    failed_ = !whole || produced_ != total_;
    changed_.notify_all();
  }
  // libburn's side: the whole `size`, or 0 at the end, or -1 when the producer failed.
  int Take(unsigned char* data, int size) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits until the whole request can be served, so that libburn gets no short piece in the
    // middle of the track. `size` must not exceed kCapacity: the ring could never hold that much,
    // and both sides would wait for each other.
    changed_.wait(lock, [&] { return closed_ || finished_ || size_ >= static_cast<std::size_t>(size); });
    if (closed_) return -1;
    if (size_ == 0 && finished_) return failed_ ? -1 : 0;
    // After a failure the incomplete rest is withheld and reported as an error, instead of being
    // written as if it were the end of the image.
    if (size_ < static_cast<std::size_t>(size) && failed_) return -1;
    // Fewer than `size` bytes can be left here only after a whole finish, as the last piece of the
    // image.
    const std::size_t count = std::min(size_, static_cast<std::size_t>(size));
    Pop(data, count);
    changed_.notify_all();
    return static_cast<int>(count);
  }
  // No more reads: a producer still writing gets false from Put.
  void Close() {
    // Wakes both sides for good: Put returns false and Take returns -1 from now on, even if bytes
    // are still in the ring.
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // Share of the ring waiting for libburn, from 0 to 100; 2 MiB waiting out of 8 MiB gives 25.
  // Takes the lock, as it is called from the thread that watches the burn.
  std::int32_t FillPercent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::int32_t>(size_ * 100 / kCapacity);
  }
  // False as long as Finish has not run, so the answer is final only after the producer's thread
  // has been joined.
  bool Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_ && failed_;
  }
  std::uint64_t total() const { return total_; }

 private:
  // 8 MiB: it evens out pauses of the producer while the drive goes on reading.
  static constexpr std::size_t kCapacity = 8u << 20;
  std::mutex mutex_;
  std::condition_variable changed_;
  // A ring of kCapacity bytes: size_ of them from head_ on, wrapping at the end.
  void Push(const unsigned char* bytes, std::size_t count) {
    // The caller holds the mutex and has made sure that `count` fits the free room. Example: with
    // head_ 8,388,000 and size_ 500 the tail is 8,388,500; of 1,000 bytes, 108 fill the ring to
    // its end at 8,388,608 and 892 go to its start.
    const std::size_t tail = (head_ + size_) % kCapacity;
    const std::size_t first = std::min(count, kCapacity - tail);
    std::memcpy(ring_.data() + tail, bytes, first);
    std::memcpy(ring_.data(), bytes + first, count - first);
    size_ += count;
  }
  // Mirror of Push, also under the caller's lock, with `count` at most size_. When the bytes do
  // not wrap, the second copy has length 0.
  void Pop(unsigned char* data, std::size_t count) {
    const std::size_t first = std::min(count, kCapacity - head_);
    std::memcpy(data, ring_.data() + head_, first);
    std::memcpy(data + first, ring_.data(), count - first);
    head_ = (head_ + count) % kCapacity;
    size_ -= count;
  }

  // Allocated once at its full length and never resized; Push and Pop depend on the vector having
  // kCapacity elements.
  std::vector<unsigned char> ring_ = std::vector<unsigned char>(kCapacity);
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  std::uint64_t total_;
  // Counts the bytes accepted from the producer, not those libburn has taken; Finish needs the
  // former to tell whether the image was whole.
  std::uint64_t produced_ = 0;
  bool finished_ = false;
  bool failed_ = false;
  bool closed_ = false;
};

// Called by libburn while it writes, on a thread other than the producer's; the channel's mutex is
// what lets the two meet.
int SourceRead(burn_source* source, unsigned char* buffer, int size) {
  return static_cast<Channel*>(source->data)->Take(buffer, size);
}
off_t SourceSize(burn_source* source) { return static_cast<off_t>(static_cast<Channel*>(source->data)->total()); }
// The length is fixed by the channel, so a request to set it is accepted and changes nothing.
int SourceSetSize(burn_source*, off_t) { return 1; }
void SourceFree(burn_source*) {}  // the channel belongs to BurnImage

// A libburn track source over `channel` (version 0: read only).
burn_source* NewSource(Channel* channel) {
  // Must come from the malloc family, since libburn releases the structure with free. The zeroed
  // memory also leaves the members not set below null.
  auto* source = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
  if (source == nullptr) return nullptr;
  // This one reference belongs to BurnImage. The track takes its own when the source is attached,
  // so both the track and BurnImage's freeAll have to let go before the structure is freed.
  source->refcount = 1;
  source->read = &SourceRead;
  source->get_size = &SourceSize;
  source->set_size = &SourceSetSize;
  source->free_data = &SourceFree;
  source->data = channel;
  return source;
}

// -1 when there is no whole to take a share of, and never above 100.
std::int32_t Percent(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? -1 : static_cast<std::int32_t>(std::min<std::uint64_t>(100, part * 100 / whole));
}

std::string AddressOf(const char* address) { return address != nullptr ? address : ""; }

// UTF-8 to UTF-16; a byte that starts no character stands for itself.
std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Number of continuation bytes the lead byte announces. ASCII and a stray byte from 0x80 to
    // 0xbf both get 0 and are taken over as they are.
    const int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for one, two or three further
    // bytes. Example: E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC, the
    // euro sign, after the third.
    std::uint32_t code = extra == 0 ? c : c & (0x3fu >> extra);
    // False when the text ends inside the character, which keeps the loop below from reading past
    // the end.
    bool whole = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; whole && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      whole = (next & 0xc0) == 0x80;
      code = code << 6 | (next & 0x3fu);
    }
    // Only the lead byte is consumed, so decoding resumes at the very next byte and no valid
    // character after a broken one is lost.
    if (!whole) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Beyond 16 bits a surrogate pair is needed. U+1F600 leaves 0xF600 after the subtraction,
    // which gives 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// What layer 0 of the DVD+R DL in the writer at `address` holds, as the drive
// reports its layer boundary through the system's SCSI pass-through; -1 when
// it cannot be asked (no pass-through) or gives no usable answer. The drive
// must not be grabbed by libburn meanwhile.
std::int64_t ReadLayerZeroSectors(const std::string& address) {
  platform::Handle device = platform::kInvalidHandle;
  if (platform::OpenScsiDevice(Utf16(address), &device) != platform::kSuccess) return -1;
  const quarn::burn::Cdb cdb = quarn::burn::ReadLayerBoundaryCdb();
  std::uint8_t answer[quarn::burn::kLayerBoundaryLength] = {};
  platform::ScsiCommand command;
  command.cdb = cdb.data();
  command.cdbLength = static_cast<std::uint32_t>(cdb.size());
  command.direction = platform::ScsiDirection::FromDevice;
  command.data = answer;
  command.dataLength = sizeof answer;
  platform::ScsiReply reply;
  // Two things must hold: the system delivered the command, and the drive answered it with SCSI
  // status 0 (good).
  const bool answered = platform::SendScsiCommand(device, command, &reply) == platform::kSuccess && reply.status == 0;
  // Closed before the answer is judged, so that no return below leaves the device open.
  platform::CloseScsiDevice(device);
  if (!answered) return -1;
  // Only the bytes actually transferred are offered to the parser; the rest of the buffer is still
  // the zeros it began with.
  const quarn::burn::LayerBoundary boundary = quarn::burn::ParseLayerBoundary(answer, reply.transferred);
  return boundary.valid && boundary.layer0Sectors > 0 ? static_cast<std::int64_t>(boundary.layer0Sectors) : -1;
}

// Sets layer 0 of the blank DVD+R DL in the writer at `address` to hold
// `sectors`, with the drive released by libburn meanwhile.
bool SetLayerBoundary(const std::string& address, const BurnDrive& described, std::uint32_t sectors,
                      BurnOutcome* outcome) {
  // 0x2b is DVD+R DL. Any other medium, or one already written, is turned down here before a
  // command is sent to the writer.
  if (described.medium.profileNumber != 0x2b || described.medium.status != kMediumBlank) {
    SetOutcome(outcome, kBurnErrorLayerBoundary,
               "cannot burn to '" + address + "': the image needs a layer break at sector " + std::to_string(sectors) +
                   ", which can be set only on a blank DVD+R DL, not on this disc (" + described.medium.profile + ")");
    return false;
  }
  const quarn::burn::LayerZeroResult result = quarn::burn::SetLayerZeroCapacity(Utf16(address), sectors);
  if (result.outcome == quarn::burn::LayerZeroOutcome::done) return true;
  std::string message = result.message;
  while (!message.empty() && message.back() == '.') message.pop_back();
  // A system without the means to set the boundary gets a code of its own, so that the caller can
  // tell it from a drive or disc that refused.
  SetOutcome(outcome,
             result.outcome == quarn::burn::LayerZeroOutcome::notAvailable ? kBurnErrorNoLayerBoundary
                                                                           : kBurnErrorLayerBoundary,
             "cannot burn to '" + address + "': " + message);
  return false;
}

}  // namespace

const char* BurnUnavailableText() { return ""; }

// Fills up to `capacity` entries and sets `count` to the number filled, not to the number found:
// drives beyond the capacity are left out without an error. A null array is accepted together with
// capacity 0.
bool ListBurnDrives(BurnDrive* drives, std::uint32_t capacity, std::uint32_t* count, BurnOutcome* outcome) {
  if (count == nullptr || (drives == nullptr && capacity > 0)) {
    SetOutcome(outcome, kBurnErrorInvalid, "no room for the drives was given");
    return false;
  }
  *count = 0;
  if (!Started()) {
    SetOutcome(outcome, kBurnErrorUnavailable, "the burning library cannot be started");
    return false;
  }
  burn_drive_info* infos = nullptr;
  unsigned int found = 0;
  // The scan is asked again until it is complete.
  int scanned = 0;
  while ((scanned = burn_drive_scan(&infos, &found)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (scanned < 0) {
    SetOutcome(outcome, kBurnErrorNoDrive, WithReason("cannot look for drives"));
    return false;
  }
  for (unsigned int i = 0; i < found && *count < capacity; ++i) {
    char address[BURN_DRIVE_ADR_LEN] = {};
    // A drive without an address could not be named in a later call, so it is skipped and takes no
    // entry.
    if (burn_drive_get_adr(&infos[i], address) != 1) continue;
    BurnDrive& drive = drives[*count];
    // The medium is known only to a grabbed drive.
    if (burn_drive_grab(infos[i].drive, 1) == 1) {
      DescribeDrive(address, infos[i].drive, infos[i], &drive);
      burn_drive_release(infos[i].drive, 0);
    } else {
      // The drive is listed even if it cannot be grabbed, for instance while something else uses
      // it; its names are still known from the scan.
      DescribeDrive(address, infos[i].drive, infos[i], &drive);
      drive.medium.status = kMediumUnknown;
    }
    ++*count;
  }
  // Possible only after the loop: the entries hold copies of the strings, but the loop itself
  // still reads the drives through this array.
  burn_drive_info_free(infos);
  SetOutcome(outcome, kBurnOk, "");
  return true;
}

// Unlike the listing, this takes one address and fails if that drive cannot be grabbed. An unknown
// layer 0 is no failure; the field just stays -1.
bool InspectBurnDrive(const char* address, BurnDrive* drive, BurnOutcome* outcome) {
  if (address == nullptr || drive == nullptr) {
    SetOutcome(outcome, kBurnErrorInvalid, "no drive was named");
    return false;
  }
  if (!Started()) {
    SetOutcome(outcome, kBurnErrorUnavailable, "the burning library cannot be started");
    return false;
  }
  GrabbedDrive grabbed;
  if (!grabbed.Grab(address, outcome)) return false;
  DescribeDrive(address, grabbed.drive(), grabbed.info(), drive);
  grabbed.Release(false);
  // Layer 0 of a DVD+R DL as this disc has it, asked once libburn let the writer go.
  if (drive->role == kDriveRoleWriter && drive->medium.profileNumber == 0x2b)
    drive->medium.layer0Sectors = ReadLayerZeroSectors(address);
  SetOutcome(outcome, kBurnOk, "");
  return true;
}

// Checks the request and the disc, sets the layer boundary if one is asked for, then lets a
// producer thread fill the channel while libburn empties it and this thread polls for progress.
// Blocks until the drive is idle again. Both callbacks run during the call: the producer on its
// own thread, the progress on the caller's.
bool BurnImage(const BurnRequest* request, BurnOutcome* outcome) {
  if (request == nullptr || request->drive == nullptr || request->producer == nullptr || request->bytes == 0 ||
      request->bytes % kSector != 0) {
    SetOutcome(outcome, kBurnErrorInvalid, "the burn asks for no image, or one that is not whole sectors");
    return false;
  }
  if (!Started()) {
    SetOutcome(outcome, kBurnErrorUnavailable, "the burning library cannot be started");
    return false;
  }
  const std::string address = request->drive;
  GrabbedDrive grabbed;
  if (!grabbed.Grab(address, outcome)) return false;
  BurnDrive described{};
  DescribeDrive(address, grabbed.drive(), grabbed.info(), &described);
  // Handed over before the checks below, so the caller can show what the drive holds even when the
  // burn is refused.
  if (request->found != nullptr) *request->found = described;
  const BurnMedium& medium = described.medium;
  if (medium.status == kMediumNone) {
    SetOutcome(outcome, kBurnErrorNoMedium, "the drive '" + address + "' holds no disc");
    return false;
  }
  if (medium.writable == 0) {
    const std::string why = described.role == kDriveRoleReadOnly ? "it cannot be written"
                            : medium.status == kMediumClosed     ? "its disc is written and closed"
                            : medium.status == kMediumAppendable ? "its disc is written already and is not blank"
                                                                 : "its disc cannot be written";
    SetOutcome(outcome, kBurnErrorNotWritable, "cannot burn to '" + address + "': " + why);
    return false;
  }
  const auto sectors = static_cast<std::int64_t>(request->bytes / kSector);
  // Compared before anything is changed on the disc. An image that fills the capacity exactly is
  // accepted.
  if (sectors > medium.capacitySectors) {
    SetOutcome(outcome, kBurnErrorTooSmall,
               "cannot burn to '" + address + "': the image needs " + std::to_string(sectors) +
                   " sectors, the disc holds " + std::to_string(medium.capacitySectors));
    return false;
  }

  // Where layer 0 ends is set, and read back, before libburn grabs the writer again.
  if (request->layer0Sectors > 0 && described.role == kDriveRoleWriter) {
    // The boundary is set through the system's own access to the drive. Everything made from the
    // drive, such as the write options, must therefore be created after the second Grab.
    grabbed.Release(false);
    if (!SetLayerBoundary(address, described, request->layer0Sectors, outcome)) return false;
    if (!grabbed.Grab(address, outcome)) return false;
  }

  // A test burn on a pseudo-drive file that was not there leaves none behind.
  // (Only a file read at random is looked at: opening a pipe would wait for its other end.)
  const bool stdioPath = request->dummy != 0 && described.role == kDriveRoleFile && address.rfind("stdio:", 0) == 0;
  // The 6 skips the "stdio:" prefix, leaving the plain file path. Whether the file existed has to
  // be found out before libburn can create it.
  std::FILE* existing = stdioPath ? std::fopen(address.c_str() + 6, "rb") : nullptr;
  const bool existed = existing != nullptr;
  if (existing != nullptr) std::fclose(existing);

  // Must outlive both the source, which only points to it, and the producer's thread, which is
  // joined before the function returns.
  Channel channel(request->bytes);
  burn_source* source = NewSource(&channel);
  burn_disc* disc = burn_disc_create();
  burn_session* session = burn_session_create();
  burn_track* track = burn_track_create();
  burn_write_opts* options = burn_write_opts_new(grabbed.drive());
  // Drops this function's references, from the options down to the source. Tolerates nulls, so it
  // also serves when only some of the objects could be made.
  const auto freeAll = [&] {
    if (options != nullptr) burn_write_opts_free(options);
    if (track != nullptr) burn_track_free(track);
    if (session != nullptr) burn_session_free(session);
    if (disc != nullptr) burn_disc_free(disc);
    if (source != nullptr) burn_source_free(source);
  };
  if (source == nullptr || disc == nullptr || session == nullptr || track == nullptr || options == nullptr) {
    freeAll();
    SetOutcome(outcome, kBurnErrorInvalid, "cannot prepare the burn: out of memory");
    return false;
  }
  burn_track_define_data(track, 0, 0, 0, BURN_MODE1);
  burn_track_set_source(track, source);
  // The exact length is announced up front, so libburn knows the track's end without waiting for
  // the source to run dry.
  burn_track_set_size(track, static_cast<off_t>(request->bytes));
  burn_session_add_track(session, track, BURN_POS_END);
  burn_disc_add_session(disc, session, BURN_POS_END);
  burn_write_opts_set_simulate(options, request->dummy != 0 ? 1 : 0);
  // Lets the drive pause and resume when the producer falls behind, instead of losing the disc.
  burn_write_opts_set_underrun_proof(options, 1);
  burn_write_opts_set_multi(options, 0);  // closed, so that players read it
  // A pseudo-drive's file is synced once, at the end, not each 16 MB on the way.
  burn_write_opts_set_stdio_fsync(options, 1);
  char reasons[BURN_REASONS_LEN] = {};
  // Needs the finished disc, session and track as well as the options, because libburn picks a
  // write type that suits both the medium and the layout. On refusal it puts its grounds into
  // `reasons`.
  if (burn_write_opts_auto_write_type(options, disc, reasons, 0) == BURN_WRITE_NONE) {
    freeAll();
    SetOutcome(outcome, kBurnErrorNotWritable,
               "cannot burn to '" + address + "': the drive offers no way to write this disc (" + reasons + ")");
    return false;
  }
  // The first 0 is the read speed. For either value libburn takes 0 as the fastest, which is what
  // a request without a positive speed gets.
  burn_drive_set_speed(grabbed.drive(), 0, request->speed > 0 ? request->speed : 0);

  // Written by the producer's thread and read here only after the join, so it needs no lock.
  bool produced = false;
  std::thread producer([&] {
    produced = request->producer(request->producerContext, &Channel::Put, &channel);
    channel.Finish(produced);
  });
  // Empties the queue before the write starts, so that the message collected afterwards stems from
  // this burn.
  LastMessage();
  // Returns at once; libburn writes on a thread of its own, and the drive's status is the only
  // sign of its end.
  burn_disc_write(options, disc);
  bool cancelled = false;
  burn_progress progress{};
  // Until the write has started, the drive may still report idle.
  while (burn_drive_get_status(grabbed.drive(), nullptr) == BURN_DRIVE_SPAWNING)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (;;) {
    const burn_drive_status status = burn_drive_get_status(grabbed.drive(), &progress);
    if (status == BURN_DRIVE_IDLE) break;
    // Once the caller has asked to stop it is not called again, but the loop goes on until the
    // drive is idle: releasing it earlier would interrupt libburn at work.
    if (request->progress != nullptr && !cancelled) {
      BurnProgress shown{};
      shown.total = request->bytes;
      // A negative sector counts as 0 and the result is held to the image's size. Sector 1,000
      // shows as 2,048,000 bytes.
      shown.done = std::min<std::uint64_t>(request->bytes, static_cast<std::uint64_t>(std::max(0, progress.sector)) *
                                                               static_cast<std::uint64_t>(kSector));
      shown.bufferPercent = channel.FillPercent();
      // Used share of the drive's own buffer, -1 if its size is unknown. The inner min keeps the
      // unsigned subtraction from wrapping. With a capacity of 1,000,000 and 250,000 available it
      // shows 75.
      shown.driveBufferPercent =
          progress.buffer_capacity > 0
              ? Percent(progress.buffer_capacity - std::min(progress.buffer_available, progress.buffer_capacity),
                        progress.buffer_capacity)
              : -1;
      shown.closing = status == BURN_DRIVE_CLOSING_TRACK || status == BURN_DRIVE_CLOSING_SESSION ? 1 : 0;
      if (!request->progress(request->progressContext, &shown)) {
        cancelled = true;
        burn_drive_cancel(grabbed.drive());
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Has to come before the join: when libburn stopped early, the producer may be waiting in Put
  // for room that nobody will make.
  channel.Close();
  producer.join();
  // Asked while the drive is still grabbed; after the Release below the pointer is no longer
  // valid.
  const bool wroteWell = burn_drive_wrote_well(grabbed.drive()) == 1;
  const std::string why = LastMessage();
  freeAll();
  options = nullptr;
  track = nullptr;
  session = nullptr;
  disc = nullptr;
  source = nullptr;
  grabbed.Release(request->eject != 0);
  if (stdioPath && !existed) {
    std::FILE* made = std::fopen(address.c_str() + 6, "rb");
    // Only an empty file is removed, so anything that received data stays in place.
    const bool empty = made != nullptr && std::fseek(made, 0, SEEK_END) == 0 && std::ftell(made) == 0;
    if (made != nullptr) std::fclose(made);
    if (empty) std::remove(address.c_str() + 6);
  }
  // Tested first, because a stopped burn also cuts the producer short, and the tests below would
  // then give another reason.
  if (cancelled) {
    SetOutcome(outcome, kBurnErrorCancelled, "the burn to '" + address + "' was stopped; the disc is incomplete");
    return false;
  }
  if (channel.Failed()) {
    SetOutcome(outcome, kBurnErrorSource,
               "the image for '" + address + "' could not be produced whole; the disc is incomplete");
    return false;
  }
  if (!wroteWell || !produced) {
    std::string reason = why;
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
    SetOutcome(
        outcome, kBurnErrorWrite,
        "the burn to '" + address + "' failed" + (reason.empty() ? "" : ": " + reason) + "; the disc is incomplete");
    return false;
  }
  SetOutcome(outcome, kBurnOk, "");
  return true;
}

namespace {

// The read back's sink: each byte of the image as the producer writes it,
// compared with the same byte of the disc, read a block at a time.
struct Comparison {
  burn_drive* drive = nullptr;
  std::uint64_t bytes = 0;
  std::uint64_t offset = 0;  // bytes of the image compared
  std::vector<char> block;   // the disc's bytes from blockStart
  std::uint64_t blockStart = 0;
  // False also after a read that came back short: the block counts as unreadable as a whole,
  // although some of its sectors may have arrived.
  bool blockRead = false;  // `block` holds what was read (else the block is unreadable)
  bool blockLoaded = false;
  BurnReadBack* result = nullptr;
  BurnProgressCallback progress = nullptr;
  void* progressContext = nullptr;
  bool cancelled = false;
  std::chrono::steady_clock::time_point lastReport;

  // 32 sectors, 65,536 bytes per read.
  static constexpr std::uint64_t kBlock = 32 * kSector;

  // Neighbouring sectors with the same kind of trouble become one run. Sectors 5 and 6 differing
  // and 7 unreadable give the entries {5, count 2} and {7, count 1}. Sectors must arrive in rising
  // order for this to work.
  void Note(std::int64_t sector, bool unreadable) {
    if (unreadable)
      ++result->sectorsUnreadable;
    else
      ++result->sectorsDiffering;
    if (result->differenceCount > 0) {
      BurnDifference& last = result->differences[result->differenceCount - 1];
      if (last.sector + last.count == sector && (last.unreadable != 0) == unreadable) {
        ++last.count;
        return;
      }
    }
    // The list has a fixed length. Runs found once it is full are not recorded, but the two totals
    // above still count them.
    if (result->differenceCount < sizeof result->differences / sizeof result->differences[0])
      result->differences[result->differenceCount++] = {sector, 1, unreadable ? 1 : 0, {}};
  }

  // `start` is a multiple of kBlock and lies below `bytes`; the last block is shorter when the
  // image does not end on a block boundary.
  void Load(std::uint64_t start) {
    blockStart = start;
    const std::uint64_t count = std::min(kBlock, bytes - start);
    block.assign(count, 0);
    off_t got = 0;
    blockRead =
        burn_read_data(drive, static_cast<off_t>(start), block.data(), static_cast<off_t>(count), &got, 2) == 1 &&
        got == static_cast<off_t>(count);
    blockLoaded = true;
    // Discards libburn's messages about this read, since the failure is already kept in blockRead.
    LastMessage();
  }

  // Receives the image in pieces of any size and alignment, in order, and loads the disc's block
  // whenever the offset leaves the current one. A difference does not stop it; false means that
  // the image is longer than announced or that the caller stopped.
  static bool Sink(void* context, const void* data, std::size_t count) {
    auto* self = static_cast<Comparison*>(context);
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
      if (self->offset >= self->bytes) return false;
      if (!self->blockLoaded || self->offset >= self->blockStart + self->block.size())
        self->Load(self->offset / kBlock * kBlock);
      const std::uint64_t inBlock = self->offset - self->blockStart;
      // One sector at a time, so that each is judged once.
      const std::uint64_t sectorEnd = (self->offset / kSector + 1) * kSector;
      // Example: at offset 3,000 with 5,000 bytes at hand the sector ends at 4,096, so 1,096 bytes
      // are compared now and the rest in later turns.
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, sectorEnd - self->offset));
      const std::int64_t sector = static_cast<std::int64_t>(self->offset / kSector);
      const bool sectorStart = self->offset % kSector == 0;
      if (!self->blockRead) {
        // In an unreadable block there is nothing to compare, so the sector is noted when its
        // first byte comes by and its later parts are passed over.
        if (sectorStart) self->Note(sector, true);
      } else if (std::memcmp(self->block.data() + inBlock, bytes, take) != 0) {
        // Counted once for the sector, however many parts of it the producer hands over.
        const bool noted = self->result->differenceCount > 0 && [&] {
          const BurnDifference& last = self->result->differences[self->result->differenceCount - 1];
          return last.sector + last.count - 1 == sector && last.unreadable == 0;
        }();
        if (!noted) self->Note(sector, false);
      }
      // Counted when the sector's last byte has passed, readable or not. ReadBackImage relies on
      // this to recognise a disc of which nothing could be read.
      if (self->offset + take == sectorEnd) ++self->result->sectorsCompared;
      self->offset += take;
      bytes += take;
      count -= take;
    }
    const auto now = std::chrono::steady_clock::now();
    if (self->progress != nullptr &&
        (now - self->lastReport > std::chrono::milliseconds(250) || self->offset == self->bytes)) {
      self->lastReport = now;
      // The two -1 values say that no buffers are involved here.
      BurnProgress shown{self->offset, self->bytes, -1, -1, 0};
      if (!self->progress(self->progressContext, &shown)) {
        // Remembered apart from the return value, since the producer also ends without success
        // when the image itself fails.
        self->cancelled = true;
        return false;
      }
    }
    return true;
  }
};

// The file of the disc the verifier read that holds `sector`; "" when none does.
std::string FileAt(IImageVerify* verify, std::int64_t sector) {
  ImageVerifyFile file{};
  for (std::uint32_t i = 0; verify->GetFile(i, &file); ++i) {
    DiscImageExtent extent{};
    for (std::uint32_t e = 0; e < file.extentCount && verify->GetFileExtent(i, e, &extent); ++e) {
      // Rounds up, as a file occupies its last sector even if it fills only part of it: 5,000
      // bytes take 3 sectors.
      const auto sectors = static_cast<std::int64_t>((extent.bytes + kSector - 1) / kSector);
      if (sector >= extent.sector && sector < extent.sector + sectors) return file.path;
    }
  }
  return {};
}

// Names the file of each difference, through the verifier's reading of the disc at `path`.
void NameFiles(BurnReadBack* readBack) {
  // An empty path means that the disc cannot be opened a second time by name. The differences then
  // keep their empty file names, as they do when the verifier fails; neither makes the read back
  // fail.
  if (readBack->differenceCount == 0 || readBack->path[0] == '\0') return;
  Ref<IImageVerify> verify = Ref<IImageVerify>::Adopt(Library::CreateImageVerify());
  if (!verify || !verify->VerifyPath(readBack->path, nullptr)) return;
  for (std::uint32_t i = 0; i < readBack->differenceCount; ++i) {
    BurnDifference& d = readBack->differences[i];
    Copy(d.file, sizeof d.file, FileAt(verify.get(), d.sector).c_str());
  }
}

}  // namespace

// Runs the producer again, on the caller's thread, and compares its output with the disc. True
// means that the comparison was carried through, not that the disc matches: the caller must look
// at the sector counts in `readBack`.
bool ReadBackImage(const char* address, std::uint64_t bytes, BurnImageProducer producer, void* producerContext,
                   BurnProgressCallback progress, void* progressContext, BurnReadBack* readBack, BurnOutcome* outcome) {
  if (address == nullptr || producer == nullptr || readBack == nullptr || bytes % kSector != 0) {
    SetOutcome(outcome, kBurnErrorInvalid, "the read back asks for no drive, image or record");
    return false;
  }
  // The counts and the list are only ever added to during the comparison, so they have to start
  // from zero.
  std::memset(readBack, 0, sizeof *readBack);
  if (!Started()) {
    SetOutcome(outcome, kBurnErrorUnavailable, "the burning library cannot be started");
    return false;
  }
  const std::string name = AddressOf(address);
  GrabbedDrive grabbed;
  if (!grabbed.Grab(name, outcome)) return false;
  const int role = burn_drive_get_drive_role(grabbed.drive());
  if (role == kDriveRoleSequential) {
    SetOutcome(outcome, kBurnErrorRead, "the drive '" + name + "' is written in order only and cannot be read back");
    return false;
  }
  // Records where the verifier can open the same disc later: a pseudo-drive's file without its
  // prefix, or the writer's own address. For other drives the path stays empty and no files are
  // named.
  if (name.rfind("stdio:", 0) == 0)
    Copy(readBack->path, sizeof readBack->path, name.c_str() + 6);
  else if (role == kDriveRoleWriter)
    Copy(readBack->path, sizeof readBack->path, name.c_str());
  Comparison comparison;
  comparison.drive = grabbed.drive();
  comparison.bytes = bytes;
  comparison.result = readBack;
  comparison.progress = progress;
  comparison.progressContext = progressContext;
  const bool whole = producer(producerContext, &Comparison::Sink, &comparison);
  if (comparison.cancelled) {
    SetOutcome(outcome, kBurnErrorCancelled, "the read back of '" + name + "' was stopped");
    return false;
  }
  // Catches a producer that claims success but delivered too few bytes, which would leave the end
  // of the disc unchecked.
  if (!whole || comparison.offset != bytes) {
    SetOutcome(outcome, kBurnErrorSource, "the image to compare '" + name + "' with could not be produced whole");
    return false;
  }
  // With every sector unreadable this is a failure of the drive or disc, not a list of
  // differences. An image of 0 bytes is exempt, as both counts are 0 there.
  if (readBack->sectorsUnreadable == readBack->sectorsCompared && bytes > 0) {
    SetOutcome(outcome, kBurnErrorRead, "the disc in '" + name + "' cannot be read");
    return false;
  }
  // Let go first, because the verifier opens the disc itself, by its path.
  grabbed.Release(false);
  NameFiles(readBack);
  SetOutcome(outcome, kBurnOk, "");
  return true;
}

}  // namespace quarn::burner
