// The one interface through which the library reaches the operating system.
//
// What may go here: declarations of the operations the support layer needs from
// the system, in a shape that both backends can honour. What may not: any system
// header, any #ifdef on the platform. Each backend (platform/posix, platform/win32)
// is a whole set of files, chosen by CMake; nothing above this folder knows which.
//
// Conventions that hold for every operation:
// - Paths are UTF-16 strings written by Windows rules (backslash separator, slash
//   accepted). The POSIX backend turns them into POSIX form at its boundary
//   (every backslash becomes a slash); a drive-letter path names nothing there.
//   A path made by VerbatimPath is the system's own and passes unchanged. The
//   Windows backend hands a path too long for the ordinary form (MAX_PATH) to
//   the system made absolute and in the extended form ("\\?\C:\..."), so that
//   every operation takes long paths.
// - Error codes are Win32 error codes on every platform (see ErrorCode below);
//   the POSIX backend maps errno to the matching code in one function.
// - Nothing here throws except on allocation failure; failures come back as codes.
// - Every operation is safe to call from any thread; none keeps hidden state
//   except the backend's share-mode table (see OpenFile).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The platform layer is one shared library that both libraries of the project
// call, so that its state exists once in a process; this marks its interface.
// Its static twin, linked into the tests, is built with the same definition.
#if defined(_WIN32)
#if defined(QUARN_PLATFORM_BUILD)
#define QUARN_PLATFORM_API __declspec(dllexport)
#else
// Called through the import library's stubs, which link against the DLL and the static twin alike.
#define QUARN_PLATFORM_API
#endif
#else
#define QUARN_PLATFORM_API __attribute__((visibility("default")))
#endif

