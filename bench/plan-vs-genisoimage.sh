#!/usr/bin/env bash
# Times `videodvd plan --json` against `genisoimage -quiet -dvd-video
# -print-size` on the same real DVD-Video folders, as whole processes: both
# read the folder, check what they need and size the disc, and both pay for
# starting a process, so the ratio of the two is what a front-end that runs
# one of them before burning sees.
#
#   bench/plan-vs-genisoimage.sh [--runs N] TOOL CACHE_DIR [DISC...]
#
# TOOL is the videodvd binary (build/tools/videodvd). A DISC is a count of
# title sets or `vobumap` (default: 99 12 vobumap). For each count the script
# makes, once, a folder with that many title sets in CACHE_DIR (ffmpeg and
# dvdauthor, one tiny clip shared by all title sets, no menus: dvdauthor's
# usual disc); `vobumap` is one title set whose information file holds a
# large VOBU address map (58,000 VOBUs of 0.4 s in 0.8 GB of title video,
# a long low-bitrate title made of one clip named 40 times). It then runs
# three commands N times each (default 200), interleaved so that a change in
# the machine's load falls on all alike: `plan --json`, genisoimage
# -print-size and `plan --json --media dvd+r-dl` (which adds the layer-break
# candidates to the plan). It prints the median and best wall time of each,
# the ratio of the plan's median to genisoimage's and the ratio of the
# dual-layer plan's median to the single-layer one's, and the load average
# before and after each disc (the runs are whole processes on a machine that
# may be shared). It also takes the peak resident memory of the plan and of
# genisoimage (GNU time's %M, the median of PEAK_RUNS runs, default 5), and,
# given two or more counts of title sets, the exponent k of time ~ n^k and
# memory ~ n^k fitted over them. Exit status 3 when a needed tool is missing.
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
discs=("$@")
[ ${#discs[@]} -gt 0 ] || discs=(99 12 vobumap)

for needed in ffmpeg dvdauthor genisoimage /usr/bin/time; do
  command -v "$needed" >/dev/null 2>&1 || { echo "$needed not found" >&2; exit 3; }
done
[ -x "$tool" ] || { echo "$tool is not an executable" >&2; exit 2; }
# EPOCHREALTIME (bash 5) reads the clock without starting a process.
[ -n "${EPOCHREALTIME:-}" ] || { echo "this script needs bash 5 (EPOCHREALTIME)" >&2; exit 3; }

source "$(dirname "$0")/common.sh"
peak_runs="${PEAK_RUNS:-5}"
mkdir -p "$cache"

# author_disc WORK OUT STAMP: dvdauthor's folder of WORK/dvd.xml (its log in
# WORK/log.txt) with an empty AUDIO_TS becomes OUT, stamped STAMP; WORK goes.
author_disc() {
  local work="$1" out="$2"
  VIDEO_FORMAT=PAL dvdauthor -x "$work/dvd.xml" >>"$work/log.txt" 2>&1 ||
    { cat "$work/log.txt" >&2; rm -rf "$work"; return 1; }
  mkdir -p "$work/dvd/AUDIO_TS"
  rm -rf "$out"
  mv "$work/dvd" "$out"
  rm -rf "$work"
  echo "$3" >"$out.stamp"
}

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
  author_disc "$work" "$out" "$count"
}

# make_vobumap: CACHE_DIR/vobumap, a PAL folder of one title set of one title
# whose VOBU address map has 58,000 entries: a 580-second clip of 352x288 at
# a low bitrate, in VOBUs of 10 frames, named 40 times in one program chain.
make_vobumap() {
  local out="$cache/vobumap"
  [ -f "$out.stamp" ] && [ -f "$out/VIDEO_TS/VIDEO_TS.IFO" ] && return 0
  local work i
  work="$(mktemp -d "$cache/make.XXXXXX")"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc=size=352x288:rate=25:duration=580" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=580" \
    -target pal-dvd -s 352x288 -aspect 4:3 -g 10 -bf 0 -b:v 100k -minrate 0 -maxrate 400k -bufsize 1835k \
    -b:a 64k -ac 1 -shortest "$work/clip.mpg" >"$work/log.txt" 2>&1 ||
    { cat "$work/log.txt" >&2; rm -rf "$work"; return 1; }
  # dvdauthor takes a file named twice once: each part is a link of its own.
  {
    echo "<dvdauthor dest=\"$work/dvd\" jumppad=\"0\"><vmgm/>"
    echo "<titleset><titles><video format=\"pal\" aspect=\"4:3\"/><audio lang=\"en\"/><pgc>"
    for ((i = 1; i <= 40; i++)); do
      ln -s clip.mpg "$work/part$i.mpg"
      echo "<vob file=\"$work/part$i.mpg\" chapters=\"0\"/>"
    done
    echo "</pgc></titles></titleset></dvdauthor>"
  } >"$work/dvd.xml"
  author_disc "$work" "$out" vobumap
}

# median_best FILE: "median best" of the numbers in FILE, one a line.
median_best() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1] }'
}

