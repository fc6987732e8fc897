#!/usr/bin/env bash
# How `videodvd image` and `genisoimage -quiet -dvd-video -J -o` grow with the
# number of files and of colliding names, on the same inputs, as whole
# processes: the median wall time and peak resident memory of each at every
# size, and the exponent k of time ~ n^k and memory ~ n^k fitted by least
# squares over the sizes of a row (1 is linear; the memory of small inputs is
# mostly the program itself, which pulls its exponent below 1).
#
#   bench/growth.sh [--runs N] TOOL CACHE_DIR DVD_FOLDER
#
# TOOL is the videodvd binary (build/tools/videodvd); DVD_FOLDER any folder
# holding VIDEO_TS. Inputs (made once in CACHE_DIR): the DVD with 1k, 10k,
# 100k and 300k files of 200 bytes and 8.3 names (GROWTH_FILES overrides the
# list), and with 1k, 2k, 4k and 8k photos whose names collide at 8.3
# (GROWTH_COLLIDING). Each program runs N times a size (default 3),
# interleaved; the load average is printed. Exit status 3 when a needed tool
# is missing.
set -euo pipefail

source "$(dirname "$0")/common.sh"
start_bench 3 "[--runs N] TOOL CACHE_DIR DVD_FOLDER" "$@"
read -r -a file_counts <<<"${GROWTH_FILES:-1000 10000 100000 300000}"
read -r -a colliding_counts <<<"${GROWTH_COLLIDING:-1000 2000 4000 8000}"
ours_image="$cache/ours.iso"
peer_image="$cache/peer.iso"

# row NAME MAKER COUNTS...: measures both programs at each count and prints the table row.
row() {
  local name="$1" maker="$2" count folder
  shift 2
  local ot om pt pm
  ot="$(mktemp)" om="$(mktemp)" pt="$(mktemp)" pm="$(mktemp)"
  printf '%s\n' "$name"
  printf '  %-9s %12s %12s %12s %12s\n' n "image med." "image KiB" "geniso med." "geniso KiB"
  for count in "$@"; do
    folder="$cache/$name$count"
    "$maker" "$dvd" "$folder" "$count"
    "$tool" image "$folder" -o "$ours_image" >/dev/null 2>&1
    genisoimage -quiet -dvd-video -J -o "$peer_image" "$folder" >/dev/null 2>&1
    local t1 m1 t2 m2 r
    t1="$(mktemp)" m1="$(mktemp)" t2="$(mktemp)" m2="$(mktemp)"
    for ((r = 0; r < runs; r++)); do
      measure "$t1" "$m1" "$tool" image "$folder" -o "$ours_image"
      measure "$t2" "$m2" genisoimage -quiet -dvd-video -J -o "$peer_image" "$folder"
    done
    echo "$count $(median "$t1")" >>"$ot"
    echo "$count $(median "$m1")" >>"$om"
    echo "$count $(median "$t2")" >>"$pt"
    echo "$count $(median "$m2")" >>"$pm"
    awk -v n="$count" -v a="$(median "$t1")" -v b="$(median "$m1")" -v c="$(median "$t2")" -v d="$(median "$m2")" \
      'BEGIN { printf "  %-9d %9.1f ms %12d %9.1f ms %12d\n", n, a / 1000, b, c / 1000, d }'
    rm -f "$t1" "$m1" "$t2" "$m2"
  done
  printf '  exponent: videodvd time %s, memory %s; genisoimage time %s, memory %s\n' \
    "$(fit "$ot")" "$(fit "$om")" "$(fit "$pt")" "$(fit "$pm")"
  rm -f "$ot" "$om" "$pt" "$pm"
}

echo "load average before: $(load_average)"
row files make_short_names "${file_counts[@]}"
row colliding make_colliding "${colliding_counts[@]}"
rm -f "$ours_image" "$peer_image"
echo "load average after: $(load_average)"
