// Export macros of the two shared libraries.
//
// Both libraries are built with hidden visibility by default; only declarations
// marked with one of these macros are part of a library's binary interface.
// QUARN_VIDEODVD_API marks what quarn_videodvd exports, QUARN_DATADISC_API what
// quarn_datadisc exports. The build of each library (and of its static twin used
// by the tests) defines QUARN_VIDEODVD_BUILD or QUARN_DATADISC_BUILD.
#pragma once

#if defined(_WIN32)
#define QUARN_DLL_EXPORT __declspec(dllexport)
#define QUARN_DLL_IMPORT __declspec(dllimport)
// A function of another library called through its import library's stub rather
// than through __declspec(dllimport): it links against the DLL and against a
// static twin alike.
#define QUARN_DLL_CALL
#else
#define QUARN_DLL_EXPORT __attribute__((visibility("default")))
#define QUARN_DLL_IMPORT __attribute__((visibility("default")))
#define QUARN_DLL_CALL __attribute__((visibility("default")))
#endif

#if defined(QUARN_VIDEODVD_BUILD)
#define QUARN_VIDEODVD_API QUARN_DLL_EXPORT
#else
#define QUARN_VIDEODVD_API QUARN_DLL_IMPORT
#endif

#if defined(QUARN_DATADISC_BUILD)
#define QUARN_DATADISC_API QUARN_DLL_EXPORT
#elif defined(QUARN_VIDEODVD_BUILD)
// The video-disc library calls the data-disc factories; its objects go into both
// its DLL and the static twin that the tests link with the data-disc static twin.
#define QUARN_DATADISC_API QUARN_DLL_CALL
#else
#define QUARN_DATADISC_API QUARN_DLL_IMPORT
#endif
