#!/usr/bin/env bash
# Builds the libraries and runs every test suite.
#
#   scripts/test.sh              native build in build/, all tests
#   scripts/test.sh --sanitize   the same under AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/
#   scripts/test.sh --werror     warnings are errors (CI uses it)
#
# Installs missing Debian packages itself when run as root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$VIDEODVD_ROOT/build"
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
for arg in "$@"; do
  case "$arg" in
    --sanitize) build_dir="$VIDEODVD_ROOT/build-asan"; cmake_args+=(-DVIDEODVD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --werror) cmake_args+=(-DVIDEODVD_WERROR=ON) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

need_packages "${BUILD_PACKAGES[@]}"
need_packages "${PEER_PACKAGES[@]}" || echo "Peer tools missing: the tests that need them will be skipped." >&2

cmake -S "$VIDEODVD_ROOT" -B "$build_dir" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(jobs_count)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build_dir"
ctest --output-on-failure -j "$(jobs_count)" --timeout 600
