/*
 * Runs directory creation, deletion, listing and the directory object against real temporary
 * folders, and compares the outcome with what std::filesystem sees or with the exact exception
 * text. Failures go through one helper that turns a thrown library exception into class name,
 * platform code and text. Listings are sorted on both sides before they are compared. Tests that
 * need files build their own tree, so none depends on another.
 */
#include "io/Directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/DateTime.h"
#include "io/DirectoryInfo.h"
#include "io/Exception.h"
#include "io/Path.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using quarn::io::Directory;
using quarn::io::DirectoryInfo;
using testsupport::Narrow;
using testsupport::TempDir;
using testsupport::Wide;

// What `f` throws, as "<class>: <shown text>", or "no exception". The classes are
// tried from the most derived, so the name tells exactly which one came.
template <typename F>
std::string Thrown(F f) {
  try {
    f();
  } catch (const quarn::DirectoryNotFoundException& e) {
    return "DirectoryNotFoundException: " + Narrow(e.Message());
  } catch (const quarn::IOException& e) {
    // The platform code is part of the result, so a test can tell a failed platform call (145, 32,
    // 2) from a refusal made before such a call, which shows 0.
    return "IOException " + std::to_string(e.ErrorCode()) + ": " + Narrow(e.Message());
  } catch (const quarn::ArgumentNullException& e) {
    return "ArgumentNullException: " + Narrow(e.Message());
  } catch (const quarn::ArgumentException& e) {
    return "ArgumentException: " + Narrow(e.Message());
  } catch (const quarn::NotSupportedException& e) {
    return "NotSupportedException: " + Narrow(e.Message());
  } catch (const quarn::Exception& e) {
    return "Exception: " + Narrow(e.Message());
  }
  return "no exception";
}

// Takes a copy, so the caller's list keeps its order. Comparing sorted lists keeps the order in
// which the platform returns entries out of the tests.
std::vector<std::u16string> Sorted(std::vector<std::u16string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

std::u16string Under(const std::u16string& directory, const std::u16string& name) {
  return directory + u"\\" + name;  // a listing names each entry by joining with one backslash
}

TEST(DirectoryTest, ExistsOnlyForDirectories) {
  TempDir temp;
  temp.WriteFile("file.txt", "x");
  const std::u16string dir = Wide(temp.path());
  EXPECT_TRUE(Directory::Exists(dir));
  EXPECT_TRUE(Directory::Exists(Wide(temp.MakeDir("sub"))));
  EXPECT_FALSE(Directory::Exists(Under(dir, u"file.txt")));
  EXPECT_FALSE(Directory::Exists(Under(dir, u"missing")));
  EXPECT_FALSE(Directory::Exists(dir + u"\\"));  // a trailing separator reports nothing
  // As a pattern this would match the existing "sub", so a query that handed the name to a
  // wildcard search would wrongly report it.
  EXPECT_FALSE(Directory::Exists(Under(dir, u"su?")));
  EXPECT_FALSE(Directory::Exists(Under(dir, u"*")));
  EXPECT_FALSE(Directory::Exists(u""));
}

TEST(DirectoryTest, CreateDirectoryBuildsTheWholeParentChain) {
  TempDir temp;
  // Not even the first of these four levels exists yet, so one call has to make them all, parents
  // first.
  const std::u16string deep = Wide(temp / "a") + u"\\b\\c\\d";
  const boost::shared_ptr<DirectoryInfo> info = Directory::CreateDirectory(deep);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->Exists());
  EXPECT_EQ(Narrow(info->Name()), "d");
  EXPECT_TRUE(fs::is_directory(temp / "a"));
  EXPECT_TRUE(fs::is_directory(temp / "a/b"));
  EXPECT_TRUE(fs::is_directory(temp / "a/b/c/d"));

  // An existing directory is no failure and gives an object for it.
  const boost::shared_ptr<DirectoryInfo> again = Directory::CreateDirectory(deep);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->Exists());
  EXPECT_EQ(Narrow(again->FullName()), Narrow(info->FullName()));
}

