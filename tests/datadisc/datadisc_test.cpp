// The data-disc object: mode, root, and reading a folder from disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

#include "datadisc/tree/DataFile.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/Library.h"
#include "support/TempDir.h"
#include "support/Trees.h"

namespace fs = std::filesystem;

using quarn::burner::IDataDisc;
using quarn::burner::IDataFile;
using quarn::burner::Library;
using testsupport::ChildNames;
using testsupport::Find;
using testsupport::NodeRef;

namespace {

using DiscRef = quarn::Ref<IDataDisc>;

DiscRef NewDisc() { return DiscRef::Adopt(Library::CreateDataDisc()); }

NodeRef RootOf(IDataDisc* disc) {
  NodeRef root;
  EXPECT_TRUE(disc->GetRoot(root.Receive()));
  return root;
}

#if !defined(_WIN32)
// In a child process of the test: becomes the user 65534 when running as root,
// then expects the folder `open` to load and `closed` to be refused as
// unreadable. 0 when both hold; otherwise says on stderr what went wrong and
// returns its number.
int LoadAsUnprivilegedUser(const std::string& open, const std::string& closed) {
  constexpr uid_t kUnprivileged = 65534;
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0)) {
    std::fprintf(stderr, "cannot become user %u\n", static_cast<unsigned>(kUnprivileged));
    return 3;
  }
  DiscRef disc = NewDisc();
  if (!disc->LoadFolder(open.c_str(), 0)) {
    std::fprintf(stderr, "the readable twin did not load: %s\n", disc->GetLoadErrorText());
    return 2;
  }
  if (disc->LoadFolder(closed.c_str(), 0)) {
    std::fprintf(stderr, "the folder with an unreadable subfolder loaded\n");
    return 1;
  }
  if (disc->GetLoadFailure() != quarn::burner::LoadFolderFailure::Unreadable) {
    std::fprintf(stderr, "refused for reason %d: %s\n", static_cast<int>(disc->GetLoadFailure()),
                 disc->GetLoadErrorText());
    return 4;
  }
  return 0;
}
#endif

class DataDiscTest : public ::testing::Test {
 protected:
  void SetUp() override { nodesBefore_ = quarn::datadisc::LiveNodeCount(); }
  void TearDown() override { EXPECT_EQ(quarn::datadisc::LiveNodeCount(), nodesBefore_); }

  testsupport::TempDir dir_;

 private:
  std::int64_t nodesBefore_ = 0;
};

TEST_F(DataDiscTest, NewDiscHasNoRootAndNoMode) {
  DiscRef disc = NewDisc();
  EXPECT_EQ(disc->GetRefCount(), 1);
  EXPECT_EQ(disc->GetMode(), 0);
  IDataFile* root = reinterpret_cast<IDataFile*>(&disc);  // any non-null value, to see it overwritten
  EXPECT_FALSE(disc->GetRoot(&root));
  EXPECT_EQ(root, nullptr);
  EXPECT_FALSE(disc->GetRoot(nullptr));
}

TEST_F(DataDiscTest, OnlyTheDvdVideoModeIsAccepted) {
  DiscRef disc = NewDisc();
  EXPECT_FALSE(disc->SetMode(3));
  EXPECT_EQ(disc->GetMode(), 0);
  EXPECT_TRUE(disc->SetMode(4));
  EXPECT_EQ(disc->GetMode(), 4);
  EXPECT_FALSE(disc->SetMode(0));
  EXPECT_EQ(disc->GetMode(), 4);
}

