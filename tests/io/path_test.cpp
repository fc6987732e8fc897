/*
 * Checks how UTF-16 paths are split, joined and made absolute under Windows rules, mostly through
 * tables of inputs with their exact results or exact exceptions. The full-path tables hand the
 * current directory to io::detail::GetFullPath as an argument, so drive, share, POSIX and empty
 * directories are all tried on one machine. Refused inputs are held as callables and run one by
 * one, comparing message and parameter name. The PathSystemTest cases at the end use the real
 * current directory and temporary folder, and create and delete real files.
 */
#include "io/Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/Expect.h"
#include "io/File.h"
#include "support/TempDir.h"

using namespace quarn;
using quarn::io::Path;
using testsupport::CatchExactly;
using testsupport::Narrow;

namespace {

// One code point outside the basic plane, so two UTF-16 units. Path functions work on units, and
// rows using it show that a cut never falls between the two halves.
const std::u16string kPair = u"\U0001F600";

TEST(PathTest, InvalidPathCharsTable) {
  // 31 control characters (1 to 0x1F) plus four punctuation characters make 35.
  ASSERT_EQ(Path::InvalidPathChars.size(), 35u);
  // The table starts at unit 1, not 0, hence the index c - 1: unit 1 sits at index 0 and unit 0x1F
  // at index 30, which leaves index 31 for the punctuation.
  for (char16_t c = 1; c < 0x20; ++c) EXPECT_EQ(Path::InvalidPathChars[c - 1], c);
  EXPECT_EQ(Path::InvalidPathChars.substr(31), u"\"<>|");
  EXPECT_EQ(Path::InvalidPathChars.find(char16_t(0)), std::u16string::npos);
  // NUL is not refused; it passes through the string rules like any other unit.
  const std::u16string withNul(u"a\0b.txt", 7);
  // The explicit length 7 counts the NUL; built from the pointer alone, the string would end after
  // "a" and have no extension to find.
  EXPECT_EQ(Path::GetExtension(withNul), u".txt");
  EXPECT_FALSE(Path::IsPathRooted(withNul));
}

TEST(PathTest, IsDirectorySeparator) {
  EXPECT_TRUE(Path::IsDirectorySeparator(u'\\'));
  EXPECT_TRUE(Path::IsDirectorySeparator(u'/'));
  // The colon is no directory separator here, yet the splitting functions still cut after it:
  // "C:x" has the file name "x".
  EXPECT_FALSE(Path::IsDirectorySeparator(u':'));
}

// One path with the answers of six functions, so a row shows how they agree on where the path is
// cut.
struct SplitCase {
  std::u16string path;
  bool rooted;
  // Empty means "no such part". An empty path cannot be a row, since GetPathRoot and
  // GetDirectoryName throw on it.
  std::u16string root, fileName, extension, withoutExtension, directory;
};

TEST(PathTest, SplittingTable) {
  // The functions differ in how they treat slashes. GetPathRoot turns "/" and "//srv/sh" into
  // backslashes but leaves "C:/" alone, while GetDirectoryName keeps "//srv/sh" as written yet
  // gives "C:\" for "C:/x". For a drive-relative path the directory is cut before the colon, so
  // "C:x" gives "C", not "C:". A trailing dot is no extension, but it is still dropped from the
  // name: "a." gives "" and "a".
  const std::vector<SplitCase> cases = {
      // path           rooted  root            file name    extension   no extension  directory
      {u"C:\\a\\b.txt", true, u"C:\\", u"b.txt", u".txt", u"b", u"C:\\a"},
      {u"C:\\abc", true, u"C:\\", u"abc", u"", u"abc", u"C:\\"},
      {u"C:/x", true, u"C:/", u"x", u"", u"x", u"C:\\"},
      {u"C:\\", true, u"C:\\", u"", u"", u"", u""},
      {u"C:", true, u"C:", u"", u"", u"", u""},
      {u"C:x", true, u"C:", u"x", u"", u"x", u"C"},
      {u"C:abc", true, u"C:", u"abc", u"", u"abc", u"C"},
      {u"1:", true, u"1:", u"", u"", u"", u""},
      {u"\\abc", true, u"\\", u"abc", u"", u"abc", u"\\"},
      {u"/", true, u"\\", u"", u"", u"", u"/"},
      {u"\\", true, u"\\", u"", u"", u"", u""},
      {u"\\\\server\\share\\dir", true, u"\\\\server\\share", u"dir", u"", u"dir", u"\\\\server\\share"},
      {u"//server", true, u"\\\\server", u"server", u"", u"server", u"/"},
      {u"//srv/sh/f.c", true, u"\\\\srv\\sh", u"f.c", u".c", u"f", u"//srv/sh"},
      {u"abc", false, u"", u"abc", u"", u"abc", u""},
      {u"a", false, u"", u"a", u"", u"a", u""},
      {u"a.", false, u"", u"a.", u"", u"a", u""},
      {u"dir.d\\file", false, u"", u"file", u"", u"file", u"dir.d"},
      {u".profile", false, u"", u".profile", u".profile", u"", u""},
      {u"a.tar.gz", false, u"", u"a.tar.gz", u".gz", u"a.tar", u""},
      {u"a\\b\\", false, u"", u"", u"", u"", u"a\\b"},
      {u"x:y.z", true, u"x:", u"y.z", u".z", u"y", u"x"},
      {u"d\\" + kPair + u".v" + kPair, false, u"", kPair + u".v" + kPair, u".v" + kPair, kPair, u"d"},
  };
  for (const SplitCase& c : cases) {
    // Names the row in a failure message, as the expectations below share the same source lines
    // for the whole table.
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(Path::IsPathRooted(c.path), c.rooted);
    EXPECT_EQ(Path::GetPathRoot(c.path), c.root);
    EXPECT_EQ(Path::GetFileName(c.path), c.fileName);
    EXPECT_EQ(Path::GetExtension(c.path), c.extension);
    EXPECT_EQ(Path::GetFileNameWithoutExtension(c.path), c.withoutExtension);
    EXPECT_EQ(Path::GetDirectoryName(c.path), c.directory);
  }
  // These functions accept an empty path, unlike the two that refuse it.
  EXPECT_FALSE(Path::IsPathRooted(u""));
  EXPECT_EQ(Path::GetFileName(u""), u"");
  EXPECT_EQ(Path::GetExtension(u""), u"");
  EXPECT_EQ(Path::RemoveExtension(u""), u"");
  // RemoveExtension keeps the directory, where GetFileNameWithoutExtension would return just "b".
  EXPECT_EQ(Path::RemoveExtension(u"a\\b.c"), u"a\\b");
  // The dot belongs to the directory, so there is nothing to remove.
  EXPECT_EQ(Path::RemoveExtension(u"a.b\\c"), u"a.b\\c");
}

// The result is the index of the last dot, or -1 if a separator or a colon follows it. In "a.b\c"
// the backslash at index 3 comes after the dot at 1, so the dot is not an extension's.
TEST(PathTest, FindExtension) {
  EXPECT_EQ(io::detail::FindExtension(u""), -1);
  EXPECT_EQ(io::detail::FindExtension(u"a.b"), 1);
  EXPECT_EQ(io::detail::FindExtension(u"a.b\\c"), -1);
  EXPECT_EQ(io::detail::FindExtension(u"a.b:c"), -1);
  EXPECT_EQ(io::detail::FindExtension(u".x"), 0);
}

TEST(PathTest, ChangeExtensionTable) {
  struct Case {
    std::u16string path, extension, expected;
  };
  // The old extension is cut off and the new one added, with a dot put in unless it brings its
  // own: "bak" and ".bak" both give "a.bak". An empty extension still leaves the dot, as in "a.",
  // and an empty path stays empty whatever the extension. In "d.x\f" the dot is in the directory,
  // so ".y" is appended rather than replacing ".x\f".
  const std::vector<Case> cases = {
      {u"a", u"", u"a."},         {u"a.txt", u"", u"a."},         {u"a.txt", u"bak", u"a.bak"},
      {u".txt", u"bak", u".bak"}, {u"a.txt", u".bak", u"a.bak"},  {u"a", u"bak", u"a.bak"},
      {u"", u"bak", u""},         {u"d.x\\f", u"y", u"d.x\\f.y"}, {u"a.b.c", u"d", u"a.b.d"},
      {u"a.txt", u"<", u"a.<"},  // the extension is not examined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path + u" -> " + c.extension));
    EXPECT_EQ(Path::ChangeExtension(c.path, c.extension), c.expected);
  }
}

TEST(PathTest, CombineTable) {
  struct Case {
    std::u16string a, b, expected;
  };
  // A rooted second part replaces the first one entirely, even if it is merely drive-relative like
  // "C:b". Otherwise a backslash is inserted unless the first part already ends in "\", "/" or
  // ":". So "C:" and "x" give "C:x", which is still relative to that drive's current directory.
  const std::vector<Case> cases = {
      {u"C:", u"x", u"C:x"},
      {u"a", u"\\b", u"\\b"},
      {u"a", u"C:b", u"C:b"},
      {u"a", u"b", u"a\\b"},
      {u"a\\", u"b", u"a\\b"},
      {u"a/", u"b", u"a/b"},
      {u"", u"b", u"b"},
      {u"a", u"", u"a"},
      {u"", u"", u""},
      {u"C:\\x", u"/y", u"/y"},
      {u"\\\\s\\h", u"f", u"\\\\s\\h\\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.a + u" + " + c.b));
    EXPECT_EQ(Path::Combine(c.a, c.b), c.expected);
  }
}

// One call that must throw, with the exact text and parameter name expected of the exception.
struct Refusal {
  const char* name;
  // Stored rather than run while the table is built, so the exception is raised inside the loop,
  // where it is caught.
  std::function<void()> call;
  // The whole message, including the "Parameter name" line that is present when paramName is not
  // empty.
  std::u16string shown;
  std::u16string paramName;
};

TEST(PathTest, RefusalsNameTheirParameterAndUseTheirMessageForm) {
  const std::u16string bad = u"a<b";
  // The wording differs by function: RemoveExtension, ChangeExtension and Combine end the sentence
  // with a full stop, the others do not. "Combine first" passes two bad arguments and expects
  // "path1", which fixes the order of the checks. The lambdas hold a reference to the local
  // string, which outlives the table.
  const std::vector<Refusal> cases = {
      {"IsPathRooted", [&] { Path::IsPathRooted(bad); }, u"Illegal characters in path\nParameter name: path", u"path"},
      {"GetPathRoot", [&] { Path::GetPathRoot(bad); }, u"Illegal characters in path\nParameter name: path", u"path"},
      {"GetPathRoot empty", [] { Path::GetPathRoot(u""); }, u"The specified path is invalid.", u""},
      {"GetFileName", [&] { Path::GetFileName(u"a|b"); }, u"Illegal characters in path\nParameter name: path", u"path"},
      {"GetExtension", [&] { Path::GetExtension(u"a\"b"); }, u"Illegal characters in path\nParameter name: path",
       u"path"},
      {"RemoveExtension", [&] { Path::RemoveExtension(u"a>b"); }, u"Illegal characters in path.\nParameter name: path",
       u"path"},
      {"GetFileNameWithoutExtension", [&] { Path::GetFileNameWithoutExtension(u"a\x1f"); },
       u"Illegal characters in path\nParameter name: path", u"path"},
      {"ChangeExtension", [&] { Path::ChangeExtension(u"a\tb", u"x"); },
       u"Illegal characters in path.\nParameter name: path", u"path"},
      {"Combine first", [&] { Path::Combine(bad, u"<"); }, u"Illegal characters in path.\nParameter name: path1",
       u"path1"},
      {"Combine second", [&] { Path::Combine(u"a", bad); }, u"Illegal characters in path.\nParameter name: path2",
       u"path2"},
      {"GetDirectoryName empty", [] { Path::GetDirectoryName(u""); }, u"An invalid argument was specified.", u""},
      {"GetDirectoryName", [&] { Path::GetDirectoryName(bad); }, u"Illegal characters in path\nParameter name: path",
       u"path"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = CatchExactly<ArgumentException>(c.call);
    // Must be an ASSERT: without an exception there is nothing to dereference below. A failure
    // here also ends the test, so later rows are not run.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), c.shown);
    EXPECT_EQ(e->ParamName(), c.paramName);
  }
}

struct FullCase {
  std::u16string path, expected;
};

// The current directory goes into the trace along with the path, because the same path has
// different results in different tables: "C:y" gives "C:\x\y" or "C:\y".
void ExpectFullPaths(const std::u16string& currentDirectory, const std::vector<FullCase>& cases) {
  for (const FullCase& c : cases) {
    SCOPED_TRACE(Narrow(u"cwd " + currentDirectory + u": " + c.path));
    EXPECT_EQ(io::detail::GetFullPath(c.path, currentDirectory), c.expected);
  }
}

TEST(GetFullPathTest, AgainstADriveCurrentDirectory) {
  // The path is joined to the current directory, then "." and ".." are folded: "..\..\y" becomes
  // "C:\x\..\..\y", the first ".." removes "x" and the second stops at the root, giving "C:\y".
  // Drive letters are compared by case, so "c:y" counts as another drive and starts at its root. A
  // lone "\" or "/" gains no drive, and UNC paths are not folded.
  ExpectFullPaths(u"C:\\x", {
                                {u"a\\b", u"C:\\x\\a\\b"},
                                {u"..\\..\\y", u"C:\\y"},
                                {u"\\y", u"C:\\y"},
                                {u"C:", u"C:\\x"},
                                {u"D:", u"D:\\"},
                                {u"C:y", u"C:\\x\\y"},
                                {u"D:y", u"D:\\y"},
                                {u"c:y", u"c:\\y"},
                                {u"C:\\a\\.\\b\\..\\c\\", u"C:\\a\\c\\"},
                                {u"C:/a//b", u"C:\\a\\b"},
                                {u"C:\\..", u"C:\\"},
                                {u"//srv/share/f", u"\\\\srv\\share\\f"},
                                {u"\\\\srv\\share\\..\\x", u"\\\\srv\\share\\..\\x"},
                                {u"\\", u"\\"},
                                {u"/", u"\\"},
                                {u"a\\", u"C:\\x\\a\\"},
                                {u"a/", u"C:\\x\\a\\"},
                                {u".", u"C:\\x"},
                                {u"C:\\a\\..\\..\\..", u"C:\\"},
                                {u"C:/", u"C:\\"},
                                {u"C:/..\\a", u"C:/a"},
                                {u"C:\\a/b\\", u"C:\\a\\b\\"},
                                {u" a", u"C:\\x\\ a"},
                                {u"\\\\srv\\share\\", u"\\\\srv\\share\\"},
                            });
  // This directory already ends in a separator, so joining must not add a second one.
  ExpectFullPaths(u"C:\\", {{u"a", u"C:\\a"}, {u"..", u"C:\\"}, {u"C:", u"C:\\"}, {u"C:a", u"C:\\a"}});
}

TEST(GetFullPathTest, AgainstAShareCurrentDirectory) {
  // The root of a share covers both server and share name, so ".." stops at "\\srv\share" and "\a"
  // lands beneath it. A share has no drive to match "C:", so "C:y" starts at the drive's root.
  ExpectFullPaths(u"\\\\srv\\share\\d", {
                                            {u"a", u"\\\\srv\\share\\d\\a"},
                                            {u"\\a", u"\\\\srv\\share\\a"},
                                            {u"..\\..\\..\\x", u"\\\\srv\\share\\x"},
                                            {u".\\a\\..\\b\\", u"\\\\srv\\share\\d\\b\\"},
                                            {u"..", u"\\\\srv\\share"},
                                            {u"C:y", u"C:\\y"},
                                        });
  // Here the current directory is the bare root without a trailing separator, so one must be
  // supplied when joining.
  ExpectFullPaths(u"\\\\srv\\share", {{u"..", u"\\\\srv\\share"}, {u"/a/./b", u"\\\\srv\\share\\a\\b"}});
}

TEST(GetFullPathTest, AgainstAPosixCurrentDirectory) {
  // Such a directory has one leading backslash and no drive. Rooted paths therefore get no prefix;
  // they are just folded and their slashes turned.
  ExpectFullPaths(u"\\home\\u", {
                                    {u"x", u"\\home\\u\\x"},
                                    {u"/home/u/x", u"\\home\\u\\x"},
                                    {u"\\tmp\\.\\a\\..\\b", u"\\tmp\\b"},
                                    {u"..\\..\\..", u"\\"},
                                    {u"C:y", u"C:\\y"},
                                });
  // The root as current directory must not turn "a" into a share name.
  ExpectFullPaths(u"\\", {{u"a", u"\\a"}, {u"..", u"\\"}, {u"a\\b\\", u"\\a\\b\\"}});
}

TEST(GetFullPathTest, WithoutACurrentDirectory) {
  // With nothing to join to, relative paths stay relative after folding, and ".." shrinks to "."
  // instead of an empty string. Drive paths still become absolute, since they fall back on the
  // drive's root.
  ExpectFullPaths(u"", {
                           {u"a\\.\\b", u"a\\b"},
                           {u"..", u"."},
                           {u"\\a", u"\\a"},
                           {u"C:", u"C:\\"},
                           {u"C:y", u"C:\\y"},
                           {u"C:\\a\\..", u"C:\\"},
                       });
}

TEST(GetFullPathTest, Refusals) {
  // Blanks alone count as empty, although a leading blank before a name is kept. For "C:a|b" the
  // drive matches the current directory and the refusal is the one Combine gives for its second
  // argument, "path2" with a full stop; for another drive the parameter is "path".
  const std::vector<Refusal> cases = {
      {"empty", [] { io::detail::GetFullPath(u"", u"C:\\x"); },
       u"The specified path is not of a legal form (empty).\nParameter name: path", u"path"},
      {"blanks", [] { io::detail::GetFullPath(u" \t\r\n", u"C:\\x"); },
       u"The specified path is not of a legal form (empty).\nParameter name: path", u"path"},
      {"two-character UNC", [] { io::detail::GetFullPath(u"\\\\", u"C:\\x"); },
       u"UNC pass should be of the form \\\\server\\share.", u""},
      {"UNC without a second separator", [] { io::detail::GetFullPath(u"\\\\server", u"C:\\x"); },
       u"UNC pass should be of the form \\\\server\\share.", u""},
      {"UNC of slashes without a second one", [] { io::detail::GetFullPath(u"//server", u"C:\\x"); },
       u"UNC pass should be of the form \\\\server\\share.", u""},
      {"invalid in a relative path", [] { io::detail::GetFullPath(u"a<b", u"C:\\x"); },
       u"Illegal characters in path\nParameter name: path", u"path"},
      {"invalid after a drive, same drive", [] { io::detail::GetFullPath(u"C:a|b", u"C:\\x"); },
       u"Illegal characters in path.\nParameter name: path2", u"path2"},
      {"invalid after a drive, other drive", [] { io::detail::GetFullPath(u"D:a|b", u"C:\\x"); },
       u"Illegal characters in path\nParameter name: path", u"path"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = CatchExactly<ArgumentException>(c.call);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), c.shown);
    EXPECT_EQ(e->ParamName(), c.paramName);
  }
  // A UNC path is taken as written, invalid characters included.
  EXPECT_EQ(io::detail::GetFullPath(u"\\\\s\\h\\<", u"C:\\x"), u"\\\\s\\h\\<");
}

TEST(GetFullPathTest, LongAndUnusualPaths) {
  // 32767 characters: the longest path Windows accepts.
  std::u16string longPath = u"C:";
  while (longPath.size() + 2 <= 32767) longPath += u"\\a";
  // The loop adds two units at a time from 2 and stops at 32766, so one "b" fills the odd place.
  // The last segment is thus "ab".
  longPath.resize(32767, u'b');
  const std::u16string full = io::detail::GetFullPath(longPath, u"C:\\x");
  EXPECT_EQ(full, longPath);
  EXPECT_EQ(Path::GetFileName(longPath), u"ab");
  // 32767 less the three units of "\ab".
  EXPECT_EQ(Path::GetDirectoryName(longPath).size(), 32764u);

  // Surrogate pairs survive splitting and folding.
  EXPECT_EQ(io::detail::GetFullPath(kPair + u"\\.\\" + kPair, u"C:\\x"), u"C:\\x\\" + kPair + u"\\" + kPair);
  // A NUL is no invalid character: it stays in place.
  const std::u16string withNul(u"a\0b", 3);
  EXPECT_EQ(io::detail::GetFullPath(withNul, u"C:\\x"), u"C:\\x\\" + withNul);
  // Deep ".." runs never climb above the root.
  std::u16string climb;
  for (int i = 0; i < 5000; ++i) climb += u"..\\";
  // The directory is one level deep, so the first ".." removes "x" and the remaining 4999 have no
  // effect.
  EXPECT_EQ(io::detail::GetFullPath(climb + u"z", u"C:\\x"), u"C:\\z");
}

TEST(GetFullPathTest, DriveAdjustmentAndRootComparison) {
  using io::detail::AdjustDriveRelative;
  using io::detail::SameRoot;
  // A bare drive or a drive-relative path takes the current directory if the drive matches, else
  // the root of its own drive. Anything else comes back unchanged, including "1:n", as a digit is
  // no drive letter here even though IsPathRooted accepts "1:".
  EXPECT_EQ(AdjustDriveRelative(u"C:", u"C:\\x"), u"C:\\x");
  EXPECT_EQ(AdjustDriveRelative(u"D:", u"C:\\x"), u"D:\\");
  EXPECT_EQ(AdjustDriveRelative(u"C:n", u"C:\\x"), u"C:\\x\\n");
  EXPECT_EQ(AdjustDriveRelative(u"D:n", u"C:\\x"), u"D:\\n");
  EXPECT_EQ(AdjustDriveRelative(u"C:\\n", u"C:\\x"), u"C:\\n");
  EXPECT_EQ(AdjustDriveRelative(u"1:n", u"C:\\x"), u"1:n");
  EXPECT_EQ(AdjustDriveRelative(u"n", u"C:\\x"), u"n");
  // The first argument is a root and the second a path. They must agree on drive, colon and the
  // separator after it, so "C:\" matches "C:\a" but not "C:a".
  EXPECT_TRUE(SameRoot(u"C:\\", u"C:\\a"));
  EXPECT_TRUE(SameRoot(u"C:", u"C:a"));
  EXPECT_FALSE(SameRoot(u"C:\\", u"C:a"));
  EXPECT_FALSE(SameRoot(u"C:\\", u"a"));
  EXPECT_FALSE(SameRoot(u"C:\\", u"Cx"));
  EXPECT_FALSE(SameRoot(u"C:\\", u"D:\\a"));
  EXPECT_FALSE(SameRoot(u"C", u"C:"));
}

TEST(PathSystemTest, CurrentDirectoryAndFullPathOpenTheSameFolder) {
  const std::u16string current = Path::GetCurrentDirectory();
  ASSERT_FALSE(current.empty());
  // POSIX: rooted at "\"; Windows: at a drive root such as "Z:\".
  const bool posix = testsupport::kPosixBackend;
  const std::u16string root = posix ? u"\\" : current.substr(0, 3);
  if (posix) {
    EXPECT_EQ(current[0], u'\\');
  } else {
    EXPECT_EQ(root.substr(1), u":\\");
  }
  // If the current directory is itself the root, it already ends in a backslash and "x" follows
  // directly.
  EXPECT_EQ(Path::GetFullPath(u"x"), current + (current == root ? u"x" : u"\\x"));

  // A rooted path comes out in Windows form and still names the same file.
  testsupport::TempDir dir;
  const std::filesystem::path file = dir.WriteFile("f.txt", "x");
  const std::u16string full = Path::GetFullPath(testsupport::Wide(file));
  // On POSIX the file's own name is full of slashes, so this shows that they were converted.
  EXPECT_EQ(full.find(u'/'), std::u16string::npos);
  if (posix) {
    EXPECT_EQ(full[0], u'\\');
  } else {
    EXPECT_EQ(full.substr(1, 2), u":\\");
  }
  // The converted form must be usable, not merely well shaped: File has to find the same file
  // through it.
  EXPECT_TRUE(io::File::Exists(full));
}

TEST(PathSystemTest, TemporaryFiles) {
  const std::u16string temp = Path::GetTempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), u'\\');
  const std::u16string first = Path::GetTempFileName();
  const std::u16string second = Path::GetTempFileName();
  // The first file still exists when the second name is requested, so the names must differ.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.substr(0, temp.size()), temp);
  const std::u16string name = Path::GetFileName(first);
  // "tmp" + the unique number in hexadecimal + ".tmp": four digits from the POSIX
  // backend, one to four on Windows (no leading zeros).
  ASSERT_GE(name.size(), 8u) << Narrow(name);
  if (testsupport::kPosixBackend) {
    // 3 for "tmp", 4 digits and 4 for ".tmp" make 11.
    EXPECT_EQ(name.size(), 11u) << Narrow(name);
  } else {
    EXPECT_LE(name.size(), 11u) << Narrow(name);
  }
  EXPECT_EQ(name.substr(0, 3), u"tmp");
  // The digits are what is left after removing 3 leading and 4 trailing units. The length check
  // above guarantees at least one and keeps the unsigned subtraction from wrapping.
  EXPECT_EQ(name.substr(3, name.size() - 7).find_first_not_of(u"0123456789abcdefABCDEF"), std::u16string::npos)
      << Narrow(name);
  EXPECT_EQ(Path::GetExtension(name), u".tmp");
  EXPECT_TRUE(io::File::Exists(first));
  std::error_code ignored;
  const std::string native = Narrow(io::detail::GetFullPath(first, u"\\"));
  std::string slashed = native;
  // std::filesystem on POSIX treats a backslash as an ordinary character, so it needs slashes to
  // find the file.
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  // Asking for a name also creates the file, and it starts out empty.
  EXPECT_EQ(std::filesystem::file_size(slashed), 0u);
  // Both files are real and must be deleted here, or each run would leave two behind.
  io::File::Delete(first);
  io::File::Delete(second);
  EXPECT_FALSE(io::File::Exists(first));
}

}  // namespace