// The two texts are kept apart because creating and deleting check the same path in a different
// order and partly with different exception classes.
struct RefusedPath {
  std::u16string path;
  std::string create;  // what CreateDirectory throws
  std::string remove;  // what Delete throws, in both forms
};

class DirectoryPathChecksTest : public ::testing::TestWithParam<RefusedPath> {};

TEST_P(DirectoryPathChecksTest, CreateAndDeleteCheckInTheirOwnOrder) {
  const RefusedPath& c = GetParam();
  EXPECT_EQ(Thrown([&] { Directory::CreateDirectory(c.path); }), c.create);
  EXPECT_EQ(Thrown([&] { Directory::Delete(c.path); }), c.remove);
  // The recursive form checks the path before it lists anything, so its texts for a malformed path
  // match those of the plain form. For a missing folder they differ.
  EXPECT_EQ(Thrown([&] { Directory::Delete(c.path, true); }), c.remove);
}

// Creating tests for blanks before invalid characters and deleting does the reverse, so only a
// path that is both, like the one with the tab, shows the order. A lone colon gives the same words
// in both calls but not the same class.
INSTANTIATE_TEST_SUITE_P(Table, DirectoryPathChecksTest,
                         ::testing::Values(RefusedPath{u"", "ArgumentException: Path is empty",
                                                       "ArgumentException: Path is empty"},
                                           RefusedPath{u"   ", "ArgumentException: Only blank characters in path",
                                                       "ArgumentException: Only blank characters in path"},
                                           RefusedPath{u"a|b", "ArgumentException: Path contains invalid chars",
                                                       "ArgumentException: Path contains invalid chars"},
                                           // A tab is both blank and an invalid character: the two orders tell apart.
                                           RefusedPath{u" \t ", "ArgumentException: Only blank characters in path",
                                                       "ArgumentException: Path contains invalid chars"},
                                           RefusedPath{u":", "ArgumentException: Only ':' In path",
                                                       "NotSupportedException: Only ':' In path"}));

TEST(DirectoryTest, CreateDirectoryRefusesANameHeldByAFile) {
  TempDir temp;
  const std::u16string file = Wide(temp.WriteFile("taken", "data"));
  // Message only: no platform code, because no platform call was tried.
  EXPECT_EQ(Thrown([&] { Directory::CreateDirectory(file); }),
            "IOException 0: Cannot create " + Narrow(file) + " because a file with the same name already exists.");
  EXPECT_TRUE(fs::is_regular_file(temp / "taken"));
  // A file in the middle of the chain is met when its parent is created through
  // the same checks, under its full name.
  EXPECT_EQ(Thrown([&] { Directory::CreateDirectory(file + u"\\sub\\deeper"); }),
            "IOException 0: Cannot create " + Narrow(quarn::io::Path::GetFullPath(file)) +
                " because a file with the same name already exists.");
  EXPECT_TRUE(fs::is_regular_file(temp / "taken"));
}

TEST(DirectoryTest, DeleteRemovesAnEmptyDirectoryOnly) {
  TempDir temp;
  const std::u16string empty = Wide(temp.MakeDir("empty"));
  Directory::Delete(empty);
  EXPECT_FALSE(fs::exists(temp / "empty"));

  const std::u16string full = Wide(temp.MakeDir("full"));
  temp.WriteFile("full/f", "x");
  // The platform refuses to remove a folder that still has an entry, and its code 145 is passed
  // on. The file inside must survive the attempt.
  EXPECT_EQ(Thrown([&] { Directory::Delete(full); }), "IOException 145: IO Error 145. Path: " + Narrow(full));
  EXPECT_EQ(Thrown([&] { Directory::Delete(full, false); }), "IOException 145: IO Error 145. Path: " + Narrow(full));
  EXPECT_TRUE(fs::exists(temp / "full/f"));

  const std::u16string missing = Under(Wide(temp.path()), u"missing");
  EXPECT_EQ(Thrown([&] { Directory::Delete(missing); }),
            "DirectoryNotFoundException: Directory '" + Narrow(missing) + "' does not exists.");
  // The recursive form starts by listing the folder, and the listing refuses a missing one in its own words.
  EXPECT_EQ(Thrown([&] { Directory::Delete(missing, true); }), "DirectoryNotFoundException: Directory not found");
}