TEST_F(DataDiscTest, LoadFolderReadsTheTreeInNameOrder) {
  dir_.WriteFile("dvd/VIDEO_TS/VTS_01_0.IFO", std::string(4096, 'i'));
  dir_.WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, 'm'));
  dir_.WriteFile("dvd/VIDEO_TS/VIDEO_TS.BUP", std::string(2048, 'b'));
  dir_.WriteFile("dvd/b.txt", "bb");
  dir_.WriteFile("dvd/a.txt", "a");
  dir_.WriteFile("dvd/Z.txt", "");
  dir_.MakeDir("dvd/AUDIO_TS");
  // "Été": a name outside ASCII, made from its UTF-8 bytes on every system.
  std::ofstream(dir_.path() / "dvd" / fs::u8path("\xC3\x89t\xC3\xA9.txt"), std::ios::binary) << "e";

  DiscRef disc = NewDisc();
  ASSERT_TRUE(disc->SetMode(4));
  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0));
  NodeRef root = RootOf(disc.get());
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->IsFolder());
  EXPECT_STREQ(root->GetName(), "dvd");

  // Byte order of the UTF-8 names: capitals before small letters, "É" (C3 89) last.
  EXPECT_EQ(ChildNames(root.get()),
            (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS", "Z.txt", "a.txt", "b.txt", "\xC3\x89t\xC3\xA9.txt"}));
  NodeRef videoTs = Find(root.get(), "/VIDEO_TS");
  ASSERT_TRUE(videoTs);
  EXPECT_TRUE(videoTs->IsFolder());
  EXPECT_EQ(ChildNames(videoTs.get()), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.IFO"}));
  NodeRef audioTs = Find(root.get(), "/AUDIO_TS");
  ASSERT_TRUE(audioTs);
  EXPECT_TRUE(audioTs->IsFolder());
  EXPECT_EQ(audioTs->GetChildren()->Count(), 0);

  NodeRef ifo = Find(root.get(), "/VIDEO_TS/VTS_01_0.IFO");
  ASSERT_TRUE(ifo);
  EXPECT_FALSE(ifo->IsFolder());
  EXPECT_EQ(ifo->GetSourceKind(), 0);
  EXPECT_EQ(fs::u8path(ifo->GetSourcePath()), dir_ / "dvd" / "VIDEO_TS" / "VTS_01_0.IFO");
  EXPECT_TRUE(fs::u8path(ifo->GetSourcePath()).is_absolute());
  EXPECT_EQ(ifo->GetSize(), 4096);
  NodeRef accented = Find(root.get(), "/\xC3\x89t\xC3\xA9.txt");
  ASSERT_TRUE(accented);
  EXPECT_EQ(accented->GetSize(), 1);
}

#if !defined(_WIN32)
// A chain of `depth` folders named `name` below `top`, each holding beside it a
// file "z" of as many bytes as the folder's depth (0 for `top`'s own), made and
// removed folder by folder from the one above, so that no path of the system
// is longer than one name. Removed again when it goes out of scope.
class DeepChain {
 public:
  DeepChain(const fs::path& top, const std::string& name, int depth) : top_(top), name_(name), depth_(depth) {
    int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; at >= 0 && level <= depth; ++level) {
      const int file = ::openat(at, "z", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      made_ = file >= 0 && ::write(file, std::string(level, 'z').data(), level) == level;
      if (file >= 0) ::close(file);
      const int next = made_ && level < depth && ::mkdirat(at, name.c_str(), 0755) == 0
                           ? ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : -1;
      ::close(at);
      at = next;
      if (!made_) break;
    }
    if (at >= 0) ::close(at);
  }
  ~DeepChain() {
    for (int level = depth_; level >= 0; --level) {
      int at = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (int i = 0; at >= 0 && i < level; ++i) {
        const int next = ::openat(at, name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
      }
      if (at < 0) continue;
      ::unlinkat(at, "z", 0);
      if (level < depth_) ::unlinkat(at, name_.c_str(), AT_REMOVEDIR);
      ::close(at);
    }
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;
  bool made() const { return made_; }

 private:
  fs::path top_;
  std::string name_;
  int depth_;
  bool made_ = false;
};

// Each folder's entries are asked from the folder itself, not by a path from
// the root: a tree whose paths are longer than the system takes in one call
// loads whole, and a folder the load had to let go of on the way down (a deep
// tree holds only some open) is found again for its entries after the one below.
TEST_F(DataDiscTest, LoadFolderReadsATreeDeeperThanAnyPathTheSystemTakes) {
  const std::string name = "d" + std::string(59, 'x');
  constexpr int kDepth = 100;  // 6,000 bytes of names: more than PATH_MAX, and more folders than the load holds open
  dir_.MakeDir("dvd");
  const DeepChain chain(dir_ / "dvd", name, kDepth);
  ASSERT_TRUE(chain.made());

  DiscRef disc = NewDisc();
  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0)) << disc->GetLoadErrorText();
  NodeRef root = RootOf(disc.get());
  ASSERT_TRUE(root);
  std::string path;
  for (int level = 0; level <= kDepth; ++level) {
    NodeRef folder = level == 0 ? root : Find(root.get(), path);
    ASSERT_TRUE(folder) << "level " << level;
    EXPECT_EQ(ChildNames(folder.get()),
              level < kDepth ? (std::vector<std::string>{name, "z"}) : (std::vector<std::string>{"z"}))
        << "level " << level;
    NodeRef file = Find(root.get(), path + "/z");
    ASSERT_TRUE(file) << "level " << level;
    EXPECT_EQ(file->GetSize(), level);
    path += "/" + name;
  }
}
#endif

// On POSIX a name is the system's own: a folder under a parent whose name holds
// what Windows forbids, and entries with a backslash in their names, are read
// under those names, sized, timed, and written into the image.
TEST_F(DataDiscTest, LoadFolderReadsAnyNameThePosixSystemAllows) {
  if (VIDEODVD_TARGET_WINDOWS) GTEST_SKIP() << "Windows keeps the Windows rules for names";
  const std::string parent = "Tom & Jerry | Best of? \"<*>\" \x01";
  dir_.WriteFile(parent + "/dvd/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, 'm'));
  dir_.WriteFile(parent + "/dvd/back\\slash/a\\b.txt", "ab");
  DiscRef disc = NewDisc();
  ASSERT_TRUE(disc->SetMode(4));
  ASSERT_TRUE(disc->LoadFolder((dir_ / parent / "dvd").u8string().c_str(), 0)) << disc->GetLoadErrorText();
  NodeRef root = RootOf(disc.get());
  ASSERT_TRUE(root);
  EXPECT_EQ(ChildNames(root.get()), (std::vector<std::string>{"VIDEO_TS", "back\\slash"}));
  NodeRef file = Find(root.get(), "/back\\slash/a\\b.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(fs::u8path(file->GetSourcePath()), dir_ / parent / "dvd" / "back\\slash" / "a\\b.txt");
  EXPECT_EQ(file->GetSize(), 2);
  EXPECT_NE(file->GetModificationTime(), quarn::burner::kNoModificationTime);
  std::uint64_t bytes = 0;
  ASSERT_TRUE(disc->GetImageSize(&bytes)) << disc->GetImageErrorText();
  ASSERT_TRUE(disc->WriteImage((dir_ / parent / "out\\put.iso").u8string().c_str(), nullptr))
      << disc->GetImageErrorText();
  EXPECT_EQ(fs::file_size(dir_ / parent / "out\\put.iso"), bytes);
}

TEST_F(DataDiscTest, LoadFolderFollowsLinksAndNeverLoops) {
  dir_.WriteFile("elsewhere/VTS_01_1.VOB", std::string(6144, 'v'));
  dir_.WriteFile("other/inside.bin", "12345");
  dir_.MakeDir("dvd/VIDEO_TS");
  std::error_code error;
  fs::create_symlink(dir_ / "elsewhere" / "VTS_01_1.VOB", dir_ / "dvd" / "VIDEO_TS" / "VTS_01_1.VOB", error);
  if (error) GTEST_SKIP() << "this system does not let the test make symbolic links: " << error.message();
  fs::create_directory_symlink(dir_ / "dvd", dir_ / "dvd" / "VIDEO_TS" / "loop");  // back to the top
  fs::create_directory_symlink(dir_ / "dvd" / "VIDEO_TS", dir_ / "dvd" / "VIDEO_TS" / "self");
  fs::create_directory_symlink(dir_ / "other", dir_ / "dvd" / "linked");  // not a cycle: followed

  DiscRef disc = NewDisc();
  // Two of the links lead out of the folder, which only this flag follows.
  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), quarn::burner::kLoadFolderFollowLinksOut));
  NodeRef root = RootOf(disc.get());
  ASSERT_TRUE(root);
  EXPECT_EQ(ChildNames(root.get()), (std::vector<std::string>{"VIDEO_TS", "linked"}));
  NodeRef videoTs = Find(root.get(), "/VIDEO_TS");
  ASSERT_TRUE(videoTs);
  EXPECT_EQ(ChildNames(videoTs.get()), (std::vector<std::string>{"VTS_01_1.VOB"}));
  NodeRef vob = Find(root.get(), "/VIDEO_TS/VTS_01_1.VOB");
  ASSERT_TRUE(vob);
  EXPECT_FALSE(vob->IsFolder());
  EXPECT_EQ(vob->GetSize(), 6144);
  NodeRef inside = Find(root.get(), "/linked/inside.bin");
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->GetSize(), 5);
}

