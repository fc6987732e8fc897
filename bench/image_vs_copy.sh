#!/usr/bin/env bash
# Whole processes side by side on one folder and one destination file system:
# videodvd image against cp -r of the same folder and against genisoimage.
#
#   bench/image_vs_copy.sh make FOLDER
#       makes a real DVD-Video folder with ffmpeg and dvdauthor whose title is
#       split at 1 GiB (VTS_01_1.VOB and VTS_01_2.VOB, 1.1 GB in all), then
#       fills the title files with random bytes of the same sizes, so that no
#       file system can store them more cheaply than they are (with
#       REAL_TITLES=1 they keep dvdauthor's bytes: a disc every command takes
#       without --force, for bench/stream_vs_cat.sh). CELLS (default 110)
#       sets the title's cells and so the size of its information file, which
#       moves the title files within a page of the image: 110 puts them half a
#       page off a page's start, 106 at one.
#   bench/image_vs_copy.sh run FOLDER WORK_DIR ROUNDS [NAME=]VIDEODVD...
#       times each contender ROUNDS times, taking turns, and prints the median
#       wall-clock and CPU seconds of each; more than one videodvd program
#       (named NAME in the table) compares builds in the same turns
#
# Two sets of contenders. As they are: cp -r, genisoimage, and the image writer
# with its flush made a no-op by eatmydata (the image writer always flushes its
# image before it puts it in place, cp and genisoimage never do). Durable: cp -r
# followed by a sync of the copied files, genisoimage followed by a sync of its
# image, and the image writer as it is. Outputs go to WORK_DIR (pick the file
# system to measure) and are deleted after each run, followed by a sync, so that
# no run pays for another's write-back, and by a pause of SETTLE seconds
# (default 4): a virtual machine may hand freed memory back to its host a few
# seconds after it is freed, and a run that takes it back pays for that, so
# every run starts after the hand-back. The sources are read once first, so
# every run finds them in the page cache.
set -euo pipefail

usage() {
  echo "usage: $0 make FOLDER | run FOLDER WORK_DIR ROUNDS [NAME=]VIDEODVD..." >&2
  exit 2
}

