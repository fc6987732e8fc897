// The operations a folder walk and an image commit need: RenameReplacing,
// AbsolutePath, ListDirectory and QueryFileStatus, against real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "io/Expect.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

using namespace quarn::platform;
using testsupport::Narrow;
using testsupport::TempDir;
using testsupport::Wide;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes a symbolic link; false where the system refuses (Windows without the right).
bool Link(const fs::path& target, const fs::path& link, bool directory) {
  std::error_code error;
  if (directory) {
    fs::create_directory_symlink(target, link, error);
  } else {
    fs::create_symlink(target, link, error);
  }
  return !error;
}

TEST(PlatformRenameTest, ReplacesInOneStepAndReportsTheSystemsCode) {
  struct Case {
    const char* label;
    const char* from;
    const char* to;
    ErrorCode expected;
  };
  const std::vector<Case> cases = {
      {"to a new name", "new.part", "fresh.iso", kSuccess},
      {"over an existing file", "new.part", "old.iso", kSuccess},
      {"a missing source", "gone.part", "old.iso", kErrorFileNotFound},
      {"into a missing folder", "new.part", "no/such.iso", kErrorPathNotFound},
      {"over a folder", "new.part", "folder", kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.WriteFile("new.part", "the new image");
    dir.WriteFile("old.iso", "the old image");
    dir.MakeDir("folder");
    const ErrorCode code = RenameReplacing(Wide(dir / c.from), Wide(dir / c.to));
    EXPECT_EQ(code, c.expected);
    if (c.expected == kSuccess) {
      EXPECT_EQ(ReadAll(dir / c.to), "the new image");
      EXPECT_FALSE(fs::exists(dir / c.from));
    } else {
      EXPECT_EQ(ReadAll(dir / "old.iso"), "the old image");
      EXPECT_EQ(ReadAll(dir / "new.part"), "the new image");
    }
  }
  // The code comes with the platform's own text, as every code does.
  EXPECT_FALSE(SystemErrorText(kErrorPathNotFound).empty());
}

TEST(PlatformAbsolutePathTest, RelativePathsCompleteAgainstTheCurrentDirectory) {
  TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  struct Case {
    const char* given;
    fs::path expected;
  };
  const fs::path here = fs::current_path();
  const std::vector<Case> cases = {
      {"dvd", here / "dvd"},
      {"dvd/VIDEO_TS", here / "dvd" / "VIDEO_TS"},
      {"./dvd/../x", here / "x"},
      {".", here},
  };
  for (const Case& c : cases) {
    std::u16string absolute;
    EXPECT_EQ(AbsolutePath(Wide(std::string(c.given)), &absolute), kSuccess) << c.given;
    // Compared as paths: a Windows result may keep a final separator.
    EXPECT_EQ(fs::u8path(Narrow(absolute)).lexically_normal(), c.expected.lexically_normal()) << c.given;
  }
  fs::current_path(before);
  std::u16string unchanged = u"kept";
  EXPECT_EQ(AbsolutePath(u"", &unchanged), kErrorPathNotFound);
  EXPECT_EQ(unchanged, u"kept");
}

TEST(PlatformAbsolutePathTest, PosixFormResolvesDotsByName) {
  if (!testsupport::kPosixBackend) GTEST_SKIP() << "Windows keeps its own form (GetFullPathNameW)";
  struct Case {
    std::u16string given;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {u"/a/./b//c/../d/", u"/a/b/d"}, {u"/a/b/..", u"/a"}, {u"/..", u"/"}, {u"/", u"/"}, {u"\\a\\b", u"/a/b"},
      {u"/a/../../b", u"/b"},
  };
  for (const Case& c : cases) {
    std::u16string absolute;
    ASSERT_EQ(AbsolutePath(c.given, &absolute), kSuccess) << Narrow(c.given);
    EXPECT_EQ(absolute, c.expected) << Narrow(c.given);
  }
  std::u16string absolute;
  EXPECT_EQ(AbsolutePath(u"C:\\dvd", &absolute), kErrorPathNotFound);
  EXPECT_EQ(AbsolutePath(std::u16string(u"a\0b", 3), &absolute), kErrorInvalidName);
}

TEST(PlatformListTest, EntriesWithTheirKindAndAPathBack) {
  TempDir dir;
  dir.WriteFile("d/file.bin", "12345");
  dir.MakeDir("d/sub");
  const bool linked = Link(dir / "d" / "file.bin", dir / "d" / "link", false);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListDirectory(Wide(dir / "d"), &entries), kSuccess);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  struct Expected {
    std::u16string name;
    FileKind kind;
  };
  std::vector<Expected> expected = {{u"file.bin", FileKind::File}, {u"sub", FileKind::Directory}};
  if (linked) expected.insert(expected.begin() + 1, {u"link", FileKind::SymbolicLink});
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].kind, expected[i].kind) << Narrow(entries[i].name);
    // The path names the entry: it is the same object as the folder's child.
    EXPECT_TRUE(fs::equivalent(fs::u8path(Narrow(entries[i].path)), dir / "d" / fs::u8path(Narrow(expected[i].name))))
        << Narrow(entries[i].path);
  }

  ASSERT_EQ(ListDirectory(Wide(dir / "d" / "sub"), &entries), kSuccess);
  EXPECT_TRUE(entries.empty()) << "no \".\" and \"..\"";
}

