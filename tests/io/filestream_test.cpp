/*
 * Drives FileStream against real files, pipes and devices and checks results as well as the class
 * and text of refusals. The opening tests send table rows through ExpectRefusal, which tries the
 * open inside CatchExactly and compares the message; the later ones cover sharing, reading,
 * writing, seeking, append mode and closed streams. Contents on disk are checked through ReadAll,
 * which goes around the stream class. Live streams decide through their share modes whether a
 * later open succeeds, so the order of scopes and Close() calls matters throughout. kPosixBackend
 * picks the expectations that differ between the backends.
 */
#include "io/FileStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "io/Expect.h"
#include "io/File.h"
#include "io/Path.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

using namespace quarn;
using namespace quarn::io;
using testsupport::CatchExactly;
using testsupport::Narrow;
using testsupport::TempDir;
using testsupport::Wide;

namespace {

// Binary mode keeps line breaks and control bytes as stored. A file that cannot be opened also
// reads as an empty string, so an empty result does not prove that the file exists.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tests often pass Bytes(...).data() straight into Write; the temporary vector lives until the end
// of that full expression, so the pointer is valid for the whole call. Do not store the pointer in
// a variable.
std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// These casts let a table row carry numbers outside the legal range, such as mode 7 or share -1,
// which the range checks need as input.
FileMode Mode(int value) { return static_cast<FileMode>(value); }
FileAccess Access(int value) { return static_cast<FileAccess>(value); }
FileShare Share(int value) { return static_cast<FileShare>(value); }

// One refusal of the opening checks: the class, what Message() shows and the parameter name.
enum class Kind { Argument, OutOfRange, Unauthorized, DirectoryNotFound, FileNotFound, IO };

struct OpenCase {
  const char* name;
  std::u16string path;
  // In the order of the constructor's parameters. All three are plain integers, so a row with two
  // of them swapped still compiles.
  int mode, access, share;
  Kind kind;
  std::u16string shown;
};

// CatchExactly needs the class as a template argument, so the switch turns the run-time kind into
// one of six instantiations. When nothing suitable was caught, shown stays empty and the
// comparison at the end fails for a row that expects text.
void ExpectRefusal(const OpenCase& c) {
  SCOPED_TRACE(c.name);
  // Should the open succeed after all, the stream is destroyed as the lambda returns, so a failing
  // row leaves no handle behind to upset the sharing of the next one.
  const auto open = [&] { FileStream stream(c.path, Mode(c.mode), Access(c.access), Share(c.share)); };
  std::u16string shown;
  switch (c.kind) {
    case Kind::Argument: {
      const auto e = CatchExactly<ArgumentException>(open);
      if (e) shown = e->Message();
      break;
    }
    // Kept apart from Argument because a handler for ArgumentException would accept this derived
    // class too; the separate kind tells the two refusals apart.
    case Kind::OutOfRange: {
      const auto e = CatchExactly<ArgumentOutOfRangeException>(open);
      if (e) shown = e->Message();
      break;
    }
    case Kind::Unauthorized: {
      const auto e = CatchExactly<UnauthorizedAccessException>(open);
      if (e) shown = e->Message();
      break;
    }
    case Kind::DirectoryNotFound: {
      const auto e = CatchExactly<DirectoryNotFoundException>(open);
      if (e) shown = e->Message();
      break;
    }
    case Kind::FileNotFound: {
      const auto e = CatchExactly<FileNotFoundException>(open);
      if (e) {
        shown = e->Message();
        // FileName() keeps the path as passed. This matters for a name with an embedded NUL, where
        // the message shows only the part before the NUL and FileName() still holds all of it.
        EXPECT_EQ(e->FileName(), c.path);
      }
      break;
    }
    case Kind::IO: {
      const auto e = CatchExactly<IOException>(open);
      if (e) shown = e->Message();
      break;
    }
  }
  EXPECT_EQ(shown, c.shown);
}

// Pins the order of the checks: empty name, range of mode, access and share, invalid characters,
// directory, append access, mode against access, missing parent directory, then the file itself.
// Many rows break several rules at once so that the reported one shows which check ran first: mode
// 7 with access 9 and share 9 must name mode.
TEST(FileStreamOpenTest, RefusalsInCheckOrder) {
  TempDir dir;
  const std::u16string existing = Wide(dir.WriteFile("data.bin", "0123456789"));
  const std::u16string folder = Wide(dir.MakeDir("folder"));
  // For a directory the constructor puts the full path into its message, while a missing file is
  // named as the caller wrote it.
  const std::u16string folderFull = Path::GetFullPath(folder);
  const std::u16string missingFile = Wide(dir.path() / "missing.bin");
  const std::u16string missingDir = Wide(dir.path() / "nodir");
  const std::u16string inMissingDir = missingDir + u"/f.bin";
  const std::u16string range = u"Enum value was out of legal range.\nParameter name: ";
  const std::u16string tooLong = Wide(dir.path()) + u"/" + std::u16string(32700, u'n');
  // The stream reports the system's own code for a name that long: 206 from the
  // POSIX backend; Windows releases and Wine answer 206, 3, 123 or 2.
  platform::Handle probe = platform::kInvalidHandle;
  // Asks the platform layer directly which code this name gets, because the last row of the table
  // builds its expected message from that code and it differs between systems.
  const platform::ErrorCode tooLongCode =
      platform::OpenFile(tooLong, platform::kGenericWrite, 0, platform::Disposition::CreateAlways, 0x80, &probe);
  // A valid handle would mean that the file was created and is still open, and the row for the
  // long name could no longer be refused as expected.
  ASSERT_EQ(probe, platform::kInvalidHandle);
  if (testsupport::kPosixBackend) {
    EXPECT_EQ(tooLongCode, platform::kErrorFilenameExcedRange);
  } else {
    EXPECT_TRUE(tooLongCode == 206 || tooLongCode == 3 || tooLongCode == 123 || tooLongCode == 2) << tooLongCode;
  }

  // The combination messages repeat the numbers of the row, as in mode 5 with access 1. In the
  // last row the expected text is cut like the real one: with code 206 the prefix "IO Error 206.
  // Path: " takes 20 characters, which leaves room for the first 1004 of the path.
  const std::vector<OpenCase> cases = {
      {"empty name before every range test", u"", 0, 0, 9, Kind::Argument, u"Name is empty."},
      {"mode below range", existing, 0, 1, 1, Kind::OutOfRange, range + u"mode"},
      {"mode above range, before access", existing, 7, 9, 9, Kind::OutOfRange, range + u"mode"},
      {"access below range", existing, 3, 0, 1, Kind::OutOfRange, range + u"access"},
      {"access above range, before share", existing, 3, 4, -1, Kind::OutOfRange, range + u"access"},
      {"share below range", existing, 3, 1, -1, Kind::OutOfRange, range + u"share"},
      {"share above range, before the name's characters", u"a<b", 3, 1, 4, Kind::OutOfRange, range + u"share"},
      {"invalid character", u"a<b", 3, 1, 1, Kind::Argument, u"Name has invalid characters."},
      {"control character", existing + u"\x1f", 3, 1, 1, Kind::Argument, u"Name has invalid characters."},
      {"a directory, before the combination rules", folder, 6, 3, 1, Kind::Unauthorized,
       u"Access to the path '" + folderFull + u"' is denied."},
      {"append with reading", existing, 6, 3, 1, Kind::Argument,
       u"Append access can be requested only in write-only mode."},
      {"append with read only", existing, 6, 1, 1, Kind::Argument,
       u"Append access can be requested only in write-only mode."},
      {"truncate without writing", existing, 5, 1, 1, Kind::Argument,
       u"Combining FileMode: 5 with FileAccess: 1 is invalid."},
      {"create without writing, before the directory test", inMissingDir, 2, 1, 1, Kind::Argument,
       u"Combining FileMode: 2 with FileAccess: 1 is invalid."},
      {"create-new without writing", existing, 1, 1, 1, Kind::Argument,
       u"Combining FileMode: 1 with FileAccess: 1 is invalid."},
      {"missing directory names its full path", inMissingDir, 3, 1, 1, Kind::DirectoryNotFound,
       u"Could not find a part of the path '" + Path::GetFullPath(missingDir) + u"'."},
      {"missing directory, even when creating", inMissingDir, 2, 3, 0, Kind::DirectoryNotFound,
       u"Could not find a part of the path '" + Path::GetFullPath(missingDir) + u"'."},
      {"drive path: no such drive here", u"C:\\x\\f.bin", 2, 3, 0, Kind::DirectoryNotFound,
       u"Could not find a part of the path 'C:\\x'."},
      {"open a missing file names the path as given", missingFile, 3, 1, 1, Kind::FileNotFound,
       u"Could not find file '" + missingFile + u"'."},
      {"truncate a missing file", missingFile, 5, 2, 0, Kind::FileNotFound,
       u"Could not find file '" + missingFile + u"'."},
      {"append to a missing file", missingFile, 6, 2, 0, Kind::FileNotFound,
       u"Could not find file '" + missingFile + u"'."},
      {"create-new on an existing file fails at the platform", existing, 1, 2, 0, Kind::IO,
       u"IO Error 80. Path: " + existing},
      {"a name too long for the platform (the message is cut at 1024)", tooLong, 2, 3, 0, Kind::IO,
       (u"IO Error " + Wide(std::to_string(tooLongCode)) + u". Path: " + tooLong).substr(0, 1024)},
  };
  for (const OpenCase& c : cases) ExpectRefusal(c);
  // None of the refusals touched the file or created anything.
  EXPECT_EQ(ReadAll(dir / "data.bin"), "0123456789");
  // The table tries to open this name with modes 3, 5 and 6, and none of them may create it.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.bin"));
  // One row asks for mode 2 inside this directory: creating a file does not create its parent.
  EXPECT_FALSE(std::filesystem::exists(dir / "nodir"));
}

TEST(FileStreamOpenTest, EmbeddedNulIsRefusedByThePlatformNotTruncated) {
  TempDir dir;
  const std::u16string existing = Wide(dir.WriteFile("data.bin", "keep"));
  // Built with a counted string because a literal would end at the NUL. An interface that takes
  // NUL-terminated names would see just the path of data.bin.
  const std::u16string withNul = existing + std::u16string(1, u'\0') + u"x";
  // The name with a NUL is no existing file, and it must not open "data.bin" either.
  ExpectRefusal({"open", withNul, 3, 1, 1, Kind::FileNotFound, u"Could not find file '" + existing + u"'."});
  // Create is the mode in which a shortened name would do damage, since it would empty data.bin.
  // The refusal carries code 123, and the file still reads "keep" afterwards.
  const auto e = CatchExactly<IOException>([&] { FileStream stream(withNul, FileMode::Create); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ErrorCode(), 123);
  EXPECT_EQ(ReadAll(dir / "data.bin"), "keep");
}

// A path of the system opens under any name the system allows: the path rules
// of the support layer stay for every other open, which refuses the same name.
TEST(FileStreamOpenTest, NativePathsSkipTheWindowsRules) {
  TempDir dir;
  std::vector<std::string> names = {"plain.IFO", "Tom & Jerry.IFO"};
  // Windows does not allow these characters in a file name, so such files can be made only on the
  // POSIX backend. There a backslash is an ordinary character of the name and not a separator.
  if (testsupport::kPosixBackend) {
    for (const char* name : {"a|b?.IFO", "star*\"quote\".IFO", "<less>.IFO", "back\\slash.IFO", "ctl\x01.IFO"}) {
      names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::u16string path = Wide(dir.WriteFile(name, "0123456789"));
    std::unique_ptr<FileStream> stream = FileStream::OpenNativeForReading(path);
    ASSERT_TRUE(stream);
    // The name must come back unchanged; turning separators round would break the entry with a
    // backslash in it.
    EXPECT_EQ(stream->Name(), path);
    EXPECT_TRUE(stream->CanRead());
    EXPECT_FALSE(stream->CanWrite());
    EXPECT_TRUE(stream->CanSeek());
    EXPECT_EQ(stream->Length(), 10);
    std::uint8_t bytes[16] = {};
    // Asks for 16 bytes of a 10-byte file: the short count is the result, not an error.
    EXPECT_EQ(stream->Read(bytes, 0, 16), 10);
    EXPECT_EQ(std::string(bytes, bytes + 10), "0123456789");
    // Shared for reading, as the three-argument constructor shares it.
    if (name == "plain.IFO") {
      // The native stream is still open at this point and shares only reading, so the request to
      // write is what gets refused.
      const auto writer = CatchExactly<IOException>([&] { FileStream other(path, FileMode::Open, FileAccess::Write); });
      ASSERT_TRUE(writer);
      EXPECT_EQ(writer->ErrorCode(), platform::kErrorSharingViolation);
    }
  }
  if (testsupport::kPosixBackend) {
    // The loop above created this very file, so the refusal is about the characters in the name
    // and not about a missing file. The ordinary constructor checks them before it looks at the
    // disk.
    const std::u16string odd = Wide(dir.path()) + u"/a|b?.IFO";
    const auto refused = CatchExactly<ArgumentException>([&] { FileStream stream(odd, FileMode::Open); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Message(), u"Name has invalid characters.");
  }
  const std::u16string missing = Wide(dir.path() / "missing.IFO");
  const auto notFound = CatchExactly<FileNotFoundException>([&] { FileStream::OpenNativeForReading(missing); });
  ASSERT_TRUE(notFound);
  EXPECT_EQ(notFound->Message(), u"Could not find file '" + missing + u"'.");
  const std::u16string folder = Wide(dir.MakeDir("a folder"));
  const auto denied = CatchExactly<UnauthorizedAccessException>([&] { FileStream::OpenNativeForReading(folder); });
  ASSERT_TRUE(denied);
  // Shows the path as given, whereas the constructor's message for a directory is expected with
  // the full path.
  EXPECT_EQ(denied->Message(), u"Access to the path '" + folder + u"' is denied.");
  const auto empty = CatchExactly<ArgumentException>([&] { FileStream::OpenNativeForReading(u""); });
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Message(), u"Name is empty.");
  // A name below a file is missing too; any other refusal keeps the system's code.
  const std::u16string belowFile = Wide(dir.WriteFile("plain.txt", "x") / "VIDEO_TS.IFO");
  const auto belowNotFound = CatchExactly<FileNotFoundException>([&] { FileStream::OpenNativeForReading(belowFile); });
  ASSERT_TRUE(belowNotFound);
  EXPECT_EQ(belowNotFound->Message(), u"Could not find file '" + belowFile + u"'.");
  if (testsupport::kPosixBackend) {
    std::error_code error;
    // The relative target resolves beside the link, so the link points to itself and can never be
    // followed to an end. The overload with error_code reports a failure to the next line instead
    // of throwing.
    std::filesystem::create_symlink("loop", dir / "loop", error);
    ASSERT_FALSE(error);
    const std::u16string loop = Wide(dir / "loop");
    const auto looped = CatchExactly<IOException>([&] { FileStream::OpenNativeForReading(loop); });
    ASSERT_TRUE(looped);
    // Neither a missing file nor a denied directory, so the platform code 1921 survives in a plain
    // IOException.
    EXPECT_EQ(looped->ErrorCode(), platform::kErrorCantResolveFilename);
    EXPECT_EQ(looped->Message(), u"IO Error 1921. Path: " + loop);
  }
}

// What is left out depends on what is given: mode alone means ReadWrite shared for reading, Append
// alone means Write, Write access alone shares with nobody and Read access alone shares reading.
// Each block closes its stream before the next one opens the same path; otherwise the writers
// would be refused by the earlier holder.
TEST(FileStreamOpenTest, ConstructorDefaults) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("d.bin", "abc"));
  {
    FileStream stream(path, FileMode::Open);  // ReadWrite, shared for reading
    EXPECT_TRUE(stream.CanRead());
    EXPECT_TRUE(stream.CanWrite());
    EXPECT_TRUE(stream.CanSeek());
    // The second open shares ReadWrite because the first stream already holds both rights, so only
    // the first stream's default share is being tested.
    EXPECT_NO_THROW(FileStream(path, FileMode::Open, FileAccess::Read, FileShare::ReadWrite));
  }
  {
    FileStream stream(path, FileMode::Append);  // Write only
    EXPECT_FALSE(stream.CanRead());
    EXPECT_TRUE(stream.CanWrite());
  }
  {
    FileStream writer(path, FileMode::Open, FileAccess::Write);  // shared with nobody
    // The newcomer is as generous as it can be, so the code 32 must come from the writer that
    // shares nothing.
    const auto e =
        CatchExactly<IOException>([&] { FileStream(path, FileMode::Open, FileAccess::Read, FileShare::ReadWrite); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ErrorCode(), 32);
  }
  {
    FileStream reader(path, FileMode::Open, FileAccess::Read);  // shared for reading
    EXPECT_NO_THROW(FileStream(path, FileMode::Open, FileAccess::Read, FileShare::ReadWrite));
    // Reading alone would be allowed; the write half of ReadWrite is not covered by what the
    // reader shares.
    EXPECT_TRUE(CatchExactly<IOException>(
        [&] { FileStream(path, FileMode::Open, FileAccess::ReadWrite, FileShare::ReadWrite); }));
  }
}

// Two opens are compatible only if the share of each covers the access of the other, so the test
// works in both directions. In the fourth row the first stream permits writers, but the second
// shares only Write while the first one reads, and the open fails.
TEST(FileStreamShareTest, ConflictingOpensFailWithSharingViolation) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("s.bin", "precious"));
  struct Case {
    FileAccess firstAccess;
    FileShare firstShare;
    FileAccess secondAccess;
    FileShare secondShare;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {FileAccess::Read, FileShare::Read, FileAccess::Read, FileShare::Read, true},
      {FileAccess::Read, FileShare::Read, FileAccess::Write, FileShare::ReadWrite, false},
      {FileAccess::Read, FileShare::ReadWrite, FileAccess::Write, FileShare::ReadWrite, true},
      {FileAccess::Read, FileShare::ReadWrite, FileAccess::Write, FileShare::Write, false},  // refuses the reader
      {FileAccess::Write, FileShare::Write, FileAccess::Write, FileShare::Write, true},
      {FileAccess::Write, FileShare::Read, FileAccess::Read, FileShare::Read, false},
      {FileAccess::Read, FileShare::None, FileAccess::Read, FileShare::ReadWrite, false},
      {FileAccess::ReadWrite, FileShare::ReadWrite, FileAccess::ReadWrite, FileShare::ReadWrite, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    // Lives for one iteration only, so the next row begins with nobody holding the file.
    FileStream first(path, FileMode::Open, c.firstAccess, c.firstShare);
    if (c.allowed) {
      EXPECT_NO_THROW(FileStream(path, FileMode::Open, c.secondAccess, c.secondShare));
    } else {
      const auto e =
          CatchExactly<IOException>([&] { FileStream(path, FileMode::Open, c.secondAccess, c.secondShare); });
      ASSERT_TRUE(e);
      EXPECT_EQ(e->ErrorCode(), 32);
      EXPECT_EQ(e->Message(), u"IO Error 32. Path: " + path);
    }
  }
  {
    // A refused Create must not empty the file that the first stream holds.
    FileStream reader(path, FileMode::Open, FileAccess::Read, FileShare::Read);
    EXPECT_TRUE(CatchExactly<IOException>([&] { FileStream(path, FileMode::Create); }));
    // Truncate may empty the file only after the sharing test has passed, as with Create. The
    // length of 8 read below is that of "precious".
    EXPECT_TRUE(CatchExactly<IOException>([&] { FileStream(path, FileMode::Truncate, FileAccess::Write); }));
    EXPECT_EQ(reader.Length(), 8);
  }
  EXPECT_EQ(ReadAll(dir / "s.bin"), "precious");
  // Once every stream is closed the file opens freely again.
  EXPECT_NO_THROW(FileStream(path, FileMode::Open, FileAccess::ReadWrite, FileShare::None));
}

TEST(FileStreamIoTest, ReadWriteSeekSetLengthRoundTrip) {
  TempDir dir;
  const std::u16string path = Wide(dir.path() / "round.bin");
  // CreateNew fails on an existing file; the fresh temporary directory ensures that there is none.
  FileStream stream(path, FileMode::CreateNew, FileAccess::ReadWrite, FileShare::None);
  EXPECT_EQ(stream.Length(), 0);
  EXPECT_EQ(stream.Position(), 0);

  const std::vector<std::uint8_t> data = Bytes("xxhello worldyy");
  // Offset and count apply to the array, not the file: skipping "xx" and stopping before "yy"
  // writes 11 bytes at file position 0.
  stream.Write(data.data(), 2, 11);  // "hello world"
  EXPECT_EQ(stream.Position(), 11);
  EXPECT_EQ(stream.Length(), 11);

  // The end is at 11, so -5 leads to 6, where "world" begins.
  EXPECT_EQ(stream.Seek(-5, SeekOrigin::End), 6);
  std::vector<std::uint8_t> buffer(16, 0);
  // Ten bytes are asked for and five remain. They land from index 1 on, which is why buffer[0]
  // must still be zero.
  EXPECT_EQ(stream.Read(buffer.data(), 1, 10), 5);  // a short count, no loop
  EXPECT_EQ(std::string(buffer.begin() + 1, buffer.begin() + 6), "world");
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(stream.Position(), 11);
  EXPECT_EQ(stream.Read(buffer.data(), 0, 4), 0);  // at the end
  EXPECT_EQ(stream.Position(), 11);
  EXPECT_EQ(stream.Read(buffer.data(), 0, 0), 0);

  // From 11 back by 6 gives 5, the blank between the words, which the next write replaces with an
  // underscore.
  EXPECT_EQ(stream.Seek(-6, SeekOrigin::Current), 5);
  stream.Write(Bytes("_").data(), 0, 1);
  stream.SetPosition(0);
  EXPECT_EQ(stream.Read(buffer.data(), 0, 16), 11);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 11), "hello_world");

  // Seeking past the end is allowed; a write there extends the file.
  EXPECT_EQ(stream.Seek(100, SeekOrigin::Begin), 100);
  stream.Write(Bytes("!").data(), 0, 1);
  // One byte written at position 100 makes the length 101; the gap in front of it counts as part
  // of the file.
  EXPECT_EQ(stream.Length(), 101);

  // SetLength moves the position back only when it lay beyond the new end.
  stream.SetLength(10);
  EXPECT_EQ(stream.Length(), 10);
  // The position stood at 101 after the write and is pulled back to the new end.
  EXPECT_EQ(stream.Position(), 10);
  stream.SetPosition(5);
  stream.SetLength(20);
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(stream.Length(), 20);
  stream.Write(Bytes("W").data(), 0, 1);  // at 5: SetLength kept the platform's pointer too
  // The stream shares with nobody, so it has to be closed before the file is read from outside.
  stream.Close();

  const std::string onDisk = ReadAll(dir / "round.bin");
  // Cutting to 10 left "hello_worl", the last write turned the underscore into "W", and growing to
  // 20 added ten zero bytes. The "d" and the "!" that were cut off must not come back.
  EXPECT_EQ(onDisk, std::string("helloWworl") + std::string(10, '\0'));
}

