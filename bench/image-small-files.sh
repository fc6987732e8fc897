#!/usr/bin/env bash
# Times `videodvd image` against `genisoimage -quiet -dvd-video -J -o` on a
# DVD-Video folder that also carries many small files of 8.3 names, as whole
# processes, with the peak resident memory of each (GNU time's maximum RSS):
# what the image writer holds per file shows here.
#
#   bench/image-small-files.sh [--runs N] TOOL CACHE_DIR DVD_FOLDER [COUNTS...]
#
# TOOL is the videodvd binary (build/tools/videodvd); DVD_FOLDER any folder
# holding VIDEO_TS. For each count of files (default: 10000) the script makes,
# once, CACHE_DIR/short<COUNT> (the DVD and COUNT files of 200 bytes, 1000 to a
# folder), then writes the image with each program N times (default 11),
# interleaved, into CACHE_DIR, and prints the medians of wall time and peak
# memory, the ratios and the load average. Exit status 3 when a needed tool
# is missing.
set -euo pipefail

source "$(dirname "$0")/common.sh"
start_bench 11 "[--runs N] TOOL CACHE_DIR DVD_FOLDER [COUNTS...]" "$@"
counts=("${rest[@]}")
[ ${#counts[@]} -gt 0 ] || counts=(10000)
ours_image="$cache/ours.iso"
peer_image="$cache/peer.iso"

echo "load average before: $(load_average)"
printf '%-14s %12s %12s %12s %12s %7s %7s\n' files "image med." "image KiB" "geniso med." "geniso KiB" time mem
for count in "${counts[@]}"; do
  folder="$cache/short$count"
  make_short_names "$dvd" "$folder" "$count"
  "$tool" image "$folder" -o "$ours_image" >/dev/null 2>&1
  genisoimage -quiet -dvd-video -J -o "$peer_image" "$folder" >/dev/null 2>&1
  ours_t="$(mktemp)" ours_m="$(mktemp)" peer_t="$(mktemp)" peer_m="$(mktemp)"
  for ((r = 0; r < runs; r++)); do
    measure "$ours_t" "$ours_m" "$tool" image "$folder" -o "$ours_image"
    measure "$peer_t" "$peer_m" genisoimage -quiet -dvd-video -J -o "$peer_image" "$folder"
  done
  awk -v name="$count" -v ot="$(median "$ours_t")" -v om="$(median "$ours_m")" \
    -v pt="$(median "$peer_t")" -v pm="$(median "$peer_m")" \
    'BEGIN { printf "%-14s %9.1f ms %12d %9.1f ms %12d %7.2f %7.2f\n", name, ot / 1000, om, pt / 1000, pm, ot / pt, om / pm }'
  rm -f "$ours_t" "$ours_m" "$peer_t" "$peer_m"
done
rm -f "$ours_image" "$peer_image"
echo "load average after: $(load_average)"
