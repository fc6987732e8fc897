// The path rules and the Win32 backend meeting a real Windows file system, with
// drive letters (under Wine the current directory lies on drive Z:). Elsewhere
// the WindowsPaths tests skip: drive-letter paths name nothing on POSIX.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "io/Directory.h"
#include "io/File.h"
#include "io/Path.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

using quarn::io::Directory;
using quarn::io::File;
using quarn::io::Path;
using testsupport::Narrow;

constexpr bool kTargetWindows = VIDEODVD_TARGET_WINDOWS;

#define SKIP_UNLESS_WINDOWS()                                                        \
  do {                                                                               \
    if (!kTargetWindows) GTEST_SKIP() << "drive-letter paths exist only on Windows"; \
  } while (false)

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "X:\" of the current directory.
std::u16string CurrentDriveRoot() { return Path::GetCurrentDirectory().substr(0, 3); }

TEST(WindowsPaths, CurrentDirectoryIsAnAbsoluteDrivePath) {
  SKIP_UNLESS_WINDOWS();
  const std::u16string cwd = Path::GetCurrentDirectory();
  ASSERT_GE(cwd.size(), 3u) << Narrow(cwd);
  EXPECT_TRUE(IsDriveLetter(cwd[0])) << Narrow(cwd);
  EXPECT_EQ(cwd.substr(1, 2), u":\\") << Narrow(cwd);
  // A drive root keeps its backslash; any other directory has none at its end.
  if (cwd.size() > 3) {
    EXPECT_NE(cwd.back(), u'\\') << Narrow(cwd);
  }
  EXPECT_EQ(cwd.find(u'/'), std::u16string::npos) << Narrow(cwd);
  EXPECT_TRUE(Directory::Exists(cwd)) << Narrow(cwd);
}

TEST(WindowsPaths, GetFullPathCompletesAgainstTheRealCurrentDirectory) {
  SKIP_UNLESS_WINDOWS();
  const std::u16string cwd = Path::GetCurrentDirectory();
  const std::u16string root = CurrentDriveRoot();
  const std::u16string drive = cwd.substr(0, 2);
  const std::u16string below = cwd.size() > 3 ? cwd + u"\\" : cwd;  // the folder with one separator
  struct Case {
    std::u16string path;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"file.txt", below + u"file.txt"},
      {u"a\\.\\b\\..\\c", below + u"a\\c"},
      {u"a/b//c", below + u"a\\b\\c"},
      {u"\\top\\x", root + u"top\\x"},  // rooted without a drive: the current drive
      {drive, cwd},                     // the current drive alone: the current directory
      {drive + u"x", below + u"x"},
      {root + u"..\\..", root},  // ".." never climbs above the drive root
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Path::GetFullPath(c.path), c.expected) << Narrow(c.path);
  }
  // The folder the current directory names, reached through "..": the system agrees.
  if (cwd.size() > 3) {
    const std::u16string parent = Path::GetFullPath(u"..");
    EXPECT_EQ(cwd.rfind(u'\\') == 2 ? root : cwd.substr(0, cwd.rfind(u'\\')), parent);
    EXPECT_TRUE(Directory::Exists(parent)) << Narrow(parent);
  }
}

TEST(WindowsPaths, DriveRootsAreDirectoriesAndBareDrivesAreNothing) {
  SKIP_UNLESS_WINDOWS();
  const std::u16string root = CurrentDriveRoot();
  const std::u16string cwd = Path::GetCurrentDirectory();
  EXPECT_TRUE(Directory::Exists(root)) << Narrow(root);
  EXPECT_TRUE(Directory::Exists(root.substr(0, 2) + u"/"));
  EXPECT_FALSE(File::Exists(root));
  // A bare drive, a wildcard and a final separator after an ordinary folder are
  // refused by the status query, whatever the disk holds.
  EXPECT_FALSE(Directory::Exists(root.substr(0, 2)));
  EXPECT_FALSE(Directory::Exists(root + u"*"));
  EXPECT_FALSE(Directory::Exists(root + u"?"));
  if (cwd.size() > 3) {
    EXPECT_FALSE(Directory::Exists(cwd + u"\\"));
    EXPECT_FALSE(Directory::Exists(cwd + u"/"));
  }
}

