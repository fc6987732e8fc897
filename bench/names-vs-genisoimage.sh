#!/usr/bin/env bash
# Times `videodvd size` against `genisoimage -quiet -dvd-video -J
# -print-size` on DVD-Video folders that carry a folder of photos whose names
# collide once cut to 8.3 (IMG_0001.jpg beside "IMG_0001 (1).jpg"), as whole
# processes: both name every file for ISO 9660 and Joliet and size the disc.
#
#   bench/names-vs-genisoimage.sh [--runs N] TOOL CACHE_DIR DVD_FOLDER [COUNTS...]
#
# TOOL is the videodvd binary (build/tools/videodvd); DVD_FOLDER any folder
# holding VIDEO_TS. For each count of photos (default: 2000 4000 8000 16000)
# the script makes, once, CACHE_DIR/collide<COUNT> (the DVD and the photos),
# then runs the two commands N times each (default 11), interleaved so that a
# change in the machine's load falls on both alike, and prints the median wall
# time of each, their ratio and the load average. Exit status 3 when a needed
# tool is missing.
set -euo pipefail

source "$(dirname "$0")/common.sh"
start_bench 11 "[--runs N] TOOL CACHE_DIR DVD_FOLDER [COUNTS...]" "$@"
counts=("${rest[@]}")
[ ${#counts[@]} -gt 0 ] || counts=(2000 4000 8000 16000)

echo "load average before: $(load_average)"
printf '%-18s %12s %12s %12s %12s %7s\n' photos "size med." "size KiB" "geniso med." "geniso KiB" ratio
for count in "${counts[@]}"; do
  folder="$cache/collide$count"
  make_colliding "$dvd" "$folder" "$count"
  # Both must succeed before they are timed: a failing run is no measure.
  "$tool" size "$folder" >/dev/null
  genisoimage -quiet -dvd-video -J -print-size "$folder" >/dev/null 2>&1
  ours_t="$(mktemp)" ours_m="$(mktemp)" peer_t="$(mktemp)" peer_m="$(mktemp)"
  for ((r = 0; r < runs; r++)); do
    measure "$ours_t" "$ours_m" "$tool" size "$folder"
    measure "$peer_t" "$peer_m" genisoimage -quiet -dvd-video -J -print-size "$folder"
  done
  awk -v name="$count colliding" -v ot="$(median "$ours_t")" -v om="$(median "$ours_m")" \
    -v pt="$(median "$peer_t")" -v pm="$(median "$peer_m")" \
    'BEGIN { printf "%-18s %9.1f ms %12d %9.1f ms %12d %7.2f\n", name, ot / 1000, om, pt / 1000, pm, ot / pt }'
  rm -f "$ours_t" "$ours_m" "$peer_t" "$peer_m"
done
echo "load average after: $(load_average)"
