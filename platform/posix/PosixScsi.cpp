// POSIX backend: SCSI pass-through. Linux sends commands through SG_IO, which
// both the generic SCSI driver (/dev/sgN) and the CD/DVD driver (/dev/srN)
// take; other POSIX systems have no call of that shape here and report
// kErrorNotSupported.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <scsi/sg.h>
#endif

#include "platform/Platform.h"
#include "platform/posix/PosixCommon.h"

namespace quarn::platform {

#if defined(__linux__)

namespace {

int Descriptor(Handle handle) {
  if (handle < 0 || handle > INT_MAX) return -1;
  return static_cast<int>(handle);
}

// A CD/DVD device of the kernel's own naming, which takes SG_IO even where it
// does not answer SG_GET_VERSION_NUM.
bool IsOpticalDeviceName(const std::string& native) {
  char* resolved = ::realpath(native.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string name(resolved);
  std::free(resolved);
  if (name.compare(0, 7, "/dev/sr") != 0 || name.size() == 7) return false;
  for (std::size_t i = 7; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

bool IsDevice(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode); }

}  // namespace

ErrorCode OpenScsiDevice(const std::u16string& path, Handle* device) {
  if (device == nullptr) return kErrorInvalidParameter;
  *device = kInvalidHandle;
  std::string native;
  const ErrorCode pathError = posix::ToNativePath(path, &native);
  if (pathError != kSuccess) return pathError;
  // Looked at before it is opened: opening a pipe or a file of a file system
  // may itself have effects, and no such thing is a drive.
  struct stat before {};
  if (::stat(native.c_str(), &before) != 0) return posix::FromErrno(errno, native, false);
  if (!IsDevice(before.st_mode)) return kErrorInvalidFunction;
  const int fd = ::open(native.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return posix::FromErrno(errno, native, false);
  // What was opened is what was looked at, not something put there in between.
  struct stat opened {};
  int version = 0;
  const bool same = ::fstat(fd, &opened) == 0 && IsDevice(opened.st_mode) && opened.st_rdev == before.st_rdev;
  const bool scsi = same && (::ioctl(fd, SG_GET_VERSION_NUM, &version) == 0 || IsOpticalDeviceName(native));
  if (!scsi) {
    ::close(fd);
    return kErrorInvalidFunction;
  }
  *device = static_cast<Handle>(fd);
  return kSuccess;
}

ErrorCode SendScsiCommand(Handle device, const ScsiCommand& command, ScsiReply* reply) {
  const int fd = Descriptor(device);
  if (fd < 0) return kErrorInvalidHandle;
  if (reply == nullptr || command.cdb == nullptr || command.cdbLength < 6 || command.cdbLength > 16 ||
      (command.dataLength != 0 && command.data == nullptr) ||
      (command.direction == ScsiDirection::None) != (command.dataLength == 0)) {
    return kErrorInvalidParameter;
  }
  *reply = ScsiReply{};
  unsigned char cdb[16] = {};
  std::memcpy(cdb, command.cdb, command.cdbLength);
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmdp = cdb;
  io.cmd_len = static_cast<unsigned char>(command.cdbLength);
  io.dxferp = command.data;
  io.dxfer_len = command.dataLength;
  switch (command.direction) {
    case ScsiDirection::None:
      io.dxfer_direction = SG_DXFER_NONE;
      break;
    case ScsiDirection::FromDevice:
      io.dxfer_direction = SG_DXFER_FROM_DEV;
      break;
    case ScsiDirection::ToDevice:
      io.dxfer_direction = SG_DXFER_TO_DEV;
      break;
  }
  io.sbp = reply->sense;
  io.mx_sb_len = static_cast<unsigned char>(kScsiSenseCapacity);
  io.timeout = command.timeoutMilliseconds;
  if (::ioctl(fd, SG_IO, &io) != 0) return posix::FromErrno(errno);
  // The host adapter's codes that tell a command which never reached the device.
  constexpr unsigned short kHostTimeOut = 0x03;    // DID_TIME_OUT
  constexpr unsigned short kDriverTimeOut = 0x06;  // DRIVER_TIMEOUT
  if (io.host_status == kHostTimeOut || (io.driver_status & 0x0f) == kDriverTimeOut) return kErrorSemTimeout;
  if (io.host_status != 0) return posix::kErrorIoDevice;
  reply->status = io.status;
  const int moved = static_cast<int>(command.dataLength) - io.resid;
  reply->transferred = moved > 0 ? static_cast<std::uint32_t>(moved) : 0;
  reply->senseLength = io.sb_len_wr <= kScsiSenseCapacity ? io.sb_len_wr : kScsiSenseCapacity;
  return kSuccess;
}

ErrorCode CloseScsiDevice(Handle device) {
  const int fd = Descriptor(device);
  if (fd < 0) return kErrorInvalidHandle;
  return ::close(fd) == 0 ? kSuccess : posix::FromErrno(errno);
}

#else

ErrorCode OpenScsiDevice(const std::u16string&, Handle* device) {
  if (device != nullptr) *device = kInvalidHandle;
  return kErrorNotSupported;
}

ErrorCode SendScsiCommand(Handle, const ScsiCommand&, ScsiReply*) { return kErrorNotSupported; }

ErrorCode CloseScsiDevice(Handle) { return kErrorInvalidHandle; }

#endif

}  // namespace quarn::platform