TEST(DirectoryTest, RecursiveDeleteRemovesTheWholeTree) {
  TempDir temp;
  temp.WriteFile("tree/a.txt", "a");
  temp.WriteFile("tree/one/b.txt", "b");
  temp.WriteFile("tree/one/two/c.txt", "c");
  temp.MakeDir("tree/one/empty");
  temp.MakeDir("tree/three");
  // A neighbour with the same parent, which shows that the deletion does not reach beside the
  // given folder.
  temp.WriteFile("beside.txt", "stays");
  Directory::Delete(Wide(temp / "tree"), true);
  EXPECT_FALSE(fs::exists(temp / "tree"));
  EXPECT_TRUE(fs::exists(temp / "beside.txt"));
}

TEST(DirectoryTest, RecursiveDeleteStopsAtTheFirstFailureAndKeepsWhatItRemoved) {
  TempDir temp;
  temp.WriteFile("tree/sub/inner.txt", "x");
  const std::u16string held = Wide(temp.WriteFile("tree/held.txt", "x"));
  // A handle that refuses delete sharing makes the platform refuse the deletion.
  quarn::platform::Handle handle = quarn::platform::kInvalidHandle;
  // The 0 after the access right is the share mode: no other open or delete is allowed while the
  // handle is open. ASSERT ends the test if this fails, as the rest would prove nothing.
  ASSERT_EQ(quarn::platform::OpenFile(held, quarn::platform::kGenericRead, 0,
                                      quarn::platform::Disposition::OpenExisting, 0x80, &handle),
            quarn::platform::kSuccess);
  const std::u16string tree = Wide(temp / "tree");
  // The text is stored and checked later, so that the handle stays open just for this call and is
  // closed before the checks.
  const std::string thrown = Thrown([&] { Directory::Delete(tree, true); });
  quarn::platform::CloseHandle(handle);
  EXPECT_EQ(thrown, "IOException 32: IO Error 32. Path: " + Narrow(Under(tree, u"held.txt")));
  EXPECT_FALSE(fs::exists(temp / "tree/sub"));  // subdirectories go first, and stay gone
  EXPECT_TRUE(fs::exists(temp / "tree/held.txt"));
  // The parent goes last, after its entries. A failure therefore leaves a partly emptied tree, not
  // an untouched one.
  EXPECT_TRUE(fs::is_directory(temp / "tree"));
}

TEST(DirectoryTest, RecursiveDeleteNeverFollowsALinkOutOfTheTree) {
  TempDir temp;
  temp.WriteFile("outside/keep.txt", "precious");
  temp.WriteFile("outside/deeper/also.txt", "precious");
  temp.WriteFile("lonely.txt", "precious");
  temp.WriteFile("tree/own.txt", "x");
  temp.MakeDir("tree/sub");
  std::error_code error;
  // The first link is the trial: with an error_code a refusal is reported instead of thrown, and
  // the test is skipped. The later calls take no error_code, since by then links are known to
  // work.
  fs::create_directory_symlink(temp / "outside", temp / "tree/sub/to-outside", error);
  // MinGW's run-time library under Wine cannot make links (Windows needs a privilege for them).
  if (error) GTEST_SKIP() << "this system does not let the test make symbolic links: " << error.message();
  fs::create_directory_symlink(temp / "outside", temp / "tree/to-outside");
  // Links to a file and to nothing are other cases than a folder link. Code that follows the
  // dangling one finds no target and could take the entry for already gone, which would leave the
  // tree not empty.
  fs::create_symlink(temp / "lonely.txt", temp / "tree/to-file");
  fs::create_symlink(temp / "nowhere", temp / "tree/dangling");

  Directory::Delete(Wide(temp / "tree"), true);

  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "tree")));
  EXPECT_TRUE(fs::is_regular_file(temp / "outside/keep.txt"));
  EXPECT_TRUE(fs::is_regular_file(temp / "outside/deeper/also.txt"));
  EXPECT_TRUE(fs::is_regular_file(temp / "lonely.txt"));
}

