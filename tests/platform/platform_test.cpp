#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "io/Expect.h"
#include "support/TempDir.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace quarn::platform;
using testsupport::Narrow;
using testsupport::TempDir;
using testsupport::Wide;

namespace {

// An open handle, closed at the end of the scope.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  ~ScopedHandle() {
    if (handle_ != kInvalidHandle) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  Handle* out() { return &handle_; }
  Handle get() const { return handle_; }
  ErrorCode Close() {
    const ErrorCode code = CloseHandle(handle_);
    handle_ = kInvalidHandle;
    return code;
  }

 private:
  Handle handle_ = kInvalidHandle;
};

ErrorCode Open(const std::u16string& path, std::uint32_t access, std::uint32_t share, Disposition disposition,
               ScopedHandle* handle) {
  return OpenFile(path, access, share, disposition, kAttributeNormal, handle->out());
}

constexpr std::uint32_t kReadWrite = kGenericRead | kGenericWrite;
constexpr std::uint32_t kShareBoth = kShareRead | kShareWrite;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PlatformErrorTest, FailuresCarryWin32Codes) {
  TempDir dir;
  const std::u16string file = Wide(dir.WriteFile("f.txt", "abc"));
  const std::u16string sub = Wide(dir.MakeDir("sub"));
  dir.WriteFile("full/x", "x");
  if (testsupport::kPosixBackend) std::filesystem::create_symlink(dir / "loop", dir / "loop");

  // The code Windows gives, where it is the system's fixed answer; the other
  // cases are facts of the POSIX backend (no drives, no shares, names that must
  // be UTF-8, its own length limits) and of links, which MinGW cannot make under Wine.
  constexpr ErrorCode kPosixOnly = 0xFFFFFFFFu;
  struct Case {
    const char* name;
    std::u16string path;
    std::uint32_t access;
    Disposition disposition;
    ErrorCode expected;
    ErrorCode onWindows;
  };
  const std::vector<Case> cases = {
      {"missing file", Wide(dir.path() / "none"), kGenericRead, Disposition::OpenExisting, kErrorFileNotFound,
       kErrorFileNotFound},
      {"missing parent", Wide(dir.path() / "no" / "none"), kGenericRead, Disposition::OpenExisting, kErrorPathNotFound,
       kErrorPathNotFound},
      {"missing parent when creating", Wide(dir.path() / "no" / "none"), kGenericWrite, Disposition::CreateAlways,
       kErrorPathNotFound, kErrorPathNotFound},
      {"a file as a folder", file + u"/x", kGenericRead, Disposition::OpenExisting, kErrorPathNotFound,
       kErrorPathNotFound},
      {"truncate a missing file", Wide(dir.path() / "none"), kGenericWrite, Disposition::TruncateExisting,
       kErrorFileNotFound, kErrorFileNotFound},
      {"create-new on an existing file", file, kGenericWrite, Disposition::CreateNew, kErrorFileExists,
       kErrorFileExists},
      {"a directory", sub, kGenericRead, Disposition::OpenExisting, kErrorAccessDenied, kErrorAccessDenied},
      {"a directory for writing", sub, kGenericWrite, Disposition::OpenAlways, kErrorAccessDenied, kErrorAccessDenied},
      {"a name too long", Wide(dir.path()) + u"/" + std::u16string(300, u'n'), kGenericRead, Disposition::OpenExisting,
       kErrorFilenameExcedRange, kPosixOnly},
      {"a path of 32767 characters", std::u16string(32767, u'p'), kGenericRead, Disposition::OpenExisting,
       kErrorFilenameExcedRange, kPosixOnly},
      {"a link loop", Wide(dir.path() / "loop"), kGenericRead, Disposition::OpenExisting, kErrorCantResolveFilename,
       kPosixOnly},
      {"a drive letter names nothing here", u"C:\\x", kGenericRead, Disposition::OpenAlways, kErrorPathNotFound,
       kPosixOnly},
      {"nor does a share", u"\\\\srv\\share\\x", kGenericRead, Disposition::OpenAlways, 53, kPosixOnly},
      {"an embedded NUL", file + std::u16string(1, u'\0'), kGenericRead, Disposition::OpenExisting, kErrorInvalidName,
       kErrorInvalidName},
      {"a lone surrogate", Wide(dir.path()) + u"/\xDC00", kGenericWrite, Disposition::CreateAlways, kErrorInvalidName,
       kPosixOnly},
      {"a NUL after a letter outside ASCII", file + u"\u00e9" + std::u16string(1, u'\0'), kGenericRead,
       Disposition::OpenExisting, kErrorInvalidName, kErrorInvalidName},
      {"a NUL is refused before a drive letter", u"C:\\x" + std::u16string(1, u'\0'), kGenericRead,
       Disposition::OpenAlways, kErrorInvalidName, kPosixOnly},
      {"an empty path", u"", kGenericRead, Disposition::OpenExisting, kErrorPathNotFound, kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorCode expected = testsupport::kPosixBackend ? c.expected : c.onWindows;
    if (expected == kPosixOnly) continue;
    ScopedHandle handle;
    EXPECT_EQ(Open(c.path, c.access, kShareBoth, c.disposition, &handle), expected);
    EXPECT_EQ(handle.get(), kInvalidHandle);
  }
  EXPECT_EQ(ReadAll(dir / "f.txt"), "abc");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST(PlatformErrorTest, SystemErrorTextEndsWithALineBreak) {
  for (const ErrorCode code : {kErrorFileNotFound, kErrorAccessDenied, kErrorSharingViolation, kErrorDiskFull,
                               kErrorAlreadyExists, kErrorDirNotEmpty, kErrorFilenameExcedRange}) {
    SCOPED_TRACE(code);
    const std::u16string text = SystemErrorText(code);
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
    EXPECT_EQ(text.find(u"\r\n"), text.size() - 2);
  }
  EXPECT_NE(SystemErrorText(kErrorFileNotFound), SystemErrorText(kErrorAccessDenied));
  EXPECT_EQ(SystemErrorText(0x0FFFFFFFu), u"");
  EXPECT_EQ(SystemErrorText(12345), u"");
  EXPECT_EQ(SystemErrorText(0x2FFFFFFFu), u"");
}

TEST(PlatformDispositionTest, CreateOpenAndTruncate) {
  TempDir dir;
  const std::filesystem::path file = dir.WriteFile("d.bin", "abcdef");
  const std::u16string path = Wide(file);
  std::int64_t size = -1;
  {
    ScopedHandle handle;
    ASSERT_EQ(Open(path, kGenericRead, kShareBoth, Disposition::OpenAlways, &handle), kSuccess);
    ASSERT_EQ(GetFileSize(handle.get(), &size), kSuccess);
    EXPECT_EQ(size, 6);
  }
  {
    ScopedHandle handle;
    ASSERT_EQ(Open(path, kGenericWrite, kShareBoth, Disposition::TruncateExisting, &handle), kSuccess);
    ASSERT_EQ(GetFileSize(handle.get(), &size), kSuccess);
    EXPECT_EQ(size, 0);
  }
  dir.WriteFile("d.bin", "abcdef");
  {
    ScopedHandle handle;
    ASSERT_EQ(Open(path, kGenericWrite, kShareBoth, Disposition::CreateAlways, &handle), kSuccess);
    ASSERT_EQ(GetFileSize(handle.get(), &size), kSuccess);
    EXPECT_EQ(size, 0);
  }
  const std::u16string fresh = Wide(dir.path() / "fresh.bin");
  {
    ScopedHandle handle;
    ASSERT_EQ(Open(fresh, kGenericWrite, kShareBoth, Disposition::CreateNew, &handle), kSuccess);
    std::uint32_t done = 0;
    ASSERT_EQ(WriteFile(handle.get(), "kept", 4, &done), kSuccess);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "fresh.bin"));
  {
    // Truncating needs write access, as on Windows; the refused open leaves the data alone.
    ScopedHandle handle;
    EXPECT_EQ(Open(fresh, kGenericRead, kShareBoth, Disposition::TruncateExisting, &handle), kErrorInvalidParameter);
    EXPECT_EQ(handle.get(), kInvalidHandle);
  }
  EXPECT_EQ(ReadAll(dir / "fresh.bin"), "kept");
}

// The size and status a handle's open took, against the file as it is now.
TEST(PlatformHandleTest, OpenedSizeIsTheSizeTheOpenSaw) {
  TempDir dir;
  const std::filesystem::path file = dir.WriteFile("o.bin", "abcdef");
  ScopedHandle handle;
  ASSERT_EQ(Open(Wide(file), kGenericRead, kShareBoth, Disposition::OpenExisting, &handle), kSuccess);
  std::int64_t opened = -1;
  std::int64_t now = -1;
  ASSERT_EQ(GetOpenedFileSize(handle.get(), &opened), kSuccess);
  EXPECT_EQ(opened, 6);
  FileStatus atOpen;
  ASSERT_EQ(QueryOpenedStatus(handle.get(), &atOpen), kSuccess);
  {
    std::ofstream more(file, std::ios::binary | std::ios::app);
    more << "ghij";
  }
  ASSERT_EQ(GetFileSize(handle.get(), &now), kSuccess);
  EXPECT_EQ(now, 10);
  ASSERT_EQ(GetOpenedFileSize(handle.get(), &opened), kSuccess);
  FileStatus status;
  ASSERT_EQ(QueryOpenedStatus(handle.get(), &status), kSuccess);
  FileStatus current;
  ASSERT_EQ(QueryHandleStatus(handle.get(), &current), kSuccess);
  EXPECT_EQ(current.size, 10);
  EXPECT_TRUE(status.identity == current.identity);
#if defined(_WIN32)
  EXPECT_EQ(opened, 10);  // asked again on Windows
  EXPECT_EQ(status.size, 10);
#else
  EXPECT_EQ(opened, 6);  // the open's own status, not asked again
  EXPECT_EQ(status.size, 6);
  EXPECT_EQ(status.lastWriteTime, atOpen.lastWriteTime);
#endif
  EXPECT_EQ(GetOpenedFileSize(kInvalidHandle, &opened), kErrorInvalidHandle);
  EXPECT_EQ(QueryOpenedStatus(kInvalidHandle, &status), kErrorInvalidHandle);
}

TEST(PlatformHandleTest, ReadWriteSeekAndEndOfFile) {
  TempDir dir;
  const std::u16string path = Wide(dir.path() / "h.bin");
  ScopedHandle handle;
  ASSERT_EQ(Open(path, kReadWrite, 0, Disposition::CreateNew, &handle), kSuccess);
  EXPECT_EQ(GetFileType(handle.get()), FileType::Disk);
  std::uint32_t done = 0;
  ASSERT_EQ(WriteFile(handle.get(), "0123456789", 10, &done), kSuccess);
  EXPECT_EQ(done, 10u);
  std::int64_t position = -1;
  ASSERT_EQ(SetFilePointer(handle.get(), -4, MoveMethod::End, &position), kSuccess);
  EXPECT_EQ(position, 6);
  char buffer[16] = {0};
  ASSERT_EQ(ReadFile(handle.get(), buffer, sizeof buffer, &done), kSuccess);
  EXPECT_EQ(std::string(buffer, done), "6789");
  ASSERT_EQ(ReadFile(handle.get(), buffer, sizeof buffer, &done), kSuccess);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(SetFilePointer(handle.get(), -1, MoveMethod::Begin, &position), kErrorNegativeSeek);
  ASSERT_EQ(SetFilePointer(handle.get(), 3, MoveMethod::Begin, nullptr), kSuccess);
  ASSERT_EQ(SetEndOfFile(handle.get()), kSuccess);
  std::int64_t size = -1;
  ASSERT_EQ(GetFileSize(handle.get(), &size), kSuccess);
  EXPECT_EQ(size, 3);
  ASSERT_EQ(SetFilePointer(handle.get(), 2, MoveMethod::Current, &position), kSuccess);
  EXPECT_EQ(position, 5);
  ASSERT_EQ(SetEndOfFile(handle.get()), kSuccess);  // extends with zeros
  ASSERT_EQ(handle.Close(), kSuccess);
  EXPECT_EQ(ReadAll(dir / "h.bin"), std::string("012\0\0", 5));
  // A closed handle is no handle at all.
  EXPECT_EQ(CloseHandle(handle.get()), kErrorInvalidHandle);
  EXPECT_EQ(ReadFile(kInvalidHandle, buffer, 1, &done), kErrorInvalidHandle);
  EXPECT_EQ(GetFileType(kInvalidHandle), FileType::Unknown);
}

TEST(PlatformHandleTest, ReadAtAnOffsetLeavesTheFilePointer) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("at.bin", "0123456789"));
  ScopedHandle handle;
  ASSERT_EQ(Open(path, kGenericRead, kShareBoth, Disposition::OpenExisting, &handle), kSuccess);
  ASSERT_EQ(SetFilePointer(handle.get(), 2, MoveMethod::Begin, nullptr), kSuccess);
  struct Case {
    std::int64_t position;
    std::uint32_t count;
    std::string read;
  };
  const Case cases[] = {
      {6, 3, "678"},  // inside the file
      {0, 2, "01"},   // before the pointer
      {8, 16, "89"},  // short at the end
      {10, 4, ""},    // at the end
      {50, 4, ""},    // past it
      {5, 0, ""},     // nothing asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    char buffer[16] = {0};
    std::uint32_t done = 99;
    ASSERT_EQ(ReadFileAt(handle.get(), buffer, c.count, c.position, &done), kSuccess);
    EXPECT_EQ(std::string(buffer, done), c.read);
  }
  std::uint32_t done = 99;
  char buffer[4] = {0};
  EXPECT_EQ(ReadFileAt(handle.get(), buffer, 1, -1, &done), kErrorNegativeSeek);
  EXPECT_EQ(done, 0u);
  // The pointer stands where the seek put it: the next plain read starts there.
  ASSERT_EQ(ReadFile(handle.get(), buffer, 3, &done), kSuccess);
  EXPECT_EQ(std::string(buffer, done), "234");
  EXPECT_EQ(ReadFileAt(kInvalidHandle, buffer, 1, 0, &done), kErrorInvalidHandle);

  // Only disk files are read at an offset, and only by a handle with read access.
  ScopedHandle writer;
  ASSERT_EQ(Open(path, kGenericWrite, kShareBoth, Disposition::OpenExisting, &writer), kSuccess);
  EXPECT_EQ(ReadFileAt(writer.get(), buffer, 1, 0, &done), kErrorAccessDenied);
  Handle readEnd = kInvalidHandle, writeEnd = kInvalidHandle;
  ASSERT_EQ(CreatePipe(&readEnd, &writeEnd), kSuccess);
  ASSERT_EQ(WriteFile(writeEnd, "ping", 4, &done), kSuccess);
  EXPECT_EQ(ReadFileAt(readEnd, buffer, 4, 0, &done), kErrorInvalidFunction);
  EXPECT_EQ(CloseHandle(readEnd), kSuccess);
  EXPECT_EQ(CloseHandle(writeEnd), kSuccess);
}