namespace quarn::platform {

// ---------------------------------------------------------------------------
// Error codes: Win32 numbering everywhere.
using ErrorCode = std::uint32_t;

constexpr ErrorCode kSuccess = 0;
constexpr ErrorCode kErrorInvalidFunction = 1;
constexpr ErrorCode kErrorFileNotFound = 2;
constexpr ErrorCode kErrorPathNotFound = 3;
constexpr ErrorCode kErrorTooManyOpenFiles = 4;
constexpr ErrorCode kErrorAccessDenied = 5;
constexpr ErrorCode kErrorInvalidHandle = 6;
constexpr ErrorCode kErrorNotEnoughMemory = 8;
constexpr ErrorCode kErrorNotSameDevice = 17;
constexpr ErrorCode kErrorNoMoreFiles = 18;
constexpr ErrorCode kErrorWriteProtect = 19;
constexpr ErrorCode kErrorSharingViolation = 32;
constexpr ErrorCode kErrorHandleEof = 38;
constexpr ErrorCode kErrorNotSupported = 50;
constexpr ErrorCode kErrorFileExists = 80;
constexpr ErrorCode kErrorInvalidParameter = 87;
constexpr ErrorCode kErrorBrokenPipe = 109;  // read: the pipe's writing end is closed
constexpr ErrorCode kErrorDiskFull = 112;
constexpr ErrorCode kErrorSemTimeout = 121;  // a device did not answer in time
constexpr ErrorCode kErrorInvalidName = 123;
constexpr ErrorCode kErrorNegativeSeek = 131;
constexpr ErrorCode kErrorDirNotEmpty = 145;
constexpr ErrorCode kErrorBusy = 170;
constexpr ErrorCode kErrorAlreadyExists = 183;
constexpr ErrorCode kErrorFilenameExcedRange = 206;
constexpr ErrorCode kErrorNoData = 232;  // write: the pipe's reading end is closed
constexpr ErrorCode kErrorDirectory = 267;
constexpr ErrorCode kErrorCantResolveFilename = 1921;  // too many levels of links

// The platform's own text for an error code (FormatMessage on Windows, the text
// of the matching errno on POSIX), with the line break the platform puts at its
// end: "\r\n" on both, so that texts compare alike. Empty when the platform has
// no text for the code. On POSIX an errno without a Win32 counterpart comes back
// from the operations below as 0x20000000 | errno (the application bit of Win32
// codes), and its text is that errno's.
QUARN_PLATFORM_API std::u16string SystemErrorText(ErrorCode code);

// A path that every operation below takes as the system's own native path, with
// no Windows rule applied: on POSIX "\\?\" followed by `native`, which the
// backend hands to the system exactly as it is, backslashes and all (a file
// named "a\b" in "/home/u" is VerbatimPath(u"/home/u/a\b")); only a NUL or a
// lone surrogate is refused (kErrorInvalidName) and an empty path names nothing.
// On Windows `native` itself: the Windows rules are the system's there. For
// paths that come from the system or from a user of it (a folder to read, a
// source file), not for paths written by the Windows rules.
//   POSIX: "/media/Tom & Jerry | Best of?" => "\\?\/media/Tom & Jerry | Best of?"
QUARN_PLATFORM_API std::u16string VerbatimPath(const std::u16string& native);
// True for a character that separates names in the system's own paths: '/'
// on POSIX (where a backslash is part of a name), '\\' and '/' on Windows.
QUARN_PLATFORM_API bool IsNativeSeparator(char16_t c);

// ---------------------------------------------------------------------------
// File handles.
//
// A handle is an opaque integer; kInvalidHandle (all bits set) marks "none".
// The owner of a handle closes it with CloseHandle exactly once.
using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// Desired access bits, share bits and creation dispositions, with their Win32 values.
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kShareRead = 1;
constexpr std::uint32_t kShareWrite = 2;
enum class Disposition : std::uint32_t {
  CreateNew = 1,         // fail with 80 when the file exists
  CreateAlways = 2,      // create, or truncate an existing file
  OpenExisting = 3,      // fail with 2 when the file is missing
  OpenAlways = 4,        // open, or create a missing file
  TruncateExisting = 5,  // open and truncate; fail with 2 when missing
};

// How the system classifies an open handle (Win32 FILE_TYPE_* values).
enum class FileType : std::uint32_t { Unknown = 0, Disk = 1, Char = 2, Pipe = 3 };

// Seek origins (FILE_BEGIN, FILE_CURRENT, FILE_END).
enum class MoveMethod : std::uint32_t { Begin = 0, Current = 1, End = 2 };

// Opens or creates a file. `attributes` is passed through (0x80, normal, is what
// callers use). On POSIX the share mode is enforced between handles of this
// process on the same file (device and inode): an open whose access conflicts
// with the share mode of a handle already open, or whose share mode refuses the
// access of one, fails with kErrorSharingViolation, as on Windows. Other
// processes are not affected on POSIX (advisory locks would not stop them
// either); on Windows the system enforces share modes for every process.
// On POSIX a path holding a NUL or a lone surrogate fails with kErrorInvalidName
// (it could name another file), a drive-letter path with kErrorPathNotFound and
// a UNC path with 53 (bad network path); this holds for every path operation.
// A file that a handle of this process holds open without FILE_SHARE_DELETE (4)
// cannot be deleted (kErrorSharingViolation), as on Windows.
QUARN_PLATFORM_API ErrorCode OpenFile(const std::u16string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                      Disposition disposition, std::uint32_t attributes, Handle* handle);

// Opens the file at `relative` below the folder `folder` for reading, as
// OpenFile with kGenericRead, kShareRead and OpenExisting does, without
// following a symbolic link anywhere below `folder`: where a name of `relative`
// is a link (or a Windows reparse point) the open fails with
// kErrorCantResolveFilename. `folder` itself is reached as any path is, its
// links followed. `relative` is the system's own: names joined by its
// separators (IsNativeSeparator), none empty, "." or ".." (kErrorInvalidName).
// A missing file fails with kErrorFileNotFound, a missing folder on the way
// with kErrorPathNotFound, a folder at `relative` with kErrorAccessDenied.
// On POSIX each name is opened from the folder before it (openat with
// O_NOFOLLOW), so that no link put in place meanwhile leads elsewhere; on
// Windows the path is opened whole and only a final reparse point is refused,
// so that a caller who must know which file it reads compares its identity
// (QueryHandleStatus) as well.
//   POSIX: ("/media/dvd", "AUDIO_TS/NOTES.TXT") with AUDIO_TS a link => kErrorCantResolveFilename
QUARN_PLATFORM_API ErrorCode OpenFileBelow(const std::u16string& folder, const std::u16string& relative,
                                           Handle* handle);

// Wraps a handle that the caller already owns at the system level (a pipe end,
// a terminal) so that the file operations below accept it. On POSIX `native` is a
// file descriptor; ownership passes to the returned handle.
QUARN_PLATFORM_API Handle AdoptNativeHandle(std::intptr_t native);

// An anonymous pipe (CreatePipe on Windows, pipe(2) on POSIX): bytes written to
// `*writeEnd` are read from `*readEnd`. The caller owns and closes both handles.
QUARN_PLATFORM_API ErrorCode CreatePipe(Handle* readEnd, Handle* writeEnd);

QUARN_PLATFORM_API FileType GetFileType(Handle handle);
QUARN_PLATFORM_API ErrorCode GetFileSize(Handle handle, std::int64_t* size);
// The size of a regular file as it was when `handle` opened it by path: on
// POSIX the status the open took serves, with no further query; anything else
// (and every handle on Windows) as GetFileSize.
QUARN_PLATFORM_API ErrorCode GetOpenedFileSize(Handle handle, std::int64_t* size);
// One read of at most `count` bytes; `*done` receives the number read (0 at the end).
QUARN_PLATFORM_API ErrorCode ReadFile(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done);
// One read of at most `count` bytes from byte `position` of a disk file, for
// reads far apart: one call where a seek and a read would take two. The file
// pointer stays where it was. `*done` receives the number read (0 at or past
// the end); a negative position fails with kErrorNegativeSeek, a handle that is
// not a disk file with kErrorInvalidFunction.
QUARN_PLATFORM_API ErrorCode ReadFileAt(Handle handle, void* buffer, std::uint32_t count, std::int64_t position,
                                        std::uint32_t* done);

// Tells the system that `handle` will be read front to back in large reads,
// so that it reads further ahead (posix_fadvise POSIX_FADV_SEQUENTIAL); reads
// return the same bytes either way. A handle the system keeps no such hint
// for (a pipe, a device) and Windows, where the hint is given only at the open,
// do nothing. kErrorInvalidHandle for no handle.
QUARN_PLATFORM_API ErrorCode AdviseSequentialRead(Handle handle);
// One write of `count` bytes; `*done` receives the number written. As a
// synchronous WriteFile it returns only when all bytes are written or an error
// stopped it (then `*done` holds what was written before). A pipe whose reading
// end is closed fails with kErrorNoData, as on Windows, and never ends the process.
QUARN_PLATFORM_API ErrorCode WriteFile(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t* done);
// Moves the file pointer; `*newPosition` (may be null) receives the position reached.
QUARN_PLATFORM_API ErrorCode SetFilePointer(Handle handle, std::int64_t distance, MoveMethod method,
                                            std::int64_t* newPosition);
// Makes the current file pointer the end of the file (truncating or extending).
QUARN_PLATFORM_API ErrorCode SetEndOfFile(Handle handle);
QUARN_PLATFORM_API ErrorCode CloseHandle(Handle handle);

// ---------------------------------------------------------------------------
// File-system queries and changes.

constexpr std::uint32_t kAttributeReadOnly = 0x01;
constexpr std::uint32_t kAttributeHidden = 0x02;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint32_t kAttributeNormal = 0x80;
constexpr std::uint32_t kAttributeReparsePoint = 0x400;  // a symbolic link or junction

// The run-time library's status query (_wstat on Windows, stat on POSIX).
// Reports nothing (false) for a path holding '?' or '*', for a bare drive such as
// "C:", and for a path ending in a separator unless it is a root the system
// knows ("C:\", "\\server\share", "/" on POSIX).
// A VerbatimPath is asked as it is.
struct PathStatus {
  bool isDirectory = false;
  std::int64_t size = 0;
};
QUARN_PLATFORM_API bool QueryPathStatus(const std::u16string& path, PathStatus* status);

// The standard attribute data of a path (GetFileAttributesExW). Times are file
// times: 100-nanosecond units since 1601-01-01 00:00 UTC. The query does not
// follow a final symbolic link; such an entry reports kAttributeReparsePoint.
struct AttributeData {
  std::uint32_t attributes = 0;
  std::uint64_t creationTime = 0;
  std::uint64_t lastAccessTime = 0;
  std::uint64_t lastWriteTime = 0;
  std::uint64_t size = 0;
};
QUARN_PLATFORM_API ErrorCode GetAttributeData(const std::u16string& path, AttributeData* data);

QUARN_PLATFORM_API ErrorCode DeleteFile(const std::u16string& path);
QUARN_PLATFORM_API ErrorCode CreateDirectory(const std::u16string& path);
// Removes an empty directory, or a symbolic link to a directory as a link.
QUARN_PLATFORM_API ErrorCode RemoveDirectory(const std::u16string& path);

// Directory search (FindFirstFileW / FindNextFileW). The last component of
// `pattern` may hold '*' and '?'; on POSIX the backend matches those two itself,
// case-sensitively. Entries come in the order the system reports them, "." and
// ".." included where the system reports them.
struct FindEntry {
  std::u16string name;
  std::uint32_t attributes = 0;  // kAttributeDirectory for directories (not for links to them)
};
using FindHandle = std::intptr_t;
constexpr FindHandle kInvalidFindHandle = -1;
// Returns kInvalidFindHandle and sets *error (kErrorFileNotFound when nothing matches).
QUARN_PLATFORM_API FindHandle FindFirst(const std::u16string& pattern, FindEntry* entry, ErrorCode* error);
// False when no entry is left (then *error is kErrorNoMoreFiles) or on failure.
QUARN_PLATFORM_API bool FindNext(FindHandle search, FindEntry* entry, ErrorCode* error);
QUARN_PLATFORM_API void FindClose(FindHandle search);

// Renames the file `from` to `to`, replacing a file already at `to` in one
// step (MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH on
// Windows, so the rename is on the disk when it returns; rename(2) on POSIX,
// where FlushDirectory makes it durable): a reader of `to` sees the old file or the new one, never neither.
// Both paths should lie on one volume (kErrorNotSameDevice otherwise). A
// directory at `to` is not replaced (kErrorAccessDenied). On POSIX the
// share-mode table is not consulted: a file this process holds open at `to` is
// replaced, where Windows may refuse.
QUARN_PLATFORM_API ErrorCode RenameReplacing(const std::u16string& from, const std::u16string& to);

// The absolute form of `path` (GetFullPathNameW on Windows): a relative path
// is taken from the current directory, "." and ".." are resolved by name
// (links are not followed) and repeated separators collapse. On Windows the
// result is in Windows form and keeps a final separator; on POSIX it is in
// native form, slash-separated, with no final separator except for the root,
// so it can be shown as the system names it ("dvd/../x" in "/home/u" =>
// "/home/u/x").
QUARN_PLATFORM_API ErrorCode AbsolutePath(const std::u16string& path, std::u16string* absolute);

// What a path names.
enum class FileKind : std::uint32_t {
  File,          // a regular file
  Directory,     // a folder
  SymbolicLink,  // a link (or Windows junction) itself, as ListDirectory reports it
  Other,         // a device, a pipe, a socket
};

// One entry of a directory.
struct DirectoryEntry {
  std::u16string name;  // the entry's name in its folder
  // The folder's path and the name joined by the system's separator, in the
  // form AbsolutePath gives: a path the other operations accept.
  std::u16string path;
  FileKind kind = FileKind::Other;  // the entry itself: a link is SymbolicLink whatever it leads to
};
// The entries of the directory `path`, without "." and "..", in the order the
// system reports them. On failure `*entries` is left empty and the code says
// why: kErrorPathNotFound (3) or kErrorFileNotFound (2) for a missing folder,
// kErrorAccessDenied (5) for one that may not be read. On POSIX a name that is
// not UTF-8 or that holds a backslash has no path this interface could hand
// back (the backslash would become a separator), so the listing fails with
// kErrorInvalidName (123) rather than report an entry no path reaches. A
// listing asked with a VerbatimPath lists such names too: its entries' paths
// are native paths, for the caller to pass as VerbatimPath again. On Windows
// an entry whose name the system's rules would take for something else (a
// device's name such as CON or NUL, a final dot or space) has its path in the
// extended form, which reaches it: "C:\dvd" holding "CON" gives "\\?\C:\dvd\CON".
QUARN_PLATFORM_API ErrorCode ListDirectory(const std::u16string& path, std::vector<DirectoryEntry>* entries);

// What tells two paths of one file or folder apart from two different ones:
// device and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
  }
  friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};
