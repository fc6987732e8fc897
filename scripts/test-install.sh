#!/usr/bin/env bash
# Installs the native build the ways a user would and builds examples/disc-plan
# and examples/disc-verify against each installed tree:
#
#   1. cmake --install into a temporary prefix; the examples built with CMake
#      (find_package(videodvd)) and with pkg-config; disc-plan run on sample
#      folders, its output compared with what the tool's plan and check say about
#      them; disc-verify run on the tool's images of the four samples and on
#      three images broken byte by byte, its findings compared with those of
#      `videodvd verify --json`; the installed tool run.
#   2. cpack -G DEB; the three packages' control fields shown and checked, apt-get
#      asked whether it would install them (--simulate), and their files unpacked
#      into a fresh folder tree with dpkg -x, against which the example is built
#      and run again (the packages' CMake and pkg-config files are relocatable).
#
#   scripts/test-install.sh            uses build/ (scripts/test.sh makes it)
#
# Installs missing Debian packages itself when run as root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$VIDEODVD_ROOT/build"
need_packages "${BUILD_PACKAGES[@]}"
# pkg-config for the example, dpkg-dev (dpkg-shlibdeps) and file for the
# packages' dependencies.
need_packages pkg-config dpkg-dev file ffmpeg dvdauthor
# jq reads the tool's verify JSON; python3 breaks the images byte by byte.
need_packages jq python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== build ($build_dir)"
cmake -S "$VIDEODVD_ROOT" -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(jobs_count)" >/dev/null
tool="$build_dir/tools/videodvd"
version="$(sed -nE 's/^project\(videodvd VERSION ([0-9.]+).*/\1/p' "$VIDEODVD_ROOT/CMakeLists.txt")"
soversion="${version%%.*}"

samples=()
for variant in pal-menu pal-nomenu; do
  bash "$VIDEODVD_ROOT/scripts/make-sample-dvd.sh" --reuse "$build_dir/samples/$variant" "$variant" >/dev/null
  samples+=("$build_dir/samples/$variant")
done

# The tool's images of every sample, and three copies of one broken byte by
# byte: a byte of a backup changed, a VOBU's navigation pack overwritten, the
# image cut short.
images=()
for variant in pal-menu ntsc-menu pal-nomenu ntsc-nomenu; do
  bash "$VIDEODVD_ROOT/scripts/make-sample-dvd.sh" --reuse "$build_dir/samples/$variant" "$variant" >/dev/null
  SOURCE_DATE_EPOCH=1700000000 "$tool" image "$build_dir/samples/$variant" -o "$work/$variant.iso" 2>/dev/null
  images+=("$work/$variant.iso")
done
"$tool" verify "$work/pal-menu.iso" --json >"$work/pal-menu.json"
python3 - "$work" "$build_dir/samples/pal-menu/VIDEO_TS/VTS_01_0.IFO" <<'PY'
import json, sys
work, ifo_path = sys.argv[1], sys.argv[2]
sector = 2048
files = {f["path"]: f["extents"][0]["sector"] for f in json.load(open(work + "/pal-menu.json"))["files"]}
good = open(work + "/pal-menu.iso", "rb").read()
ifo = open(ifo_path, "rb").read()
be32 = lambda b, at: int.from_bytes(b[at:at + 4], "big")
# The second entry of title set 1's title VOBU address map (its sector at 0xE4).
second_vobu = files["/VIDEO_TS/VTS_01_1.VOB"] + be32(ifo, be32(ifo, 0xE4) * sector + 8)
def broken(name, edit):
    image = bytearray(good)
    edit(image)
    open(work + "/" + name + ".iso", "wb").write(image)
def backup(b): b[files["/VIDEO_TS/VTS_01_0.BUP"] * sector + 300] ^= 0xFF
def navigation_pack(b): b[second_vobu * sector:second_vobu * sector + 64] = bytes(64)
def short(b): del b[len(b) - 40 * sector:]
broken("broken-backup", backup)
broken("broken-navigation-pack", navigation_pack)
broken("broken-short", short)
PY
images+=("$work/broken-backup.iso" "$work/broken-navigation-pack.iso" "$work/broken-short.iso")

status=0
fail() { echo "FAILED: $*"; status=1; }