// Bytes that differ at every position, so that a copy shifted by any amount shows.
std::string Pattern(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

TEST(PlatformCopyTest, CopiesFromAndToTheCurrentPositions) {
  // The positions are what a disc image gives: a multiple of 2048 bytes, so half
  // a page on as often as not, against a source read from its start; copies
  // longer than the in-kernel copy's own pipe take the other way through the
  // kernel when the two lie at different places within a page, or on ext2/3/4
  // always.
  constexpr std::size_t kLong = (3u << 20) + 100;
  struct Case {
    const char* name;
    std::size_t sourceSkip;  // where the source's position stands
    std::size_t targetSkip;  // bytes already in the target, where its position stands
    std::size_t size;        // of the source after sourceSkip
    std::int64_t count;
    std::int64_t copied;
  };
  const std::vector<Case> cases = {
      {"both on a page boundary", 0, 0, kLong, kLong, kLong},
      {"target half a page on", 0, 2048, kLong, kLong, kLong},
      {"source half a page on", 2048, 0, kLong, kLong, kLong},
      {"both half a page on", 2048, 2048, kLong, kLong, kLong},
      {"target a sector on, short copy", 0, 2048, 60000, 60000, 60000},
      {"target odd, count past the end", 0, 4097, kLong, kLong + 5000, kLong},
      {"target half a page on, count short of the end", 0, 2048, kLong, (2 << 20) + 7, (2 << 20) + 7},
      {"nothing asked", 0, 2048, 5000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string source = Pattern(c.sourceSkip + c.size, 7);
    const std::string before = Pattern(c.targetSkip, 11);
    ScopedHandle in;
    ScopedHandle out;
    ASSERT_EQ(Open(Wide(dir.WriteFile("in.bin", source)), kGenericRead, kShareRead, Disposition::OpenExisting, &in),
              kSuccess);
    ASSERT_EQ(Open(Wide(dir.WriteFile("out.bin", before)), kGenericWrite, 0, Disposition::OpenExisting, &out),
              kSuccess);
    ASSERT_EQ(SetFilePointer(in.get(), static_cast<std::int64_t>(c.sourceSkip), MoveMethod::Begin, nullptr), kSuccess);
    ASSERT_EQ(SetFilePointer(out.get(), 0, MoveMethod::End, nullptr), kSuccess);

    std::int64_t copied = -1;
    ASSERT_EQ(CopyFileData(in.get(), out.get(), c.count, &copied), kSuccess);
    EXPECT_EQ(copied, c.copied);
    // Both positions moved by what was copied: the next read or write continues there.
    std::int64_t position = -1;
    ASSERT_EQ(SetFilePointer(in.get(), 0, MoveMethod::Current, &position), kSuccess);
    EXPECT_EQ(position, static_cast<std::int64_t>(c.sourceSkip) + c.copied);
    ASSERT_EQ(SetFilePointer(out.get(), 0, MoveMethod::Current, &position), kSuccess);
    EXPECT_EQ(position, static_cast<std::int64_t>(c.targetSkip) + c.copied);
    ASSERT_EQ(out.Close(), kSuccess);
    const std::string expected = before + source.substr(c.sourceSkip, static_cast<std::size_t>(c.copied));
    const std::string written = ReadAll(dir / "out.bin");
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin()).first -
                                            written.begin();
  }
}

TEST(PlatformCopyTest, SequentialAdviceChangesNoByte) {
  // Advised on a file, reads still return its bytes in order; a pipe takes no
  // such advice and that is no error; no handle is refused.
  TempDir dir;
  const std::string bytes = Pattern(3 << 20, 5);
  {
    ScopedHandle file;
    ASSERT_EQ(Open(Wide(dir.path() / "r.bin"), kGenericWrite, 0, Disposition::CreateNew, &file), kSuccess);
    std::uint32_t done = 0;
    ASSERT_EQ(WriteFile(file.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done), kSuccess);
    ASSERT_EQ(file.Close(), kSuccess);
  }
  ScopedHandle file;
  ASSERT_EQ(Open(Wide(dir.path() / "r.bin"), kGenericRead, kShareRead, Disposition::OpenExisting, &file), kSuccess);
  EXPECT_EQ(AdviseSequentialRead(file.get()), kSuccess);
  std::string read(bytes.size(), '\0');
  std::size_t at = 0;
  for (std::uint32_t done = 1; at < read.size() && done > 0; at += done) {
    ASSERT_EQ(ReadFile(file.get(), &read[at], static_cast<std::uint32_t>(read.size() - at), &done), kSuccess);
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_TRUE(read == bytes);

  Handle readEnd = kInvalidHandle, writeEnd = kInvalidHandle;
  ASSERT_EQ(CreatePipe(&readEnd, &writeEnd), kSuccess);
  EXPECT_EQ(AdviseSequentialRead(readEnd), kSuccess);
  EXPECT_EQ(CloseHandle(readEnd), kSuccess);
  EXPECT_EQ(CloseHandle(writeEnd), kSuccess);
  EXPECT_EQ(AdviseSequentialRead(kInvalidHandle), kErrorInvalidHandle);
}

TEST(PlatformCopyTest, WriteBackIsOnlyAHeadStart) {
  // Started on a file, the bytes stay what was written and the flush still
  // follows; a pipe has nothing to write back and is no error.
  TempDir dir;
  ScopedHandle file;
  ASSERT_EQ(Open(Wide(dir.path() / "w.bin"), kGenericWrite, 0, Disposition::CreateNew, &file), kSuccess);
  const std::string bytes = Pattern(1 << 20, 3);
  std::uint32_t done = 0;
  ASSERT_EQ(WriteFile(file.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done), kSuccess);
  EXPECT_EQ(StartWriteBack(file.get(), 0, static_cast<std::int64_t>(bytes.size())), kSuccess);
  EXPECT_EQ(StartWriteBack(file.get(), 4096, 0), kSuccess);
  EXPECT_EQ(FlushFile(file.get()), kSuccess);
  ASSERT_EQ(file.Close(), kSuccess);
  EXPECT_TRUE(ReadAll(dir / "w.bin") == bytes);

  Handle readEnd = kInvalidHandle, writeEnd = kInvalidHandle;
  ASSERT_EQ(CreatePipe(&readEnd, &writeEnd), kSuccess);
  EXPECT_EQ(StartWriteBack(writeEnd, 0, 4096), kSuccess);
  EXPECT_EQ(CloseHandle(readEnd), kSuccess);
  EXPECT_EQ(CloseHandle(writeEnd), kSuccess);
  EXPECT_EQ(StartWriteBack(kInvalidHandle, 0, 4096), kErrorInvalidHandle);
}

// The bytes the file system has set aside for `path`, -1 where it does not say (Windows).
std::int64_t AllocatedBytes(const std::filesystem::path& path) {
#if defined(_WIN32)
  static_cast<void>(path);
  return -1;
#else
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_blocks) * 512;
#endif
}

TEST(PlatformCopyTest, ReservedRoomHoldsTheFileWithoutChangingIt) {
  // The room is there before a byte is written, the size stays what was
  // written, and the bytes are what was written; a pipe has no room to set aside.
  TempDir dir;
  const std::filesystem::path path = dir.path() / "r.bin";
  ScopedHandle file;
  ASSERT_EQ(Open(Wide(path), kGenericWrite, 0, Disposition::CreateNew, &file), kSuccess);
  constexpr std::int64_t kRoom = 8 << 20;
  const ErrorCode reserved = ReserveFileSpace(file.get(), kRoom);
  if (testsupport::kPosixBackend) {
    // Every file system the suite runs on (ext4, xfs, btrfs, tmpfs) sets room aside.
    ASSERT_EQ(reserved, kSuccess);
    EXPECT_GE(AllocatedBytes(path), kRoom);
  } else {
    EXPECT_EQ(reserved, kErrorNotSupported);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  const std::string bytes = Pattern(1 << 20, 5);
  std::uint32_t done = 0;
  ASSERT_EQ(WriteFile(file.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done), kSuccess);
  EXPECT_EQ(ReserveFileSpace(file.get(), 0), kSuccess);
  EXPECT_EQ(ReserveFileSpace(file.get(), -1), kErrorInvalidParameter);
  ASSERT_EQ(file.Close(), kSuccess);
  EXPECT_TRUE(ReadAll(path) == bytes);

  Handle readEnd = kInvalidHandle, writeEnd = kInvalidHandle;
  ASSERT_EQ(CreatePipe(&readEnd, &writeEnd), kSuccess);
  EXPECT_EQ(ReserveFileSpace(writeEnd, kRoom), kErrorNotSupported);
  EXPECT_EQ(CloseHandle(readEnd), kSuccess);
  EXPECT_EQ(CloseHandle(writeEnd), kSuccess);
  EXPECT_EQ(ReserveFileSpace(kInvalidHandle, kRoom), kErrorInvalidHandle);
}

TEST(PlatformHandleTest, AccessIsEnforcedPerHandle) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("a.bin", "abc"));
  ScopedHandle reader, writer;
  ASSERT_EQ(Open(path, kGenericRead, kShareBoth, Disposition::OpenExisting, &reader), kSuccess);
  ASSERT_EQ(Open(path, kGenericWrite, kShareBoth, Disposition::OpenExisting, &writer), kSuccess);
  char buffer[4] = {0};
  std::uint32_t done = 7;
  EXPECT_EQ(WriteFile(reader.get(), "x", 1, &done), kErrorAccessDenied);
  EXPECT_EQ(done, 0u);
  const ErrorCode truncated = SetEndOfFile(reader.get());
  if (testsupport::kPosixBackend) {
    EXPECT_EQ(truncated, kErrorAccessDenied);
  } else {
    // Windows refuses with 5; Wine passes the host's refusal of the truncation on as 87.
    EXPECT_TRUE(truncated == kErrorAccessDenied || truncated == kErrorInvalidParameter) << truncated;
  }
  EXPECT_EQ(ReadFile(writer.get(), buffer, 1, &done), kErrorAccessDenied);
  EXPECT_EQ(ReadAll(dir / "a.bin"), "abc");
}