TEST(DirectoryTest, RecursiveDeleteOfALinkRemovesOnlyTheLink) {
  // With and without a trailing separator, which makes a status query resolve the link.
  for (const std::u16string& suffix : {std::u16string(), std::u16string(u"\\"), std::u16string(u"/")}) {
    // A new folder for each suffix, since the link is gone after a round.
    TempDir temp;
    temp.WriteFile("target/keep.txt", "precious");
    std::error_code error;
    fs::create_directory_symlink(temp / "target", temp / "link", error);
    if (error) GTEST_SKIP() << "this system does not let the test make symbolic links: " << error.message();
    Directory::Delete(Wide(temp / "link") + suffix, true);
    // If the target had been deleted and the link left, a plain exists would say false; reading
    // the link itself avoids that false success.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link"))) << Narrow(suffix);
    EXPECT_TRUE(fs::is_regular_file(temp / "target/keep.txt")) << Narrow(suffix);
  }
}

TEST(DirectoryTest, SharedPointerFormsRefuseAnEmptyPointerAndForwardOtherwise) {
  // The pointer holds no string at all, which is reported as a null argument and not as an empty
  // path.
  const boost::shared_ptr<std::u16string> none;
  const std::string refused = "ArgumentNullException: Argument cannot be null.\nParameter name: path";
  EXPECT_EQ(Thrown([&] { Directory::CreateDirectory(none); }), refused);
  EXPECT_EQ(Thrown([&] { Directory::Delete(none); }), refused);
  EXPECT_EQ(Thrown([&] { Directory::Delete(none, true); }), refused);

  TempDir temp;
  const auto path = boost::make_shared<std::u16string>(Wide(temp / "made") + u"\\inner");
  EXPECT_TRUE(Directory::CreateDirectory(path)->Exists());
  EXPECT_TRUE(fs::is_directory(temp / "made/inner"));
  // The inner folder is empty, so the plain form removes it. The file written into its parent
  // afterwards makes the same form fail there and leaves work for the recursive one.
  Directory::Delete(path);
  EXPECT_FALSE(fs::exists(temp / "made/inner"));
  temp.WriteFile("made/f", "x");
  const auto parent = boost::make_shared<std::u16string>(Wide(temp / "made"));
  EXPECT_EQ(Thrown([&] { Directory::Delete(parent, false); }),
            "IOException 145: IO Error 145. Path: " + Narrow(*parent));
  Directory::Delete(parent, true);
  EXPECT_FALSE(fs::exists(temp / "made"));
}

// gtest makes a new fixture object for each test, so the constructor builds the folder again every
// time and no test sees another's changes.
class DirectoryListingTest : public ::testing::Test {
 protected:
  DirectoryListingTest() {
    for (const char* name : {"a.txt", "b.txt", "ab.txt", "c.dat", "noext"}) temp_.WriteFile(name, "x");
    temp_.MakeDir("sub1");
    // Named like a file with an extension, so a split by name instead of by attribute would put it
    // in the wrong list.
    temp_.MakeDir("sub2.d");
    // Lies one level down: a listing covers only the given folder, so this name must not turn up
    // in any result.
    temp_.WriteFile("sub1/hidden-below.txt", "x");
    dir_ = Wide(temp_.path());
  }

  // Turns bare names into the full entry paths a listing returns, in sorted order. It reads dir_,
  // so that must be set first.
  std::vector<std::u16string> Names(std::initializer_list<const char16_t*> names) const {
    std::vector<std::u16string> list;
    for (const char16_t* name : names) list.push_back(Under(dir_, name));
    return Sorted(list);
  }