// An open folder lists and asks its entries as the path operations do, links
// followed; folders are opened from it by their entries, through links too.
TEST(PlatformListTest, OpenFoldersAnswerAsTheirPathsDo) {
  TempDir dir;
  dir.WriteFile("d/file.bin", "12345");
  dir.WriteFile("d/sub/inner.bin", "1");
  const bool linked =
      Link(dir / "d" / "sub", dir / "d" / "to-sub", true) && Link(dir / "d" / "gone", dir / "d" / "broken", false);
  FolderHandle folder = kNoFolder;
  ASSERT_EQ(OpenFolder(Wide(dir / "d"), &folder), kSuccess);
  std::vector<DirectoryEntry> byPath;
  std::vector<DirectoryEntry> byFolder;
  ASSERT_EQ(ListDirectory(Wide(dir / "d"), &byPath), kSuccess);
  ASSERT_EQ(ListFolder(folder, Wide(dir / "d"), &byFolder), kSuccess);
  const auto byName = [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; };
  std::sort(byPath.begin(), byPath.end(), byName);
  std::sort(byFolder.begin(), byFolder.end(), byName);
  ASSERT_EQ(byFolder.size(), linked ? 4u : 2u);
  ASSERT_EQ(byFolder.size(), byPath.size());
  for (std::size_t i = 0; i < byFolder.size(); ++i) {
    const DirectoryEntry& entry = byFolder[i];
    EXPECT_EQ(entry.name, byPath[i].name);
    EXPECT_EQ(entry.path, byPath[i].path);
    EXPECT_EQ(entry.kind, byPath[i].kind) << Narrow(entry.name);
    FileStatus asked;
    FileStatus expected;
    const ErrorCode code = QueryFileStatus(entry.path, &expected);
    ASSERT_EQ(QueryEntryFileStatus(folder, entry, &asked), code) << Narrow(entry.name);
    if (code != kSuccess) {
      EXPECT_EQ(entry.name, u"broken");
      continue;
    }
    EXPECT_EQ(asked.kind, expected.kind) << Narrow(entry.name);
    EXPECT_EQ(asked.size, expected.size) << Narrow(entry.name);
    EXPECT_EQ(asked.identity, expected.identity) << Narrow(entry.name);
    EXPECT_EQ(asked.lastWriteTime, expected.lastWriteTime) << Narrow(entry.name);
    if (expected.kind != FileKind::Directory) continue;
    // "sub" and the link to it open the same folder, which lists "inner.bin".
    FolderHandle child = kNoFolder;
    ASSERT_EQ(OpenFolderAt(folder, entry, &child), kSuccess) << Narrow(entry.name);
    FileStatus opened;
    EXPECT_EQ(QueryFolderStatus(child, &opened), kSuccess);
    EXPECT_EQ(opened.identity, expected.identity);
    std::vector<DirectoryEntry> inner;
    EXPECT_EQ(ListFolder(child, entry.path, &inner), kSuccess);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].name, u"inner.bin");
    CloseFolder(child);
  }
  FolderHandle none = kNoFolder;
  EXPECT_EQ(OpenFolderAt(folder, DirectoryEntry{u"missing", Wide(dir / "d" / "missing"), FileKind::Directory}, &none),
            kErrorFileNotFound);
  EXPECT_EQ(none, kNoFolder);
  CloseFolder(folder);
  EXPECT_NE(OpenFolder(Wide(dir / "d" / "file.bin"), &none), kSuccess);
  EXPECT_EQ(OpenFolder(Wide(dir / "nothing"), &none), kErrorFileNotFound);
  EXPECT_EQ(ListFolder(kNoFolder, Wide(dir / "d"), &byFolder), kErrorInvalidHandle);
}