TEST(WindowsPaths, WineDriveZIsADirectory) {
  SKIP_UNLESS_WINDOWS();
  // Wine's standard prefix maps the host's root folder to Z:, where the build and
  // its current directory lie; Windows itself usually has no such drive.
  if (CurrentDriveRoot() != u"Z:\\") GTEST_SKIP() << "the current directory is not on drive Z:";
  EXPECT_TRUE(Directory::Exists(u"Z:\\"));
  EXPECT_TRUE(Directory::Exists(u"Z:/"));
  EXPECT_FALSE(Directory::Exists(u"Z:"));
  EXPECT_FALSE(File::Exists(u"Z:\\"));
  // Completed against the real current directory on Z:, a path keeps its drive...
  const std::u16string cwd = Path::GetCurrentDirectory();
  EXPECT_EQ(Path::GetFullPath(u"Z:"), cwd);
  EXPECT_EQ(Path::GetFullPath(u"Z:\\work\\..\\"), u"Z:\\");
  EXPECT_EQ(Path::GetFullPath(u"\\x\\y"), u"Z:\\x\\y");
  // ...but a bare root is canonical as it is: no drive is added to it.
  EXPECT_EQ(Path::GetFullPath(u"\\"), u"\\");
  EXPECT_EQ(Path::GetFullPath(u"/"), u"\\");
  EXPECT_TRUE(Directory::Exists(Path::GetFullPath(u"\\x\\..")));
}

