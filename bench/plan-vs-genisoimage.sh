#!/usr/bin/env bash
# Times `videodvd plan --json` against `genisoimage -quiet -dvd-video
# -print-size` on the same real DVD-Video folders, as whole processes: both
# read the folder, check what they need and size the disc, and both pay for
# starting a process, so the ratio of the two is what a front-end that runs
# one of them before burning sees.
#
#   bench/plan-vs-genisoimage.sh [--runs N] TOOL CACHE_DIR [TITLE_SETS...]
#
# TOOL is the videodvd binary (build/tools/videodvd). For each count of title
# sets (default: 99 and 12) the script makes, once, a folder with that many
# title sets in CACHE_DIR (ffmpeg and dvdauthor, one tiny clip shared by all
# title sets, no menus: dvdauthor's usual disc), then runs the two commands N
# times each (default 200), interleaved so that a change in the machine's load
# falls on both alike, and prints the median and best wall time of each and
# the ratio of the medians. Exit status 3 when a needed tool is missing.
set -euo pipefail

runs=200
if [ "${1:-}" = "--runs" ]; then runs="$2"; shift 2; fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [--runs N] TOOL CACHE_DIR [TITLE_SETS...]" >&2
  exit 2
fi
tool="$1"
cache="$2"
shift 2
title_sets=("$@")
[ ${#title_sets[@]} -gt 0 ] || title_sets=(99 12)

for needed in ffmpeg dvdauthor genisoimage; do
  command -v "$needed" >/dev/null 2>&1 || { echo "$needed not found" >&2; exit 3; }
done
[ -x "$tool" ] || { echo "$tool is not an executable" >&2; exit 2; }
# EPOCHREALTIME (bash 5) reads the clock without starting a process.
[ -n "${EPOCHREALTIME:-}" ] || { echo "this script needs bash 5 (EPOCHREALTIME)" >&2; exit 3; }

mkdir -p "$cache"

# make_disc COUNT: CACHE_DIR/ts<COUNT>, a PAL folder of COUNT title sets of one
# title each (VIDEO_TS.IFO/BUP and three files per title set).
make_disc() {
  local count="$1" out="$cache/ts$1"
  [ -f "$out.stamp" ] && [ -f "$out/VIDEO_TS/VIDEO_TS.IFO" ] && return 0
  local work
  work="$(mktemp -d "$cache/make.XXXXXX")"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc=size=720x576:rate=25:duration=0.5" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.5" \
    -target pal-dvd -aspect 4:3 -b:v 1500k -shortest "$work/clip.mpg" >"$work/log.txt" 2>&1 ||
    { cat "$work/log.txt" >&2; rm -rf "$work"; return 1; }
  {
    echo "<dvdauthor dest=\"$work/dvd\" jumppad=\"0\"><vmgm/>"
    local i
    for ((i = 1; i <= count; i++)); do
      echo "<titleset><titles><video format=\"pal\" aspect=\"4:3\"/><audio lang=\"en\"/>"
      echo "<pgc><vob file=\"$work/clip.mpg\"/></pgc></titles></titleset>"
    done
    echo "</dvdauthor>"
  } >"$work/dvd.xml"
  VIDEO_FORMAT=PAL dvdauthor -x "$work/dvd.xml" >>"$work/log.txt" 2>&1 ||
    { cat "$work/log.txt" >&2; rm -rf "$work"; return 1; }
  mkdir -p "$work/dvd/AUDIO_TS"
  rm -rf "$out"
  mv "$work/dvd" "$out"
  rm -rf "$work"
  echo "$count" >"$out.stamp"
}

# Microseconds from an EPOCHREALTIME value ("1766530000.123456").
micros() { echo $((10#${1/[.,]/})); }

# median_best FILE: "median best" of the numbers in FILE, one a line.
median_best() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1] }'
}

printf '%-22s %8s %14s %14s %14s %14s %7s\n' folder files "plan median" "plan best" "genisoimage m." "genisoimage b." ratio
for count in "${title_sets[@]}"; do
  make_disc "$count"
  folder="$cache/ts$count"
  files=$(find "$folder" -type f | wc -l)
  # Both must succeed before they are timed: a failing run is no measure.
  "$tool" plan "$folder" --json >/dev/null
  genisoimage -quiet -dvd-video -print-size "$folder" >/dev/null 2>&1
  plan_times="$(mktemp)"
  peer_times="$(mktemp)"
  for ((r = 0; r < runs; r++)); do
    t0=$EPOCHREALTIME
    "$tool" plan "$folder" --json >/dev/null
    t1=$EPOCHREALTIME
    genisoimage -quiet -dvd-video -print-size "$folder" >/dev/null 2>&1
    t2=$EPOCHREALTIME
    echo $(($(micros "$t1") - $(micros "$t0"))) >>"$plan_times"
    echo $(($(micros "$t2") - $(micros "$t1"))) >>"$peer_times"
  done
  read -r plan_median plan_best < <(median_best "$plan_times")
  read -r peer_median peer_best < <(median_best "$peer_times")
  rm -f "$plan_times" "$peer_times"
  awk -v name="$count title sets" -v files="$files" -v pm="$plan_median" -v pb="$plan_best" \
    -v gm="$peer_median" -v gb="$peer_best" \
    'BEGIN { printf "%-22s %8d %11.2f ms %11.2f ms %11.2f ms %11.2f ms %7.2f\n", name, files, pm / 1000, pb / 1000, gm / 1000, gb / 1000, pm / gm }'
done