struct FileStatus {
  FileKind kind = FileKind::Other;  // File, Directory or Other; never SymbolicLink (links are followed)
  std::int64_t size = 0;            // bytes of a file; 0 for anything else
  FileIdentity identity;
  std::uint64_t lastWriteTime = 0;  // a file time (see AttributeData); 0 for a time before 1601
};
// The status of what `path` names, following symbolic links (stat on POSIX; on
// Windows an attribute-only open with GetFileInformationByHandle). A broken
// link fails as a missing file (kErrorFileNotFound or kErrorPathNotFound); a
// cycle of links with kErrorCantResolveFilename.
QUARN_PLATFORM_API ErrorCode QueryFileStatus(const std::u16string& path, FileStatus* status);

// A folder held open, so that its entries are listed and reached by name from
// it: a walk down a tree then costs the system no walk of each entry's whole
// path (openat and fstatat on POSIX). On Windows it holds the folder's path,
// and each operation takes the entry's path as the path operations above do.
// Close it with CloseFolder; kNoFolder is none.
using FolderHandle = std::intptr_t;
constexpr FolderHandle kNoFolder = -1;
// Opens the folder at `path` as ListDirectory reaches it (links followed).
// The errors are ListDirectory's; a file at `path` fails with kErrorPathNotFound
// on POSIX (kErrorDirectory, 267, on Windows).
QUARN_PLATFORM_API ErrorCode OpenFolder(const std::u16string& path, FolderHandle* folder);
// Opens the folder that `entry`, an entry ListFolder gave for `parent`, names,
// following a link there as OpenFolder does.
QUARN_PLATFORM_API ErrorCode OpenFolderAt(FolderHandle parent, const DirectoryEntry& entry, FolderHandle* folder);
// The entries of `folder`, as ListDirectory(path) gives them: `path` is the
// folder's own (a VerbatimPath where the caller lists so), from which the
// entries' paths are made.
QUARN_PLATFORM_API ErrorCode ListFolder(FolderHandle folder, const std::u16string& path,
                                        std::vector<DirectoryEntry>* entries);