  TempDir temp_;
  std::u16string dir_;
};

TEST_F(DirectoryListingTest, ListsSplitDirectoriesFromFilesWithoutDotEntries) {
  EXPECT_EQ(Sorted(Directory::GetFiles(dir_)), Names({u"a.txt", u"ab.txt", u"b.txt", u"c.dat", u"noext"}));
  EXPECT_EQ(Sorted(Directory::GetDirectories(dir_)), Names({u"sub1", u"sub2.d"}));
  EXPECT_EQ(Sorted(Directory::GetFileSystemEntries(dir_)),
            Names({u"a.txt", u"ab.txt", u"b.txt", u"c.dat", u"noext", u"sub1", u"sub2.d"}));
}

struct PatternCase {
  const char16_t* pattern;
  std::vector<const char16_t*> files;
  std::vector<const char16_t*> directories;
};

// The base already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DirectoryPatternTest : public DirectoryListingTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(DirectoryPatternTest, WildcardsSelectEntries) {
  const PatternCase& c = GetParam();
  std::vector<std::u16string> files, directories, both;
  for (const char16_t* name : c.files) files.push_back(Under(dir_, name));
  for (const char16_t* name : c.directories) directories.push_back(Under(dir_, name));
  // The combined listing must be exactly the two others together, with the same pattern applied to
  // both kinds.
  both = files;
  both.insert(both.end(), directories.begin(), directories.end());
  EXPECT_EQ(Sorted(Directory::GetFiles(dir_, c.pattern)), Sorted(files));
  EXPECT_EQ(Sorted(Directory::GetDirectories(dir_, c.pattern)), Sorted(directories));
  EXPECT_EQ(Sorted(Directory::GetFileSystemEntries(dir_, c.pattern)), Sorted(both));
}

// A ? stands for exactly one character and * for any run, so sub? takes sub1 but not sub2.d, and
// *.d* takes both c.dat and sub2.d. A pattern with no match gives empty lists, not an exception.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectoryPatternTest,
    ::testing::Values(PatternCase{u"*.txt", {u"a.txt", u"b.txt", u"ab.txt"}, {}},
                      PatternCase{u"?.txt", {u"a.txt", u"b.txt"}, {}}, PatternCase{u"??.txt", {u"ab.txt"}, {}},
                      PatternCase{u"a*", {u"a.txt", u"ab.txt"}, {}}, PatternCase{u"sub?", {}, {u"sub1"}},
                      PatternCase{u"*.d*", {u"c.dat"}, {u"sub2.d"}}, PatternCase{u"noext", {u"noext"}, {}},
                      PatternCase{u"*.xyz", {}, {}}, PatternCase{u"hidden-below.txt", {}, {}}));

TEST(DirectoryListingErrorsTest, EmptyMissingAndBlankDirectories) {
  TempDir temp;
  const std::u16string empty = Wide(temp.MakeDir("empty"));
  EXPECT_TRUE(Directory::GetFiles(empty).empty());
  EXPECT_TRUE(Directory::GetDirectories(empty).empty());
  EXPECT_TRUE(Directory::GetFileSystemEntries(empty).empty());

  const std::u16string missing = Under(Wide(temp.path()), u"missing");
  EXPECT_EQ(Thrown([&] { Directory::GetFiles(missing); }), "DirectoryNotFoundException: Directory not found");
  EXPECT_EQ(Thrown([&] { Directory::GetDirectories(missing, u"*"); }),
            "DirectoryNotFoundException: Directory not found");
  const std::u16string file = Wide(temp.WriteFile("plain", "x"));
  EXPECT_EQ(Thrown([&] { Directory::GetFileSystemEntries(file); }), "DirectoryNotFoundException: Directory not found");
  // A tab counts as blank too. Listing has its own wording for blank and empty paths, other than
  // that of creating and deleting.
  EXPECT_EQ(Thrown([] { Directory::GetFiles(u" \t"); }), "ArgumentException: The path does not have a valid format.");
  EXPECT_EQ(Thrown([] { Directory::GetFileSystemEntries(u""); }),
            "ArgumentException: The path does not have a valid format.");
}

