#!/usr/bin/env bash
# verify of a multi-GB DVD-Video image against reading the same image with cat.
#
#   bench/verify-vs-cat.sh WORK_DIR [MINUTES] [RUNS]
#
# Makes (once, kept in WORK_DIR) a real DVD-Video folder with ffmpeg and
# dvdauthor: one title of MINUTES (default 45) minutes of test pattern at the
# DVD's top video rate, so that dvdauthor splits it into title files of 1 GiB,
# with a chapter every 5 minutes, and writes its image with the built tool.
# Then times RUNS (default 5) runs of `videodvd verify IMAGE` and of
# `cat IMAGE >/dev/null` in turn, page cache warm, and prints the medians with
# the bytes each read (verify's own count; cat reads the whole image).
# With COLD=1 (as root) the page cache is dropped before every run, so that
# both read from the disk.
# The tool is taken from VIDEODVD_TOOL (default build-bench/tools/videodvd).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:?usage: $0 WORK_DIR [MINUTES] [RUNS]}"
minutes="${2:-45}"
runs="${3:-5}"
tool="${VIDEODVD_TOOL:-$root/build-bench/tools/videodvd}"
[ -x "$tool" ] || { echo "no tool at $tool: build it (see the README's Benchmarks)" >&2; exit 1; }
for program in ffmpeg dvdauthor; do
  command -v "$program" >/dev/null || { echo "$program is needed" >&2; exit 1; }
done
mkdir -p "$work"
seconds=$((minutes * 60))
folder="$work/disc-$minutes"
image="$work/disc-$minutes.iso"

if [ ! -f "$folder/VIDEO_TS/VIDEO_TS.IFO" ]; then
  echo "== making a $minutes-minute title (once)" >&2
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -target pal-dvd -aspect 4:3 -b:v 9000k -minrate 9000k -maxrate 9000k -bufsize 1835k -shortest \
    "$work/title.mpg"
  chapters="0"
  for ((at = 300; at < seconds; at += 300)); do chapters="$chapters,$((at / 60)):00"; done
  rm -rf "$folder"
  cat >"$work/dvd.xml" <<EOF
<dvdauthor dest="$folder" jumppad="0">
  <vmgm/>
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/>
    <pgc><vob file="$work/title.mpg" chapters="$chapters"/></pgc>
  </titles></titleset>
</dvdauthor>
EOF
  VIDEO_FORMAT=PAL dvdauthor -x "$work/dvd.xml" >"$work/dvdauthor.log" 2>&1
  mkdir -p "$folder/AUDIO_TS"
  rm -f "$work/title.mpg" "$image"
fi
if [ ! -f "$image" ]; then
  SOURCE_DATE_EPOCH=1700000000 "$tool" image "$folder" -o "$image" --progress=none
fi

bytes=$(stat -c %s "$image")
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
cold() {
  if [ "${COLD:-0}" = 1 ]; then
    sync
    echo 3 >/proc/sys/vm/drop_caches
  fi
}
verify_times=()
cat_times=()
for ((i = 0; i < runs; i++)); do
  cold
  start=$(now)
  "$tool" verify "$image" --json >"$work/verify.json"
  verify_times+=("$(echo "$(now) - $start" | bc)")
  cold
  start=$(now)
  cat "$image" >/dev/null
  cat_times+=("$(echo "$(now) - $start" | bc)")
done
read_bytes=$(sed -n 's/.*"bytes_read": \([0-9]*\).*/\1/p' "$work/verify.json")
ok=$(sed -n 's/.*"ok": \([a-z]*\).*/\1/p' "$work/verify.json" | head -1)
verify_median=$(printf '%s\n' "${verify_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)

echo "image: $bytes bytes ($(ls "$folder/VIDEO_TS" | tr '\n' ' '))"
echo "verify ok: $ok"
echo "| contender | seconds (median of $runs$([ "${COLD:-0}" = 1 ] && echo ", page cache dropped")) | bytes read |"
echo "|---|---|---|"
printf '| `videodvd verify IMAGE` | %.3f | %s |\n' "$verify_median" "$read_bytes"
printf '| `cat IMAGE > /dev/null` | %.3f | %s |\n' "$cat_median" "$bytes"