// A path's last name that the system takes for a device's, or whose final dot
// or space it drops, is reported as such, whatever is there: no file is written
// under a name that names something else. The extended form keeps every name.
TEST(WindowsPaths, DestinationsWhoseLastNameTheSystemWouldNotKeep) {
  SKIP_UNLESS_WINDOWS();
  namespace p = quarn::platform;
  testsupport::TempDir temp;
  const std::u16string folder = testsupport::Wide(temp.path());
  temp.WriteFile("out.iso", "an image already there");
  struct Case {
    std::u16string path;
    p::ErrorCode code;
    p::EntryKind kind;  // when the code is kSuccess
  };
  const Case cases[] = {
      {u"NUL", p::kSuccess, p::EntryKind::DeviceName},
      {u"CON", p::kSuccess, p::EntryKind::DeviceName},
      {u"com1", p::kSuccess, p::EntryKind::DeviceName},
      {folder + u"\\AUX", p::kSuccess, p::EntryKind::DeviceName},  // in every folder
      {u"\\\\.\\NUL", p::kSuccess, p::EntryKind::DeviceName},
      {folder + u"\\out.iso.", p::kSuccess, p::EntryKind::DroppedEnding},  // "out.iso" is there
      {folder + u"\\out.iso ", p::kSuccess, p::EntryKind::DroppedEnding},
      {folder + u"\\new. .", p::kSuccess, p::EntryKind::DroppedEnding},
      {folder + u"\\out.iso", p::kSuccess, p::EntryKind::File},
      {folder + u"\\.", p::kSuccess, p::EntryKind::Directory},
      {u"\\\\?\\" + folder + u"\\NUL", p::kErrorFileNotFound, p::EntryKind::Other},
      {u"\\\\?\\" + folder + u"\\out.iso.", p::kErrorFileNotFound, p::EntryKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    p::EntryStatus status;
    ASSERT_EQ(p::QueryEntryStatus(c.path, &status), c.code);
    if (c.code == p::kSuccess) {
      EXPECT_EQ(status.kind, c.kind);
    }
  }
}

TEST(WindowsPaths, TempFilesLiveInTheTemporaryFolderOfADrive) {
  SKIP_UNLESS_WINDOWS();
  const std::u16string temp = Path::GetTempPath();
  ASSERT_GE(temp.size(), 3u);
  EXPECT_TRUE(IsDriveLetter(temp[0]) || temp[0] == u'\\') << Narrow(temp);
  EXPECT_EQ(temp.back(), u'\\') << Narrow(temp);
  const std::u16string name = Path::GetTempFileName();
  EXPECT_EQ(name.substr(0, temp.size()), temp) << Narrow(name);
  EXPECT_EQ(name.substr(temp.size(), 3), u"tmp") << Narrow(name);
  EXPECT_EQ(name.substr(name.size() - 4), u".tmp") << Narrow(name);
  EXPECT_TRUE(File::Exists(name)) << Narrow(name);
  quarn::platform::AttributeData data;
  EXPECT_EQ(quarn::platform::GetAttributeData(name, &data), quarn::platform::kSuccess);
  EXPECT_EQ(data.size, 0u);
  File::Delete(name);
  EXPECT_FALSE(File::Exists(name));
}

// What both backends promise alike: the same suite checks the Win32 one under
// Wine and the POSIX one natively.

TEST(BackendContract, SystemErrorTextEndsWithTheWindowsLineBreak) {
  // The wording is the system's own (Wine's differs from Windows', POSIX gives
  // its errno texts); the ending is the line break of the Windows message table.
  for (quarn::platform::ErrorCode code : {quarn::platform::kErrorFileNotFound, quarn::platform::kErrorAccessDenied,
                                          quarn::platform::kErrorSharingViolation}) {
    const std::u16string text = quarn::platform::SystemErrorText(code);
    ASSERT_GE(text.size(), 3u) << code;
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n") << code << ": " << Narrow(text);
    EXPECT_NE(text[0], u'\r') << code;
  }
  // A code the message table has no text for (on POSIX the application bit
  // carries an errno, which always has a text).
  if (kTargetWindows) {
    EXPECT_EQ(quarn::platform::SystemErrorText(0x2fffffffu), u"");
  }
}

TEST(BackendContract, ShareModesHoldBetweenHandles) {
  // Enforced by the system on Windows, by the backend within the process on POSIX.
  namespace p = quarn::platform;
  testsupport::TempDir temp;
  const std::u16string file = testsupport::Wide(temp.WriteFile("shared.bin", "abc"));
  p::Handle reader = p::kInvalidHandle;
  ASSERT_EQ(
      p::OpenFile(file, p::kGenericRead, p::kShareRead, p::Disposition::OpenExisting, p::kAttributeNormal, &reader),
      p::kSuccess);
  p::Handle writer = p::kInvalidHandle;
  EXPECT_EQ(
      p::OpenFile(file, p::kGenericWrite, p::kShareRead, p::Disposition::OpenExisting, p::kAttributeNormal, &writer),
      p::kErrorSharingViolation);
  EXPECT_EQ(writer, p::kInvalidHandle);
  p::Handle second = p::kInvalidHandle;
  ASSERT_EQ(
      p::OpenFile(file, p::kGenericRead, p::kShareRead, p::Disposition::OpenExisting, p::kAttributeNormal, &second),
      p::kSuccess);
  EXPECT_EQ(p::CloseHandle(second), p::kSuccess);
  EXPECT_EQ(p::CloseHandle(reader), p::kSuccess);
  // Once the reader is gone, the writer gets in.
  ASSERT_EQ(
      p::OpenFile(file, p::kGenericWrite, p::kShareRead, p::Disposition::OpenExisting, p::kAttributeNormal, &writer),
      p::kSuccess);
  EXPECT_EQ(p::CloseHandle(writer), p::kSuccess);
}

// The ordinary form of a Windows path reaches MAX_PATH units at most; every
// operation must take a folder far deeper, as POSIX takes it.
TEST(BackendContract, EveryOperationReachesAFolderBeyondMaxPath) {
  namespace p = quarn::platform;
  testsupport::TempDir temp;
  std::u16string folder = testsupport::Wide(temp.path());
  std::vector<std::u16string> levels;
  for (char16_t level = u'a'; level < u'a' + 12; ++level) {
    folder += u"\\level-" + std::u16string(17, level);
    ASSERT_EQ(p::CreateDirectory(folder), p::kSuccess) << Narrow(folder);
    levels.push_back(folder);
  }
  ASSERT_GT(folder.size(), 300u);
  const std::u16string file = folder + u"\\file.bin";
  p::Handle handle = p::kInvalidHandle;
  ASSERT_EQ(p::OpenFile(file, p::kGenericWrite, p::kShareRead, p::Disposition::CreateNew, p::kAttributeNormal, &handle),
            p::kSuccess);
  std::uint32_t done = 0;
  EXPECT_EQ(p::WriteFile(handle, "abc", 3, &done), p::kSuccess);
  EXPECT_EQ(p::CloseHandle(handle), p::kSuccess);

  p::FileStatus status;
  ASSERT_EQ(p::QueryFileStatus(file, &status), p::kSuccess);
  EXPECT_EQ(status.kind, p::FileKind::File);
  EXPECT_EQ(status.size, 3);
  p::PathStatus pathStatus;
  EXPECT_TRUE(p::QueryPathStatus(folder, &pathStatus) && pathStatus.isDirectory);
  EXPECT_TRUE(p::QueryPathStatus(file, &pathStatus) && !pathStatus.isDirectory && pathStatus.size == 3);
  p::AttributeData data;
  EXPECT_EQ(p::GetAttributeData(file, &data), p::kSuccess);
  EXPECT_EQ(data.size, 3u);
  p::EntryStatus entry;
  EXPECT_EQ(p::QueryEntryStatus(file, &entry), p::kSuccess);
  EXPECT_EQ(entry.kind, p::EntryKind::File);
  std::vector<p::DirectoryEntry> entries;
  ASSERT_EQ(p::ListDirectory(folder, &entries), p::kSuccess);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"file.bin");
  p::FileStatus listed;
  EXPECT_EQ(p::QueryFileStatus(entries[0].path, &listed), p::kSuccess);
  EXPECT_EQ(listed.identity, status.identity);
  // The path with every link resolved: the same file, in the form AbsolutePath gives.
  std::u16string resolved;
  ASSERT_EQ(p::ResolvedPath(file, &resolved), p::kSuccess);
  EXPECT_GT(resolved.size(), 300u);
  EXPECT_EQ(resolved.rfind(u"\\\\?\\", 0), std::u16string::npos) << Narrow(resolved);
  p::FileStatus reached;
  EXPECT_EQ(p::QueryFileStatus(resolved, &reached), p::kSuccess);
  EXPECT_EQ(reached.identity, status.identity);

  const std::u16string renamed = folder + u"\\renamed.bin";
  EXPECT_EQ(p::RenameReplacing(file, renamed), p::kSuccess);
  EXPECT_EQ(p::DeleteFile(renamed), p::kSuccess);
  // Deepest first; the temporary folder's own removal takes the ordinary form,
  // which does not reach this deep on Windows.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    EXPECT_EQ(p::RemoveDirectory(*level), p::kSuccess) << Narrow(*level);
  }
  EXPECT_FALSE(p::QueryPathStatus(folder, &pathStatus));
}

