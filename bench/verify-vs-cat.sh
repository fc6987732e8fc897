#!/usr/bin/env bash
# verify of a multi-GB DVD-Video image, alone and against its folder, next to
# reading the same bytes with cat.
#
#   bench/verify-vs-cat.sh WORK_DIR [MINUTES] [RUNS]
#
# Makes (once, kept in WORK_DIR) a real DVD-Video folder with ffmpeg and
# dvdauthor: one title of MINUTES (default 45) minutes of test pattern at the
# DVD's top video rate, so that dvdauthor splits it into title files of 1 GiB,
# with a chapter every 5 minutes, and writes its image with the built tool.
# Then times RUNS (default 5) rounds, each running every contender once in
# turn as a whole process: `videodvd verify IMAGE`, `videodvd verify IMAGE
# --against FOLDER`, `cat IMAGE >/dev/null` and `cat IMAGE FOLDER's files
# >/dev/null` (the bytes --against has to read), page cache warm; it prints the
# medians, each against `cat IMAGE`, the bytes each read (verify's own count
# of image bytes) and the load average before and after.
# With COLD=1 the image's and the folder's pages are dropped from the page
# cache before every run (posix_fadvise, these files only), so that all read
# from the disk.
# The tool is taken from VIDEODVD_TOOL (default build-bench/tools/videodvd);
# VIDEODVD_BASELINE names a second build of the tool whose two verify rows are
# timed in the same rounds (a before/after comparison).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:?usage: $0 WORK_DIR [MINUTES] [RUNS]}"
minutes="${2:-45}"
runs="${3:-5}"
tool="${VIDEODVD_TOOL:-$root/build-bench/tools/videodvd}"
[ -x "$tool" ] || { echo "no tool at $tool: build it (see the README's Benchmarks)" >&2; exit 1; }
baseline="${VIDEODVD_BASELINE:-}"
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no tool at $baseline" >&2; exit 1; }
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
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
folder_files=()
while IFS= read -r -d '' file; do folder_files+=("$file"); done < <(find "$folder" -type f -print0 | sort -z)
folder_bytes=$(cat "${folder_files[@]}" | wc -c)
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
evict() {
  python3 -c 'import os, sys
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)' "$image" "${folder_files[@]}"
}
warm() { cat "$image" "${folder_files[@]}" >/dev/null; }

names=()
commands=()
add() { names+=("$1"); commands+=("$2"); }
add '`videodvd verify IMAGE`' '"$tool" verify "$image" --json >"$out/verify.json"'
add '`videodvd verify IMAGE --against FOLDER`' \
  '"$tool" verify "$image" --against "$folder" --json >"$out/verify-against.json"'
if [ -n "$baseline" ]; then
  add 'baseline `verify IMAGE`' '"$baseline" verify "$image" --json >/dev/null'
  add 'baseline `verify IMAGE --against FOLDER`' '"$baseline" verify "$image" --against "$folder" --json >/dev/null'
fi
add '`cat IMAGE > /dev/null`' 'cat "$image" >/dev/null'
add '`cat IMAGE FOLDER/*/* > /dev/null`' 'cat "$image" "${folder_files[@]}" >/dev/null'

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
[ "${COLD:-0}" = 1 ] || warm
declare -A times
for ((i = 0; i < runs; i++)); do
  for ((c = 0; c < ${#commands[@]}; c++)); do
    [ "${COLD:-0}" != 1 ] || evict
    start=$(now)
    eval "${commands[$c]}"
    times[$c]+="$(echo "$(now) - $start" | bc) "
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

field() { sed -n "s/.*\"$1\": \([0-9a-z]*\).*/\1/p" "$2" | head -1; }
echo "image: $bytes bytes ($(ls "$folder/VIDEO_TS" | tr '\n' ' ')); folder: $folder_bytes bytes"
echo "verify ok: $(field ok "$out/verify.json"); verify --against ok: $(field ok "$out/verify-against.json")"
echo "load average before: $load_before; after: $load_after ($(nproc) processors)"
echo "| contender | seconds (median of $runs$([ "${COLD:-0}" = 1 ] && echo ", these files dropped from the page cache")) | against \`cat IMAGE\` | bytes read |"
echo "|---|---|---|---|"
medians=()
for ((c = 0; c < ${#commands[@]}; c++)); do medians[$c]=$(printf '%s\n' ${times[$c]} | median); done
cat_index=$((${#commands[@]} - 2))
for ((c = 0; c < ${#commands[@]}; c++)); do
  case "${names[$c]}" in
    '`videodvd verify IMAGE`') read="$(field bytes_read "$out/verify.json")" ;;
    '`videodvd verify IMAGE --against FOLDER`')
      read="$(field bytes_read "$out/verify-against.json") + $folder_bytes" ;;
    '`cat IMAGE > /dev/null`') read="$bytes" ;;
    '`cat IMAGE FOLDER/*/* > /dev/null`') read="$bytes + $folder_bytes" ;;
    *) read="" ;;
  esac
  printf '| %s | %.3f | %.2f | %s |\n' "${names[$c]}" "${medians[$c]}" \
    "$(echo "${medians[$c]} / ${medians[$cat_index]}" | bc -l)" "$read"
done
