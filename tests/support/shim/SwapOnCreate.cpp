// A library for LD_PRELOAD in the tool's tests: the moment the tool creates a
// file below the folder that VIDEODVD_SWAP_WHEN_CREATING_IN names (an open
// with O_CREAT or O_TMPFILE: the image writer's temporary), it runs the shell
// command VIDEODVD_SWAP_COMMAND once and waits for it to end. The image writer
// creates its file after it has planned the image and checked its sources, and
// before it copies the first of them, so a test changes a source at exactly
// that point, on every run alike.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

bool Creates(int flags) {
#if defined(O_TMPFILE)
  if ((flags & O_TMPFILE) == O_TMPFILE) return true;
#endif
  return (flags & O_CREAT) != 0;
}

// Runs the command once, before the open that creates a file in the folder.
void SwapBefore(const char* path, int flags) {
  const char* folder = std::getenv("VIDEODVD_SWAP_WHEN_CREATING_IN");
  const char* command = std::getenv("VIDEODVD_SWAP_COMMAND");
  if (folder == nullptr || command == nullptr || path == nullptr || !Creates(flags)) return;
  if (std::strncmp(path, folder, std::strlen(folder)) != 0) return;
  const std::string run = command;
  // Once only, and not in the shell that runs the command.
  unsetenv("VIDEODVD_SWAP_WHEN_CREATING_IN");
  unsetenv("VIDEODVD_SWAP_COMMAND");
  unsetenv("LD_PRELOAD");
  if (std::system(run.c_str()) != 0) std::abort();  // a test whose change did not happen must not pass
}

mode_t ModeOf(int flags, va_list arguments) { return Creates(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0; }

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Seen by the dynamic linker whatever the build's default visibility.
#define VIDEODVD_INTERPOSE __attribute__((visibility("default")))

extern "C" {

VIDEODVD_INTERPOSE int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  SwapBefore(path, flags);
  return Next<OpenFunction>("open")(path, flags, mode);
}

VIDEODVD_INTERPOSE int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  SwapBefore(path, flags);
  return Next<OpenFunction>("open64")(path, flags, mode);
}

VIDEODVD_INTERPOSE int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  SwapBefore(path, flags);
  return Next<OpenAtFunction>("openat")(folder, path, flags, mode);
}

VIDEODVD_INTERPOSE int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  SwapBefore(path, flags);
  return Next<OpenAtFunction>("openat64")(folder, path, flags, mode);
}

}  // extern "C"