// By default a link is followed only where it leads inside the folder: a
// process imaging a folder it was handed must not read the system's files
// through it. The refusal names the link and its target. A folder that two
// links lead to is read once.
TEST_F(DataDiscTest, LoadFolderFollowsNoLinkOutOfTheFolderUnlessTold) {
  dir_.WriteFile("secret.txt", "not for the disc");
  dir_.WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, 'i'));
  dir_.WriteFile("dvd/EXTRA/NOTE.TXT", "inside");
  std::error_code error;
  fs::create_symlink(dir_ / "dvd" / "EXTRA" / "NOTE.TXT", dir_ / "dvd" / "VIDEO_TS" / "NOTE.TXT", error);
  if (error) GTEST_SKIP() << "this system does not let the test make symbolic links: " << error.message();
  fs::create_directory_symlink(dir_ / "dvd" / "EXTRA", dir_ / "dvd" / "AGAIN");
  fs::create_directory_symlink(dir_ / "dvd" / "EXTRA", dir_ / "dvd" / "VIDEO_TS" / "AND_AGAIN");

  DiscRef disc = NewDisc();
  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0)) << disc->GetLoadErrorText();
  EXPECT_STREQ(disc->GetLoadErrorText(), "");
  NodeRef root = RootOf(disc.get());
  ASSERT_TRUE(root);
  // AGAIN comes first in byte order and takes the folder; EXTRA and AND_AGAIN lead to it once more.
  EXPECT_EQ(ChildNames(root.get()), (std::vector<std::string>{"AGAIN", "VIDEO_TS"}));
  EXPECT_EQ(ChildNames(Find(root.get(), "/VIDEO_TS").get()), (std::vector<std::string>{"NOTE.TXT", "VIDEO_TS.IFO"}));
  EXPECT_EQ(ChildNames(Find(root.get(), "/AGAIN").get()), (std::vector<std::string>{"NOTE.TXT"}));

  const fs::path link = dir_ / "dvd" / "AUDIO_TS" / "README.TXT";
  fs::create_directories(link.parent_path());
  fs::create_symlink(dir_ / "secret.txt", link);
  EXPECT_FALSE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0));
  const std::string real = fs::canonical(dir_ / "secret.txt").u8string();
  EXPECT_EQ(std::string(disc->GetLoadErrorText()),
            "The symbolic link \"" + link.u8string() + "\" leads to \"" + real + "\", outside the folder");
  EXPECT_EQ(disc->GetLoadFailure(), quarn::burner::LoadFolderFailure::LinkOutside);
  NodeRef kept = RootOf(disc.get());
  EXPECT_EQ(kept.get(), root.get()) << "a refused load leaves the earlier tree";

  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), quarn::burner::kLoadFolderFollowLinksOut));
  EXPECT_EQ(disc->GetLoadFailure(), quarn::burner::LoadFolderFailure::None);
  NodeRef followed = RootOf(disc.get());
  NodeRef readme = Find(followed.get(), "/AUDIO_TS/README.TXT");
  ASSERT_TRUE(readme);
  EXPECT_EQ(readme->GetSize(), 16);
}