// ReadAt takes its own file position, so it can be mixed with Read without disturbing where the
// next Read starts.
TEST(FileStreamIoTest, ReadAtLeavesThePosition) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("at.bin", "0123456789"));
  std::unique_ptr<FileStream> stream = FileStream::OpenNativeForReading(path);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Seek(3, SeekOrigin::Begin), 3);
  std::vector<std::uint8_t> buffer(16, 0);
  // Only positions 7 to 9 are left, hence 3 of the 8 bytes, stored from index 1.
  EXPECT_EQ(stream->ReadAt(7, buffer.data(), 1, 8), 3);  // short at the end
  EXPECT_EQ(std::string(buffer.begin() + 1, buffer.begin() + 4), "789");
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(stream->ReadAt(12, buffer.data(), 0, 4), 0);  // past the end
  EXPECT_EQ(stream->Position(), 3);
  // Starts at 3, where the seek left it, although two ReadAt calls came in between. It moves the
  // position to 5, the value expected at the end.
  EXPECT_EQ(stream->Read(buffer.data(), 0, 2), 2);  // from where the seek put it
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2), "34");

  const auto negative = CatchExactly<ArgumentOutOfRangeException>([&] { stream->ReadAt(-1, buffer.data(), 0, 1); });
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->ParamName(), u"position");
  EXPECT_TRUE(CatchExactly<ArgumentNullException>([&] { stream->ReadAt(0, nullptr, 0, 1); }));
  EXPECT_TRUE(CatchExactly<ArgumentOutOfRangeException>([&] { stream->ReadAt(0, buffer.data(), 0, -1); }));
  // The three refused calls above have not moved the position either.
  EXPECT_EQ(stream->Position(), 5);
}

