#!/usr/bin/env bash
# Cross-builds the libraries, the tool and the test suites for 64-bit Windows with
# MinGW-w64 and runs every test under Wine.
#
#   scripts/test-windows.sh            build in build-win/, all tests
#   scripts/test-windows.sh --werror   warnings are errors (CI uses it)
#
# Afterwards the Windows tool is compared with the native one (build/tools/videodvd,
# made by scripts/test.sh and built here when it is missing; VIDEODVD_NATIVE_TOOL
# names another) on a sample folder and on copies of it named in accented Latin,
# Cyrillic and CJK (check, plan --json, image -V). Different output, exit status
# or image fails the run.
#
# Last, the build is installed into build-win/install-test (DLLs and tool in bin/,
# import libraries, headers, CMake package and pkg-config files), examples/disc-plan
# is built against it with CMake and with pkg-config and run under Wine on the
# samples, its output compared with the native tool's plan.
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
# The tool's header-only libraries, taken from the host.
WINDOWS_PACKAGES+=(libcli11-dev nlohmann-json3-dev)
# The comparison of the two tools runs on a sample folder that these make.
WINDOWS_PACKAGES+=(ffmpeg dvdauthor)
# The example is also built against the installed tree with pkg-config.
WINDOWS_PACKAGES+=(pkg-config)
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
for variant in pal-menu ntsc-menu pal-nomenu ntsc-nomenu pal-jumppad pal-vmgm-commands pal-vtsm-commands; do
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

# The drive-letter name of a host path.
drive_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