make_folder() {
  local folder="$1"
  for tool in ffmpeg dvdauthor; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found" >&2; exit 3; }
  done
  # Global, for the trap that removes it.
  work="$(mktemp -d "${TMPDIR:-/tmp}/image-vs-copy.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  # A minute of PAL test pattern, used as 110 cells of one title (dvdauthor
  # writes a file it is given twice only once, hence a name per cell).
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 60 -target pal-dvd "$work/clip.mpg"
  {
    echo '<dvdauthor dest="'"$work/disc"'"><vmgm/><titleset><titles><pgc>'
    for i in $(seq -w "${CELLS:-110}"); do
      ln -s clip.mpg "$work/cell$i.mpg"
      echo "<vob file=\"$work/cell$i.mpg\"/>"
    done
    echo '</pgc></titles></titleset></dvdauthor>'
  } >"$work/disc.xml"
  VIDEO_FORMAT=PAL dvdauthor -x "$work/disc.xml" >"$work/dvdauthor.log" 2>&1 || {
    cat "$work/dvdauthor.log" >&2
    exit 1
  }
  mkdir -p "$work/disc/AUDIO_TS"
  for vob in "$work"/disc/VIDEO_TS/VTS_??_[1-9].VOB; do
    [ "${REAL_TITLES:-0}" = 1 ] && break
    head -c "$(stat -c %s "$vob")" /dev/urandom >"$vob.random"
    mv "$vob.random" "$vob"
  done
  rm -rf "$folder"
  mkdir -p "$(dirname "$folder")"
  mv "$work/disc" "$folder"
  ls -l "$folder/VIDEO_TS"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run() {
  local folder work rounds
  folder="$(realpath "$1")"
  work="$2"
  rounds="$3"
  shift 3
  local programs=() labels=()
  for program in "$@"; do
    if [[ "$program" == *=* ]]; then
      labels+=("${program%%=*} ")
      program="${program#*=}"
    else
      labels+=("")
    fi
    programs+=("$(realpath "$program")")
  done
  mkdir -p "$work"
  work="$(realpath "$work")"
  local image="$work/image.iso" peer="$work/peer.iso" copy="$work/copy"
  local bytes
  bytes="$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')"
  find "$folder" -type f -exec cat {} + >/dev/null
  local nosync="" nosync_name="flush made a no-op"
  if command -v eatmydata >/dev/null 2>&1; then
    nosync=eatmydata
  else
    nosync_name="eatmydata missing: flushed"
  fi
  local have_peer=0
  command -v genisoimage >/dev/null 2>&1 && have_peer=1
  # The random title files hold no navigation packs, which the image command
  # refuses unless forced; the copy costs the same either way.
  local image_command="SOURCE_DATE_EPOCH=1700000000 %s \"%s\" image --force --progress none -o \"$image\" \"$folder\" >/dev/null"

  local names=("cp -r") commands=("cp -r \"$folder\" \"$copy\"")
  for p in "${!programs[@]}"; do
    names+=("${labels[$p]}videodvd image ($nosync_name)")
    # shellcheck disable=SC2059
    commands+=("$(printf "$image_command" "$nosync" "${programs[$p]}")")
  done
  if [ "$have_peer" = 1 ]; then
    names+=("genisoimage -dvd-video -udf")
    commands+=("genisoimage -quiet -dvd-video -udf -o \"$peer\" \"$folder\"")
  fi
  names+=("cp -r && sync FILES")
  commands+=("cp -r \"$folder\" \"$copy\" && find \"$copy\" -type f -exec sync {} +")
  for p in "${!programs[@]}"; do
    names+=("${labels[$p]}videodvd image (durable)")
    # shellcheck disable=SC2059
    commands+=("$(printf "$image_command" "" "${programs[$p]}")")
  done
  if [ "$have_peer" = 1 ]; then
    names+=("genisoimage && sync IMAGE")
    commands+=("genisoimage -quiet -dvd-video -udf -o \"$peer\" \"$folder\" && sync \"$peer\"")
  fi

  local results="$work/times.txt"
  : >"$results"
  local load_before
  load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
  local TIMEFORMAT='%3R %3U %3S'
  for round in $(seq "$rounds"); do
    for i in "${!commands[@]}"; do
      rm -rf "$copy" "$image" "$peer"
      sync
      sleep "${SETTLE:-4}"
      local timing
      timing="$({ time bash -c "${commands[$i]}" 2>/dev/null; } 2>&1)" || {
        echo "failed: ${commands[$i]}" >&2
        exit 1
      }
      echo "$i $timing" >>"$results"
    done
    echo "round $round of $rounds done" >&2
  done
  rm -rf "$copy" "$image" "$peer"

  printf '%s: %d bytes (%.1f MiB) in %d files; outputs on %s (%s); medians of %d runs\n' "$folder" "$bytes" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$(find "$folder" -type f | wc -l)" "$work" \
    "$(stat -f -c %T "$work")" "$rounds"
  echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-46s %9s %9s %9s\n' contender wall cpu MiB/s
  for i in "${!commands[@]}"; do
    local wall cpu
    wall="$(awk -v i="$i" '$1 == i { print $2 }' "$results" | median)"
    cpu="$(awk -v i="$i" '$1 == i { print $3 + $4 }' "$results" | median)"
    printf '%-46s %9.3f %9.3f %9.0f\n' "${names[$i]}" "$wall" "$cpu" "$(awk -v b="$bytes" -v s="$wall" 'BEGIN { print b / 1048576 / s }')"
  done
}

case "${1:-}" in
  make) [ $# -eq 2 ] || usage; make_folder "$2" ;;
  run) [ $# -ge 5 ] || usage; shift; run "$@" ;;
  *) usage ;;
esac