TEST(PlatformShareTest, ShareModesBetweenHandlesOfThisProcess) {
  TempDir dir;
  const std::filesystem::path file = dir.WriteFile("s.bin", "keep me");
  const std::u16string path = Wide(file);
  struct Case {
    std::uint32_t firstAccess, firstShare, secondAccess, secondShare;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {kGenericRead, kShareRead, kGenericRead, kShareRead, true},
      {kGenericRead, kShareRead, kGenericRead, kShareWrite, false},  // the second refuses the first's reading
      {kGenericRead, kShareRead, kGenericWrite, kShareBoth, false},
      {kGenericWrite, kShareWrite, kGenericWrite, kShareWrite, true},
      {kReadWrite, kShareBoth, kReadWrite, kShareBoth, true},
      {kReadWrite, 0, kGenericRead, kShareBoth, false},
      {0, 0, kGenericRead, kShareBoth, true},  // no access claims nothing
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    ScopedHandle first, second;
    ASSERT_EQ(Open(path, c.firstAccess, c.firstShare, Disposition::OpenExisting, &first), kSuccess);
    EXPECT_EQ(Open(path, c.secondAccess, c.secondShare, Disposition::OpenExisting, &second),
              c.allowed ? kSuccess : kErrorSharingViolation);
  }
  {
    // The same file under another name (a hard link) is the same file.
    std::filesystem::create_hard_link(file, dir / "link.bin");
    ScopedHandle first, second;
    ASSERT_EQ(Open(path, kGenericRead, 0, Disposition::OpenExisting, &first), kSuccess);
    EXPECT_EQ(Open(Wide(dir.path() / "link.bin"), kGenericRead, kShareBoth, Disposition::OpenExisting, &second),
              kErrorSharingViolation);
    // A refused open that would truncate leaves the data alone.
    EXPECT_EQ(Open(path, kGenericWrite, kShareBoth, Disposition::CreateAlways, &second), kErrorSharingViolation);
    EXPECT_EQ(DeleteFile(path), kErrorSharingViolation);
  }
  EXPECT_EQ(ReadAll(file), "keep me");
  {
    ScopedHandle holder;
    ASSERT_EQ(Open(path, kGenericRead, kShareBoth | 4u, Disposition::OpenExisting, &holder), kSuccess);
    EXPECT_EQ(DeleteFile(path), kSuccess);  // delete sharing allows it
  }
}

