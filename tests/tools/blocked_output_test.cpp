// A stop signal that comes while standard output is a pipe nobody drains: the
// tool waits in write(2) for room that never comes, and must end all the same,
// by the signal, as a front-end that cancels by process id expects. The pipe
// is filled before the tool starts, so its first write waits; /proc/PID/syscall
// shows when it does (Linux), and only then is the signal sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Waits that end when what they wait for happens; the bounds only keep a
// broken tool from hanging the suite.
constexpr std::chrono::seconds kBlockBound{120};
constexpr std::chrono::seconds kExitBound{30};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A pipe that nobody reads, filled to the last byte: a write to it waits.
class FullPipe {
 public:
  FullPipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) return;
    // Filled without blocking, then blocking again for the tool, which shares this open file.
    const int flags = ::fcntl(ends_[1], F_GETFL);
    ::fcntl(ends_[1], F_SETFL, flags | O_NONBLOCK);
    const std::vector<char> block(65536, 'x');
    while (::write(ends_[1], block.data(), block.size()) > 0) {
    }
    while (::write(ends_[1], block.data(), 1) > 0) {
    }
    full_ = errno == EAGAIN;
    ::fcntl(ends_[1], F_SETFL, flags);
  }
  ~FullPipe() {
    CloseWriteEnd();
    if (ends_[0] >= 0) ::close(ends_[0]);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  bool full() const { return full_; }
  int writeEnd() const { return ends_[1]; }
  void CloseWriteEnd() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
  bool full_ = false;
};

// Starts the built tool with `args`, its standard output `out`, its standard
// error the file `err`, no input, and the default handling of every signal
// (whatever the test runner ignores).
pid_t StartTool(const std::vector<std::string>& args, int out, const fs::path& err) {
  const std::string tool = std::string(VIDEODVD_BINARY_DIR) + "/tools/videodvd";
  std::vector<std::string> words = {tool};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string errPath = err.string();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int input = ::open("/dev/null", O_RDONLY);
  const int error = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(error, 2) < 0) ::_exit(126);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// What /proc/PID/syscall says: "NUMBER ARG1 ..." while the process waits in a
// system call, "running" or "-1 ..." otherwise, "" when it cannot be read.
std::string SystemCallOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  std::getline(in, line);
  return line;
}