// What QueryFileStatus(entry.path) gives, `entry` being an entry ListFolder gave for `folder`.
QUARN_PLATFORM_API ErrorCode QueryEntryFileStatus(FolderHandle folder, const DirectoryEntry& entry, FileStatus* status);
// The status of `folder` itself, as QueryHandleStatus gives a file's.
QUARN_PLATFORM_API ErrorCode QueryFolderStatus(FolderHandle folder, FileStatus* status);
QUARN_PLATFORM_API void CloseFolder(FolderHandle folder);
// Opens the folder `relative` below `folder` as OpenFileBelow reaches the
// folder of a file (on POSIX each name from the folder before it, following
// no link); an empty `relative` is `folder` itself. The handle serves
// OpenFileInFolder and CloseFolder only: a walk that opens many files of one
// folder then walks to it once.
QUARN_PLATFORM_API ErrorCode OpenFolderBelow(const std::u16string& folder, const std::u16string& relative,
                                             FolderHandle* handle);
// Opens the file `name` (one name) of `folder`, a handle OpenFolderBelow
// gave, for reading as OpenFileBelow opens the last name of its path: a link
// there is refused with kErrorCantResolveFilename, a folder with
// kErrorAccessDenied.
QUARN_PLATFORM_API ErrorCode OpenFileInFolder(FolderHandle folder, const std::u16string& name, Handle* handle);