TEST(PlatformListTest, FailuresLeaveNoEntries) {
  TempDir dir;
  dir.WriteFile("file.bin", "x");
  struct Case {
    const char* label;
    std::u16string path;
    ErrorCode expected;
    bool exactOnWindows;  // FindFirstFileW's code for some of these varies with the Windows version
  };
  const std::vector<Case> cases = {
      {"missing folder", Wide(dir / "gone"), kErrorFileNotFound, false},
      {"missing parent", Wide(dir / "gone" / "deeper"), kErrorPathNotFound, true},
      {"a file", Wide(dir / "file.bin"), kErrorPathNotFound, false},
      {"a NUL in the path", std::u16string(u"a\0b", 3), kErrorInvalidName, true},
  };
  for (const Case& c : cases) {
    std::vector<DirectoryEntry> entries{DirectoryEntry{u"stale", u"stale", FileKind::File}};
    const ErrorCode code = ListDirectory(c.path, &entries);
    if (testsupport::kPosixBackend || c.exactOnWindows) {
      EXPECT_EQ(code, c.expected) << c.label;
    } else {
      EXPECT_NE(code, kSuccess) << c.label;
    }
    EXPECT_TRUE(entries.empty()) << c.label;
  }
}

TEST(PlatformListTest, PosixNamesWithoutAPathBackAreRefused) {
  if (!testsupport::kPosixBackend) GTEST_SKIP() << "Windows names are UTF-16 and never hold a backslash";
  for (const char* name : {"bad\xff", "back\\slash"}) {
    TempDir dir;
    dir.MakeDir("d");
    std::ofstream(dir.path() / "d" / name).put('x');
    std::vector<DirectoryEntry> entries;
    EXPECT_EQ(ListDirectory(Wide(dir / "d"), &entries), kErrorInvalidName) << name;
    EXPECT_TRUE(entries.empty());
  }
}