# disc_verify_expected IMAGE: what examples/disc-verify must print for IMAGE,
# taken from the tool's verify --json: one line per finding, then the counts.
disc_verify_expected() {
  "$tool" verify "$1" --json | jq -r '
    (.findings[] | [.severity, .check, (.file // "-"), (.expected // "-" | tostring),
                    (.actual // "-" | tostring), .text] | join("\t")),
    "\([.findings[] | select(.severity == "error")] | length) errors, \([.findings[] | select(.severity == "warning")] | length) warnings, \(.checked | length) checks"'
}

# run_verify_example WHAT PROGRAM: runs disc-verify on every image and compares
# its findings with the tool's.
run_verify_example() {
  local what="$1" program="$2" image out
  for image in "${images[@]}"; do
    out="$("$program" "$image")" || [ $? -eq 1 ] || fail "$what: disc-verify ${image##*/} could not read the image"
    if diff <(disc_verify_expected "$image") <(printf '%s\n' "$out"); then
      echo "$what: disc-verify ${image##*/}: $(printf '%s\n' "$out" | tail -n 1)"
    else
      fail "$what: disc-verify ${image##*/} differs from the tool's verify (above)"
    fi
  done
}

# run_example WHAT PROGRAM: runs the example on every sample and compares its
# output with the tool's plan and check of the same folder.
run_example() {
  local what="$1" program="$2" sample out
  for sample in "${samples[@]}"; do
    if ! out="$("$program" "$sample")"; then
      fail "$what: disc-plan ${sample##*/} exited with $?"
    elif diff <(disc_plan_expected "$tool" "$sample") <(printf '%s\n' "$out"); then
      echo "$what: disc-plan ${sample##*/}: $(printf '%s\n' "$out" | tail -n 1)"
    else
      fail "$what: disc-plan ${sample##*/} differs from the tool's plan (above)"
    fi
  done
}

# build_examples WHAT PREFIX: builds the example against the tree installed at
# PREFIX, with CMake and with pkg-config, and runs both.
build_examples() {
  local what="$1" prefix="$2" libdir
  echo "== $what: the example with CMake"
  cmake -S "$VIDEODVD_ROOT/examples/disc-plan" -B "$work/$what-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
  cmake --build "$work/$what-cmake" >/dev/null
  grep '^videodvd_DIR:' "$work/$what-cmake/CMakeCache.txt"
  run_example "$what, CMake" "$work/$what-cmake/disc-plan"
  cmake -S "$VIDEODVD_ROOT/examples/disc-verify" -B "$work/$what-verify-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
  cmake --build "$work/$what-verify-cmake" >/dev/null
  run_verify_example "$what, CMake" "$work/$what-verify-cmake/disc-verify"

  echo "== $what: the example with pkg-config"
  libdir="$(dirname "$(find "$prefix" -name quarn-videodvd.pc -print -quit)")"
  echo "pkg-config --cflags --libs quarn-videodvd: $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs quarn-videodvd)"
  # shellcheck disable=SC2046
  c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror "$VIDEODVD_ROOT/examples/disc-plan/main.cpp" \
    $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs quarn-videodvd) -o "$work/$what-disc-plan"
  LD_LIBRARY_PATH="$libdir/.." run_example "$what, pkg-config" "$work/$what-disc-plan"
  # shellcheck disable=SC2046
  c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror "$VIDEODVD_ROOT/examples/disc-verify/main.cpp" \
    $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs quarn-videodvd) -o "$work/$what-disc-verify"
  LD_LIBRARY_PATH="$libdir/.." run_verify_example "$what, pkg-config" "$work/$what-disc-verify"
}

# The installed tool finds its libraries through its own run path, not the build's.
check_installed_tool() {
  local what="$1" installed="$2" out
  if out="$(env -u LD_LIBRARY_PATH "$installed" check "${samples[0]}")" &&
     [ "$out" = "$("$tool" check "${samples[0]}")" ]; then
    echo "$what: $installed check: $out"
  else
    fail "$what: the installed tool did not run as the built one"
  fi
}

echo "== cmake --install into a temporary prefix"
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f -o -type l | sort)
if find "$prefix" -name 'test_*' -o -name '*gtest*' -o -name 'bench_*' -o -name 'fuzz_*' | grep -q .; then
  fail "the install holds tests, benchmarks or fuzzers"
fi
for library in quarn_videodvd quarn_datadisc quarn_platform; do
  soname="$(objdump -p "$prefix/lib/lib$library.so.$version" | awk '$1 == "SONAME" { print $2 }')"
  echo "objdump -p lib$library: SONAME $soname"
  [ -e "$prefix/lib/$soname" ] || fail "lib/$soname is not installed"
done
[ ! -e "$prefix/lib/libquarn_platform.so" ] || fail "quarn_platform has a link name; programs must not link it"
build_examples install "$prefix"
check_installed_tool install "$prefix/bin/videodvd"

echo "== Debian packages"
rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/packages/*.deb)
for deb in "${debs[@]}"; do
  echo "-- ${deb##*/}"
  dpkg-deb -f "$deb" Package Version Architecture Depends Section
