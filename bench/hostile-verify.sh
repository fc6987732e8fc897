#!/usr/bin/env bash
# Times `videodvd verify` on hostile images of a few sizes, made by
# make_hostile_image (fuzz/HostileImages.h), with one or more builds of the
# tool, so that a build before a change and one after can be compared:
#
#   bench/hostile-verify.sh FOLDER WORK_DIR MAKE_HOSTILE_IMAGE VIDEODVD [VIDEODVD...]
#
# FOLDER is a DVD-Video folder (VIDEO_TS inside; scripts/make-sample-dvd.sh
# makes one). WORK_DIR receives the images: FOLDER's image written by the
# first VIDEODVD, that image with its path tables chained (5,000 to 40,000
# records), FOLDER's title set 1 information file cut into one-byte extents
# in front of a huge VOBU address map (16,384 to 163,840 extents, 100,000 to
# 2,700,000 entries), the same maps recorded whole (a clean disc), and file
# entries sharing one chain of allocation extent descriptors. Prints one line
# per image and build: the image's length, the seconds and the peak resident
# memory of `verify --json` (GNU time), and the bytes it says it read. A run
# that takes longer than TIMEOUT seconds (default 1200) is stopped and shown
# as such.
set -euo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 FOLDER WORK_DIR MAKE_HOSTILE_IMAGE VIDEODVD [VIDEODVD...]" >&2
  exit 2
fi
folder="$1"
work="$2"
generator="$3"
shift 3
tools=("$@")
timeout_seconds="${TIMEOUT:-1200}"
mkdir -p "$work"

# An image NAME made by the generator's arguments that follow, OUT standing for its path.
images=()
add() {
  local name="$1" out="$work/$1.iso"
  shift
  local args=("${@/#OUT/$out}")
  [ -f "$out" ] || "$generator" "${args[@]}" >/dev/null
  images+=("$name")
}
[ -f "$work/good.iso" ] || "${tools[0]}" image "$folder" -o "$work/good.iso" >/dev/null 2>&1
for records in 5000 10000 20000 40000; do
  add "chain-$records" path-table-chain "$work/good.iso" "$records" OUT
done
for size in 16384:100000 40960:675000 81920:1350000 163840:2700000; do
  add "fragmented-${size%%:*}" fragmented-ifo "$folder" OUT --one-byte-extents "${size%%:*}" --vobus "${size##*:}"
done
for entries in 337500 675000 1350000 2700000; do
  add "flat-$entries" fragmented-ifo "$folder" OUT --flat --vobus "$entries"
done
for files in 8 16 32 64; do
  add "shared-$files" shared-chain "$files" 1000 OUT
done

printf '%-18s %10s  %-44s %9s %10s %14s\n' image bytes build seconds "peak KB" "bytes read"
for image in "${images[@]}"; do
  bytes=$(stat -c %s "$work/$image.iso")
  for tool in "${tools[@]}"; do
    status=0
    timeout "$timeout_seconds" /usr/bin/time -f '%e %M' -o "$work/time" "$tool" verify --json "$work/$image.iso" \
      >"$work/verify.json" 2>/dev/null || status=$?
    if [ "$status" -eq 124 ]; then
      printf '%-18s %10s  %-44s %9s\n' "$image" "$bytes" "$tool" ">$timeout_seconds"
      continue
    fi
    read -r seconds peak < <(tail -n 1 "$work/time")
    read_bytes=$(grep -o '"bytes_read": [0-9]*' "$work/verify.json" | grep -o '[0-9]*$' || echo '?')
    printf '%-18s %10s  %-44s %9s %10s %14s\n' "$image" "$bytes" "$tool" "$seconds" "$peak" "$read_bytes"
  done
done