TEST(FileStreamIoTest, ModesCreateTruncateAndKeep) {
  TempDir dir;
  const std::filesystem::path file = dir.WriteFile("m.bin", "abcdef");
  const std::u16string path = Wide(file);
  // Each unnamed stream closes at the end of its statement, so the next one can open the same path
  // and ReadAll sees the final state.
  EXPECT_EQ(FileStream(path, FileMode::OpenOrCreate).Length(), 6);
  EXPECT_EQ(FileStream(path, FileMode::Open, FileAccess::Read).Length(), 6);
  EXPECT_EQ(FileStream(path, FileMode::Truncate, FileAccess::Write).Length(), 0);
  EXPECT_EQ(ReadAll(file), "");
  const std::u16string fresh = Wide(dir.path() / "fresh.bin");
  // OpenOrCreate may create a file with read access alone, whereas the refusal table shows Create
  // being rejected for the same access.
  EXPECT_EQ(FileStream(fresh, FileMode::OpenOrCreate, FileAccess::Read).Length(), 0);
  EXPECT_TRUE(File::Exists(fresh));
  // Windows-form separators and a name outside the BMP open the same way.
  std::u16string backslashed = Wide(dir / "\xF0\x9F\x98\x80.bin");
  // Turns the separators round for the stream only; the check below reads the file under its
  // native path and so shows that both forms name the same file.
  for (char16_t& c : backslashed) c = c == u'/' ? u'\\' : c;
  {
    FileStream stream(backslashed, FileMode::Create);
    stream.Write(Bytes("z").data(), 0, 1);
  }
  EXPECT_EQ(ReadAll(dir / "\xF0\x9F\x98\x80.bin"), "z");
}