TEST(PlatformPipeTest, PipeHandles) {
  Handle readEnd = kInvalidHandle, writeEnd = kInvalidHandle;
  ASSERT_EQ(CreatePipe(&readEnd, &writeEnd), kSuccess);
  EXPECT_EQ(GetFileType(readEnd), FileType::Pipe);
  EXPECT_EQ(GetFileType(writeEnd), FileType::Pipe);
  std::uint32_t done = 0;
  ASSERT_EQ(WriteFile(writeEnd, "ping", 4, &done), kSuccess);
  EXPECT_EQ(done, 4u);
  char buffer[8] = {0};
  ASSERT_EQ(ReadFile(readEnd, buffer, sizeof buffer, &done), kSuccess);
  EXPECT_EQ(std::string(buffer, done), "ping");
  std::int64_t size = 0;
  EXPECT_NE(GetFileSize(readEnd, &size), kSuccess);
  EXPECT_NE(SetFilePointer(readEnd, 0, MoveMethod::Begin, nullptr), kSuccess);
  EXPECT_EQ(CloseHandle(readEnd), kSuccess);
  // Writing to a pipe nobody reads is ERROR_NO_DATA, as Windows reports it.
  EXPECT_EQ(WriteFile(writeEnd, "x", 1, &done), kErrorNoData);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(CloseHandle(writeEnd), kSuccess);
  // -1 is no descriptor on POSIX and INVALID_HANDLE_VALUE on Windows.
  EXPECT_EQ(AdoptNativeHandle(-1), kInvalidHandle);
  if (testsupport::kPosixBackend) {
    // Any negative descriptor is none; on Windows small negative values are the
    // system's pseudo handles, passed through as they are.
    EXPECT_EQ(AdoptNativeHandle(-5), kInvalidHandle);
  }
}