done
# field DEB NAME: a control field of DEB.
field() { dpkg-deb -f "$1" "$2"; }
runtime="$build_dir/packages/libquarn-videodvd${soversion}_${version}_$(dpkg --print-architecture).deb"
dev="${runtime/libquarn-videodvd${soversion}_/libquarn-videodvd-dev_}"
tool_deb="${runtime/libquarn-videodvd${soversion}_/videodvd_}"
for deb in "$runtime" "$dev" "$tool_deb"; do
  [ -f "$deb" ] || fail "missing package ${deb##*/}"
done
field "$runtime" Depends | grep -q 'libstdc++6' || fail "the runtime package does not depend on libstdc++6"
# The library burns through libburn where the build found it: the package then needs it.
if pkg-config --exists libburn-1 2>/dev/null; then
  field "$runtime" Depends | grep -q 'libburn4' || fail "the runtime package does not depend on libburn4"
fi
field "$dev" Depends | grep -q "libquarn-videodvd${soversion} (= $version)" || fail "the -dev package does not depend on the runtime package"
field "$tool_deb" Depends | grep -q "libquarn-videodvd${soversion} (= $version)" || fail "the tool package does not depend on the runtime package"
field "$tool_deb" Depends | grep -q 'libc6' || fail "the tool package's library dependencies are missing"
dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./shlibs | tee "$work/shlibs"
grep -q "^libquarn_videodvd $soversion libquarn-videodvd$soversion " "$work/shlibs" || fail "the runtime package declares no shlibs"
dpkg-deb -c "$dev" | grep -q 'usr/lib/cmake/videodvd/videodvdConfig.cmake' || fail "the -dev package has no CMake package"
dpkg-deb -c "$tool_deb" | grep -q 'usr/share/man/man1/videodvd.1' || fail "the tool package has no manual page"
# The packaged page is the one the build made, with a subsection for each command.
dpkg-deb --fsys-tarfile "$tool_deb" | tar -xO ./usr/share/man/man1/videodvd.1 >"$work/videodvd.1" ||
  fail "the tool package's manual page cannot be read"
cmp -s "$work/videodvd.1" "$build_dir/videodvd.1" || fail "the tool package's manual page is not the one the build made"
for command in $("$tool" --help | awk '/^[^ ]/ { c = ($0 == "Commands:"); next } c && /^  [a-z]/ { print $1 }'); do
  grep -qx ".SS \"videodvd $command\"" "$work/videodvd.1" || fail "the manual page has no subsection for $command"
done
dpkg-deb -c "$tool_deb" | grep -q 'usr/share/bash-completion/completions/videodvd' || fail "the tool package has no bash completion"
echo "-- apt-get install --simulate"
(cd "$build_dir/packages" && apt-get install --simulate -q "./${runtime##*/}" "./${dev##*/}" "./${tool_deb##*/}") |
  grep -E '^(Inst|Conf) ' || fail "apt-get would not install the packages"

echo "== the packages unpacked into a fresh folder tree"
root="$work/root"
for deb in "$runtime" "$dev" "$tool_deb"; do
  dpkg -x "$deb" "$root"
done
build_examples deb "$root/usr"
check_installed_tool deb "$root/usr/bin/videodvd"

[ "$status" -eq 0 ] && echo "== install, packages and examples: all good"
exit "$status"
