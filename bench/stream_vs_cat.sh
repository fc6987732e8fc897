#!/usr/bin/env bash
# Whole processes side by side: a disc image poured into a pipe against cat of
# the same folder's files into the same kind of pipe, and against genisoimage's
# stream.
#
#   bench/stream_vs_cat.sh FOLDER ROUNDS [NAME=]VIDEODVD...
#
# FOLDER is a DVD-Video folder (REAL_TITLES=1 bench/image_vs_copy.sh make
# FOLDER makes one; `image` below is forced, so that it also takes one with
# random title bytes, which the mkisofs front then refuses and is left out). Each contender's output goes through a pipe into
# `cat > /dev/null`, so that the reader is the same for all:
#   cat FILES            cat of every file of the folder, in the image's order
#   videodvd image -o -  for each VIDEODVD given (NAME labels it in the table,
#                        to compare builds in the same turns)
#   videodvd mkisofs     the same program under genisoimage's command line
#   genisoimage          genisoimage -dvd-video -udf with no -o (its stream)
# Every contender runs ROUNDS times, taking turns, the sources read once first
# so that every run finds them in the page cache; the table gives the median
# wall-clock and CPU seconds (the whole pipeline's) of each, its throughput and
# its ratio to cat. The load average before and after is printed too, since
# a shared machine slows every contender alike only if the turns interleave.
set -euo pipefail

usage() {
  echo "usage: $0 FOLDER ROUNDS [NAME=]VIDEODVD..." >&2
  exit 2
}
[ $# -ge 3 ] || usage
folder="$(realpath "$1")"
rounds="$2"
shift 2

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bytes="$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')"
# The image's order: VIDEO_TS first, its files by name; any other file after.
files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(
  { find "$folder/VIDEO_TS" -type f -print0 | sort -z; find "$folder" -type f -not -path "$folder/VIDEO_TS/*" -print0 | sort -z; }
)
cat "${files[@]}" >/dev/null

names=("cat FILES | cat") commands=("cat $(printf '%q ' "${files[@]}")| cat >/dev/null")
for program in "$@"; do
  label=""
  if [[ "$program" == *=* ]]; then
    label="${program%%=*} "
    program="${program#*=}"
  fi
  program="$(realpath "$program")"
  names+=("${label}videodvd image -o - | cat")
  commands+=("SOURCE_DATE_EPOCH=1700000000 \"$program\" image --force --progress none -o - \"$folder\" 2>/dev/null | cat >/dev/null")
  # The mkisofs front has no --force: it writes a disc a player takes only
  # (bench/image_vs_copy.sh make with REAL_TITLES=1 makes one).
  if "$program" mkisofs -quiet -dvd-video -udf "$folder" 2>/dev/null | cat >/dev/null; then
    names+=("${label}videodvd mkisofs | cat")
    commands+=("SOURCE_DATE_EPOCH=1700000000 \"$program\" mkisofs -quiet -dvd-video -udf \"$folder\" 2>/dev/null | cat >/dev/null")
  else
    echo "${label}videodvd mkisofs refuses $folder (random title bytes?): left out" >&2
  fi
done
if command -v genisoimage >/dev/null 2>&1; then
  names+=("genisoimage -dvd-video -udf | cat")
  commands+=("genisoimage -quiet -dvd-video -udf \"$folder\" 2>/dev/null | cat >/dev/null")
fi

results="$(mktemp "${TMPDIR:-/tmp}/stream-vs-cat.XXXXXX")"
trap 'rm -f "$results"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
TIMEFORMAT='%3R %3U %3S'
for round in $(seq "$rounds"); do
  for i in "${!commands[@]}"; do
    timing="$({ time bash -o pipefail -c "${commands[$i]}"; } 2>&1)" || {
      echo "failed: ${commands[$i]}" >&2
      exit 1
    }
    echo "$i $timing" >>"$results"
  done
  echo "round $round of $rounds done" >&2
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%s: %d bytes (%.1f MiB) in %d files; medians of %d runs\n' "$folder" "$bytes" \
  "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "${#files[@]}" "$rounds"
printf '%-40s %9s %9s %9s %9s\n' contender wall cpu MiB/s "x cat"
cat_wall="$(awk '$1 == 0 { print $2 }' "$results" | median)"
for i in "${!commands[@]}"; do
  wall="$(awk -v i="$i" '$1 == i { print $2 }' "$results" | median)"
  cpu="$(awk -v i="$i" '$1 == i { print $3 + $4 }' "$results" | median)"
  printf '%-40s %9.3f %9.3f %9.0f %9.2f\n' "${names[$i]}" "$wall" "$cpu" \
    "$(awk -v b="$bytes" -v s="$wall" 'BEGIN { print b / 1048576 / s }')" \
    "$(awk -v c="$cat_wall" -v s="$wall" 'BEGIN { print s / c }')"
done
