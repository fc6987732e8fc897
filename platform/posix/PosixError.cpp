// POSIX backend: the one mapping from errno to Win32 codes, and the path
// conversions at the backend's boundary.
#include <sys/stat.h>

#include <cerrno>

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform::posix {

ErrorCode FromErrno(int error) {
  switch (error) {
    case 0:
      return kSuccess;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrorAccessDenied;
    case EROFS:
      return kErrorWriteProtect;
    case EEXIST:
      return kErrorFileExists;
    case ENOTEMPTY:
      return kErrorDirNotEmpty;
    case EBUSY:
    case ETXTBSY:
      return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorFilenameExcedRange;
    case ELOOP:
      return kErrorCantResolveFilename;
    case EBADF:
      return kErrorInvalidHandle;
    case EINVAL:
      return kErrorInvalidParameter;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EXDEV:
      return kErrorNotSameDevice;
    case EPIPE:
      // Only a write meets EPIPE (its reader is gone); Windows reports that as
      // ERROR_NO_DATA, and keeps ERROR_BROKEN_PIPE for the reading side.
      return kErrorNoData;
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
      return kErrorNotSupported;
    case EFBIG:
      return kErrorFileTooLarge;
    case EIO:
      return kErrorIoDevice;
    default:
      return kErrnoFlag | static_cast<ErrorCode>(error);
  }
}

namespace {

// True when the directory that would hold `native` exists.
bool ParentExists(const std::string& native) {
  std::string parent = native;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.rfind('/');
  if (slash == std::string::npos) return true;  // relative to the current directory
  parent.resize(slash == 0 ? 1 : slash);
  struct stat status {};
  return ::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

ErrorCode FromErrno(int error, const std::string& native, bool directoryOperation) {
  if (error == ENOENT) return ParentExists(native) ? kErrorFileNotFound : kErrorPathNotFound;
  if (error == EEXIST) return directoryOperation ? kErrorAlreadyExists : kErrorFileExists;
  return FromErrno(error);
}

bool IsVerbatim(const std::u16string& path) { return path.compare(0, 4, kVerbatimPrefix) == 0; }

ErrorCode ToNativePath(const std::u16string& given, std::string* native) {
  const bool verbatim = IsVerbatim(given);
  const std::size_t start = verbatim ? 4 : 0;
  const char16_t* const path = given.data() + start;
  const std::size_t length = given.size() - start;
  if (length == 0) return kErrorPathNotFound;
  // An ASCII path is its own UTF-8: checked and written in one pass. A NUL
  // would end the native path early and name another file.
  native->resize(length);
  bool ascii = true;
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = path[i];
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    if (c == 0) return kErrorInvalidName;
    (*native)[i] = static_cast<char>(!verbatim && c == u'\\' ? u'/' : c);
  }
  if (!ascii) {
    for (std::size_t i = 0; i < length; ++i) {
      const char16_t c = path[i];
      if (c == 0) return kErrorInvalidName;
      // A lone surrogate has no UTF-8 form; replacing it could name another file.
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 >= length || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF) return kErrorInvalidName;
        ++i;
      } else if (c >= 0xDC00 && c <= 0xDFFF) {
        return kErrorInvalidName;
      }
    }
  }
  if (!verbatim) {
    const auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (length >= 2 && path[1] == u':') return kErrorPathNotFound;  // no drive letters here
    if (length >= 2 && separator(path[0]) && separator(path[1])) return kErrorBadNetPath;
  }
  if (ascii) return kSuccess;
  std::u16string units(path, length);
  if (!verbatim) {
    for (char16_t& c : units) {
      if (c == u'\\') c = u'/';
    }
  }
  *native = Utf16ToUtf8(units);
  return kSuccess;
}

std::u16string ToWindowsPath(const std::string& native) {
  std::u16string path = Utf8ToUtf16(native);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

}  // namespace quarn::platform::posix