# compare_tools ARG...: runs both tools with ARGs, an ARG that starts with "/" being
# a host path, given to videodvd.exe by its drive-letter name. Both must succeed and
# print the same bytes, the paths shown as they were given.
compare_tools() {
  local wine_args=() paths=() arg path drive native_out native_rc windows_out windows_rc
  for arg in "$@"; do
    if [ "${arg#/}" != "$arg" ]; then
      wine_args+=("$(drive_path "$arg")")
      paths+=("$arg")
    else
      wine_args+=("$arg")
    fi
  done
  native_out="$("$native_tool" "$@" 2>&1)" && native_rc=0 || native_rc=$?
  # Wine turns its Unix arguments into UTF-16 by the locale's character set; the
  # program then sees them as the UTF-16 command line a Windows program is given.
  # Output in text mode ends its lines with CR LF on Windows.
  windows_out="$(LC_ALL=C.UTF-8 "$VIDEODVD_WINE" "$windows_tool" "${wine_args[@]}" 2>&1 | tr -d '\r')" &&
    windows_rc=0 || windows_rc=$?
  for path in "${paths[@]}"; do
    drive="$(drive_path "$path")"
    windows_out="${windows_out//"$drive"/$path}"
    windows_out="${windows_out//"${drive//\\/\\\\}"/$path}"
  done
  local what="videodvd ${*//"$build_dir"/build-win}"
  if [ -z "$native_out" ] || [ "$native_rc" != 0 ]; then
    echo "$what: the native tool failed (exit status $native_rc)"
    printf '%s\n' "$native_out"
    return 1
  elif [ "$native_out" = "$windows_out" ] && [ "$windows_rc" = 0 ]; then
    echo "$what: same output and exit status natively and under Wine"
  else
    echo "$what: the outputs differ (exit status $native_rc natively, $windows_rc under Wine)"
    diff <(printf '%s\n' "$native_out") <(printf '%s\n' "$windows_out") || true
    return 1
  fi
}

if [ ! -x "$native_tool" ] || [ ! -f "$windows_tool" ]; then
  echo "missing: $native_tool or $windows_tool"
  status=1
else
  sample="$build_dir/samples/pal-menu"
  compare_tools check "$sample" || status=1
  compare_tools plan --json "$sample" || status=1
  # Copies of the sample named in accented Latin, Cyrillic and CJK: the last two
  # lie outside the ANSI code page of Wine's default (Western) locale, so they
  # reach the tool only through its UTF-16 command line. Their images, written
  # at fixed times, must be the same bytes from both tools.
  named="$build_dir/samples-named"
  rm -rf "$named"
  mkdir -p "$named/out"
  export SOURCE_DATE_EPOCH=1700000000
  for name in "wé" "Фильм" "映画"; do
    cp -R "$sample" "$named/$name"
    compare_tools check "$named/$name" || status=1
    compare_tools plan --json "$named/$name" || status=1
    for label in "" "Праздник 2024" "夏休み"; do
      iso="$named/out/$name.iso"
      label_args=()
      [ -n "$label" ] && label_args=(-V "$label")
      # The Windows tool runs last and leaves its image at $iso.
      if compare_tools image "$named/$name" -o "$iso" "${label_args[@]}"; then
        "$native_tool" image "$named/$name" -o "$named/out/native.iso" "${label_args[@]}" 2>/dev/null || true
        if ! cmp -s "$iso" "$named/out/native.iso"; then
          echo "videodvd image $name ${label:+-V $label}: the two tools wrote different images"
          status=1
        fi
      else
        status=1
      fi
    done
    # The image reader under both systems: the same report of the same image.
    compare_tools verify "$named/out/$name.iso" || status=1
    compare_tools verify --json "$named/out/$name.iso" --against "$named/$name" || status=1
  done
  unset SOURCE_DATE_EPOCH
fi

echo "== install and the example under Wine"
install_dir="$build_dir/install-test"
rm -rf "$install_dir" "$build_dir/example-cmake" "$build_dir/example-pkgconfig"
cmake --install "$build_dir" --prefix "$install_dir" >/dev/null
(cd "$install_dir" && find . -type f | sort)
for file in bin/quarn_videodvd.dll bin/quarn_datadisc.dll bin/quarn_platform.dll bin/videodvd.exe \
  lib/quarn_videodvd.dll.a lib/quarn_datadisc.dll.a include/quarn/burner/Burner.h \
  lib/cmake/videodvd/videodvdConfig.cmake lib/pkgconfig/quarn-videodvd.pc lib/pkgconfig/quarn-datadisc.pc; do
  [ -e "$install_dir/$file" ] || { echo "not installed: $file"; status=1; }
done
if find "$install_dir" -name 'test_*' -o -name '*gtest*' | grep -q .; then
  echo "the install holds tests"
  status=1
fi

# The toolchain file finds packages only below the MinGW sysroot; the package's
# folder is named directly.
cmake -S "$VIDEODVD_ROOT/examples/disc-plan" -B "$build_dir/example-cmake" \
  -DCMAKE_TOOLCHAIN_FILE="$VIDEODVD_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -Dvideodvd_DIR="$install_dir/lib/cmake/videodvd" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
cmake --build "$build_dir/example-cmake" >/dev/null
mkdir -p "$build_dir/example-pkgconfig"
pc_libs="$(PKG_CONFIG_LIBDIR="$install_dir/lib/pkgconfig" pkg-config --cflags --libs quarn-videodvd)"
echo "pkg-config --cflags --libs quarn-videodvd: $pc_libs"
# The libraries link through their import libraries (-Bdynamic); the compiler's
# run-time libraries, named by the driver after them, statically (-Bstatic), so
# that the program needs no DLL but the project's.
# shellcheck disable=SC2086
x86_64-w64-mingw32-g++-posix -std=c++17 -Wall -Wextra -Wpedantic -Werror -static-libgcc \
  "$VIDEODVD_ROOT/examples/disc-plan/main.cpp" -Wl,-Bdynamic $pc_libs -Wl,-Bstatic \
  -o "$build_dir/example-pkgconfig/disc-plan.exe"

# The examples live outside bin/ and find the DLLs through Wine's PATH.
installed_bin="$(drive_path "$install_dir/bin")"
for example in "$build_dir/example-cmake/bin/disc-plan.exe" "$build_dir/example-pkgconfig/disc-plan.exe"; do
  what="${example#"$build_dir"/}"
  for variant in pal-menu pal-nomenu; do
    sample="$build_dir/samples/$variant"
    if out="$(WINEPATH="$installed_bin" "$VIDEODVD_WINE" "$example" "$(drive_path "$sample")" | tr -d '\r')" &&
       diff <(disc_plan_expected "$native_tool" "$sample") <(printf '%s\n' "$out"); then
      echo "$what $variant under Wine: $(printf '%s\n' "$out" | tail -n 1)"
    else
      echo "$what $variant under Wine: failed, or differs from the native tool's plan (above)"
      status=1
    fi
  done
done
installed_out="$("$VIDEODVD_WINE" "$install_dir/bin/videodvd.exe" check "$(drive_path "$build_dir/samples/pal-menu")" 2>&1 |
  tr -d '\r')" || true
if [ "$installed_out" = "$("$native_tool" check "$build_dir/samples/pal-menu" 2>&1)" ]; then
  echo "installed videodvd.exe check pal-menu: $installed_out"
else
  echo "installed videodvd.exe check pal-menu: $installed_out (the native tool says otherwise)"
  status=1
fi
exit "$status"
