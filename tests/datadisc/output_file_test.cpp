// What a writer killed in the middle of putting a file in place leaves, and
// what the next write of the same file does with it: a leftover of a writer
// that has ended goes, a temporary that a live writer holds stays, and so does
// everything else that looks like one. The moment between the temporary's
// name and its rename is reached through the writer's test hook, in a child
// process that the hook kills or stops there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "datadisc/writer/OutputFile.h"
#include "platform/Platform.h"
#include "quarn/burner/OutputFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Write(const fs::path& destination, const std::string& bytes) {
  char message[512] = {};
  const bool written = quarn::burner::WriteWholeFile(destination.u8string().c_str(), bytes.data(), bytes.size(),
                                                     nullptr, nullptr, message, sizeof message);
  EXPECT_TRUE(written) << message;
  return written;
}

#if !defined(_WIN32)
// The names in `folder` but `keep`, sorted.
std::vector<std::string> OtherEntries(const fs::path& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().u8string();
    if (name != keep) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The pipes of a child that stops in the commit's moment: it says so on
// `ready` and waits on `go` before it renames. Each side closes the ends it
// does not use, so that either sees the other end.
int ready[2] = {-1, -1};
int go[2] = {-1, -1};

void PauseBeforeRename() {
  char byte = 'r';
  if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(3);
}

void DieBeforeRename() { ::raise(SIGKILL); }

// Forks a child that writes `bytes` to `destination` with `hook` as the
// commit's test hook; it exits 0 when the write succeeds.
pid_t WriteInChild(const fs::path& destination, const std::string& bytes, void (*hook)()) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int fd : {ready[0], go[1]}) {
    if (fd >= 0) ::close(fd);
  }
  quarn::datadisc::commitRenameHookForTesting = hook;
  const bool written = quarn::burner::WriteWholeFile(destination.u8string().c_str(), bytes.data(), bytes.size(),
                                                     nullptr, nullptr, nullptr, 0);
  ::_exit(written ? 0 : 1);
}
#endif

TEST(OutputFileTest, TheNextWriteRemovesAKilledCommitsLeftoverButNotALiveWritersTemporary) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs fork and kill -9, which Windows does not have";
#else
  testsupport::TempDir dir;
  const fs::path destination = dir.WriteFile("disc.iso", "the old image");

  // A live writer stopped with its complete file under the temporary name.
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t live = WriteInChild(destination, "the live run's image", &PauseBeforeRename);
  ASSERT_GT(live, 0);
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the live writer ended before its rename";
  const std::vector<std::string> temporary = OtherEntries(dir.path(), "disc.iso");
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_EQ(Slurp(dir / temporary[0]), "the live run's image");

  // Another writer killed in the same moment leaves its file beside it, and the old image in place.
  const pid_t killed = WriteInChild(destination, "the killed run's image", &DieBeforeRename);
  ASSERT_GT(killed, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  ASSERT_EQ(OtherEntries(dir.path(), "disc.iso").size(), 2u);
  EXPECT_EQ(Slurp(destination), "the old image");

  // The next write removes the leftover, not the live writer's temporary.
  ASSERT_TRUE(Write(destination, "the next run's image"));
  EXPECT_EQ(Slurp(destination), "the next run's image");
  EXPECT_EQ(OtherEntries(dir.path(), "disc.iso"), temporary);
  EXPECT_EQ(Slurp(dir / temporary[0]), "the live run's image");

  // Let go, the live writer renames its file over the next run's.
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ASSERT_EQ(::waitpid(live, &status, 0), live);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(Slurp(destination), "the live run's image");
  EXPECT_EQ(OtherEntries(dir.path(), "disc.iso"), std::vector<std::string>{});
  ::close(ready[0]);
  ::close(go[1]);
#endif
}