TEST_F(DataDiscTest, LoadFolderRefusesWhatItCannotRead) {
  dir_.WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO", "x");
  dir_.WriteFile("plain.txt", "x");
  dir_.WriteFile("broken/VIDEO_TS/VIDEO_TS.IFO", "x");
  std::error_code error;
  fs::create_symlink(dir_ / "nowhere", dir_ / "broken" / "VIDEO_TS" / "VIDEO_TS.BUP", error);
  const bool haveLinks = !error;
  dir_.WriteFile("piped/VIDEO_TS/VIDEO_TS.IFO", "x");
#if defined(_WIN32)
  const bool havePipe = false;
#else
  const bool havePipe = mkfifo((dir_ / "piped" / "VIDEO_TS" / "VIDEO_TS.BUP").c_str(), 0600) == 0;
#endif

  using quarn::burner::LoadFolderFailure;
  struct Case {
    const char* what;
    std::string path;
    int flags;
    LoadFolderFailure reason;
  };
  const Case cases[] = {
      {"missing folder", (dir_ / "missing").u8string(), 0, LoadFolderFailure::NotAFolder},
      {"a file, not a folder", (dir_ / "plain.txt").u8string(), 0, LoadFolderFailure::NotAFolder},
      {"a broken link inside", (dir_ / "broken").u8string(), 0, LoadFolderFailure::Unreadable},
      {"a broken link inside, links followed out", (dir_ / "broken").u8string(), 1, LoadFolderFailure::Unreadable},
      {"a pipe inside", (dir_ / "piped").u8string(), 0, LoadFolderFailure::NotFileOrFolder},
      {"empty path", "", 0, LoadFolderFailure::InvalidArgument},
      {"a flag that has no meaning", (dir_ / "dvd").u8string(), 2, LoadFolderFailure::InvalidArgument},
      {"a flag that has no meaning beside one that has", (dir_ / "dvd").u8string(), 3,
       LoadFolderFailure::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!haveLinks && c.path == (dir_ / "broken").u8string()) continue;
    if (!havePipe && c.path == (dir_ / "piped").u8string()) continue;
    DiscRef disc = NewDisc();
    // A failed load leaves an earlier tree in place.
    ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0));
    EXPECT_EQ(disc->GetLoadFailure(), LoadFolderFailure::None);
    NodeRef before = RootOf(disc.get());
    EXPECT_FALSE(disc->LoadFolder(c.path.c_str(), c.flags));
    EXPECT_EQ(disc->GetLoadFailure(), c.reason) << disc->GetLoadErrorText();
    NodeRef after = RootOf(disc.get());
    EXPECT_EQ(after.get(), before.get());
  }
  DiscRef disc = NewDisc();
  EXPECT_EQ(disc->GetLoadFailure(), LoadFolderFailure::None);
  EXPECT_FALSE(disc->LoadFolder(nullptr, 0));
  EXPECT_EQ(disc->GetLoadFailure(), LoadFolderFailure::InvalidArgument);
}

