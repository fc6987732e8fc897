#include "io/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/Directory.h"
#include "io/Expect.h"
#include "io/FileStream.h"
#include "io/IOError.h"
#include "support/TempDir.h"

using namespace quarn;
using quarn::io::Directory;
using quarn::io::File;
using testsupport::CatchExactly;
using testsupport::TempDir;
using testsupport::Wide;

namespace {

// The path in Windows form, as callers of the library write it.
std::u16string Backslashed(const std::filesystem::path& path) {
  std::u16string text = Wide(path);
  for (char16_t& c : text) c = c == u'/' ? u'\\' : c;
  return text;
}

TEST(ExistenceTest, FilesDirectoriesAndWhatReportsNothing) {
  TempDir dir;
  const bool windows = !testsupport::kPosixBackend;
  const std::u16string file = Wide(dir.WriteFile("f.txt", "abc"));
  const std::u16string sub = Wide(dir.MakeDir("sub"));
  const std::u16string pair = Wide(dir.WriteFile("\xF0\x9F\x98\x80.bin", "x"));  // U+1F600 in its name
  // Windows allows no wildcard in a name; there the query must refuse the pattern all the same.
  if (!windows) dir.WriteFile("a*b", "wildcard in the name");

  struct Case {
    std::u16string path;
    bool file, directory;
  };
  const std::vector<Case> cases = {
      {file, true, false},
      {Backslashed(file), true, false},
      {sub, false, true},
      {Backslashed(sub), false, true},
      {sub + u"/", false, false},  // a trailing separator reports nothing...
      {Backslashed(sub) + u"\\", false, false},
      {file + u"\\", false, false},
      {u"/", false, true},  // ...except on a root
      {u"\\", false, true},
      {pair, true, false},
      {Wide(dir.path() / "missing"), false, false},
      {Wide(dir.path() / "a*b"), false, false},  // wildcards report nothing, even for a real name
      {Wide(dir.path() / "a?b"), false, false},
      {Wide(dir.path() / "f.tx?"), false, false},
      {u"C:", false, false},
      {u"C:\\", false, windows},  // a drive root on Windows; no drives on POSIX
      {u"\\\\server\\share", false, false},
      {u"", false, false},
      {file + std::u16string(1, u'\0'), false, false},  // an embedded NUL does not name the shorter path
      {std::u16string(32767, u'a'), false, false},
      {file.substr(0, 1) + u"\xD800", false, false},  // a lone surrogate names nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.path.substr(0, 200)));
    EXPECT_EQ(File::Exists(c.path), c.file);
    EXPECT_EQ(Directory::Exists(c.path), c.directory);
  }
}

TEST(MakeIOExceptionTest, CarriesCodeFlagAndMessage) {
  const IOException e = io::MakeIOException(u"C:\\x", 5);
  EXPECT_EQ(e.Message(), u"IO Error 5. Path: C:\\x");
  EXPECT_EQ(e.ErrorCode(), 5);
  EXPECT_EQ(e.IsPlatformError(), 1);
  EXPECT_EQ(static_cast<std::uint32_t>(e.HResult()), 0x80131501u);
  EXPECT_EQ(io::MakeIOException(u"", 32).Message(), u"IO Error 32. Path: ");
}

TEST(FileDeleteTest, DeletesAFileAndToleratesAMissingOne) {
  TempDir dir;
  const std::u16string file = Backslashed(dir.WriteFile("f.txt", "abc"));
  File::Delete(file);
  EXPECT_FALSE(std::filesystem::exists(dir / "f.txt"));
  File::Delete(file);  // already gone: no failure
  EXPECT_NO_THROW(File::Delete(Wide(dir.path() / "never-there")));
}

TEST(FileDeleteTest, RefusalsInCheckOrder) {
  TempDir dir;
  const std::u16string sub = Wide(dir.MakeDir("sub"));
  dir.WriteFile("sub/keep", "x");

  for (const std::u16string& blank :
       {std::u16string(), std::u16string(u" \t"), std::u16string(u"a<b"), std::u16string(u"a\x01")}) {
    const auto e = CatchExactly<ArgumentException>([&] { File::Delete(blank); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), u"path");
    EXPECT_EQ(e->ParamName(), u"");
  }

  const auto isDirectory = CatchExactly<UnauthorizedAccessException>([&] { File::Delete(sub); });
  ASSERT_TRUE(isDirectory);
  EXPECT_EQ(isDirectory->Message(), sub + u" is a directory");
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "keep"));  // nothing was tried on the directory

  const std::u16string missingDir = Wide(dir.path() / "nope");
  const auto noParent = CatchExactly<DirectoryNotFoundException>([&] { File::Delete(missingDir + u"/f"); });
  ASSERT_TRUE(noParent);
  EXPECT_EQ(noParent->Message(), u"Destination directory not found: " + missingDir);
  EXPECT_EQ(noParent->ErrorCode(), 3);
}

TEST(FileDeleteTest, PlatformRefusalBecomesIOException) {
  TempDir dir;
  const std::u16string file = Wide(dir.WriteFile("open.txt", "abc"));
  // A file held open without delete sharing cannot be deleted, as on Windows.
  io::FileStream holder(file, io::FileMode::Open, io::FileAccess::Read, io::FileShare::ReadWrite);
  const auto e = CatchExactly<IOException>([&] { File::Delete(file); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ErrorCode(), 32);
  EXPECT_EQ(e->Message(), u"IO Error 32. Path: " + file);
  holder.Close();
  File::Delete(file);
  EXPECT_FALSE(File::Exists(file));
}

TEST(FileCreateTest, CreatesOrTruncatesWithReadWriteAccessAndReadSharing) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("c.bin", "old contents"));
  const boost::shared_ptr<io::FileStream> stream = File::Create(path);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->CanRead());
  EXPECT_TRUE(stream->CanWrite());
  EXPECT_EQ(stream->Length(), 0);
  // Shared for reading: a reader may join, a writer may not.
  EXPECT_NO_THROW(io::FileStream(path, io::FileMode::Open, io::FileAccess::Read, io::FileShare::ReadWrite));
  const auto e = CatchExactly<IOException>(
      [&] { io::FileStream(path, io::FileMode::Open, io::FileAccess::Write, io::FileShare::ReadWrite); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ErrorCode(), 32);

  const std::u16string fresh = Wide(dir.path() / "new.bin");
  EXPECT_EQ(File::Create(fresh)->Length(), 0);
  EXPECT_TRUE(File::Exists(fresh));
}

}  // namespace