TEST(DirectoryInfoTest, StatusIsASnapshotTakenAtConstruction) {
  TempDir temp;
  const std::u16string path = Wide(temp / "later");
  // Naming a folder that does not exist is allowed; the constructor reads the status once and
  // keeps the result.
  DirectoryInfo before(path);
  EXPECT_FALSE(before.Exists());
  EXPECT_EQ(before.Attributes(), 0u);

  before.Create();
  EXPECT_TRUE(fs::is_directory(temp / "later"));
  EXPECT_FALSE(before.Exists());  // Create does not renew the snapshot
  EXPECT_TRUE(DirectoryInfo(path).Exists());
  before.Refresh(false);
  EXPECT_FALSE(before.Exists());  // already read: only a forced reading renews it
  before.Refresh(true);
  EXPECT_TRUE(before.Exists());
  EXPECT_NE(before.Attributes() & quarn::platform::kAttributeDirectory, 0u);

  DirectoryInfo existing(path);
  existing.Delete();
  EXPECT_FALSE(fs::exists(temp / "later"));
  EXPECT_TRUE(existing.Exists());  // Delete does not renew it either
}

TEST(DirectoryInfoTest, RecursiveDeleteThroughTheObject) {
  TempDir temp;
  temp.WriteFile("gone/x/y.txt", "x");
  DirectoryInfo info(Wide(temp / "gone"));
  // Checks only the start of the text, class and code, as the rest names the path.
  EXPECT_EQ(Thrown([&] { info.Delete(false); }).rfind("IOException 145: ", 0), 0u);
  info.Delete(true);
  EXPECT_FALSE(fs::exists(temp / "gone"));
}

struct NameCase {
  std::u16string path;
  std::u16string fullName;
  std::u16string name;
  std::u16string parent;  // empty: no parent
  std::u16string extension;
};

class DirectoryInfoNamesTest : public ::testing::TestWithParam<NameCase> {};