// Root reads a folder whatever its permissions, so as root the load runs in a
// child process that first becomes the unprivileged user 65534 (the user
// "nobody" of most systems); the folders are made reachable for that user.
// The child loads a readable twin first, so that a refusal can only come from
// the closed subfolder, and tells its outcome by its exit status.
TEST_F(DataDiscTest, LoadFolderRefusesAnUnreadableSubfolder) {
  for (const char* folder : {"open", "dvd"}) dir_.WriteFile(std::string(folder) + "/VIDEO_TS/VIDEO_TS.IFO", "x");
  const fs::perms reachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir_.path(), reachable);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.path())) {
    fs::permissions(entry.path(), reachable);
  }
  fs::permissions(dir_ / "dvd" / "VIDEO_TS", fs::perms::none);
#if defined(_WIN32)
  std::error_code error;
  fs::directory_iterator probe(dir_ / "dvd" / "VIDEO_TS", error);
  if (!error) GTEST_SKIP() << "permissions do not stop this user from reading";
  DiscRef disc = NewDisc();
  EXPECT_FALSE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0));
#else
  const std::string open = (dir_ / "open").u8string();
  const std::string closed = (dir_ / "dvd").u8string();
  EXPECT_EXIT(_exit(LoadAsUnprivilegedUser(open, closed)), ::testing::ExitedWithCode(0), "");