// Both streams share ReadWrite, which is what lets a reader and a writer hold the same file at
// once. Each is then used for the operation it lacks as well as for the one it has.
TEST(FileStreamIoTest, ArgumentChecksOfReadAndWrite) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("rw.bin", "abc"));
  std::uint8_t buffer[4] = {0};
  FileStream reader(path, FileMode::Open, FileAccess::Read, FileShare::ReadWrite);
  FileStream writer(path, FileMode::Open, FileAccess::Write, FileShare::ReadWrite);

  const auto nullRead = CatchExactly<ArgumentNullException>([&] { reader.Read(nullptr, 0, 1); });
  ASSERT_TRUE(nullRead);
  EXPECT_EQ(nullRead->ParamName(), u"buffer");
  const auto nullWrite = CatchExactly<ArgumentNullException>([&] { writer.Write(nullptr, 0, 1); });
  ASSERT_TRUE(nullWrite);
  // The two operations name their pointer differently: Write reports "src" where Read reports
  // "buffer".
  EXPECT_EQ(nullWrite->ParamName(), u"src");

  const auto noRead = CatchExactly<NotSupportedException>([&] { writer.Read(buffer, 0, 1); });
  ASSERT_TRUE(noRead);
  EXPECT_EQ(noRead->Message(), u"Stream does not support reading");
  const auto noWrite = CatchExactly<NotSupportedException>([&] { reader.Write(buffer, 0, 1); });
  ASSERT_TRUE(noWrite);
  EXPECT_EQ(noWrite->Message(), u"Stream does not support writing");

  // The null test comes before the capability test, offset before count.
  EXPECT_TRUE(CatchExactly<ArgumentNullException>([&] { writer.Read(nullptr, -1, -1); }));
  for (FileStream* stream : {&reader, &writer}) {
    // Picks the operation that each stream supports, so the offset and count checks are reached
    // without the capability check stepping in.
    const bool reading = stream == &reader;
    const auto call = [&](std::int32_t offset, std::int32_t count) {
      if (reading)
        stream->Read(buffer, offset, count);
      else
        stream->Write(buffer, offset, count);
    };
    // Both arguments are negative, and the error must name offset; count is reported only once
    // offset is valid, as the next call shows.
    const auto offset = CatchExactly<ArgumentOutOfRangeException>([&] { call(-1, -1); });
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->Message(), u"< 0\nParameter name: offset");
    const auto count = CatchExactly<ArgumentOutOfRangeException>([&] { call(0, -1); });
    ASSERT_TRUE(count);
    EXPECT_EQ(count->Message(), u"< 0\nParameter name: count");
  }
  EXPECT_EQ(reader.Position(), 0);
  EXPECT_EQ(ReadAll(dir / "rw.bin"), "abc");
}

