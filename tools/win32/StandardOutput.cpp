// The Windows side of tools/StandardOutput.h: the C runtime's descriptor 1 in
// binary mode, so that no byte of the image is taken for a line end; files
// told apart by their volume serial number and file index.
#include "tools/StandardOutput.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace videodvd_tool {

void UseBinaryStandardOutput() { _setmode(1, _O_BINARY); }

void WidenStandardOutputPipe() {}

bool StdoutIsTerminal() { return _isatty(1) != 0; }

namespace {

// The volume and index of the file open on `handle`, regular files only.
bool RegularFileIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle, info) && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `path` in the form CreateFileW takes at any length, as the libraries hand
// paths to the system: itself, unless its absolute form is too long for the
// ordinary form (MAX_PATH, less the 12 units CreateDirectoryW keeps), and then
// that form extended ("\\?\C:\...", "\\?\UNC\server\share\...").
std::wstring SystemPath(const std::wstring& path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0) return path;
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (length >= full.size()) {
    full.assign(length, L'\0');
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  }
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  if (full.size() < MAX_PATH - 12 || full.compare(0, 4, L"\\\\.\\") == 0) return path;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

bool StandardOutputIsFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION output{};
  if (!RegularFileIdentity(reinterpret_cast<HANDLE>(_get_osfhandle(1)), &output)) return false;
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, &wide[0], length) != length) return false;
  wide.pop_back();  // the terminating zero that the length above counted
  // No access asked: only the file's identity is read, whatever its share mode allows.
  const HANDLE file = CreateFileW(SystemPath(wide).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool same = RegularFileIdentity(file, &info) && info.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
                    info.nFileIndexHigh == output.nFileIndexHigh && info.nFileIndexLow == output.nFileIndexLow;
  CloseHandle(file);
  return same;
}

bool WriteStandardOutput(const void* data, std::size_t count, std::string* why, std::uint64_t* written) {
  const char* bytes = static_cast<const char*>(data);
  constexpr std::size_t kMostAtOnce = 1u << 30;  // _write takes an unsigned int
  while (count > 0) {
    const unsigned int want = static_cast<unsigned int>(count < kMostAtOnce ? count : kMostAtOnce);
    const int done = _write(1, bytes, want);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      *why = done < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    bytes += done;
    count -= static_cast<std::size_t>(done);
    *written += static_cast<std::uint64_t>(done);
  }
  return true;
}

}  // namespace videodvd_tool
