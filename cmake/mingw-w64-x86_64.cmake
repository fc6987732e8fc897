# Cross build for 64-bit Windows with MinGW-w64, run under Wine.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Uses the "-posix" compiler variants (std::thread and std::mutex need the POSIX
# thread model) and links the compiler's run-time libraries statically, so that the
# DLLs and executables import only system DLLs. Test executables run through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR), which gtest_discover_tests and CTest pick up.
#
# Cache variables a caller may set:
#   VIDEODVD_MINGW_PREFIX       the target triplet (x86_64-w64-mingw32)
#   VIDEODVD_HOST_INCLUDE_DIR   where the host's header-only Boost, CLI11 and nlohmann::json live (/usr/include)
#   VIDEODVD_GTEST_SOURCE_DIR   GoogleTest sources to build for the target (/usr/src/googletest)
#   VIDEODVD_WINE               the Wine loader used as emulator
#   VIDEODVD_WINEPREFIX         the Wine prefix of the test runs (build folder/wineprefix)

# Read a second time as the rules override, after CMake's Windows platform files:
# the DLLs are named as on Windows (quarn_videodvd.dll), without the "lib" prefix
# that the GNU platform rules give them.
if(DEFINED CMAKE_SHARED_LIBRARY_SUFFIX AND CMAKE_SHARED_LIBRARY_SUFFIX STREQUAL ".dll")
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")
  set(CMAKE_IMPORT_LIBRARY_PREFIX "")
  return()
endif()
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_FILE}")

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VIDEODVD_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "MinGW-w64 target triplet")
set(CMAKE_C_COMPILER ${VIDEODVD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIDEODVD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VIDEODVD_MINGW_PREFIX}-windres)

# Libraries and headers of the target come from the MinGW sysroot only; programs
# (the compilers, objdump) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VIDEODVD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: no compiler DLL has to travel with
# the libraries. -static only chooses static archives; the system DLLs are still
# reached through their import libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows finds a program's DLLs beside it: the DLLs and every program go into
# one folder, bin/ of the build.
get_property(_videodvd_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _videodvd_in_try_compile)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endif()

# Boost is used header-only. Its headers are the host's, but the host include
# folder itself must not reach the cross compiler (its C headers are glibc's), so
# the build sees them through a folder that holds nothing but a link to boost/.
set(VIDEODVD_HOST_INCLUDE_DIR /usr/include CACHE PATH "Host folder holding boost/ (header-only use)")
if(NOT _videodvd_in_try_compile AND EXISTS "${VIDEODVD_HOST_INCLUDE_DIR}/boost/version.hpp")
  set(_videodvd_boost_dir "${CMAKE_BINARY_DIR}/host-boost")
  if(NOT EXISTS "${_videodvd_boost_dir}/boost/version.hpp")
    file(MAKE_DIRECTORY "${_videodvd_boost_dir}")
    file(CREATE_LINK "${VIDEODVD_HOST_INCLUDE_DIR}/boost" "${_videodvd_boost_dir}/boost" SYMBOLIC)
  endif()
  set(Boost_INCLUDE_DIR "${_videodvd_boost_dir}" CACHE PATH "Boost headers for the cross build")
  set(Boost_NO_BOOST_CMAKE ON CACHE BOOL "")
  set(Boost_NO_SYSTEM_PATHS ON CACHE BOOL "")
endif()

# The tool's header-only libraries (CLI11, nlohmann::json) come from the host in
# the same way as Boost: a folder of links to just their folders, which the tool
# takes as its only place to find them (tools/CMakeLists.txt).
set(VIDEODVD_HOST_HEADERS_DIR "${CMAKE_BINARY_DIR}/host-headers" CACHE PATH "Host header-only libraries for the cross build")
if(NOT _videodvd_in_try_compile)
  foreach(_videodvd_header_folder IN ITEMS CLI nlohmann)
    if(EXISTS "${VIDEODVD_HOST_INCLUDE_DIR}/${_videodvd_header_folder}" AND
       NOT EXISTS "${VIDEODVD_HOST_HEADERS_DIR}/${_videodvd_header_folder}")
      file(MAKE_DIRECTORY "${VIDEODVD_HOST_HEADERS_DIR}")
      file(CREATE_LINK "${VIDEODVD_HOST_INCLUDE_DIR}/${_videodvd_header_folder}"
           "${VIDEODVD_HOST_HEADERS_DIR}/${_videodvd_header_folder}" SYMBOLIC)
    endif()
  endforeach()
endif()

# Debian's GoogleTest libraries are host builds; the test suites build it from source.
set(VIDEODVD_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
set(VIDEODVD_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from VIDEODVD_GTEST_SOURCE_DIR")

# wine64 runs 64-bit programs directly; the "wine" launcher picks it when no other is there.
# Every run uses the build's own prefix, quietly, so that a plain ctest neither
# creates nor changes the user's prefix. scripts/test-windows.sh prepares that
# prefix and starts its server before CTest runs.
find_program(VIDEODVD_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(VIDEODVD_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix of the test runs")
if(VIDEODVD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${VIDEODVD_WINEPREFIX} WINEDEBUG=-all ${VIDEODVD_WINE})
endif()
