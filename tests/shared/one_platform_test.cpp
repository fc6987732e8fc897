// Both shared libraries over one platform library: a process holds one table of
// the files it has open with share modes, whichever library opened them.
//
// This suite links the shared libraries themselves (not the static twins the
// other suites use), so each library reaches the system through the one
// platform library loaded into the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/Platform.h"
#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace fs = std::filesystem;

namespace {

#if VIDEODVD_TARGET_WINDOWS
TEST(OnePlatform, AFileOpenedThroughOneLibraryIsGuardedAgainstTheOther) {
  GTEST_SKIP() << "Windows enforces share modes itself, between every process";
}
#else
using quarn::burner::LayoutCheck;

struct Probe {
  fs::path destinationFolder;
  fs::path disc;  // a folder whose VIDEO_TS.IFO is a link to the image being written
  bool probed = false;
  std::string checkWhileWriting;
  std::uint32_t platformOpenWhileWriting = 0;
};

// The image's temporary file, which the data-disc library holds open for
// writing: through this process's descriptor of it, since it may have no name
// ("/d/#1234 (deleted)") until it is complete.
fs::path FindTemporary(const fs::path& folder) {
  const std::string prefix = folder.string() + "/";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.compare(0, prefix.size(), prefix) == 0) return entry.path();
  }
  return {};
}

// The failed check of a build of `disc` and the file it names, as "3 VIDEO_TS.IFO".
std::string BuildAndDiagnose(const fs::path& disc) {
  // VIDEO_TS.IFO is a link out of the folder, which only a load that is told to follows.
  quarn::Ref<quarn::burner::IDataDisc> loader =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  quarn::Ref<quarn::burner::IDataFile> tree;
  if (!loader->LoadFolder(disc.u8string().c_str(), quarn::burner::kLoadFolderFollowLinksOut) ||
      !loader->GetRoot(tree.Receive())) {
    return std::string("load failed: ") + loader->GetLoadErrorText();
  }
  quarn::Ref<quarn::burner::IVideoDVD> dvd =
      quarn::Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
  dvd->BuildFromTree(tree.get());
  quarn::burner::LayoutDiagnostic diagnostic{};
  quarn::burner::GetLayoutDiagnostic(dvd.get(), &diagnostic);
  return std::to_string(static_cast<int>(diagnostic.check)) + " " + diagnostic.file;
}

const std::string kMissing = std::to_string(static_cast<int>(LayoutCheck::FileMissing)) + " ";

bool OnProgress(void* context, std::uint64_t, std::uint64_t) {
  auto* probe = static_cast<Probe*>(context);
  if (probe->probed) return true;
  const fs::path temporary = FindTemporary(probe->destinationFolder);
  if (temporary.empty()) return true;
  probe->probed = true;
  fs::create_directories(probe->disc / "VIDEO_TS");
  fs::create_symlink(temporary, probe->disc / "VIDEO_TS" / "VIDEO_TS.IFO");
  // The video-disc library opens VIDEO_TS.IFO to read it, sharing it for reading
  // only: the data-disc library's handle writes to it, so the open is refused.
  probe->checkWhileWriting = BuildAndDiagnose(probe->disc);
  quarn::platform::Handle handle = quarn::platform::kInvalidHandle;
  probe->platformOpenWhileWriting =
      quarn::platform::OpenFile((probe->disc / "VIDEO_TS" / "VIDEO_TS.IFO").u16string(), quarn::platform::kGenericRead,
                                quarn::platform::kShareRead, quarn::platform::Disposition::OpenExisting, 0x80, &handle);
  if (handle != quarn::platform::kInvalidHandle) quarn::platform::CloseHandle(handle);
  return true;
}

TEST(OnePlatform, AFileOpenedThroughOneLibraryIsGuardedAgainstTheOther) {
  const fs::path root = fs::temp_directory_path() / "videodvd-one-platform-test";
  fs::remove_all(root);
  fs::create_directories(root / "source" / "VIDEO_TS");
  fs::create_directories(root / "out");
  {
    std::ofstream file(root / "source" / "VIDEO_TS" / "VTS_01_1.VOB", std::ios::binary);
    file << std::string(1 << 20, 'v');
  }

  quarn::Ref<quarn::burner::IDataDisc> disc =
      quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  ASSERT_TRUE(disc->SetMode(quarn::burner::kDataDiscModeDvdVideo));
  ASSERT_TRUE(disc->LoadFolder((root / "source").u8string().c_str(), 0));

  Probe probe;
  probe.destinationFolder = root / "out";
  probe.disc = root / "probe";
  quarn::burner::ImageWriteOptions options;
  options.timestamp = 0;
  options.progress = OnProgress;
  options.progressContext = &probe;
  const fs::path image = root / "out" / "disc.iso";
  ASSERT_TRUE(disc->WriteImage(image.u8string().c_str(), &options)) << disc->GetImageErrorText();
  ASSERT_TRUE(probe.probed) << "the progress callback never saw the temporary file";

  EXPECT_EQ(probe.platformOpenWhileWriting, quarn::platform::kErrorSharingViolation);
  EXPECT_EQ(probe.checkWhileWriting, kMissing + "VIDEO_TS.IFO");

  // Once the image is written and closed, the same file opens: what refused the
  // reader was the writer's handle, not the link or the file. The build then
  // goes on to the backup copy, which the folder lacks.
  fs::remove(probe.disc / "VIDEO_TS" / "VIDEO_TS.IFO");
  fs::create_symlink(image, probe.disc / "VIDEO_TS" / "VIDEO_TS.IFO");
  EXPECT_EQ(BuildAndDiagnose(probe.disc), kMissing + "VIDEO_TS.BUP");

  std::error_code ignored;
  fs::remove_all(root, ignored);
}
#endif

}  // namespace
