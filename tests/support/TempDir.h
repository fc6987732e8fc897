// A temporary folder for one test, removed with everything in it when the
// fixture goes away. Paths come back both as std::filesystem paths and as the
// UTF-16 strings that the library's interfaces take.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `relative` (UTF-8, whatever the system's narrow code page) below this folder, as a native path.
  std::filesystem::path operator/(const std::string& relative) const {
    return path_ / std::filesystem::u8path(relative);
  }

  // Writes `bytes` to `relative` (UTF-8; parents created) and returns its native path.
  std::filesystem::path WriteFile(const std::string& relative, const std::string& bytes) const;
  std::filesystem::path MakeDir(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// A native path as the library's UTF-16 string, from its UTF-8 form on every system.
std::u16string Wide(const std::filesystem::path& path);
std::u16string Wide(const std::string& utf8);
// A UTF-16 string as UTF-8, for messages in assertions.
std::string Narrow(const std::u16string& text);

}  // namespace testsupport