// Only the destination's own temporaries, by their exact name, of a writer
// that has ended, are removed; a link under such a name is not followed, and
// nothing else that only looks like one is touched.
TEST(OutputFileTest, OnlyAnAbandonedTemporaryOfTheSameFileIsRemoved) {
  testsupport::TempDir dir;
  const fs::path destination = dir.WriteFile("disc.iso", "the old image");
  const fs::path secret = dir.WriteFile("secret.txt", "a user's secret");
  const fs::path mine = dir.WriteFile("mine.txt", "a user's file");
  const std::string abandoned = ".disc.iso.0123456789abcdef.part";
  dir.WriteFile(abandoned, "a killed run's image");
  enum class Kind { File, LinkToSecret, SecondNameOfMine, Folder, Fifo, Held };
  struct Case {
    std::string name;
    Kind kind;
    const char* what;
  };
  const std::vector<Case> cases = {
      {".disc.iso.0123456789ABCDEF.part", Kind::File, "upper-case digits"},
      {".disc.iso.123.part", Kind::File, "an earlier version's name"},
      {".disc.iso.0123456789abcde.part", Kind::File, "15 digits"},
      {".disc.iso.0123456789abcdef0.part", Kind::File, "17 digits"},
      {".disc.iso.0123456789abcdef.part.old", Kind::File, "more after .part"},
      {"disc.iso.0123456789abcdef.part", Kind::File, "no leading dot"},
      {".other.iso.0123456789abcdef.part", Kind::File, "another file's temporary"},
      {".disc.iso.1111111111111111.part", Kind::LinkToSecret, "a symbolic link to a user's file"},
      {".disc.iso.2222222222222222.part", Kind::SecondNameOfMine, "a second name of a user's file"},
      {".disc.iso.3333333333333333.part", Kind::Folder, "a folder"},
      {".disc.iso.4444444444444444.part", Kind::Fifo, "a FIFO"},
      {".disc.iso.5555555555555555.part", Kind::Held, "a file that a live writer holds"},
  };
  std::vector<Case> kept;
  quarn::platform::Handle held = quarn::platform::kInvalidHandle;
  quarn::platform::Handle hold = quarn::platform::kInvalidHandle;
  fs::path heldPath;
  for (const Case& c : cases) {
    const fs::path path = dir / c.name;
    switch (c.kind) {
      case Kind::File:
        // A Windows folder takes the upper-case name for the abandoned one's.
        if (VIDEODVD_TARGET_WINDOWS && c.name == ".disc.iso.0123456789ABCDEF.part") continue;
        dir.WriteFile(c.name, c.what);
        break;
      case Kind::LinkToSecret:
        if (VIDEODVD_TARGET_WINDOWS) continue;  // a symbolic link needs a privilege there
        fs::create_symlink(secret, path);
        break;
      case Kind::SecondNameOfMine:
        fs::create_hard_link(mine, path);
        break;
      case Kind::Folder:
        fs::create_directory(path);
        break;
      case Kind::Fifo:
#if defined(_WIN32)
        continue;  // no FIFOs in a Windows folder
#else
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
#endif
      case Kind::Held: {
        dir.WriteFile(c.name, c.what);
        heldPath = path;
        const std::u16string name = quarn::platform::VerbatimPath(testsupport::Wide(path));
        ASSERT_EQ(quarn::platform::OpenFile(name, quarn::platform::kGenericWrite, quarn::platform::kShareRead,
                                            quarn::platform::Disposition::OpenExisting,
                                            quarn::platform::kAttributeNormal, &held),
                  quarn::platform::kSuccess);
        ASSERT_EQ(quarn::platform::HoldFile(held, name, &hold), quarn::platform::kSuccess);
        break;
      }
    }
    kept.push_back(c);
  }

  ASSERT_TRUE(Write(destination, "the new image"));
  EXPECT_EQ(Slurp(destination), "the new image");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / abandoned)));
  for (const Case& c : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / c.name))) << c.name << ": " << c.what;
  EXPECT_EQ(Slurp(secret), "a user's secret");
  EXPECT_EQ(Slurp(mine), "a user's file");

  // Let go, the held one is a leftover too.
  ASSERT_EQ(quarn::platform::CloseHandle(held), quarn::platform::kSuccess);
  if (hold != quarn::platform::kInvalidHandle) {
    ASSERT_EQ(quarn::platform::CloseHandle(hold), quarn::platform::kSuccess);
  }
  ASSERT_TRUE(Write(destination, "the newer image"));
  EXPECT_FALSE(fs::exists(heldPath));
}

}  // namespace