// A verbatim path is the system's own name: on POSIX every character the
// system allows reaches the file, a backslash as a name's own, and a listing
// asked that way lists names with a backslash; the Windows-form path of the
// same file still follows the Windows rules. On Windows the path is itself.
TEST(PlatformVerbatimPathTest, PosixNamesReachTheirFilesUnderAnyName) {
  if (!testsupport::kPosixBackend) {
    EXPECT_EQ(VerbatimPath(u"C:\\dvd\\VIDEO_TS"), u"C:\\dvd\\VIDEO_TS");
    GTEST_SKIP() << "Windows paths keep the Windows rules";
  }
  EXPECT_EQ(VerbatimPath(u"/media/a|b"), u"\\\\?\\/media/a|b");
  for (const char* name : {"back\\slash", "what?", "star*", "pipe|", "quote\"", "less<", "more>", "ctl\x01"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.MakeDir(std::string("in ") + name);
    const fs::path folder = dir.path() / (std::string("in ") + name);
    std::ofstream(folder / name, std::ios::binary) << "bytes";
    const std::u16string native = Wide(folder) + u"/" + Wide(fs::path(name));

    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(ListDirectory(VerbatimPath(Wide(folder)), &entries), kSuccess);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, Wide(fs::path(name)));
    EXPECT_EQ(entries[0].path, native);
    EXPECT_EQ(entries[0].kind, FileKind::File);

    FileStatus status;
    ASSERT_EQ(QueryFileStatus(VerbatimPath(native), &status), kSuccess);
    EXPECT_EQ(status.size, 5);
    PathStatus pathStatus;
    ASSERT_TRUE(QueryPathStatus(VerbatimPath(native), &pathStatus));
    EXPECT_EQ(pathStatus.size, 5);
    std::u16string absolute;
    ASSERT_EQ(AbsolutePath(VerbatimPath(native), &absolute), kSuccess);
    EXPECT_EQ(absolute, native);
    Handle handle = kInvalidHandle;
    ASSERT_EQ(
        OpenFile(VerbatimPath(native), kGenericRead, kShareRead, Disposition::OpenExisting, kAttributeNormal, &handle),
        kSuccess);
    char bytes[8] = {};
    std::uint32_t done = 0;
    EXPECT_EQ(ReadFile(handle, bytes, sizeof(bytes), &done), kSuccess);
    EXPECT_EQ(std::string(bytes, done), "bytes");
    EXPECT_EQ(CloseHandle(handle), kSuccess);
  }
  // The Windows-form path of a backslash name still names another file, and its listing is refused.
  TempDir dir;
  dir.MakeDir("d");
  std::ofstream(dir.path() / "d" / "a\\b").put('x');
  std::vector<DirectoryEntry> entries;
  EXPECT_EQ(ListDirectory(Wide(dir / "d"), &entries), kErrorInvalidName);
  FileStatus status;
  EXPECT_EQ(QueryFileStatus(Wide(dir / "d") + u"/a\\b", &status), kErrorPathNotFound);
  // Only what could name another file is refused.
  EXPECT_EQ(QueryFileStatus(VerbatimPath(std::u16string(u"a\0b", 3)), &status), kErrorInvalidName);
  EXPECT_EQ(QueryFileStatus(VerbatimPath(u""), &status), kErrorPathNotFound);
}

TEST(PlatformFileStatusTest, FollowsLinksAndTellsObjectsApart) {
  TempDir dir;
  dir.WriteFile("a.bin", std::string(5000, 'a'));
  dir.WriteFile("b.bin", std::string(5000, 'a'));
  dir.MakeDir("sub");
  FileStatus a;
  FileStatus b;
  FileStatus sub;
  ASSERT_EQ(QueryFileStatus(Wide(dir / "a.bin"), &a), kSuccess);
  ASSERT_EQ(QueryFileStatus(Wide(dir / "b.bin"), &b), kSuccess);
  ASSERT_EQ(QueryFileStatus(Wide(dir / "sub"), &sub), kSuccess);
  EXPECT_EQ(a.kind, FileKind::File);
  EXPECT_EQ(a.size, 5000);
  EXPECT_EQ(sub.kind, FileKind::Directory);
  EXPECT_EQ(sub.size, 0);
  EXPECT_NE(a.identity, b.identity) << "two files of equal bytes are two objects";
  EXPECT_NE(a.identity, sub.identity);

  FileStatus again;
  ASSERT_EQ(QueryFileStatus(Wide(dir / "sub" / ".." / "a.bin"), &again), kSuccess);
  EXPECT_EQ(again.identity, a.identity) << "another path to the same file";
  // The modification time is the one the attribute query reports, down to the 100 ns step.
  AttributeData attributes;
  ASSERT_EQ(GetAttributeData(Wide(dir / "a.bin"), &attributes), kSuccess);
  EXPECT_NE(a.lastWriteTime, 0u);
  EXPECT_EQ(a.lastWriteTime, attributes.lastWriteTime);

  if (Link(dir / "a.bin", dir / "to-a", false) && Link(dir / "sub", dir / "to-sub", true)) {
    FileStatus viaLink;
    ASSERT_EQ(QueryFileStatus(Wide(dir / "to-a"), &viaLink), kSuccess);
    EXPECT_EQ(viaLink.kind, FileKind::File);
    EXPECT_EQ(viaLink.size, 5000);
    EXPECT_EQ(viaLink.identity, a.identity);
    EXPECT_EQ(viaLink.lastWriteTime, a.lastWriteTime) << "the target's time, not the link's";
    ASSERT_EQ(QueryFileStatus(Wide(dir / "to-sub"), &viaLink), kSuccess);
    EXPECT_EQ(viaLink.kind, FileKind::Directory);
    EXPECT_EQ(viaLink.identity, sub.identity);
  }
  struct Case {
    const char* label;
    fs::path path;
    ErrorCode expected;
  };
  std::vector<Case> cases = {
      {"missing file", dir / "gone.bin", kErrorFileNotFound},
      {"missing parent", dir / "gone" / "x.bin", kErrorPathNotFound},
  };
  if (testsupport::kPosixBackend && Link(dir / "nothing", dir / "broken", false) &&
      Link(dir / "loop", dir / "loop", false)) {
    cases.push_back({"broken link", dir / "broken", kErrorFileNotFound});
    cases.push_back({"link to itself", dir / "loop", kErrorCantResolveFilename});
  }
  for (const Case& c : cases) {
    FileStatus status;
    EXPECT_EQ(QueryFileStatus(Wide(c.path), &status), c.expected) << c.label;
  }
}

}  // namespace

