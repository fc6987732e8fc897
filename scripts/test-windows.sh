#!/usr/bin/env bash
# Cross-builds the libraries, the tool and the test suites for 64-bit Windows with
# MinGW-w64 and runs every test under Wine.
#
#   scripts/test-windows.sh            build in build-win/, all tests
#   scripts/test-windows.sh --werror   warnings are errors (CI uses it)
#
# Afterwards the Windows tool is compared with the native one (build/tools/videodvd,
# made by scripts/test.sh and built here when it is missing; VIDEODVD_NATIVE_TOOL
# names another) on a sample folder. Different output or exit status fails the run.
#
# The Wine prefix lives in build-win/wineprefix, so a run never touches the user's
# own. Installs missing Debian packages itself when run as root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$VIDEODVD_ROOT/build-win"
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$VIDEODVD_ROOT/cmake/mingw-w64-x86_64.cmake"
  -DVIDEODVD_WINEPREFIX="$build_dir/wineprefix")
for arg in "$@"; do
  case "$arg" in
    --werror) cmake_args+=(-DVIDEODVD_WERROR=ON) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine googletest libboost-dev)
# The comparison of the two tools runs on a sample folder that these make.
WINDOWS_PACKAGES+=(ffmpeg dvdauthor)
need_packages "${WINDOWS_PACKAGES[@]}"

mkdir -p "$build_dir"
# The same prefix as the emulator that the toolchain file sets up for CTest.
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
# No desktop integration, no Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=
VIDEODVD_WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
[ -x "$VIDEODVD_WINE" ] || VIDEODVD_WINE="$(command -v wine)"

# Whatever happens below, the Wine server of this prefix does not outlive the run.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# A fresh prefix takes a while to create; test discovery run meanwhile times out.
[ -f "$WINEPREFIX/system.reg" ] || echo "== creating the Wine prefix"
wineboot -i >/dev/null 2>&1 </dev/null || true
wineserver -w
# The server and its helper processes (services, devices) are started here, with
# no terminal or pipe of ours: started by CTest's first test instead, they would
# inherit CTest's output pipes and keep it waiting for ever.
wineserver -p >/dev/null 2>&1 </dev/null
wineboot >/dev/null 2>&1 </dev/null || true

echo "== cross build"
cmake -S "$VIDEODVD_ROOT" -B "$build_dir" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(jobs_count)"

# The suites' real DVD-Video folders, made here: under Wine the tests have no
# POSIX shell to run the script themselves, and use folders made beforehand.
for variant in pal-menu ntsc-menu pal-nomenu ntsc-nomenu; do
  bash "$VIDEODVD_ROOT/scripts/make-sample-dvd.sh" --reuse "$build_dir/samples/$variant" "$variant" >/dev/null
done

echo "== tests under Wine"
status=0
# A test program that Wine fails to start (seen once in many runs, with no
# output at all) gets one more try; a test that fails for real fails twice.
(cd "$build_dir" && ctest --output-on-failure -j "$(jobs_count)" --timeout 600 --repeat until-pass:2) || status=1

# The Windows tool must say what the native one says about the same folder,
# addressed by its drive-letter name (Wine shows the host's root as Z:).
echo "== videodvd.exe against the native tool"
native_tool="${VIDEODVD_NATIVE_TOOL:-$VIDEODVD_ROOT/build/tools/videodvd}"
windows_tool="$build_dir/bin/videodvd.exe"
if [ -z "${VIDEODVD_NATIVE_TOOL:-}" ] && [ ! -x "$native_tool" ]; then
  echo "== native tool (build/, as scripts/test.sh configures it)"
  need_packages "${BUILD_PACKAGES[@]}"
  cmake -S "$VIDEODVD_ROOT" -B "$VIDEODVD_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$VIDEODVD_ROOT/build" -j "$(jobs_count)" --target videodvd >/dev/null
fi
if [ ! -x "$native_tool" ] || [ ! -f "$windows_tool" ]; then
  echo "missing: $native_tool or $windows_tool"
  status=1
else
  sample="$build_dir/samples/pal-menu"
  sample_drive="Z:$(printf '%s' "$sample" | tr '/' '\\')"
  for command in "check" "plan --json"; do
    # shellcheck disable=SC2086 # the command's words are meant to split
    native_out="$("$native_tool" $command "$sample" 2>&1)" && native_rc=0 || native_rc=$?
    # Output in text mode ends its lines with CR LF on Windows; the path is shown
    # as it was given.
    # shellcheck disable=SC2086
    windows_out="$("$VIDEODVD_WINE" "$windows_tool" $command "$sample_drive" 2>&1 | tr -d '\r')" && windows_rc=0 || windows_rc=$?
    windows_out="${windows_out//"$sample_drive"/$sample}"
    windows_out="${windows_out//"${sample_drive//\\/\\\\}"/$sample}"
    # The sample is a valid DVD-Video folder: both tools must say something and succeed.
    if [ -z "$native_out" ] || [ "$native_rc" != 0 ]; then
      echo "videodvd $command: the native tool failed on the sample (exit status $native_rc)"
      printf '%s\n' "$native_out"
      status=1
    elif [ "$native_out" = "$windows_out" ] && [ "$native_rc" = "$windows_rc" ]; then
      echo "videodvd $command: same output and exit status ($native_rc) natively and under Wine"
    else
      echo "videodvd $command: the outputs differ (exit status $native_rc natively, $windows_rc under Wine)"
      diff <(printf '%s\n' "$native_out") <(printf '%s\n' "$windows_out") || true
      status=1
    fi
  done
fi
exit "$status"