// Waits until `pid` waits in write(2) on descriptor 1; false when it ends
// first or the bound passes (then `seen` is the last state read).
bool WaitUntilBlockedInWrite(pid_t pid, std::string* seen) {
  const std::string writing = std::to_string(SYS_write) + " 0x1 ";
  const auto until = Clock::now() + kBlockBound;
  while (Clock::now() < until) {
    *seen = SystemCallOf(pid);
    if (seen->compare(0, writing.size(), writing) == 0) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      *seen = "ended with status " + std::to_string(status);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The status of `pid` once it has ended; -1 (with the process killed) when it
// is still there after the bound.
int WaitForEnd(pid_t pid) {
  const auto until = Clock::now() + kExitBound;
  int status = 0;
  while (Clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

class BlockedOutputTest : public testsupport::SampleFolderTest {
 protected:
  void SetUp() override {
    testsupport::SampleFolderTest::SetUp();
    if (IsSkipped()) return;
    if (SystemCallOf(::getpid()).empty()) GTEST_SKIP() << "needs /proc/PID/syscall to see a process wait in write(2)";
    // One recording time for every run, so that the images of runs a second
    // apart are the same bytes.
    ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);
  }
  void TearDown() override {
    ::unsetenv("SOURCE_DATE_EPOCH");
    testsupport::SampleFolderTest::TearDown();
  }
  testsupport::TempDir temp_;
};

// The writes of the image (`image -o -`, and genisoimage's command line, whose
// image goes to standard output when no -o is given) end by the signal with the
// tool's own word that the image is incomplete; the commands that print a
// report end by it too.
TEST_F(BlockedOutputTest, AStopSignalEndsAWriteThatWaitsForAReader) {
  const fs::path folder = Sample("pal-nomenu");
  ASSERT_FALSE(folder.empty());
  const fs::path image = temp_ / "disc.iso";
  {
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const fs::path err = temp_ / "made.txt";
    const pid_t pid = StartTool({"image", folder.string(), "-o", image.string()}, nowhere, err);
    ::close(nowhere);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(err);
  }
  const std::string interrupted = "videodvd: interrupted; the image on standard output is incomplete\n";
  struct Case {
    std::vector<std::string> args;
    int signal;
    std::string said;  // the end of standard error; "" for a command that dies without a word
  };
  const std::vector<Case> cases = {
      {{"image", folder.string(), "-o", "-"}, SIGTERM, interrupted},
      {{"image", folder.string(), "-o", "-", "--progress=json"}, SIGINT, interrupted},
      {{"image", folder.string(), "-o", "-"}, SIGHUP, interrupted},
      {{"mkisofs", "-dvd-video", "-udf", "-V", "DISC", folder.string()}, SIGTERM, interrupted},
      {{"mkisofs", "-quiet", "-o", "-", folder.string()}, SIGINT, interrupted},
      {{"plan", folder.string(), "--json"}, SIGTERM, ""},
      {{"verify", image.string(), "--json"}, SIGTERM, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE(shown + " (" + strsignal(c.signal) + ")");
    FullPipe out;
    ASSERT_TRUE(out.full());
    const fs::path err = temp_ / "err.txt";
    const pid_t pid = StartTool(c.args, out.writeEnd(), err);
    ASSERT_GT(pid, 0);
    out.CloseWriteEnd();
    std::string seen;
    if (!WaitUntilBlockedInWrite(pid, &seen)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "never waited in a write to standard output; last seen: " << seen << "\n" << Slurp(err);
      continue;
    }
    ASSERT_EQ(::kill(pid, c.signal), 0);
    const int status = WaitForEnd(pid);
    if (status == -1) {
      ADD_FAILURE() << "still running " << kExitBound.count() << " s after the signal\n" << Slurp(err);
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status << "\n" << Slurp(err);
    const std::string said = Slurp(err);
    if (!c.said.empty()) {
      EXPECT_GE(said.size(), c.said.size()) << said;
      EXPECT_EQ(said.substr(said.size() >= c.said.size() ? said.size() - c.said.size() : 0), c.said) << said;
    }
  }
}

// The largest pipe an ordinary process may ask for, as a power of two no
// larger than 1 MiB: what the image commands widen their output pipe to.
long WidestPipe() {
  long most = 0;
  std::ifstream("/proc/sys/fs/pipe-max-size") >> most;
  long bytes = 1L << 20;
  while (bytes > most && bytes > 65536) bytes /= 2;
  return bytes;
}

// Poured into a pipe, the image widens it, so that the tool and its reader
// take turns less often; the bytes are still those of the image file.
TEST_F(BlockedOutputTest, AnImageWidensThePipeItIsPouredInto) {
  const long widest = WidestPipe();
  if (widest <= 65536) GTEST_SKIP() << "the system lets no pipe grow past 64 KiB";
  const fs::path folder = Sample("pal-nomenu");
  ASSERT_FALSE(folder.empty());
  const fs::path image = temp_ / "disc.iso";
  {
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = StartTool({"image", folder.string(), "-o", image.string()}, nowhere, temp_ / "made.txt");
    ::close(nowhere);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(temp_ / "made.txt");
  }
  const std::string expected = Slurp(image);
  const std::vector<std::vector<std::string>> commands = {
      {"image", folder.string(), "-o", "-"},
      {"mkisofs", "-quiet", "-dvd-video", "-udf", folder.string()},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const fs::path err = temp_ / "err.txt";
    const pid_t pid = StartTool(args, ends[1], err);
    ::close(ends[1]);
    std::string got;
    std::vector<char> block(1 << 16);
    for (ssize_t n = 0; (n = ::read(ends[0], block.data(), block.size())) > 0;) got.append(block.data(), n);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(err);
    EXPECT_EQ(::fcntl(ends[0], F_GETPIPE_SZ), widest);
    ::close(ends[0]);
    EXPECT_TRUE(got == expected) << got.size() << " bytes against " << expected.size();
  }
}

}  // namespace
