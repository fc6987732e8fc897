#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each over its seed corpus in
# fuzz/corpus/<target>/ (replay only: every file once, no mutation), or fuzzes
# for a while when given a number of seconds.
#
#   scripts/fuzz-replay.sh            replay the corpus (CI)
#   scripts/fuzz-replay.sh 60         fuzz each target for 60 seconds, new inputs to build-fuzz/corpus-new/
#
# Needs clang; a crash, leak or sanitizer report fails the script. The build
# folder is build-fuzz/ (VIDEODVD_FUZZ_BUILD_DIR overrides it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-0}"
build_dir="${VIDEODVD_FUZZ_BUILD_DIR:-$VIDEODVD_ROOT/build-fuzz}"
command -v clang++ >/dev/null 2>&1 || { echo "clang++ not found: fuzz targets not built" >&2; exit 1; }

cmake -S "$VIDEODVD_ROOT" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DVIDEODVD_BUILD_FUZZ=ON -DVIDEODVD_SANITIZE=ON -DVIDEODVD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(jobs_count)" --target fuzz_vmg_ifo fuzz_vts_ifo fuzz_disc_image

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for target in fuzz_vmg_ifo fuzz_vts_ifo fuzz_disc_image; do
  corpus="$VIDEODVD_ROOT/fuzz/corpus/$target"
  if [ "$seconds" -gt 0 ]; then
    fresh="$build_dir/corpus-new/$target"
    mkdir -p "$fresh"
    echo "== fuzzing $target for $seconds s"
    "$build_dir/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
      -artifact_prefix="$build_dir/" "$fresh" "$corpus"
  else
    echo "== replaying $(find "$corpus" -type f | wc -l) inputs through $target"
    # Given files rather than a folder, libFuzzer runs each once and mutates nothing.
    log="$build_dir/replay-$target.log"
    if ! find "$corpus" -type f -print0 | xargs -0 "$build_dir/fuzz/$target" -rss_limit_mb=1024 -timeout=10 >"$log" 2>&1; then
      cat "$log" >&2
      echo "$target failed on its corpus" >&2
      exit 1
    fi
  fi
done