TEST(FileStreamSeekTest, RefusalsAndAppendRules) {
  TempDir dir;
  const std::filesystem::path file = dir.WriteFile("a.log", "0123456789");
  const std::u16string path = Wide(file);
  {
    FileStream stream(path, FileMode::Open, FileAccess::Read);
    const auto before = CatchExactly<IOException>([&] { stream.Seek(-1, SeekOrigin::Begin); });
    ASSERT_TRUE(before);
    EXPECT_EQ(before->Message(), u"Attempted to Seek before the beginning of the stream.");
    // Code 0 because the stream itself refuses the target; no platform call has failed.
    EXPECT_EQ(before->ErrorCode(), 0);
    // The length is 10, so -11 from the end would be position -1.
    EXPECT_TRUE(CatchExactly<IOException>([&] { stream.Seek(-11, SeekOrigin::End); }));
    // Sums that overflow wrap to a negative target instead of being undefined.
    EXPECT_TRUE(CatchExactly<IOException>([&] { stream.Seek(INT64_MAX, SeekOrigin::End); }));
    // The cast yields a value outside the known origins, which must be refused instead of being
    // treated as one of them.
    const auto origin = CatchExactly<ArgumentException>([&] { stream.Seek(0, static_cast<SeekOrigin>(3)); });
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->Message(), u"Invalid SeekOrigin\nParameter name: origin");
    const auto negative = CatchExactly<ArgumentOutOfRangeException>([&] { stream.SetPosition(-1); });
    ASSERT_TRUE(negative);
    // The exception class reads a single argument as the parameter name, so the whole sentence is
    // found in ParamName() and the default text stays the message. Callers that match on these
    // strings depend on it.
    EXPECT_EQ(negative->ParamName(), u"Attempt to set the position to a negative value");
    EXPECT_EQ(stream.Position(), 0);
    const auto readOnly = CatchExactly<NotSupportedException>([&] { stream.SetLength(1); });
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(readOnly->Message(), u"Stream does not support writing");
  }
  {
    FileStream stream(path, FileMode::Open, FileAccess::Write);
    const auto negative = CatchExactly<ArgumentOutOfRangeException>([&] { stream.SetLength(-1); });
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->Message(), u"Argument is out of range.\nParameter name: Length is less than 0");
  }
  {
    FileStream append(path, FileMode::Append, FileAccess::Write);
    // Append starts at the old length, 10, which is also the lowest position this stream will
    // accept from now on.
    EXPECT_EQ(append.Position(), 10);
    // Position 9 is valid for the file but lies in the data that existed before the open, so
    // append mode refuses it. SetPosition is bound by the same limit.
    const auto back = CatchExactly<IOException>([&] { append.Seek(-1, SeekOrigin::End); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Message(), u"Cannot seek back over pre-existing data in append mode");
    EXPECT_TRUE(CatchExactly<IOException>([&] { append.SetPosition(9); }));
    EXPECT_EQ(append.Seek(0, SeekOrigin::End), 10);
    append.Write(Bytes("ab").data(), 0, 2);
    // The write moved the position to 12, and 12 - 2 is exactly the append start. Bytes written by
    // this stream may be overwritten, as "AB" then does to "ab".
    EXPECT_EQ(append.Seek(-2, SeekOrigin::Current), 10);  // back to the append start is allowed
    append.Write(Bytes("AB").data(), 0, 2);
    // Cutting into the kept data is refused before the file changes.
    EXPECT_TRUE(CatchExactly<IOException>([&] { append.SetLength(5); }));
    EXPECT_EQ(append.Length(), 12);
    // Allowed because 11 is not below the append start. The position was 12 and follows the new
    // end.
    append.SetLength(11);
    EXPECT_EQ(append.Position(), 11);
  }
  // The ten old bytes are untouched, and of the appended "AB" only the "A" survived the cut.
  EXPECT_EQ(ReadAll(file), "0123456789A");
}