// Drive paths are pure string rules here: on a system without drives the status
// reading merely finds nothing.
TEST_P(DirectoryInfoNamesTest, SplitsTheFullPath) {
  const NameCase& c = GetParam();
  DirectoryInfo info(c.path);
  EXPECT_EQ(Narrow(info.FullName()), Narrow(c.fullName));
  EXPECT_EQ(Narrow(info.Name()), Narrow(c.name));
  EXPECT_EQ(Narrow(info.ParentPath()), Narrow(c.parent));
  EXPECT_EQ(Narrow(info.Extension()), Narrow(c.extension));
  const boost::shared_ptr<DirectoryInfo> parent = info.Parent();
  // Parent and ParentPath must agree: an empty path goes with an empty pointer, which callers have
  // to test before use.
  if (c.parent.empty()) {
    EXPECT_FALSE(parent);
  } else {
    ASSERT_TRUE(parent);
    EXPECT_EQ(Narrow(parent->FullName()), Narrow(c.parent));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DirectoryInfoNamesTest,
                         ::testing::Values(NameCase{u"C:\\a", u"C:\\a", u"a", u"C:\\", u""},
                                           NameCase{u"C:\\", u"C:\\", u"C:\\", u"", u""},
                                           NameCase{u"C:\\a.b", u"C:\\a.b", u"a.b", u"C:\\", u".b"},
                                           NameCase{u"C:\\x\\y\\", u"C:\\x\\y\\", u"y", u"C:\\x", u""},
                                           NameCase{u"C:/p/q.r/s", u"C:\\p\\q.r\\s", u"s", u"C:\\p\\q.r", u""}));

TEST(DirectoryInfoTest, ConstructorRefusesEmptyAndInvalidPaths) {
  EXPECT_EQ(Thrown([] { DirectoryInfo(u""); }), "ArgumentException: Empty path.\nParameter name: path");
  EXPECT_EQ(Thrown([] { DirectoryInfo(u"a<b"); }),
            "ArgumentException: Invalid characters in path.\nParameter name: path");
}

TEST(DirectoryInfoTest, ParentChainOfARealDirectoryEndsAtTheRoot) {
  TempDir temp;
  const std::u16string path = Wide(temp.MakeDir("p.q"));
  DirectoryInfo info(path);
  EXPECT_TRUE(info.Exists());
  EXPECT_EQ(Narrow(info.Name()), "p.q");
  EXPECT_EQ(Narrow(info.Extension()), ".q");
  const boost::shared_ptr<DirectoryInfo> parent = info.Parent();
  ASSERT_TRUE(parent);
  EXPECT_TRUE(parent->Exists());
  EXPECT_EQ(Narrow(parent->FullName()), Narrow(quarn::io::Path::GetFullPath(Wide(temp.path()))));
  // Bounds the climb. If a root gave itself as parent, the loop would not end; with the bound it
  // stops at 100 and the check below fails.
  int steps = 0;
  boost::shared_ptr<DirectoryInfo> up = parent;
  while (up->Parent() && steps < 100) {
    up = up->Parent();
    ++steps;
  }
  EXPECT_LT(steps, 100);
  EXPECT_TRUE(up->Exists());  // the root of the chain is a real directory
  EXPECT_TRUE(up->ParentPath().empty());
}

TEST(DirectoryInfoTest, TimesOfANewDirectoryAreNow) {
  TempDir temp;
  const quarn::DateTime before = quarn::DateTime::UtcNow();
  const boost::shared_ptr<DirectoryInfo> info = Directory::CreateDirectory(Wide(temp / "fresh"));
  const quarn::DateTime after = quarn::DateTime::UtcNow();
  // The file system's clock can be coarser than the one UtcNow reads, so a stamp may lie slightly
  // outside the two readings; 5 seconds on both sides allow for it.
  const std::int64_t slack = 5 * quarn::TimeSpan::TicksPerSecond;
  for (const quarn::DateTime& t : {info->LastWriteTimeUtc(), info->CreationTimeUtc(), info->LastAccessTimeUtc()}) {
    EXPECT_GE(t.Ticks(), before.Ticks() - slack);
    EXPECT_LE(t.Ticks(), after.Ticks() + slack);
  }
  // The local forms are the universal times shifted by the platform's offset, so both must match
  // to the tick.
  EXPECT_EQ(info->LastWriteTime().Ticks(), info->LastWriteTimeUtc().ToLocalTime().Ticks());
  EXPECT_EQ(info->CreationTime().Ticks(), info->CreationTimeUtc().ToLocalTime().Ticks());
}

TEST(FileStatTest, ReadsAFileAndLeavesTheRecordOnFailure) {
  TempDir temp;
  const std::u16string file = Wide(temp.WriteFile("five", "12345"));
  quarn::io::FileStat stat;
  EXPECT_TRUE(stat.name.empty());
  EXPECT_EQ(stat.attributes, 0u);
  quarn::io::GetFileStat(file, stat);
  EXPECT_EQ(Narrow(stat.name), Narrow(file));
  EXPECT_EQ(stat.length, 5u);
  EXPECT_EQ(stat.attributes & quarn::platform::kAttributeDirectory, 0u);
  EXPECT_NE(stat.lastWriteTime, 0u);

  // A copy to compare with. The failed call must leave the earlier values in place, so a caller
  // that reuses one record learns of the failure from the exception alone and not from the fields.
  const quarn::io::FileStat kept = stat;
  const std::u16string missing = Under(Wide(temp.path()), u"missing");
  EXPECT_EQ(Thrown([&] { quarn::io::GetFileStat(missing, stat); }),
            "IOException 2: IO Error 2. Path: " + Narrow(missing));
  EXPECT_EQ(Narrow(stat.name), Narrow(kept.name));
  EXPECT_EQ(stat.length, kept.length);
  EXPECT_EQ(stat.lastWriteTime, kept.lastWriteTime);
}

}  // namespace