// Names that the ordinary form of a Windows path takes for a device's (CON,
// nul.txt) or cuts short (a final dot or space) are names like any other on
// POSIX, and on Windows a file may bear them (made in the extended form, or
// on a share that another system writes): each listed entry's path reaches
// that very file.
TEST(BackendContract, ListedPathsReachFilesThatWindowsRulesWouldNameOtherwise) {
  namespace p = quarn::platform;
  testsupport::TempDir temp;
  const std::u16string folder = testsupport::Wide(temp.MakeDir("d"));
  // On Windows the extended form keeps the names; POSIX takes them as they are.
  const std::u16string prefix = kTargetWindows ? u"\\\\?\\" + folder + u"\\" : folder + u"/";
  const std::u16string names[] = {u"CON", u"NUL", u"AUX", u"COM1", u"nul.txt", u"a.", u"b ", u"c. ."};
  for (const std::u16string& name : names) {
    p::Handle handle = p::kInvalidHandle;
    ASSERT_EQ(p::OpenFile(prefix + name, p::kGenericWrite, p::kShareRead, p::Disposition::CreateNew,
                          p::kAttributeNormal, &handle),
              p::kSuccess)
        << Narrow(name);
    const std::string bytes = "the bytes of " + Narrow(name);
    std::uint32_t done = 0;
    EXPECT_EQ(p::WriteFile(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done), p::kSuccess);
    EXPECT_EQ(p::CloseHandle(handle), p::kSuccess);
  }
  ASSERT_EQ(p::CreateDirectory(prefix + u"sub."), p::kSuccess);
  p::Handle inner = p::kInvalidHandle;
  ASSERT_EQ(p::OpenFile(prefix + u"sub." + (kTargetWindows ? u"\\" : u"/") + u"PRN", p::kGenericWrite, p::kShareRead,
                        p::Disposition::CreateNew, p::kAttributeNormal, &inner),
            p::kSuccess);
  EXPECT_EQ(p::CloseHandle(inner), p::kSuccess);

  std::vector<p::DirectoryEntry> entries;
  ASSERT_EQ(p::ListDirectory(folder, &entries), p::kSuccess);
  ASSERT_EQ(entries.size(), std::size(names) + 1);
  // Each entry reaches its own file or folder, and no device: a device is never read.
  const auto check = [](const p::DirectoryEntry& entry) {
    p::FileStatus status;
    ASSERT_EQ(p::QueryFileStatus(entry.path, &status), p::kSuccess);
    if (entry.name == u"sub.") {
      ASSERT_EQ(status.kind, p::FileKind::Directory);
      std::vector<p::DirectoryEntry> below;
      ASSERT_EQ(p::ListDirectory(entry.path, &below), p::kSuccess);
      ASSERT_EQ(below.size(), 1u);
      EXPECT_EQ(below[0].name, u"PRN");
      p::FileStatus prn;
      EXPECT_EQ(p::QueryFileStatus(below[0].path, &prn), p::kSuccess);
      EXPECT_EQ(prn.kind, p::FileKind::File);
      EXPECT_EQ(p::DeleteFile(below[0].path), p::kSuccess);
      EXPECT_EQ(p::RemoveDirectory(entry.path), p::kSuccess);
      return;
    }
    const std::string want = "the bytes of " + Narrow(entry.name);
    ASSERT_EQ(status.kind, p::FileKind::File);
    EXPECT_EQ(status.size, static_cast<std::int64_t>(want.size()));
    p::PathStatus pathStatus;
    EXPECT_TRUE(p::QueryPathStatus(entry.path, &pathStatus) && pathStatus.size == status.size);
    p::Handle handle = p::kInvalidHandle;
    ASSERT_EQ(p::OpenFile(entry.path, p::kGenericRead, p::kShareRead, p::Disposition::OpenExisting, p::kAttributeNormal,
                          &handle),
              p::kSuccess);
    std::string got(64, '\0');
    std::uint32_t read = 0;
    EXPECT_EQ(p::ReadFile(handle, &got[0], static_cast<std::uint32_t>(got.size()), &read), p::kSuccess);
    EXPECT_EQ(p::CloseHandle(handle), p::kSuccess);
    got.resize(read);
    EXPECT_EQ(got, want);
    EXPECT_EQ(p::DeleteFile(entry.path), p::kSuccess);
  };
  for (const p::DirectoryEntry& entry : entries) {
    SCOPED_TRACE(Narrow(entry.path));
    check(entry);
  }
  entries.clear();
  EXPECT_EQ(p::ListDirectory(folder, &entries), p::kSuccess);
  EXPECT_TRUE(entries.empty());
  // Whatever a failure above left: the temporary folder's own removal takes
  // the ordinary form, which does not reach these names on Windows.
  for (const std::u16string& name : names) static_cast<void>(p::DeleteFile(prefix + name));
  static_cast<void>(p::DeleteFile(prefix + u"sub." + (kTargetWindows ? u"\\" : u"/") + u"PRN"));
  static_cast<void>(p::RemoveDirectory(prefix + u"sub."));
}

TEST(BackendContract, PathsWithAZeroUnitAreRefusedNotCut) {
  namespace p = quarn::platform;
  testsupport::TempDir temp;
  const std::u16string file = testsupport::Wide(temp.WriteFile("keep.bin", "abc"));
  const std::u16string cut = file + std::u16string(1, u'\0') + u".other";
  // Handed to the system as is, the name would stop at the zero and name `file`.
  EXPECT_EQ(p::DeleteFile(cut), p::kErrorInvalidName);
  p::Handle handle = p::kInvalidHandle;
  EXPECT_EQ(
      p::OpenFile(cut, p::kGenericRead, p::kShareRead, p::Disposition::OpenExisting, p::kAttributeNormal, &handle),
      p::kErrorInvalidName);
  p::PathStatus status;
  EXPECT_FALSE(p::QueryPathStatus(cut, &status));
  EXPECT_TRUE(File::Exists(file));
}

}  // namespace