namespace {

std::string ReadHandle(Handle handle) {
  std::string bytes;
  char buffer[4096];
  std::uint32_t done = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &done) == kSuccess && done > 0) bytes.append(buffer, done);
  return bytes;
}

// A source is opened from the folder it was found in, and no link below that
// folder is followed: one swapped in for a file or for a folder on the way
// makes the open fail instead of reading what it leads to. Opened in two
// steps, its folder held open (OpenFolderBelow) and then its name in it
// (OpenFileInFolder), a path gives the same result as in one.
TEST(PlatformOpenBelowTest, FollowsNoLinkBelowTheFolder) {
  TempDir dir;
  dir.WriteFile("dvd/AUDIO_TS/NOTES.TXT", "public notes");
  dir.WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO", "information");
  dir.WriteFile("secret.txt", "a private file");
  dir.WriteFile("decoy/NOTES.TXT", "a private file");
  const bool links = Link(dir / "secret.txt", dir / "dvd" / "LINKED.TXT", false) &&
                     Link(dir / "decoy", dir / "dvd" / "LINKED_TS", true) && Link(dir / "dvd", dir / "to-dvd", true);
  struct Case {
    const char* label;
    std::u16string folder;
    std::u16string relative;
    ErrorCode expected;
    std::string bytes;  // what the handle reads on success
    bool needsLinks = false;
    bool posixOnly = false;  // Windows follows a reparse point before the last name
  };
  const std::u16string dvd = Wide(dir / "dvd");
  const std::u16string separator = testsupport::kPosixBackend ? u"/" : u"\\";
  const std::vector<Case> cases = {
      {"a file two names down", dvd, u"AUDIO_TS" + separator + u"NOTES.TXT", kSuccess, "public notes"},
      {"a file below a folder reached through a link", Wide(dir / "to-dvd"), u"VIDEO_TS" + separator + u"VIDEO_TS.IFO",
       kSuccess, "information", true},
      {"a link as the last name", dvd, u"LINKED.TXT", kErrorCantResolveFilename, "", true},
      {"a link as a folder on the way", dvd, u"LINKED_TS" + separator + u"NOTES.TXT", kErrorCantResolveFilename, "",
       true, true},
      {"a missing file", dvd, u"AUDIO_TS" + separator + u"GONE.TXT", kErrorFileNotFound, ""},
      {"a missing folder", dvd, u"GONE_TS" + separator + u"NOTES.TXT", kErrorPathNotFound, ""},
      {"a folder", dvd, u"AUDIO_TS", kErrorAccessDenied, ""},
      {"a name that climbs out", dvd,
       u"AUDIO_TS" + separator + u".." + separator + u"AUDIO_TS" + separator + u"NOTES.TXT", kErrorInvalidName, ""},
      {"a name of its own folder", dvd, u"." + separator + u"AUDIO_TS" + separator + u"NOTES.TXT", kErrorInvalidName,
       ""},
      {"an empty name", dvd, u"AUDIO_TS" + separator + separator + u"NOTES.TXT", kErrorInvalidName, ""},
      {"no name", dvd, u"", kErrorInvalidName, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if ((c.needsLinks && !links) || (c.posixOnly && !testsupport::kPosixBackend)) continue;
    const auto inTwoSteps = [&c](Handle* handle) {
      std::size_t name = c.relative.size();
      while (name > 0 && !IsNativeSeparator(c.relative[name - 1])) --name;
      FolderHandle folder = kNoFolder;
      const ErrorCode code = OpenFolderBelow(c.folder, c.relative.substr(0, name > 0 ? name - 1 : 0), &folder);
      if (code != kSuccess) {
        EXPECT_EQ(folder, kNoFolder);
        return code;
      }
      const ErrorCode opened = OpenFileInFolder(folder, c.relative.substr(name), handle);
      CloseFolder(folder);
      return opened;
    };
    for (const bool twoSteps : {false, true}) {
      SCOPED_TRACE(twoSteps ? "folder, then name" : "whole path");
      Handle handle = kInvalidHandle;
      EXPECT_EQ(twoSteps ? inTwoSteps(&handle) : OpenFileBelow(c.folder, c.relative, &handle), c.expected);
      if (c.expected != kSuccess) {
        EXPECT_EQ(handle, kInvalidHandle);
        continue;
      }
      ASSERT_NE(handle, kInvalidHandle);
      EXPECT_EQ(ReadHandle(handle), c.bytes);
      EXPECT_EQ(CloseHandle(handle), kSuccess);
    }
  }
}

// The status of an open handle is the file it reads, not what its path names
// by now: another file renamed over the path leaves the handle's identity, and
// a change of the file's own bytes shows in its size and time.
TEST(PlatformHandleStatusTest, DescribesTheOpenFileWhateverItsPathNamesNow) {
  TempDir dir;
  const fs::path file = dir.WriteFile("VTS_01_1.VOB", std::string(3000, 'v'));
  dir.WriteFile("other.bin", std::string(3000, 'o'));
  FileStatus byPath;
  ASSERT_EQ(QueryFileStatus(Wide(file), &byPath), kSuccess);
  Handle handle = kInvalidHandle;
  ASSERT_EQ(OpenFile(Wide(file), kGenericRead, kShareRead | kShareWrite | 4, Disposition::OpenExisting,
                     kAttributeNormal, &handle),
            kSuccess);
  FileStatus open;
  ASSERT_EQ(QueryHandleStatus(handle, &open), kSuccess);
  EXPECT_EQ(open.kind, FileKind::File);
  EXPECT_EQ(open.size, 3000);
  EXPECT_EQ(open.identity, byPath.identity);
  EXPECT_EQ(open.lastWriteTime, byPath.lastWriteTime);

  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
  { std::ofstream(file, std::ios::binary | std::ios::app) << "more"; }
  FileStatus changed;
  ASSERT_EQ(QueryHandleStatus(handle, &changed), kSuccess);
  EXPECT_EQ(changed.identity, byPath.identity);
  EXPECT_EQ(changed.size, 3004);
  EXPECT_NE(changed.lastWriteTime, byPath.lastWriteTime);
  EXPECT_EQ(CloseHandle(handle), kSuccess);

  if (testsupport::kPosixBackend) {
    // Windows refuses to rename over a file that is open.
    ASSERT_EQ(OpenFile(Wide(file), kGenericRead, kShareRead, Disposition::OpenExisting, kAttributeNormal, &handle),
              kSuccess);
    ASSERT_EQ(RenameReplacing(Wide(dir / "other.bin"), Wide(file)), kSuccess);
    FileStatus replaced;
    ASSERT_EQ(QueryFileStatus(Wide(file), &replaced), kSuccess);
    ASSERT_EQ(QueryHandleStatus(handle, &open), kSuccess);
    EXPECT_NE(replaced.identity, open.identity);
    EXPECT_EQ(open.identity, byPath.identity);
    EXPECT_EQ(CloseHandle(handle), kSuccess);
  }
  FileStatus none;
  EXPECT_EQ(QueryHandleStatus(kInvalidHandle, &none), kErrorInvalidHandle);
}

}  // namespace