#endif
}

// A program that writes its output into the folder it loads asks the load to
// leave that file out: under its own name, a hard link's, or through a
// symbolic link the load follows, by the file's identity. A copy of its bytes
// stays; a path that names nothing, a folder or a link itself leaves nothing out.
TEST_F(DataDiscTest, LoadFolderLeavesOutTheFileAskedUnderEveryNameItHas) {
  dir_.WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, 'i'));
  const fs::path output = dir_.WriteFile("dvd/VIDEO_TS/old.iso", "an earlier image");
  dir_.WriteFile("dvd/copy.iso", "an earlier image");
  dir_.MakeDir("dvd/EXTRA");
  dir_.MakeDir("dvd/AUDIO_TS");
  std::error_code error;
  fs::create_hard_link(output, dir_ / "dvd" / "AUDIO_TS" / "hard.iso", error);
  if (error) GTEST_SKIP() << "this system does not let the test make hard links: " << error.message();
  // Links inside a folder of their own, where the system makes them.
  dir_.WriteFile("linked/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, 'i'));
  const fs::path own = dir_.WriteFile("linked/VIDEO_TS/own.iso", "an earlier image");
  const fs::path outside = dir_.WriteFile("elsewhere/out.iso", "an image beside the folder");
  dir_.MakeDir("linked/EXTRA");
  fs::create_symlink(fs::path("..") / "VIDEO_TS" / "own.iso", dir_ / "linked" / "EXTRA" / "link.iso", error);
  const bool haveLinks = !error;
  if (haveLinks) fs::create_symlink(outside, dir_ / "linked" / "out.iso");

  struct Case {
    const char* what;
    std::string folder;
    std::vector<std::string> leaveOut;
    std::vector<std::string> leftOut;
    std::string tree;
  };
  const std::string whole = "dvd[AUDIO_TS[hard.iso] EXTRA[] VIDEO_TS[VIDEO_TS.IFO old.iso] copy.iso]";
  const std::string without = "dvd[AUDIO_TS[] EXTRA[] VIDEO_TS[VIDEO_TS.IFO] copy.iso]";
  const std::string linked = "linked[EXTRA[link.iso] VIDEO_TS[VIDEO_TS.IFO own.iso] out.iso]";
  const Case cases[] = {
      {"nothing asked", "dvd", {}, {}, whole},
      {"the file and a hard link to it",
       "dvd",
       {output.u8string()},
       {"/AUDIO_TS/hard.iso", "/VIDEO_TS/old.iso"},
       without},
      {"the hard link's name",
       "dvd",
       {(dir_ / "dvd" / "AUDIO_TS" / "hard.iso").u8string()},
       {"/AUDIO_TS/hard.iso", "/VIDEO_TS/old.iso"},
       without},
      {"a path that names nothing yet", "dvd", {(dir_ / "dvd" / "VIDEO_TS" / "new.iso").u8string()}, {}, whole},
      {"a folder", "dvd", {(dir_ / "dvd" / "EXTRA").u8string()}, {}, whole},
      {"the file and a symbolic link to it",
       "linked",
       {own.u8string()},
       {"/EXTRA/link.iso", "/VIDEO_TS/own.iso"},
       "linked[EXTRA[] VIDEO_TS[VIDEO_TS.IFO] out.iso]"},
      {"a file outside, through a link out",
       "linked",
       {outside.u8string()},
       {"/out.iso"},
       "linked[EXTRA[link.iso] VIDEO_TS[VIDEO_TS.IFO own.iso]]"},
      {"a symbolic link itself", "linked", {(dir_ / "linked" / "EXTRA" / "link.iso").u8string()}, {}, linked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder == "linked" && !haveLinks) continue;
    DiscRef disc = NewDisc();
    for (const std::string& path : c.leaveOut) ASSERT_TRUE(disc->LeaveOutOfLoad(path.c_str()));
    // The link out is followed only when asked; the one inside either way.
    ASSERT_TRUE(disc->LoadFolder((dir_ / c.folder).u8string().c_str(), quarn::burner::kLoadFolderFollowLinksOut))
        << disc->GetLoadErrorText();
    std::vector<std::string> leftOut;
    for (std::uint32_t i = 0; i < disc->GetLeftOutCount(); ++i) leftOut.push_back(disc->GetLeftOut(i));
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(disc->GetLeftOut(disc->GetLeftOutCount()), nullptr);
    EXPECT_EQ(testsupport::DescribeTree(RootOf(disc.get()).get()), c.tree);
  }

  DiscRef disc = NewDisc();
  EXPECT_FALSE(disc->LeaveOutOfLoad(""));
  ASSERT_TRUE(disc->LeaveOutOfLoad(output.u8string().c_str()));
  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0));
  EXPECT_EQ(disc->GetLeftOutCount(), 2u);
  // A failed load left nothing out; null forgets what was asked.
  EXPECT_FALSE(disc->LoadFolder((dir_ / "missing").u8string().c_str(), 0));
  EXPECT_EQ(disc->GetLeftOutCount(), 0u);
  EXPECT_EQ(disc->GetLeftOut(0), nullptr);
  ASSERT_TRUE(disc->LeaveOutOfLoad(nullptr));
  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0));
  EXPECT_EQ(disc->GetLeftOutCount(), 0u);
  EXPECT_EQ(testsupport::DescribeTree(RootOf(disc.get()).get()), whole);
}

