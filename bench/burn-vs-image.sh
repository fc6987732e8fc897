#!/usr/bin/env bash
# burn to a pseudo-drive on a file against image of the same folder, and the
# read back after the burn against reading the burnt file with cat.
#
#   bench/burn-vs-image.sh WORK_DIR [MINUTES] [RUNS]
#
# Makes (once, kept in WORK_DIR) a real DVD-Video folder with ffmpeg and
# dvdauthor, as bench/verify-vs-cat.sh does: one title of MINUTES (default 20)
# minutes of test pattern at the DVD's top video rate. Then times RUNS (default
# 5) runs each, page cache warm, and prints the medians:
#   `videodvd image FOLDER -o FILE`
#   `videodvd burn FOLDER --drive stdio:FILE --no-verify`  (the burn alone)
#   `videodvd burn FOLDER --drive stdio:FILE`               (the burn, read back and verified)
#   `cat FILE > /dev/null`
# The read back's time is the difference of the two burns. Each burnt file is
# compared with the image first (they must be equal byte for byte).
# The tool is taken from VIDEODVD_TOOL (default build-bench/tools/videodvd).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:?usage: $0 WORK_DIR [MINUTES] [RUNS]}"
minutes="${2:-20}"
runs="${3:-5}"
tool="${VIDEODVD_TOOL:-$root/build-bench/tools/videodvd}"
[ -x "$tool" ] || { echo "no tool at $tool: build it (see the README's Benchmarks)" >&2; exit 1; }
for program in ffmpeg dvdauthor bc; do
  command -v "$program" >/dev/null || { echo "$program is needed" >&2; exit 1; }
done
mkdir -p "$work"
seconds=$((minutes * 60))
folder="$work/disc-$minutes"

if [ ! -f "$folder/VIDEO_TS/VIDEO_TS.IFO" ]; then
  echo "== making a $minutes-minute title (once)" >&2
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -target pal-dvd -aspect 4:3 -b:v 9000k -minrate 9000k -maxrate 9000k -bufsize 1835k -shortest \
    "$work/title.mpg"
  rm -rf "$folder"
  cat >"$work/dvd.xml" <<XML
<dvdauthor dest="$folder" jumppad="0">
  <vmgm/>
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/>
    <pgc><vob file="$work/title.mpg"/></pgc>
  </titles></titleset>
</dvdauthor>
XML
  VIDEO_FORMAT=PAL dvdauthor -x "$work/dvd.xml" >"$work/dvdauthor.log" 2>&1
  mkdir -p "$folder/AUDIO_TS"
  rm -f "$work/title.mpg"
fi

export SOURCE_DATE_EPOCH=1700000000
image="$work/image.iso"
disc="$work/disc.iso"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
image_times=()
burn_times=()
verified_times=()
cat_times=()
for ((i = 0; i < runs; i++)); do
  rm -f "$image" "$disc"
  start=$(now)
  "$tool" image "$folder" -o "$image" --progress=none 2>/dev/null
  image_times+=("$(echo "$(now) - $start" | bc)")
  start=$(now)
  "$tool" burn "$folder" --drive "stdio:$disc" --no-verify --progress=none 2>/dev/null
  burn_times+=("$(echo "$(now) - $start" | bc)")
  cmp "$image" "$disc" || { echo "the burnt file differs from the image" >&2; exit 1; }
  rm -f "$disc"
  start=$(now)
  "$tool" burn "$folder" --drive "stdio:$disc" --progress=none 2>"$work/burn.log"
  verified_times+=("$(echo "$(now) - $start" | bc)")
  start=$(now)
  cat "$disc" >/dev/null
  cat_times+=("$(echo "$(now) - $start" | bc)")
done
bytes=$(stat -c %s "$image")
image_median=$(printf '%s\n' "${image_times[@]}" | median)
burn_median=$(printf '%s\n' "${burn_times[@]}" | median)
verified_median=$(printf '%s\n' "${verified_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
read_back=$(echo "$verified_median - $burn_median" | bc)

echo "image: $bytes bytes; $(tail -1 "$work/burn.log")"
echo "| contender | seconds (median of $runs, page cache warm) |"
echo "|---|---|"
printf '| `videodvd image FOLDER -o FILE` | %.3f |\n' "$image_median"
printf '| `videodvd burn FOLDER --drive stdio:FILE --no-verify` | %.3f |\n' "$burn_median"
printf '| `videodvd burn FOLDER --drive stdio:FILE` | %.3f |\n' "$verified_median"
printf '| read back and verify (the difference) | %.3f |\n' "$read_back"
printf '| `cat FILE > /dev/null` | %.3f |\n' "$cat_median"
printf 'burn / image: %.2f; read back / cat: %.2f\n' "$(echo "$burn_median / $image_median" | bc -l)" \
  "$(echo "$read_back / $cat_median" | bc -l)"