// The status of the file that `handle` has open (fstat on POSIX,
// GetFileInformationByHandle on Windows), in the form QueryFileStatus gives:
// what a handle reads, whatever its path names by now. kErrorInvalidHandle
// for no handle.
QUARN_PLATFORM_API ErrorCode QueryHandleStatus(Handle handle, FileStatus* status);
// As QueryHandleStatus, from the status the open of `handle` took where it
// was opened by path on POSIX (no further query): what a caller that checks
// a file right after opening it needs. Anything else as QueryHandleStatus.
QUARN_PLATFORM_API ErrorCode QueryOpenedStatus(Handle handle, FileStatus* status);

// The temporary directory as GetTempPathW reports it into a buffer of `capacity`
// characters; empty on failure. On POSIX: TMPDIR, else "/tmp", in Windows form
// (backslashes), with a final separator.
QUARN_PLATFORM_API std::u16string GetTempPath(std::uint32_t capacity);
// Creates an empty file with a unique name "<prefix><hex>.tmp" in `directory`
// (GetTempFileNameW with unique number 0) and stores its full name.
QUARN_PLATFORM_API ErrorCode GetTempFileName(const std::u16string& directory, const std::u16string& prefix,
                                             std::u16string* name);

// The process's current directory in Windows form: on POSIX "/home/u" comes back as
// "\home\u" (the root itself as "\"). Empty when the system reports none.
QUARN_PLATFORM_API std::u16string GetCurrentDirectory();

