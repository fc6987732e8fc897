#include "datadisc/writer/OutputFile.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "datadisc/tree/FolderTree.h"
#include "datadisc/tree/Text.h"
#include "platform/Platform.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/OutputFile.h"

namespace quarn::datadisc {

namespace {

// Attempts at a fresh name before giving up: with 64 random bits a clash is
// already a sign that something else is wrong.
constexpr int kNameAttempts = 16;

// The part of `path` up to and including its last separator (or its drive,
// "C:" of "C:x.iso"): where a sibling of the file it names goes.
bool IsSeparator(char c) { return platform::IsNativeSeparator(static_cast<char16_t>(static_cast<unsigned char>(c))); }

std::string FolderPrefix(const std::string& path) {
  std::size_t separator = path.size();
  while (separator > 0 && !IsSeparator(path[separator - 1])) --separator;
  separator = separator == 0 ? std::string::npos : separator - 1;
  if (separator != std::string::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

// "dir/" => "dir", "/" => "/", "C:" => "C:", "" => ".".
std::string FolderOf(const std::string& prefix) {
  if (prefix.empty()) return ".";
  std::string folder = prefix;
  if (folder.size() > 1 && IsSeparator(folder.back()) && !(folder.size() == 3 && folder[1] == ':')) {
    folder.pop_back();
  }
  return folder;
}

// ".NAME." for the destination file NAME: what its temporaries' names start with.
std::string TemporaryStem(const std::string& name) { return "." + name + "."; }

// True for `stem` followed by 16 lower-case hex digits and ".part": a
// temporary of this file's writers, and nothing a user would name so.
bool IsTemporaryOf(const std::string& name, const std::string& stem) {
  const std::string suffix = ".part";
  return name.size() == stem.size() + 16 + suffix.size() && name.compare(0, stem.size(), stem) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         name.find_first_not_of("0123456789abcdef", stem.size()) == stem.size() + 16;
}

std::string RandomDigits() {
  static std::random_device device;
  const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  static const char* const kHex = "0123456789abcdef";
  std::string digits(16, '0');
  for (int i = 0; i < 16; ++i) digits[static_cast<std::size_t>(i)] = kHex[(value >> (60 - 4 * i)) & 0xF];
  return digits;
}

bool IsMissing(platform::ErrorCode code) {
  return code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound;
}

const char* KindName(platform::EntryKind kind) {
  switch (kind) {
    case platform::EntryKind::File:
      return "a regular file";
    case platform::EntryKind::Directory:
      return "a folder";
    case platform::EntryKind::SymbolicLink:
      return "a symbolic link";
    case platform::EntryKind::CharacterDevice:
      return "a character device";
    case platform::EntryKind::BlockDevice:
      return "a block device";
    case platform::EntryKind::Pipe:
      return "a FIFO";
    case platform::EntryKind::Socket:
      return "a socket";
    case platform::EntryKind::Other:
    case platform::EntryKind::DeviceName:
    case platform::EntryKind::DroppedEnding:
      break;
  }
  return "not a regular file";
}

}  // namespace

void (*commitRenameHookForTesting)() = nullptr;

std::u16string PlatformPath(const std::string& utf8, const std::string& role) {
  std::u16string path;
  if (!DecodeUtf8(utf8, &path)) throw failure::PathNotUtf8(role, utf8);
  return platform::VerbatimPath(path);
}

OutputFile::OutputFile(std::string destination) : destination_(std::move(destination)) {}

OutputFile::~OutputFile() {
  // Nothing more can be reported from here: the failure that brought us here is
  // already on its way, and a temporary that stays is only litter.
  if (!committed_) {
    if (handle_ != platform::kInvalidHandle) static_cast<void>(platform::CloseHandle(handle_));
    if (!temporary_.empty()) static_cast<void>(platform::DeleteFile(temporary_));
  }
  // Let go last, so that no other run takes the temporary for a leftover while it is still ours.
  if (hold_ != platform::kInvalidHandle) static_cast<void>(platform::CloseHandle(hold_));
}

void OutputFile::CheckDestination(bool atCommit) {
  platform::EntryStatus status;
  const platform::ErrorCode code = platform::QueryEntryStatus(destinationPath_, &status);
  if (code != platform::kSuccess) {
    if (atCommit && replacing_ && IsMissing(code)) replacing_ = false;
    // A destination that cannot be looked at fails where it is created or renamed, with the system's reason.
    return;
  }
  if (status.kind == platform::EntryKind::DeviceName) throw failure::DestinationIsDeviceName(destination_);
  if (status.kind == platform::EntryKind::DroppedEnding) throw failure::DestinationEndingDropped(destination_);
  if (status.kind == platform::EntryKind::Directory) throw failure::DestinationIsFolder(destination_);
  if (status.kind != platform::EntryKind::File) throw failure::DestinationNotFile(destination_, KindName(status.kind));
  replacing_ = true;
  permissions_ = status.permissions;
}

void OutputFile::RemoveAbandonedTemporaries() {
  const std::string stem = TemporaryStem(destination_.substr(folderPrefix_.size()));
  // A bare name's folder is spelt out, so that the search finds the pattern after a separator.
  const std::string folder = folderPrefix_.empty() ? "./" : folderPrefix_;
  platform::FindEntry entry;
  platform::ErrorCode code = platform::kSuccess;
  const platform::FindHandle search =
      platform::FindFirst(PlatformPath(folder + stem + "*.part", "temporary"), &entry, &code);
  if (search == platform::kInvalidFindHandle) return;
  std::vector<std::string> leftovers;
  do {
    const std::string name = EncodeUtf8(entry.name);
    if ((entry.attributes & platform::kAttributeDirectory) == 0 && IsTemporaryOf(name, stem)) {
      leftovers.push_back(name);
    }
  } while (platform::FindNext(search, &entry, &code));
  platform::FindClose(search);
  // One that a live writer holds, or that is not a writer's file after all, stays; none is worth failing the write for.
  for (const std::string& name : leftovers) {
    static_cast<void>(platform::DeleteAbandonedFile(PlatformPath(folderPrefix_ + name, "temporary")));
  }
}

void OutputFile::Open() {
  destinationPath_ = PlatformPath(destination_, "destination");
  folderPrefix_ = FolderPrefix(destination_);
  folder_ = PlatformPath(FolderOf(folderPrefix_), "destination");
  CheckDestination(false);
  RemoveAbandonedTemporaries();

  const platform::ErrorCode unnamed = platform::CreateUnnamedFile(folder_, &handle_);
  if (unnamed == platform::kSuccess) {
    unnamed_ = true;
    shownName_ = destination_;
    // Held before it has a name, so that the name it may get at Commit is never taken for a leftover.
    const platform::ErrorCode held = platform::HoldFile(handle_, {}, &hold_);
    if (held != platform::kSuccess) throw failure::Platform(held, failure::CannotCreate(destination_));
    return;
  }
  if (unnamed != platform::kErrorNotSupported) throw failure::Platform(unnamed, failure::CannotCreate(destination_));
  const std::string base = folderPrefix_ + TemporaryStem(destination_.substr(folderPrefix_.size()));
  for (int attempt = 1;; ++attempt) {
    const std::string candidate = base + RandomDigits() + ".part";
    const std::u16string path = PlatformPath(candidate, "temporary");
    platform::ErrorCode code =
        platform::OpenFile(path, platform::kGenericWrite, platform::kShareRead, platform::Disposition::CreateNew,
                           platform::kAttributeNormal, &handle_);
    if (code == platform::kSuccess) {
      temporary_ = path;
      shownName_ = candidate;
      code = platform::HoldFile(handle_, path, &hold_);
      if (code == platform::kSuccess) return;
      static_cast<void>(platform::CloseHandle(handle_));
      handle_ = platform::kInvalidHandle;
      // Taken for a leftover by another run before it was held: that run removed it.
      if (code == platform::kErrorFileNotFound) temporary_.clear();
      if (code == platform::kErrorFileNotFound && attempt < kNameAttempts) continue;
      throw failure::Platform(code, failure::CannotCreate(candidate));
    }
    if ((code != platform::kErrorFileExists && code != platform::kErrorAlreadyExists) || attempt >= kNameAttempts) {
      throw failure::Platform(code, failure::CannotCreate(candidate));
    }
  }
}

void OutputFile::CloseHandle(const std::string& shown) {
  const platform::ErrorCode code = platform::CloseHandle(handle_);
  handle_ = platform::kInvalidHandle;
  if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotWrite(shown));
}

void OutputFile::Commit() {
  const platform::ErrorCode flushed = platform::FlushFile(handle_);
  if (flushed != platform::kSuccess) throw failure::Platform(flushed, failure::CannotWrite(shownName_));
  // Whatever came to the destination while we wrote, only a regular file is replaced.
  CheckDestination(true);
  if (replacing_) {
    const platform::ErrorCode code = platform::SetFilePermissions(handle_, permissions_);
    if (code != platform::kSuccess) throw failure::Platform(code, failure::CannotWrite(shownName_));
  }
  if (unnamed_) {
    platform::ErrorCode named = platform::NameUnnamedFile(handle_, destinationPath_);
    if (named == platform::kErrorFileExists) {
      // Linking never replaces: the file gets a name of its own first, which the rename then moves over the old one.
      const std::string base = folderPrefix_ + TemporaryStem(destination_.substr(folderPrefix_.size()));
      for (int attempt = 1;; ++attempt) {
        const std::string candidate = base + RandomDigits() + ".part";
        const std::u16string path = PlatformPath(candidate, "temporary");
        named = platform::NameUnnamedFile(handle_, path);
        if (named == platform::kSuccess) {
          temporary_ = path;
          shownName_ = candidate;
          break;
        }
        if (named != platform::kErrorFileExists || attempt >= kNameAttempts) {
          throw failure::Platform(named, failure::CannotCreate(candidate));
        }
      }
    } else if (named != platform::kSuccess) {
      throw failure::Platform(named, failure::CannotCreate(destination_));
    }
  }
  CloseHandle(shownName_);
  if (!temporary_.empty()) {
    if (commitRenameHookForTesting != nullptr) commitRenameHookForTesting();
    const platform::ErrorCode renamed = platform::RenameReplacing(temporary_, destinationPath_);
    if (renamed != platform::kSuccess)
      throw failure::Platform(renamed, failure::CannotRename(shownName_, destination_));
  }
  committed_ = true;
  if (hold_ != platform::kInvalidHandle) static_cast<void>(platform::CloseHandle(hold_));
  hold_ = platform::kInvalidHandle;
  // The rename is what a crash must not undo; the file is already complete either way.
  const platform::ErrorCode folder = platform::FlushDirectory(folder_);
  if (folder != platform::kSuccess) {
    throw failure::Platform(folder, failure::CannotWrite(FolderOf(folderPrefix_)));
  }
}

}  // namespace quarn::datadisc

namespace quarn::burner {

bool WriteWholeFile(const char* utf8Path, const void* data, std::uint64_t size, IDataFile* sources,
                    std::uint32_t* error, char* message, std::uint32_t messageCapacity) {
  datadisc::ImageFailure failure;
  try {
    if (utf8Path == nullptr || *utf8Path == '\0') throw datadisc::failure::NoDestinationGiven();
    if (data == nullptr && size > 0) throw datadisc::ImageFailure{kImageErrorInvalidParameter, "No bytes to write"};
    const std::string source = datadisc::SourceHeldAt(sources, utf8Path);
    if (!source.empty()) throw datadisc::failure::DestinationIsSource(utf8Path, source);
    datadisc::OutputFile file(utf8Path);
    file.Open();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const std::uint32_t chunk = size > (1u << 30) ? (1u << 30) : static_cast<std::uint32_t>(size);
      std::uint32_t done = 0;
      const platform::ErrorCode code = platform::WriteFile(file.handle(), bytes, chunk, &done);
      if (code != platform::kSuccess) {
        throw datadisc::failure::Platform(code, datadisc::failure::CannotWrite(file.shownName()));
      }
      if (done == 0) throw datadisc::failure::WriteStopped(file.shownName());
      bytes += done;
      size -= done;
    }
    file.Commit();
    if (error != nullptr) *error = 0;
    if (message != nullptr && messageCapacity > 0) *message = '\0';
    return true;
  } catch (const datadisc::ImageFailure& caught) {
    failure = caught;
  }
  if (error != nullptr) *error = failure.code;
  if (message != nullptr && messageCapacity > 0) {
    std::size_t length = failure.message.size() < messageCapacity - 1 ? failure.message.size() : messageCapacity - 1;
    // Never cut a UTF-8 sequence in two.
    while (length > 0 && length < failure.message.size() &&
           (static_cast<unsigned char>(failure.message[length]) & 0xC0) == 0x80) {
      --length;
    }
    std::memcpy(message, failure.message.data(), length);
    message[length] = '\0';
  }
  return false;
}

}  // namespace quarn::burner