// The stream is passed in rather than captured, so one closed stream serves all rows.
struct ClosedCase {
  const char* name;
  std::function<void(FileStream&)> call;
  // Compared exactly, including the full stop that some operations have at the end and others do
  // not. Unifying these texts in the stream would break the table.
  std::u16string objectName;
};

TEST(FileStreamStateTest, ClosedStreamRefusesWithPerOperationObjectNames) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("c.bin", "abc"));
  FileStream stream(path, FileMode::Open);
  stream.Close();
  stream.Close();  // twice is harmless
  EXPECT_TRUE(stream.IsClosed());
  // The capabilities describe how the stream was opened and stay as they were after closing. Use
  // IsClosed() to learn whether it can still be used.
  EXPECT_TRUE(stream.CanRead());
  EXPECT_TRUE(stream.CanWrite());
  EXPECT_TRUE(stream.CanSeek());
  std::uint8_t buffer[1] = {0};
  // The row with the null buffer fixes one more order: a closed stream is reported before the
  // argument is looked at.
  const std::vector<ClosedCase> cases = {
      {"Length", [](FileStream& s) { s.Length(); }, u"Stream has been closed."},
      {"Position", [](FileStream& s) { s.Position(); }, u"Stream has been closed"},
      {"SetPosition", [](FileStream& s) { s.SetPosition(0); }, u"Stream has been closed"},
      {"Flush", [](FileStream& s) { s.Flush(); }, u"Stream has been closed"},
      {"Read", [&](FileStream& s) { s.Read(buffer, 0, 1); }, u"Stream has been closed"},
      {"Read with null buffer", [](FileStream& s) { s.Read(nullptr, 0, 1); }, u"Stream has been closed"},
      {"Seek", [](FileStream& s) { s.Seek(0, SeekOrigin::Begin); }, u"Stream has been closed."},
      {"SetLength", [](FileStream& s) { s.SetLength(0); }, u"Stream has been closed."},
      {"Write", [&](FileStream& s) { s.Write(buffer, 0, 1); }, u"Stream has been closed"},
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = CatchExactly<ObjectDisposedException>([&] { c.call(stream); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ObjectName(), c.objectName);
    EXPECT_EQ(e->Message(), u"The object was used after being disposed.");
  }
}