TEST_F(DataDiscTest, NodesOutliveTheDisc) {
  dir_.WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO", "abc");
  DiscRef disc = NewDisc();
  ASSERT_TRUE(disc->LoadFolder((dir_ / "dvd").u8string().c_str(), 0));
  NodeRef root = RootOf(disc.get());
  EXPECT_EQ(root->GetRefCount(), 2);
  disc = DiscRef();
  EXPECT_EQ(root->GetRefCount(), 1);
  NodeRef ifo = Find(root.get(), "/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_TRUE(ifo);
  EXPECT_EQ(ifo->GetSize(), 3);
}

TEST_F(DataDiscTest, RelativePathsGiveAbsoluteSourcePaths) {
  dir_.WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO", "abc");
  const fs::path saved = fs::current_path();
  fs::current_path(dir_.path());
  DiscRef disc = NewDisc();
  const bool loaded = disc->LoadFolder("dvd/", 0);
  fs::current_path(saved);
  ASSERT_TRUE(loaded);
  NodeRef root = RootOf(disc.get());
  EXPECT_STREQ(root->GetName(), "dvd");
  NodeRef ifo = Find(root.get(), "/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_TRUE(ifo);
  EXPECT_EQ(fs::u8path(ifo->GetSourcePath()), dir_ / "dvd" / "VIDEO_TS" / "VIDEO_TS.IFO");
}

TEST_F(DataDiscTest, SetRootTakesAFolderOfTheCaller) {
  DiscRef disc = NewDisc();
  NodeRef folder = testsupport::MakeFolder("root");
  NodeRef file = testsupport::MakeStreamFile("x", "y");
  EXPECT_FALSE(disc->SetRoot(file.get()));
  EXPECT_TRUE(disc->SetRoot(folder.get()));
  EXPECT_EQ(folder->GetRefCount(), 2);
  EXPECT_EQ(RootOf(disc.get()).get(), folder.get());
  EXPECT_TRUE(disc->SetRoot(nullptr));
  EXPECT_EQ(folder->GetRefCount(), 1);
}

}  // namespace