// ---------------------------------------------------------------------------
// Time.

// The current universal time as a file time.
QUARN_PLATFORM_API std::uint64_t GetSystemTimeAsFileTime();
// The current zone's offset from universal time, in 100-nanosecond units, for
// the universal time `fileTime` (local = universal + offset). Uses the zone's
// rules in force at that time, as the system's file-time conversions do.
QUARN_PLATFORM_API std::int64_t LocalOffsetAt(std::uint64_t fileTime);

// ---------------------------------------------------------------------------
// Text.

// Code pages: kCodePageUtf8 or the system's ANSI code page (on POSIX: the
// character set of the current locale as setlocale left it: UTF-8 gives 65001,
// ISO 8859-1 gives 28591, ASCII gives 20127; any other set is treated as UTF-8).
using CodePage = std::uint32_t;
constexpr CodePage kCodePageUtf8 = 65001;
QUARN_PLATFORM_API CodePage AnsiCodePage();
// MultiByteToWideChar / WideCharToMultiByte without flags, in the two-pass form:
// with `out` null they return the length of the result; otherwise they convert
// into `out` (of `outLength` units) and return the number written. A `length` of -1
// converts up to and including the terminating zero. Malformed input is replaced
// (U+FFFD, or '?' for a code page that cannot hold a character), never reported.
QUARN_PLATFORM_API int MultiByteToWide(CodePage codePage, const char* text, int length, char16_t* out, int outLength);
QUARN_PLATFORM_API int WideToMultiByte(CodePage codePage, const char16_t* text, int length, char* out, int outLength);

// The run-time library's case mappings (towupper / toupper) in the current locale.
QUARN_PLATFORM_API char16_t ToUpperWide(char16_t c);
QUARN_PLATFORM_API char ToUpperNarrow(char c);

// ---------------------------------------------------------------------------
// Bulk copy.

// Copies up to `count` bytes from the current position of `source` to the
// current position of `target` and advances both; `*copied` receives the number
// copied, less than `count` only when `source` ends first. Uses the system's
// in-kernel copy where there is one (copy_file_range on Linux), so the bytes
// need not pass through the caller; otherwise reads and writes in large blocks.
QUARN_PLATFORM_API ErrorCode CopyFileData(Handle source, Handle target, std::int64_t count, std::int64_t* copied);

// ---------------------------------------------------------------------------
// Output files: what lies at a destination, durable writes, unnamed files.

