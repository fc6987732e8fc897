// videodvd.exe started the way Windows programs start each other: CreateProcessW
// with a UTF-16 command line. Folder names and labels in accented Latin,
// Cyrillic and CJK (the last two outside cp1252, the ANSI code page of a Western
// system) must reach the libraries intact, and the tool must say about such a
// folder what it says about the same folder under a plain name. Built for
// Windows only: the tool's main suite (tests/tools) drives it through a POSIX
// shell.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ImageCheck.h"
#include "support/Samples.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  DWORD status = 0xFFFFFFFF;
  std::string out;  // stdout, CR LF line ends turned into LF
  std::string err;
  fs::path outFile;  // stdout as the tool wrote it
};

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// `argument` written so that CommandLineToArgvW and the C run-time read it back
// as it is: quoted when it holds a blank or a quote, backslashes doubled only
// where a quote follows them.
std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::string Text(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(file);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

// The tool beside this test program: every program of the build is in bin/.
fs::path ToolPath() {
  std::wstring self(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()))) >= self.size())
    self.resize(self.size() * 2);
  self.resize(length);
  return fs::path(self).parent_path() / L"videodvd.exe";
}

Handle OpenInheritable(const fs::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return Handle(CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Runs videodvd.exe with `args`, stdout and stderr in files of `scratch`, stdin NUL.
ToolRun Tool(const std::vector<std::wstring>& args, const fs::path& scratch) {
  static int counter = 0;
  const fs::path outFile = scratch / ("out" + std::to_string(counter));
  const fs::path errFile = scratch / ("err" + std::to_string(counter++));
  const fs::path tool = ToolPath();
  std::wstring commandLine = QuoteArgument(tool.wstring());
  for (const std::wstring& arg : args) commandLine += L" " + QuoteArgument(arg);

  ToolRun run;
  {
    const Handle in = OpenInheritable(L"NUL", false);
    const Handle out = OpenInheritable(outFile, true);
    const Handle err = OpenInheritable(errFile, true);
    if (!in.valid() || !out.valid() || !err.valid()) {
      ADD_FAILURE() << "cannot open the child's standard handles (error " << GetLastError() << ")";
      return run;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    if (!CreateProcessW(tool.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
      ADD_FAILURE() << "CreateProcessW " << tool.u8string() << " failed (error " << GetLastError() << ")";
      return run;
    }
    const Handle child(process.hProcess);
    const Handle thread(process.hThread);
    WaitForSingleObject(child.get(), INFINITE);
    GetExitCodeProcess(child.get(), &run.status);
  }
  run.out = Text(outFile);
  run.err = Text(errFile);
  run.outFile = outFile;
  return run;
}

std::wstring Wide(const fs::path& path) { return path.wstring(); }
std::wstring WideUtf8(const std::string& utf8) { return fs::u8path(utf8).wstring(); }

// A path as the tool's JSON writes it: backslashes escaped (the paths here hold no quotes).
std::string JsonPath(const fs::path& path) {
  std::string escaped;
  for (const char c : path.u8string()) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

// Sets an environment variable of this process, which the tool inherits, for its lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) { SetEnvironmentVariableW(name, value); }
  ~ScopedEnvironment() { SetEnvironmentVariableW(name_, nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const wchar_t* name_;
};

class ToolWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    sample_ = testsupport::SampleFolder("pal-menu", &why);
    if (sample_.empty()) GTEST_SKIP() << "real DVD-Video samples skipped: " << why;
    fs::create_directory(temp_ / "out");
    fs::create_directory(temp_ / "log");
  }
  // A copy of the sample under `utf8Name`.
  fs::path Copy(const std::string& utf8Name) const {
    const fs::path copy = temp_ / utf8Name;
    fs::copy(sample_, copy, fs::copy_options::recursive);
    return copy;
  }
  // `utf8Name` in the folder for the tool's output.
  fs::path Out(const std::string& utf8Name) const { return temp_ / "out" / fs::u8path(utf8Name); }
  ToolRun Run(const std::vector<std::wstring>& args) const { return Tool(args, temp_ / "log"); }

  fs::path sample_;
  testsupport::TempDir temp_;
};

TEST_F(ToolWindowsTest, NamesInAndOutOfTheAnsiCodePageReachTheLibraries) {
  struct Case {
    const char* folderName;  // UTF-8
    const char* label;       // -V; null: the default, made from the folder's name
    const char* wantLabel;
    const char* wantIso;  // the ISO 9660 volume identifier; Joliet and UDF hold the label whole
  };
  const Case cases[] = {
      {u8"w\u00e9", nullptr, u8"W\u00c9", "WE"},  // in cp1252
      {u8"\u0424\u0438\u043b\u044c\u043c", u8"\u041f\u0440\u0430\u0437\u0434\u043d\u0438\u043a 2024",
       u8"\u041f\u0440\u0430\u0437\u0434\u043d\u0438\u043a 2024", "_________2024"},
      {u8"\u6620\u753b", nullptr, u8"\u6620\u753b", "__"},
      {"plain", u8"\u590f\u4f11\u307f", u8"\u590f\u4f11\u307f", "___"},  // only the label outside cp1252
  };
  // Fixed times, so that two images of the same files with the same label are the same bytes.
  const ScopedEnvironment epoch(L"SOURCE_DATE_EPOCH", L"1700000000");
  const fs::path reference = Copy("reference");
  const ToolRun wantCheck = Run({L"check", Wide(reference)});
  ASSERT_EQ(wantCheck.status, 0u) << wantCheck.err;
  ASSERT_EQ(wantCheck.out.rfind("valid DVD-Video: 2 title sets, ", 0), 0u) << wantCheck.out;
  const ToolRun wantPlan = Run({L"plan", Wide(reference), L"--json"});
  ASSERT_EQ(wantPlan.status, 0u) << wantPlan.err;
  const std::string referenceField = "{\"folder\": \"" + JsonPath(reference) + "\", ";
  ASSERT_EQ(wantPlan.out.rfind(referenceField, 0), 0u) << wantPlan.out;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderName);
    const fs::path folder = Copy(c.folderName);

    const ToolRun check = Run({L"check", Wide(folder)});
    EXPECT_EQ(check.status, 0u) << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.out, wantCheck.out);

    const ToolRun plan = Run({L"plan", Wide(folder), L"--json"});
    EXPECT_EQ(plan.status, 0u) << plan.err;
    EXPECT_EQ(plan.out, "{\"folder\": \"" + JsonPath(folder) + "\", " + wantPlan.out.substr(referenceField.size()));

    const fs::path svg = Out(std::string(c.folderName) + ".svg");
    const ToolRun map = Run({L"map", Wide(folder), L"-o", Wide(svg)});
    EXPECT_EQ(map.status, 0u) << map.err;
    EXPECT_EQ(map.err, "videodvd: wrote " + svg.u8string() + "\n");
    EXPECT_NE(Text(svg).find("VIDEO_TS.IFO"), std::string::npos);

    const fs::path iso = Out(std::string(c.folderName) + ".iso");
    std::vector<std::wstring> args = {L"image", Wide(folder), L"-o", Wide(iso)};
    if (c.label != nullptr) args.insert(args.end(), {L"-V", WideUtf8(c.label)});
    const ToolRun image = Run(args);
    ASSERT_EQ(image.status, 0u) << image.err;
    const std::string warning = std::string("videodvd: warning: ISO 9660 readers show the label \"") + c.wantLabel +
                                "\" as \"" + c.wantIso +
                                "\" (its volume identifier holds 32 characters of A-Z, 0-9 and _)\n";
    EXPECT_EQ(image.err.rfind(warning + "videodvd: wrote " + iso.u8string() + " (", 0), 0u) << image.err;
    const std::string labelEnd =
        std::string(", label \"") + c.wantIso + "\" in ISO 9660, \"" + c.wantLabel + "\" in Joliet and UDF)\n";
    ASSERT_GE(image.err.size(), labelEnd.size());
    EXPECT_EQ(image.err.substr(image.err.size() - labelEnd.size()), labelEnd) << image.err;

    const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(iso);
    const testsupport::ParsedImage parsed = testsupport::ParseImage(bytes);
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    EXPECT_EQ(parsed.udfLabel, c.wantLabel);
    EXPECT_EQ(parsed.isoLabel, c.wantIso);
    EXPECT_EQ(parsed.jolietLabel, c.wantLabel);
    EXPECT_EQ(parsed.udf.count("/VIDEO_TS/VTS_02_1.VOB"), 1u);

    // The plainly named copy, written with the label wanted here, must give the same image.
    const fs::path referenceIso = Out(std::string(c.folderName) + "-reference.iso");
    const ToolRun referenceImage =
        Run({L"image", Wide(reference), L"-o", Wide(referenceIso), L"-V", WideUtf8(c.wantLabel)});
    ASSERT_EQ(referenceImage.status, 0u) << referenceImage.err;
    EXPECT_TRUE(bytes == testsupport::ReadWholeFile(referenceIso))
        << "the image differs from that of the same folder under a plain name";
  }
}

// The tool reads the information files itself for its placement warnings; under a
// name outside the ANSI code page it must still find them.
TEST_F(ToolWindowsTest, PlacementWarningsUnderAFolderOutsideTheAnsiCodePage) {
  const fs::path folder = Copy(u8"\u6620\u753b partial");
  // 100 bytes more: still 463 whole sectors to the layout, but written as 464,
  // so everything after VTS_01_1.VOB moves by one sector.
  {
    std::ofstream vob(folder / "VIDEO_TS" / "VTS_01_1.VOB", std::ios::binary | std::ios::app);
    vob << std::string(100, '\0');
  }
  // image writes it only with --force, so check refuses it.
  const ToolRun check = Run({L"check", Wide(folder)});
  EXPECT_EQ(check.status, 1u) << check.err;
  EXPECT_NE(check.err.find("warning: VTS_01_0.BUP will start at sector 581, VTS_01_0.IFO names 580 "
                           "(VTS_01_1.VOB is 948324 bytes, not a whole number of sectors)"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("videodvd: refused: files will not start where the information files name them"),
            std::string::npos)
      << check.err;
  EXPECT_EQ(Run({L"check", Wide(folder), L"--strict"}).status, 1u);
}

TEST_F(ToolWindowsTest, MessagesNameFoldersInUtf8) {
  const fs::path missing = temp_ / u8"\u7121\u3044";
  const ToolRun run = Run({L"check", Wide(missing)});
  EXPECT_EQ(run.status, 2u);
  EXPECT_EQ(run.err, "videodvd: cannot read folder '" + missing.u8string() + "': no such folder\n");
  EXPECT_EQ(run.out, "");
}

// A Windows file name may hold a surrogate without its pair; UTF-8 has no form
// for it, so the tool says so instead of looking for another name.
// Standard output is in text mode unless the tool says otherwise: every LF of
// the image would become CR LF.
TEST_F(ToolWindowsTest, AnImageToStandardOutputIsByteForByteTheImageFile) {
  const ScopedEnvironment epoch(L"SOURCE_DATE_EPOCH", L"1700000000");
  const ToolRun file = Run({L"image", Wide(sample_), L"-o", Wide(Out("file.iso"))});
  ASSERT_EQ(file.status, 0u) << file.err;
  const ToolRun piped = Run({L"image", Wide(sample_), L"-o", L"-"});
  ASSERT_EQ(piped.status, 0u) << piped.err;
  const std::vector<std::uint8_t> want = testsupport::ReadWholeFile(Out("file.iso"));
  ASSERT_NE(std::find(want.begin(), want.end(), std::uint8_t{'\n'}), want.end()) << "no LF to translate";
  EXPECT_TRUE(testsupport::ReadWholeFile(piped.outFile) == want);
}

// Removes the tree `root` when it goes away, through the extended form of its
// paths, which reaches any depth.
class RemovedTree {
 public:
  explicit RemovedTree(const fs::path& root) : root_(L"\\\\?\\" + fs::absolute(root).wstring()) {}
  ~RemovedTree() { Remove(root_); }
  RemovedTree(const RemovedTree&) = delete;
  RemovedTree& operator=(const RemovedTree&) = delete;

 private:
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          Remove(folder + L"\\" + name);
        } else {
          DeleteFileW((folder + L"\\" + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring root_;
};

// A folder deeper than MAX_PATH, which the system reaches only in the extended
// form: the tool must say about it what it says about the same folder nearer
// the root, and write the same image, into a folder as deep too.
TEST_F(ToolWindowsTest, AFolderBeyondMaxPathIsReadAndImagedLikeAnyOther) {
  const ScopedEnvironment epoch(L"SOURCE_DATE_EPOCH", L"1700000000");
  const fs::path reference = Copy("reference");
  fs::path deep = temp_ / "deep";
  // The temporary folder's own removal takes the ordinary form, which does not reach this deep.
  const RemovedTree removed(deep);
  for (char level = 'a'; level < 'a' + 12; ++level) deep /= "level-" + std::string(17, level);
  fs::create_directories(deep);
  const fs::path folder = deep / "dvd";
  fs::copy(sample_, folder, fs::copy_options::recursive);
  ASSERT_GT(folder.native().size(), 300u);

  const ToolRun wantCheck = Run({L"check", Wide(reference)});
  ASSERT_EQ(wantCheck.status, 0u) << wantCheck.err;
  const ToolRun check = Run({L"check", Wide(folder)});
  EXPECT_EQ(check.status, 0u) << check.err;
  EXPECT_EQ(check.out, wantCheck.out);
  EXPECT_EQ(check.err, wantCheck.err);

  const ToolRun wantPlan = Run({L"plan", Wide(reference), L"--json"});
  ASSERT_EQ(wantPlan.status, 0u) << wantPlan.err;
  const std::string referenceField = "{\"folder\": \"" + JsonPath(reference) + "\", ";
  ASSERT_EQ(wantPlan.out.rfind(referenceField, 0), 0u) << wantPlan.out;
  const ToolRun plan = Run({L"plan", Wide(folder), L"--json"});
  EXPECT_EQ(plan.status, 0u) << plan.err;
  EXPECT_EQ(plan.out, "{\"folder\": \"" + JsonPath(folder) + "\", " + wantPlan.out.substr(referenceField.size()));

  const ToolRun wantImage = Run({L"image", Wide(reference), L"-o", Wide(Out("reference.iso")), L"-V", L"DEEP"});
  ASSERT_EQ(wantImage.status, 0u) << wantImage.err;
  const std::vector<std::uint8_t> want = testsupport::ReadWholeFile(Out("reference.iso"));
  for (const fs::path& iso : {Out("deep.iso"), deep / "deep.iso"}) {
    SCOPED_TRACE(iso.u8string());
    const ToolRun image = Run({L"image", Wide(folder), L"-o", Wide(iso), L"-V", L"DEEP"});
    ASSERT_EQ(image.status, 0u) << image.err;
    EXPECT_EQ(image.err.rfind("videodvd: wrote " + iso.u8string() + " (", 0), 0u) << image.err;
    EXPECT_TRUE(testsupport::ReadWholeFile(iso) == want)
        << "the image differs from that of the same folder nearer the root";
  }
}

// Removes, when it goes away, files and folders that only the extended form
// reaches (the temporary folder's own removal takes the ordinary form), the
// last added first.
class ExtendedPaths {
 public:
  ExtendedPaths() = default;
  ~ExtendedPaths() {
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
    }
  }
  ExtendedPaths(const ExtendedPaths&) = delete;
  ExtendedPaths& operator=(const ExtendedPaths&) = delete;

  // `relative` (UTF-8) below `folder`, in the extended form.
  std::wstring Path(const fs::path& folder, const std::string& relative) const {
    std::wstring path = L"\\\\?\\" + fs::absolute(folder).wstring() + L"\\" + WideUtf8(relative);
    std::replace(path.begin() + 4, path.end(), L'/', L'\\');
    return path;
  }
  bool MakeFolder(const fs::path& folder, const std::string& relative) {
    paths_.push_back(Path(folder, relative));
    return CreateDirectoryW(paths_.back().c_str(), nullptr) != 0;
  }
  bool WriteFile(const fs::path& folder, const std::string& relative, const std::string& bytes) {
    paths_.push_back(Path(folder, relative));
    const Handle file(
        CreateFileW(paths_.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.valid() && ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }

 private:
  std::vector<std::wstring> paths_;
};

// Files whose names the ordinary form of a path takes for a device's (CON,
// nul.txt) or cuts short (a final dot or space) are files like any other to a
// disc, as they are on POSIX (a share another system writes holds them): the
// tool reads each under its own name.
TEST_F(ToolWindowsTest, FilesNamedLikeDevicesOrEndingInADotAreImagedUnderTheirOwnNames) {
  const fs::path folder = Copy("named");
  const std::vector<std::string> names = {"CON", "NUL", "AUX", "COM1", "nul.txt", "a.", "b ", "sub./PRN"};
  ExtendedPaths made;
  ASSERT_TRUE(made.MakeFolder(folder, "sub.")) << GetLastError();
  for (const std::string& name : names) {
    ASSERT_TRUE(made.WriteFile(folder, name, "the bytes of " + name)) << name << ": error " << GetLastError();
  }

  const ToolRun plan = Run({L"plan", Wide(folder)});
  EXPECT_EQ(plan.status, 0u) << plan.err;
  for (const std::string& name : names) {
    EXPECT_NE(plan.out.find(" /" + name + "\n"), std::string::npos) << name << " in\n" << plan.out;
  }
  const fs::path iso = Out("named.iso");
  const ToolRun image = Run({L"image", Wide(folder), L"-o", Wide(iso)});
  ASSERT_EQ(image.status, 0u) << image.err;
  const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(iso);
  const testsupport::ParsedImage parsed = testsupport::ParseImage(bytes);
  for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto found = parsed.udf.find("/" + name);
    ASSERT_NE(found, parsed.udf.end());
    const std::string want = "the bytes of " + name;
    ASSERT_EQ(found->second.size, want.size());
    const std::size_t at = std::size_t{found->second.sector} * 2048;
    ASSERT_LE(at + want.size(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + want.size())),
              want);
  }
}

// A destination whose last name the system takes for a device's, or whose
// final dot or space it drops, would not be the file the tool names: it is
// refused, with the reason, before anything is written. (An image for no
// file at all goes to standard output: "-o -" with it sent to NUL.) Only
// devices that nothing waits on are named here: the refusal comes after the
// check that the destination is none of the sources, which opens it.
TEST_F(ToolWindowsTest, ADestinationWindowsWouldNotKeepIsRefusedBeforeAnyWrite) {
  struct Case {
    const char* name;
    const char* said;
  };
  const Case cases[] = {
      {"NUL", "is a name Windows reserves for a device"},
      {"CON", "is a name Windows reserves for a device"},
      {"out.iso.", "ends in a dot or a space, which Windows drops from a file's name"},
      {"out.iso ", "ends in a dot or a space, which Windows drops from a file's name"},
      {"out. .", "ends in a dot or a space, which Windows drops from a file's name"},
  };
  for (const wchar_t* command : {L"image", L"map"}) {
    for (const Case& c : cases) {
      const fs::path destination = Out(c.name);
      SCOPED_TRACE(fs::path(command).u8string() + " -o " + destination.u8string());
      const ToolRun run = Run({command, Wide(sample_), L"-o", Wide(destination)});
      EXPECT_EQ(run.status, 2u) << run.err;
      EXPECT_EQ(run.err, "videodvd: cannot write '" + destination.u8string() + "': The destination \"" +
                             destination.u8string() + "\" " + c.said + "\n");
      EXPECT_TRUE(fs::is_empty(temp_ / "out")) << "something was written";
    }
  }
}

TEST_F(ToolWindowsTest, AnArgumentWithALoneSurrogateIsAUsageError) {
  const ToolRun run = Run({L"check", std::wstring(L"x") + wchar_t(0xD800)});
  EXPECT_EQ(run.status, 2u);
  EXPECT_EQ(run.err,
            "videodvd: argument 2 holds a lone UTF-16 surrogate, which has no UTF-8 form\n"
            "Try 'videodvd --help'.\n");
}

}  // namespace