// Compares the message instead of an object name, again with the final full stop as part of the
// expectation.
struct UnseekableCase {
  const char* name;
  std::function<void(FileStream&)> call;
  std::u16string message;
};

// Everything runs on one thread, so the bytes have to be written before they are read: a read from
// an empty pipe whose writer is still open would wait for ever.
TEST(FileStreamPipeTest, PipeReadsAndWritesButRefusesSeeking) {
  platform::Handle readEnd = platform::kInvalidHandle;
  platform::Handle writeEnd = platform::kInvalidHandle;
  ASSERT_EQ(platform::CreatePipe(&readEnd, &writeEnd), platform::kSuccess);
  // The streams take over the handles, which is why the test closes neither of them itself.
  FileStream reader(readEnd, FileAccess::Read, u"pipe-read");
  FileStream writer(writeEnd, FileAccess::Write, u"pipe-write");
  EXPECT_FALSE(reader.CanSeek());
  EXPECT_FALSE(writer.CanSeek());
  EXPECT_TRUE(reader.CanRead());
  EXPECT_FALSE(reader.CanWrite());

  writer.Write(Bytes("through the pipe").data(), 0, 16);
  std::uint8_t buffer[32] = {0};
  // Asks for 32 bytes and gets the 16 that are there; Read does not wait until the buffer is full.
  EXPECT_EQ(reader.Read(buffer, 0, 32), 16);
  EXPECT_EQ(std::string(buffer, buffer + 16), "through the pipe");

  const std::vector<UnseekableCase> cases = {
      {"Length", [](FileStream& s) { s.Length(); }, u"The stream does not support seeking."},
      {"Position", [](FileStream& s) { s.Position(); }, u"The stream does not support seeking"},
      {"SetPosition", [](FileStream& s) { s.SetPosition(0); }, u"The stream does not support seeking"},
      {"Seek", [](FileStream& s) { s.Seek(0, SeekOrigin::Begin); }, u"The stream does not support seeking."},
      {"SetLength", [](FileStream& s) { s.SetLength(0); }, u"The stream does not support seeking."},
  };
  for (const UnseekableCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = CatchExactly<NotSupportedException>([&] { c.call(writer); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), c.message);
  }
  // Flushing needs no seeking and must be harmless on a pipe.
  EXPECT_NO_THROW(writer.Flush());

  // With the reader gone, a write reports a broken pipe instead of ending the process.
  reader.Close();
  const auto broken = CatchExactly<IOException>([&] { writer.Write(Bytes("x").data(), 0, 1); });
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->ErrorCode(), 232);
  // A stream made from a handle has no path, so the name given to its constructor takes that place
  // in the message.
  EXPECT_EQ(broken->Message(), u"IO Error 232. Path: pipe-write");
}