// What a path itself names; a final symbolic link is reported as a link, not
// followed, so that a caller never writes through one by mistake.
enum class EntryKind : std::uint32_t {
  File,
  Directory,
  SymbolicLink,  // or a Windows reparse point
  CharacterDevice,
  BlockDevice,
  Pipe,  // a FIFO
  Socket,
  Other,
  // Windows only: a path whose last name the system does not keep as written,
  // so that nothing could be written under it. Reported for the name alone,
  // whatever is there; a path in the extended form ("\\?\C:\x\NUL") keeps
  // every name and is never reported so.
  DeviceName,     // a name the system keeps for a device in every folder (NUL, CON, COM1; by its own rules)
  DroppedEnding,  // a name ending in a dot or a space, which the system drops ("out.iso." names "out.iso")
};
struct EntryStatus {
  EntryKind kind = EntryKind::Other;
  // POSIX permission bits (07777). Windows has none: 0444 for a read-only file, else 0666.
  std::uint32_t permissions = 0;
};
// The entry at `path` (lstat on POSIX, GetFileAttributesW on Windows).
// kErrorFileNotFound or kErrorPathNotFound when nothing is there. On Windows a
// device's name or a final dot or space is reported as such before anything is
// looked up (see DeviceName and DroppedEnding).
QUARN_PLATFORM_API ErrorCode QueryEntryStatus(const std::u16string& path, EntryStatus* status);

// Writes the file's data, and what is needed to read it back, to the device
// (fdatasync on POSIX, FlushFileBuffers on Windows). Until then a crash may
// leave the file empty or partial even though every write succeeded.
QUARN_PLATFORM_API ErrorCode FlushFile(Handle handle);
// Starts writing the bytes [offset, offset + count) of the file `handle` to the
// device and returns without waiting for them (sync_file_range on Linux), so
// that a FlushFile later finds most of the data already written. Makes nothing
// durable by itself and reports no write error (FlushFile does); where the
// system has no such call (Windows) it does nothing. kErrorInvalidHandle for no handle.
QUARN_PLATFORM_API ErrorCode StartWriteBack(Handle handle, std::int64_t offset, std::int64_t count);
// Sets aside room on the device for the first `size` bytes of the file
// `handle`, which is written from its start on, without changing its size
// (fallocate with FALLOC_FL_KEEP_SIZE on Linux): the file system then places
// the whole file at once instead of block by block as its writes arrive.
// Changes no byte and makes nothing durable. kErrorNotSupported where the
// system or the file system has no such call (Windows, tmpfs on old kernels),
// the system's code when it refuses (kErrorDiskFull when the room is not
// there); a caller that only wants the speed goes on without it.
// kErrorInvalidHandle for no handle.
QUARN_PLATFORM_API ErrorCode ReserveFileSpace(Handle handle, std::int64_t size);
// Makes the entries of the folder `path` durable, so that a name given by a
// rename or a link survives a crash (fsync of the folder on POSIX). Windows has
// no such operation; RenameReplacing writes through there, so this succeeds at once.
QUARN_PLATFORM_API ErrorCode FlushDirectory(const std::u16string& path);

// Creates a file open for writing in the folder `folder` that has no name
// (O_TMPFILE on Linux): if the process ends before NameUnnamedFile, nothing is
// left behind. The handle is one of OpenFile with kGenericWrite and kShareRead
// (share checks apply to it alike); its permissions are those a new file gets
// (0666 less the umask).
// kErrorNotSupported where the system or the folder's file system has no such
// files (Windows, other POSIX systems, some file systems): the caller then
// writes under a named temporary instead.
QUARN_PLATFORM_API ErrorCode CreateUnnamedFile(const std::u16string& folder, Handle* handle);
// Gives the file of CreateUnnamedFile the name `path` in its folder. Never
// replaces: kErrorFileExists (80) when `path` exists. kErrorNotSupported for a
// handle that is not such a file.
QUARN_PLATFORM_API ErrorCode NameUnnamedFile(Handle handle, const std::u16string& path);
// Marks the file open on `handle` as in use by this process until `*hold` is
// closed, whatever becomes of `handle` in between, so that DeleteAbandonedFile
// in any process leaves it alone: for a temporary that keeps its name until it
// is renamed. `path` is the file's name, or empty for a file of
// CreateUnnamedFile that has none yet. kErrorFileNotFound when `path` no longer
// names the file (a DeleteAbandonedFile elsewhere took it before it was held):
// the caller makes another. On POSIX an exclusive flock of the open file, and
// `*hold` a second descriptor of it; on a file system without such locks the
// file is not marked, and DeleteAbandonedFile cannot remove it there either. On
// Windows a handle without FILE_SHARE_DELETE already keeps the file from being
// deleted: `*hold` is kInvalidHandle, with nothing to close.
QUARN_PLATFORM_API ErrorCode HoldFile(Handle handle, const std::u16string& path, Handle* hold);
// Deletes `path` if it is what a writer that has ended left: a regular file
// (not a link, not a folder) with no other name, of this user on POSIX, that
// no live process holds (HoldFile; on Windows, open without FILE_SHARE_DELETE).
// kErrorSharingViolation for one that is held or open so, kErrorAccessDenied
// for anything else there; nothing is changed then. For temporaries under names
// that only their writers use.
QUARN_PLATFORM_API ErrorCode DeleteAbandonedFile(const std::u16string& path);
// The path of what `path` names with every symbolic link resolved, in the form
// AbsolutePath gives (realpath on POSIX; GetFinalPathNameByHandleW on Windows,
// without its "\\?\" prefix): what tells whether a link leads out of a folder.
// A broken link fails as a missing file.
QUARN_PLATFORM_API ErrorCode ResolvedPath(const std::u16string& path, std::u16string* resolved);