printf '%-22s %8s %12s %12s %12s %12s %12s %12s %7s %7s %10s %10s\n' folder files "plan med." "plan best" \
  "genisoimg m." "genisoimg b." "dl plan m." "dl plan b." ratio "dl/sl" "plan KiB" "geniso KiB"
# "title sets value" lines for the fitted exponents.
fit_plan_time="$(mktemp)" fit_plan_peak="$(mktemp)" fit_peer_time="$(mktemp)" fit_peer_peak="$(mktemp)"
for disc in "${discs[@]}"; do
  if [ "$disc" = vobumap ]; then
    make_vobumap
    folder="$cache/vobumap"
    name="large VOBU map"
  else
    make_disc "$disc"
    folder="$cache/ts$disc"
    name="$disc title sets"
  fi
  files=$(find "$folder" -type f | wc -l)
  # All must succeed before they are timed: a failing run is no measure.
  "$tool" plan "$folder" --json >/dev/null
  "$tool" plan "$folder" --json --media dvd+r-dl >/dev/null
  genisoimage -quiet -dvd-video -print-size "$folder" >/dev/null 2>&1
  load_before="$(load_average)"
  plan_times="$(mktemp)"
  peer_times="$(mktemp)"
  dual_times="$(mktemp)"
  for ((r = 0; r < runs; r++)); do
    t0=$EPOCHREALTIME
    "$tool" plan "$folder" --json >/dev/null
    t1=$EPOCHREALTIME
    genisoimage -quiet -dvd-video -print-size "$folder" >/dev/null 2>&1
    t2=$EPOCHREALTIME
    "$tool" plan "$folder" --json --media dvd+r-dl >/dev/null
    t3=$EPOCHREALTIME
    echo $(($(micros "$t1") - $(micros "$t0"))) >>"$plan_times"
    echo $(($(micros "$t2") - $(micros "$t1"))) >>"$peer_times"
    echo $(($(micros "$t3") - $(micros "$t2"))) >>"$dual_times"
  done
  read -r plan_median plan_best < <(median_best "$plan_times")
  read -r peer_median peer_best < <(median_best "$peer_times")
  read -r dual_median dual_best < <(median_best "$dual_times")
  rm -f "$plan_times" "$peer_times" "$dual_times"
  # Peak memory in runs of their own: GNU time's start would weigh on the times above.
  scratch="$(mktemp)" plan_peaks="$(mktemp)" peer_peaks="$(mktemp)"
  for ((r = 0; r < peak_runs; r++)); do
    measure "$scratch" "$plan_peaks" "$tool" plan "$folder" --json
    measure "$scratch" "$peer_peaks" genisoimage -quiet -dvd-video -print-size "$folder"
  done
  plan_peak="$(median "$plan_peaks")"
  peer_peak="$(median "$peer_peaks")"
  rm -f "$scratch" "$plan_peaks" "$peer_peaks"
  if [ "$disc" != vobumap ]; then
    echo "$disc $plan_median" >>"$fit_plan_time"
    echo "$disc $plan_peak" >>"$fit_plan_peak"
    echo "$disc $peer_median" >>"$fit_peer_time"
    echo "$disc $peer_peak" >>"$fit_peer_peak"
  fi
  awk -v name="$name" -v files="$files" -v pm="$plan_median" -v pb="$plan_best" \
    -v gm="$peer_median" -v gb="$peer_best" -v dm="$dual_median" -v db="$dual_best" \
    -v pk="$plan_peak" -v gk="$peer_peak" \
    'BEGIN { printf "%-22s %8d %9.2f ms %9.2f ms %9.2f ms %9.2f ms %9.2f ms %9.2f ms %7.2f %7.2f %10d %10d\n", name, files, pm / 1000, pb / 1000, gm / 1000, gb / 1000, dm / 1000, db / 1000, pm / gm, dm / pm, pk, gk }'
  echo "  load average before: $load_before, after: $(load_average)"
done
if [ "$(wc -l <"$fit_plan_time")" -ge 2 ]; then
  printf 'exponent over the title sets: plan time %s, memory %s; genisoimage time %s, memory %s\n' \
    "$(fit "$fit_plan_time")" "$(fit "$fit_plan_peak")" "$(fit "$fit_peer_time")" "$(fit "$fit_peer_peak")"
fi
rm -f "$fit_plan_time" "$fit_plan_peak" "$fit_peer_time" "$fit_peer_peak"
