// The image of a folder as the library lays it out and writes it, with a fixed
// recording time: the image the verification suites start from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ios>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/LayoutOptions.h"
#include "quarn/burner/Library.h"
#include "quarn/burner/ReferenceCounted.h"

namespace verifytest {

// Lays `folder` out with the layout options `layoutOptions` (LayoutOptions.h)
// and writes its DVD-Video image to `image` (gtest expectations on each step);
// returns `image`.
inline std::filesystem::path WriteLibraryImage(const std::filesystem::path& folder, const std::filesystem::path& image,
                                               std::uint32_t layoutOptions = 0) {
  using quarn::Ref;
  Ref<quarn::burner::IVideoDVD> dvd = Ref<quarn::burner::IVideoDVD>::Adopt(quarn::burner::Library::CreateVideoDVD());
  if (layoutOptions != 0) quarn::burner::SetLayoutOptions(dvd.get(), layoutOptions);
  EXPECT_TRUE(dvd->BuildFromFolder(folder.u8string().c_str())) << std::hex << dvd->GetLastError();
  quarn::burner::IDataFile* root = nullptr;
  EXPECT_TRUE(dvd->GetResultTree(&root));
  Ref<quarn::burner::IDataFile> tree = Ref<quarn::burner::IDataFile>::Adopt(root);
  Ref<quarn::burner::IDataDisc> disc = Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
  disc->SetMode(quarn::burner::kDataDiscModeDvdVideo);
  disc->SetRoot(tree.get());
  quarn::burner::ImageWriteOptions options;
  options.timestamp = 1700000000;
  EXPECT_TRUE(disc->WriteImage(image.u8string().c_str(), &options)) << disc->GetImageErrorText();
  return image;
}

}  // namespace verifytest