TEST(PlatformStatusTest, QueryPathStatusRules) {
  TempDir dir;
  const bool windows = !testsupport::kPosixBackend;
  const std::u16string file = Wide(dir.WriteFile("f.txt", "abcd"));
  const std::u16string sub = Wide(dir.MakeDir("sub"));
  struct Case {
    std::u16string path;
    bool found, directory;
  };
  const std::vector<Case> cases = {
      {file, true, false},
      {sub, true, true},
      {sub + u"\\", false, false},
      {sub + u"/", false, false},
      {u"/", true, true},
      {u"\\", true, true},
      {u"//", false, false},
      {u"C:", false, false},
      // A drive root names a folder on Windows only.
      {u"C:\\", windows, windows},
      {file + u"*", false, false},
      {Wide(dir.path() / "?"), false, false},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    PathStatus status;
    EXPECT_EQ(QueryPathStatus(c.path, &status), c.found);
    if (c.found) {
      EXPECT_EQ(status.isDirectory, c.directory);
    }
  }
  PathStatus status;
  ASSERT_TRUE(QueryPathStatus(file, &status));
  EXPECT_EQ(status.size, 4);
}

TEST(PlatformStatusTest, AttributeData) {
  TempDir dir;
  const std::u16string file = Wide(dir.WriteFile("f.txt", "abcd"));
  const std::u16string sub = Wide(dir.MakeDir("sub"));
  std::error_code linkError;
  std::filesystem::create_directory_symlink(dir / "sub", dir / "sublink", linkError);
  // MinGW's run-time library under Wine cannot make links; POSIX always can.
  if (testsupport::kPosixBackend) {
    ASSERT_FALSE(linkError) << linkError.message();
  }
  AttributeData data;
  ASSERT_EQ(GetAttributeData(file, &data), kSuccess);
  EXPECT_EQ(data.size, 4u);
  EXPECT_EQ(data.attributes & kAttributeDirectory, 0u);
  // File times: 100 ns units since 1601; the file was written moments ago.
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::int64_t writtenSeconds = static_cast<std::int64_t>(data.lastWriteTime / 10000000) - 11644473600LL;
  EXPECT_LE(std::llabs(writtenSeconds - now), 120);
  EXPECT_NE(data.creationTime, 0u);
  ASSERT_EQ(GetAttributeData(sub, &data), kSuccess);
  EXPECT_NE(data.attributes & kAttributeDirectory, 0u);
  EXPECT_EQ(data.attributes & kAttributeReparsePoint, 0u);
  if (!linkError) {
    ASSERT_EQ(GetAttributeData(Wide(dir.path() / "sublink"), &data), kSuccess);
    EXPECT_NE(data.attributes & kAttributeReparsePoint, 0u);
  }
  EXPECT_EQ(GetAttributeData(Wide(dir.path() / "none"), &data), kErrorFileNotFound);
  EXPECT_EQ(GetAttributeData(Wide(dir.path() / "no" / "none"), &data), kErrorPathNotFound);
}