// Sets the permission bits (07777) of the open file (fchmod). On Windows a file
// has no such bits and this succeeds without change.
QUARN_PLATFORM_API ErrorCode SetFilePermissions(Handle handle, std::uint32_t permissions);

// ---------------------------------------------------------------------------
// SCSI pass-through: commands sent to an optical drive as they are, for the few
// a burning library offers no call for.

// Which way a command's data moves.
enum class ScsiDirection : std::uint32_t {
  None = 0,
  FromDevice = 1,  // the device fills `data` (READ DISC STRUCTURE)
  ToDevice = 2,    // the device takes `data` (SEND DISC STRUCTURE)
};
struct ScsiCommand {
  const std::uint8_t* cdb = nullptr;  // the command descriptor block
  std::uint32_t cdbLength = 0;        // 6 to 16 bytes
  ScsiDirection direction = ScsiDirection::None;
  std::uint8_t* data = nullptr;  // `dataLength` bytes; null when the length is 0
  std::uint32_t dataLength = 0;
  std::uint32_t timeoutMilliseconds = 30000;
};
constexpr std::uint32_t kScsiSenseCapacity = 32;
struct ScsiReply {
  std::uint8_t status = 0;                      // the device's SCSI status: 0 good, 2 CHECK CONDITION
  std::uint32_t transferred = 0;                // bytes of `data` moved
  std::uint8_t sense[kScsiSenseCapacity] = {};  // the sense data a CHECK CONDITION returned
  std::uint32_t senseLength = 0;
};

// Opens the device `path` for SCSI pass-through, for reading and writing and
// without waiting for a medium. Only a character or block device that takes
// pass-through commands is opened (on Linux: one that answers SG_GET_VERSION_NUM,
// or a CD/DVD device /dev/srN); for anything else (a regular file, a folder, a
// pipe, another device) kErrorInvalidFunction, and nothing is sent to it. A
// missing path fails as OpenFile's. kErrorNotSupported where the system offers
// no pass-through (Windows and POSIX systems other than Linux). The handle is
// closed with CloseScsiDevice, not CloseHandle, and takes no part in share checks.
QUARN_PLATFORM_API ErrorCode OpenScsiDevice(const std::u16string& path, Handle* device);
// Sends one command and waits for it, at most its timeout. kSuccess when the
// device answered, whatever its status: `reply` says what it said (a CHECK
// CONDITION comes back as status 2 with its sense data). A command the system
// refused or could not deliver gives the system's code (kErrorSemTimeout when
// the timeout passed, kErrorInvalidParameter for a command of no valid shape).
QUARN_PLATFORM_API ErrorCode SendScsiCommand(Handle device, const ScsiCommand& command, ScsiReply* reply);
// Closes a handle of OpenScsiDevice.
QUARN_PLATFORM_API ErrorCode CloseScsiDevice(Handle device);

}  // namespace quarn::platform