// The inner scope matters: as long as a write end is open, an empty pipe means that more may come.
// Once it is closed, the two buffered bytes are still delivered and only then does a read return
// 0.
TEST(FileStreamPipeTest, EndOfPipeReadsZero) {
  platform::Handle readEnd = platform::kInvalidHandle;
  platform::Handle writeEnd = platform::kInvalidHandle;
  ASSERT_EQ(platform::CreatePipe(&readEnd, &writeEnd), platform::kSuccess);
  FileStream reader(readEnd, FileAccess::Read, u"pipe");
  {
    FileStream writer(writeEnd, FileAccess::Write, u"pipe");
    writer.Write(Bytes("ab").data(), 0, 2);
  }  // the destructor closes the write end
  std::uint8_t buffer[4] = {0};
  EXPECT_EQ(reader.Read(buffer, 0, 4), 2);
  EXPECT_EQ(reader.Read(buffer, 0, 4), 0);
}

// Opens the file through the platform layer and moves its pointer to 2 before the stream exists.
// The stream has to ask the handle where it stands; starting from 0 would make Position() disagree
// with the next read.
TEST(FileStreamHandleTest, AdoptedDiskHandleStartsWhereTheHandleStands) {
  TempDir dir;
  const std::u16string path = Wide(dir.WriteFile("h.bin", "abcdef"));
  platform::Handle handle = platform::kInvalidHandle;
  ASSERT_EQ(platform::OpenFile(path, platform::kGenericRead, platform::kShareRead, platform::Disposition::OpenExisting,
                               platform::kAttributeNormal, &handle),
            platform::kSuccess);
  ASSERT_EQ(platform::SetFilePointer(handle, 2, platform::MoveMethod::Begin, nullptr), platform::kSuccess);
  FileStream stream(handle, FileAccess::Read, path);
  EXPECT_TRUE(stream.CanSeek());
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(stream.Length(), 6);
  // An invalid handle is refused at construction, so no stream exists that would fail only on
  // first use.
  EXPECT_TRUE(CatchExactly<ArgumentException>([] { FileStream(platform::kInvalidHandle, FileAccess::Read, u"x"); }));
}

}  // namespace

namespace {

// A device opened by path goes through the same constructor as a file, yet must behave like a
// pipe: no seeking and no length.
TEST(FileStreamDeviceTest, CharacterDeviceByPath) {
  // The null device: "/dev/null" on POSIX, the reserved name "NUL" on Windows.
  const bool posix = testsupport::kPosixBackend;
  FileStream device(posix ? u"/dev/null" : u"NUL", posix ? FileMode::Open : FileMode::OpenOrCreate,
                    FileAccess::ReadWrite, FileShare::ReadWrite);
  EXPECT_FALSE(device.CanSeek());
  device.Write(Bytes("discarded").data(), 0, 9);
  std::uint8_t buffer[4] = {0};
  // The null device keeps nothing of the nine bytes written and reports its end at once.
  EXPECT_EQ(device.Read(buffer, 0, 4), 0);
  EXPECT_TRUE(CatchExactly<NotSupportedException>([&] { device.Length(); }));
}

TEST(FileStreamDeviceTest, FifoByPath) {
  // Windows has no FIFO in its file system (its named pipes live elsewhere).
  SKIP_UNLESS_POSIX_BACKEND();
  TempDir dir;
  const std::filesystem::path fifo = dir / "fifo";
  // The single quotes keep a path with blanks together as one shell argument. If the command fails
  // there is no FIFO, and the test stops here.
  ASSERT_EQ(std::system(("mkfifo '" + fifo.string() + "'").c_str()), 0);
  // Opening a FIFO that has no writer must not hold the caller; reading it finds its end at once.
  FileStream reader(Wide(fifo), FileMode::Open, FileAccess::Read);
  EXPECT_FALSE(reader.CanSeek());
  std::uint8_t buffer[4] = {0};
  // With no writer the result is 0, the same answer as at the end of an ordinary file.
  EXPECT_EQ(reader.Read(buffer, 0, 4), 0);
}

}  // namespace