TEST(PlatformFileSystemTest, DeleteCreateAndRemove) {
  TempDir dir;
  const std::u16string file = Wide(dir.WriteFile("f.txt", "x"));
  const std::u16string sub = Wide(dir.path() / "sub");
  EXPECT_EQ(CreateDirectory(sub), kSuccess);
  EXPECT_EQ(CreateDirectory(sub), kErrorAlreadyExists);
  EXPECT_EQ(CreateDirectory(file), kErrorAlreadyExists);
  EXPECT_EQ(CreateDirectory(Wide(dir.path() / "a" / "b")), kErrorPathNotFound);
  dir.WriteFile("sub/inner", "x");
  EXPECT_EQ(RemoveDirectory(sub), kErrorDirNotEmpty);
  EXPECT_EQ(DeleteFile(sub), kErrorAccessDenied);
  EXPECT_EQ(RemoveDirectory(file), kErrorDirectory);
  EXPECT_EQ(DeleteFile(Wide(dir.path() / "sub" / "inner")), kSuccess);
  EXPECT_EQ(RemoveDirectory(sub + u"\\"), kSuccess);
  EXPECT_EQ(RemoveDirectory(sub), kErrorFileNotFound);
  EXPECT_EQ(DeleteFile(file), kSuccess);
  EXPECT_EQ(DeleteFile(file), kErrorFileNotFound);
  EXPECT_EQ(DeleteFile(Wide(dir.path() / "no" / "f")), kErrorPathNotFound);

  // A link to a directory is removed as a link; its target stays.
  const std::filesystem::path target = dir.MakeDir("target");
  dir.WriteFile("target/kept", "x");
  std::error_code linkError;
  std::filesystem::create_directory_symlink(target, dir / "link", linkError);
  if (linkError) {
    // MinGW's run-time library under Wine cannot make links; POSIX always can.
    EXPECT_FALSE(testsupport::kPosixBackend) << linkError.message();
    return;
  }
  EXPECT_EQ(RemoveDirectory(Wide(dir.path() / "link")), kSuccess);
  EXPECT_TRUE(std::filesystem::exists(target / "kept"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link"));
}

// A writer's temporary is held from its creation to its rename; another run
// deletes only one that nobody holds, and never a folder.
TEST(PlatformHoldTest, OnlyAFileThatNobodyHoldsIsDeletedAsAbandoned) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("t.part", "x"));
  Handle handle = kInvalidHandle;
  ASSERT_EQ(OpenFile(path, kGenericWrite, kShareRead, Disposition::OpenExisting, kAttributeNormal, &handle), kSuccess);
  Handle hold = kInvalidHandle;
  ASSERT_EQ(HoldFile(handle, path, &hold), kSuccess);
  EXPECT_EQ(DeleteAbandonedFile(path), kErrorSharingViolation);
  if (testsupport::kPosixBackend) {
    // The hold outlives the writer's handle, which is closed before the rename.
    ASSERT_EQ(CloseHandle(handle), kSuccess);
    EXPECT_EQ(DeleteAbandonedFile(path), kErrorSharingViolation);
    ASSERT_EQ(CloseHandle(hold), kSuccess);
  } else {
    EXPECT_EQ(hold, kInvalidHandle);
    ASSERT_EQ(CloseHandle(handle), kSuccess);
  }
  EXPECT_EQ(DeleteAbandonedFile(path), kSuccess);
  EXPECT_FALSE(std::filesystem::exists(dir / "t.part"));
  EXPECT_EQ(DeleteAbandonedFile(path), kErrorFileNotFound);
  EXPECT_EQ(DeleteAbandonedFile(Wide(dir.MakeDir("folder"))), kErrorAccessDenied);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  if (!testsupport::kPosixBackend) return;

  // A named temporary taken for a leftover between its creation and its hold is given up.
  const std::u16string taken = Wide(dir.path() / "taken.part");
  ASSERT_EQ(
      OpenFile(taken, kGenericWrite, kShareRead | kShareWrite | 4, Disposition::CreateNew, kAttributeNormal, &handle),
      kSuccess);
  EXPECT_EQ(DeleteAbandonedFile(taken), kSuccess);
  hold = 0;
  EXPECT_EQ(HoldFile(handle, taken, &hold), kErrorFileNotFound);
  EXPECT_EQ(hold, kInvalidHandle);
  EXPECT_EQ(CloseHandle(handle), kSuccess);
}

std::vector<std::u16string> FindAll(const std::u16string& pattern, ErrorCode* first) {
  std::vector<std::u16string> names;
  FindEntry entry;
  const FindHandle search = FindFirst(pattern, &entry, first);
  if (search == kInvalidFindHandle) return names;
  ErrorCode error = kSuccess;
  do {
    names.push_back(entry.name);
  } while (FindNext(search, &entry, &error));
  EXPECT_EQ(error, kErrorNoMoreFiles);
  FindClose(search);
  return names;
}

TEST(PlatformFindTest, WildcardsAndDots) {
  TempDir dir;
  for (const char* name : {"abc", "a.txt", "b.TXT", "ac", "noext", "\xF0\x9F\x98\x80x"}) dir.WriteFile(name, "x");
  dir.MakeDir("d.dir");
  const std::u16string base = Wide(dir.path());
  using Names = std::vector<std::u16string>;
  struct Case {
    std::u16string pattern;
    Names names;
    // Where Windows matches otherwise: without regard to case, and '?' as one
    // UTF-16 unit (half of a surrogate pair).
    std::optional<Names> onWindows = std::nullopt;
  };
  const std::vector<Case> cases = {
      {u"*", {u".", u"..", u"a.txt", u"abc", u"ac", u"b.TXT", u"d.dir", u"noext", u"\U0001F600x"}},
      {u"*.*", {u".", u"..", u"a.txt", u"abc", u"ac", u"b.TXT", u"d.dir", u"noext", u"\U0001F600x"}},
      {u"*.txt", {u"a.txt"}, Names{u"a.txt", u"b.TXT"}},  // case-sensitive on POSIX
      {u"a?c", {u"abc"}},
      {u"a*c", {u"abc", u"ac"}},
      {u"*b*", {u"abc", u"b.TXT"}},
      {u"a**", {u"a.txt", u"abc", u"ac"}},
      {u"*t*x*", {u"a.txt"}, Names{u"a.txt", u"b.TXT"}},  // "noext" has its x before its t
      {u"*.TXT", {u"b.TXT"}, Names{u"a.txt", u"b.TXT"}},
      {u"?x", {u"\U0001F600x"}, Names{}},  // on POSIX '?' takes a whole surrogate pair
      {u"??x", {}, Names{u"\U0001F600x"}},
      {u"abc", {u"abc"}},
      {u"noext.*", {u"noext"}},
      {u"d.*", {u"d.dir"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.pattern));
    ErrorCode error = 99;
    const Names& wanted = !testsupport::kPosixBackend && c.onWindows ? *c.onWindows : c.names;
    std::vector<std::u16string> names = FindAll(base + u"\\" + c.pattern, &error);
    EXPECT_EQ(error, wanted.empty() ? kErrorFileNotFound : kSuccess);
    // "." and ".." come first, as on Windows; the rest in the system's order.
    if (names.size() >= 2 && names[0] == u".") {
      EXPECT_EQ(names[1], u"..");
    }
    std::sort(names.begin(), names.end());
    std::vector<std::u16string> expected = wanted;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }
  FindEntry entry;
  ErrorCode error = kSuccess;
  EXPECT_EQ(FindFirst(base + u"\\zz*", &entry, &error), kInvalidFindHandle);
  EXPECT_EQ(error, kErrorFileNotFound);
  EXPECT_EQ(FindFirst(base + u"\\missing\\*", &entry, &error), kInvalidFindHandle);
  EXPECT_EQ(error, kErrorPathNotFound);
  const FindHandle search = FindFirst(base + u"\\d.dir", &entry, &error);
  ASSERT_NE(search, kInvalidFindHandle);
  EXPECT_EQ(entry.name, u"d.dir");
  EXPECT_NE(entry.attributes & kAttributeDirectory, 0u);
  FindClose(search);
  EXPECT_FALSE(FindNext(search, &entry, &error));  // a closed search is gone
  EXPECT_EQ(error, kErrorInvalidHandle);
}

TEST(PlatformTempTest, TemporaryPathAndFiles) {
  const std::u16string temp = GetTempPath(259);
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), u'\\');
  EXPECT_EQ(temp.find(u'/'), std::u16string::npos);
  EXPECT_EQ(GetTempPath(static_cast<std::uint32_t>(temp.size())), u"");  // no room for the terminator

  TempDir dir;
  const std::u16string base = Wide(dir.path());
  std::vector<std::u16string> names;
  for (int i = 0; i < 20; ++i) {
    std::u16string name;
    ASSERT_EQ(GetTempFileName(base, u"tmpx", &name), kSuccess);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  for (const std::u16string& name : names) {
    const std::u16string leaf = name.substr(base.size() + 1);
    ASSERT_GE(leaf.size(), 8u) << Narrow(leaf);
    EXPECT_EQ(leaf.substr(0, 3), u"tmp");  // at most three characters of the prefix
    EXPECT_EQ(leaf.substr(leaf.size() - 4), u".tmp");
    // The unique number in hexadecimal: four digits from the POSIX backend; Windows
    // writes it without leading zeros.
    const std::u16string digits = leaf.substr(3, leaf.size() - 7);
    if (testsupport::kPosixBackend) {
      EXPECT_EQ(digits.size(), 4u) << Narrow(leaf);
    } else {
      EXPECT_LE(digits.size(), 4u) << Narrow(leaf);
    }
    EXPECT_EQ(digits.find_first_not_of(u"0123456789abcdefABCDEF"), std::u16string::npos) << Narrow(leaf);
    EXPECT_EQ(std::filesystem::file_size(dir / Narrow(leaf)), 0u);
  }
  std::u16string name;
  EXPECT_EQ(GetTempFileName(base + u"/missing", u"tmp", &name), kErrorDirectory);
}

TEST(PlatformSystemTest, CurrentDirectoryClockAndZone) {
  const std::u16string current = GetCurrentDirectory();
  ASSERT_FALSE(current.empty());
  if (testsupport::kPosixBackend) {
    EXPECT_EQ(current[0], u'\\');  // "/home/u" as "\home\u"
  } else {
    ASSERT_GE(current.size(), 3u);
    EXPECT_EQ(current.substr(1, 2), u":\\");
  }
  EXPECT_EQ(current.find(u'/'), std::u16string::npos);
  EXPECT_EQ(Narrow(current).size(), std::filesystem::current_path().u8string().size());

  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const std::uint64_t fileTime = GetSystemTimeAsFileTime();
  const std::int64_t fileMicros = static_cast<std::int64_t>(fileTime / 10) - 11644473600000000LL;
  EXPECT_LE(std::llabs(fileMicros - now), 5000000);

  // Zone offsets lie within a day and are whole minutes.
  for (const std::uint64_t at : {fileTime, std::uint64_t{116444736000000000}, std::uint64_t{0}}) {
    const std::int64_t offset = LocalOffsetAt(at);
    EXPECT_LE(std::llabs(offset), 24LL * 3600 * 10000000);
    EXPECT_EQ(offset % (60LL * 10000000), 0);
  }
}

struct TextCase {
  const char* name;
  std::string utf8;
  std::u16string wide;
  // False where only the number of replacement characters is the system's own
  // choice (Windows releases and Wine differ): there a Windows build checks that
  // the result is replacement characters only, never a lone surrogate.
  bool exactOnWindows = true;
};

TEST(PlatformTextTest, Utf8ToUtf16) {
  const std::vector<TextCase> cases = {
      {"ascii", "VIDEO_TS.IFO", u"VIDEO_TS.IFO"},
      {"two bytes", "\xC3\x89t\xC3\xA9", u"\u00C9t\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"truncated sequence", "\xE2\x82", u"\uFFFD"},
      {"truncated then ascii", "\xE2\x82x", u"\uFFFDx"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"invalid lead", "\xFF", u"\uFFFD"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int length = MultiByteToWide(kCodePageUtf8, c.utf8.data(), static_cast<int>(c.utf8.size()), nullptr, 0);
    const bool exact = testsupport::kPosixBackend || c.exactOnWindows;
    if (exact) {
      ASSERT_EQ(length, static_cast<int>(c.wide.size()));
    } else {
      ASSERT_GE(length, 1);
      ASSERT_LE(length, static_cast<int>(c.utf8.size()));
    }
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    EXPECT_EQ(MultiByteToWide(kCodePageUtf8, c.utf8.data(), static_cast<int>(c.utf8.size()), &out[0], length), length);
    if (exact) {
      EXPECT_EQ(out, c.wide);
    } else {
      EXPECT_EQ(out, std::u16string(out.size(), u'\uFFFD'));
    }
  }
  // -1 converts the terminator too; a buffer too small gets nothing.
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, "ab", -1, nullptr, 0), 3);
  char16_t small[2] = {u'x', u'x'};
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, "abc", 3, small, 2), 0);
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, "", 0, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWide(12345, "a", 1, nullptr, 0), 0);
}

TEST(PlatformTextTest, Utf16ToUtf8AndOtherCodePages) {
  const std::vector<TextCase> cases = {
      {"ascii", "VIDEO_TS.IFO", u"VIDEO_TS.IFO"},
      {"accented capital", "\xC3\x89", u"\u00C9"},
      {"pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone high surrogate",
       "\xEF\xBF\xBD"
       "a",
       u"\xD800"
       u"a"},
      {"lone low surrogate", "a\xEF\xBF\xBD", u"a\xDC00"},
      {"reversed pair", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDC00\xD800"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.wide.size());
    const int length = WideToMultiByte(kCodePageUtf8, c.wide.data(), n, nullptr, 0);
    ASSERT_EQ(length, static_cast<int>(c.utf8.size()));
    std::string out(static_cast<std::size_t>(length), '\0');
    EXPECT_EQ(WideToMultiByte(kCodePageUtf8, c.wide.data(), n, &out[0], length), length);
    EXPECT_EQ(out, c.utf8);
  }
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, u"ab", -1, nullptr, 0), 3);

  // ISO 8859-1 maps bytes to the first 256 code points; ASCII only the first 128.
  char16_t wide[4] = {0};
  EXPECT_EQ(MultiByteToWide(28591,
                            "\xE9"
                            "A",
                            2, wide, 4),
            2);
  EXPECT_EQ(wide[0], u'\u00E9');
  EXPECT_EQ(MultiByteToWide(20127,
                            "\xE9"
                            "A",
                            2, wide, 4),
            2);
  // Windows' table for code page 20127 drops the high bit of a byte above 0x7F
  // (0xE9 reads as 'i'); the POSIX backend has no such table and replaces it.
  EXPECT_EQ(wide[0], testsupport::kPosixBackend ? u'\uFFFD' : u'i');
  EXPECT_EQ(wide[1], u'A');
  char narrow[4] = {0};
  EXPECT_EQ(WideToMultiByte(28591, u"\u00E9\u20AC", 2, narrow, 4), 2);
  EXPECT_EQ(std::string(narrow, 2), "\xE9?");
  if (testsupport::kPosixBackend) {
    const CodePage ansi = AnsiCodePage();
    EXPECT_TRUE(ansi == kCodePageUtf8 || ansi == 28591 || ansi == 20127);
  }
}

TEST(PlatformTextTest, CaseMapping) {
  EXPECT_EQ(ToUpperWide(u'a'), u'A');
  EXPECT_EQ(ToUpperWide(u'1'), u'1');
  EXPECT_EQ(ToUpperWide(u'\xD83D'), u'\xD83D');
  EXPECT_EQ(ToUpperNarrow('z'), 'Z');
  EXPECT_EQ(ToUpperNarrow('\xE9'), '\xE9');
}

}  // namespace
