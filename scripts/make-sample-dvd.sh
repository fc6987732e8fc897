#!/usr/bin/env bash
# Makes a small but real DVD-Video folder (OUT_DIR/VIDEO_TS) with ffmpeg and
# dvdauthor, for the tests, the tool and the image writer.
#
#   scripts/make-sample-dvd.sh [--reuse] OUT_DIR [variant]
#
# Variants:
#   pal-menu     (default) PAL, a video manager menu, two title sets with a menu
#                each, three titles, chapters
#   ntsc-menu    the same in NTSC
#   pal-nomenu   PAL, no menus at all (no VIDEO_TS.VOB, no VTS_nn_0.VOB), two
#                title sets, chapters
#   ntsc-nomenu  the same in NTSC
#   pal-jumppad  PAL, as pal-nomenu but authored with jump pads: the video
#                manager and each title set name a menu of commands only, and
#                there is no VIDEO_TS.VOB or VTS_nn_0.VOB
#   pal-vmgm-commands  PAL, as pal-nomenu but the video manager names a menu
#                of commands only (it jumps to title 1), without VIDEO_TS.VOB
#   pal-vtsm-commands  PAL, as pal-nomenu but each title set names a menu of
#                commands only (it jumps to title 1), without VTS_nn_0.VOB
#
# Each clip is a few seconds of test pattern and tone, so a folder takes a few
# seconds to make. OUT_DIR is replaced as a whole, and only once the new folder
# is complete; on failure OUT_DIR is left as it was and the tools' output is
# shown. With --reuse an OUT_DIR that an earlier run of the same variant
# completed is kept as it is. Runs for one OUT_DIR are serialised (a lock file
# beside it), so parallel test processes may all ask for the same folder.
# Needs ffmpeg and dvdauthor on PATH (exit status 3 when one is missing).
set -euo pipefail

reuse=0
if [ "${1:-}" = "--reuse" ]; then reuse=1; shift; fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 [--reuse] OUT_DIR [pal-menu|ntsc-menu|pal-nomenu|ntsc-nomenu|pal-jumppad|pal-vmgm-commands|pal-vtsm-commands]" >&2
  exit 2
fi
out_dir="$1"
variant="${2:-pal-menu}"

# menus: video (menus that play a clip), none, vmgm-commands or vtsm-commands
# (menus of commands only, which dvdauthor writes without their menu file).
jumppad=0
case "$variant" in
  pal-menu) standard=pal; menus=video ;;
  ntsc-menu) standard=ntsc; menus=video ;;
  pal-nomenu) standard=pal; menus=none ;;
  ntsc-nomenu) standard=ntsc; menus=none ;;
  pal-jumppad) standard=pal; menus=none; jumppad=1 ;;
  pal-vmgm-commands) standard=pal; menus=vmgm-commands ;;
  pal-vtsm-commands) standard=pal; menus=vtsm-commands ;;
  *) echo "unknown variant: $variant" >&2; exit 2 ;;
esac

for tool in ffmpeg dvdauthor; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found" >&2; exit 3; }
done

# The stamp lies beside the folder, not in it: everything inside OUT_DIR is
# part of the disc (a plan or an image would list it).
stamp="$out_dir.stamp"
mkdir -p "$(dirname "$out_dir")"
exec 9>"$out_dir.lock"
if command -v flock >/dev/null 2>&1; then flock 9; fi
if [ "$reuse" = 1 ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$variant" ]; then
  exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/videodvd-sample.XXXXXX")"
log="$work/log.txt"
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
fail() {
  echo "make-sample-dvd: $1" >&2
  cat "$log" >&2 || true
  exit 1
}

if [ "$standard" = pal ]; then size=720x576; rate=25; else size=720x480; rate=30000/1001; fi

# One MPEG-2 program stream per clip: test pattern (a different one per clip so
# the files differ) with a sine tone, cut to the DVD target of the standard.
clip() {
  local name="$1" seconds="$2" pattern="$3" freq="$4"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "$pattern=size=$size:rate=$rate:duration=$seconds" \
    -f lavfi -i "sine=frequency=$freq:sample_rate=48000:duration=$seconds" \
    -target "$standard-dvd" -aspect 4:3 -b:v 1500k -shortest "$work/$name.mpg" >>"$log" 2>&1 ||
    fail "ffmpeg could not make $name.mpg"
}

clip title1 4 testsrc 440
clip title2 3 smptebars 660
clip title3 2 testsrc2 880
if [ "$menus" = video ]; then
  clip menu 1 rgbtestsrc 330
fi

# Chapters every second, so each title has several parts of title.
vmgm=""
ts_menu=""
case "$menus" in
  video)
    vmgm='<vmgm><menus><video format="'$standard'"/><pgc entry="title"><vob file="menu.mpg"/><post>jump title 1;</post></pgc></menus></vmgm>'
    ts_menu='<menus><video format="'$standard'"/><pgc entry="root"><vob file="menu.mpg"/><post>jump title 1;</post></pgc></menus>'
    ;;
  vmgm-commands) vmgm='<vmgm><menus><pgc><pre>jump title 1;</pre></pgc></menus></vmgm>' ;;
  vtsm-commands)
    vmgm='<vmgm/>'
    ts_menu='<menus><pgc entry="root"><pre>jump title 1;</pre></pgc></menus>'
    ;;
  *) vmgm='<vmgm/>' ;;
esac
if [ "$jumppad" = 1 ]; then jumppad_attribute=yes; else jumppad_attribute=0; fi

cat >"$work/dvd.xml" <<EOF
<dvdauthor dest="$work/dvd" jumppad="$jumppad_attribute">
  $vmgm
  <titleset>
    $ts_menu
    <titles>
      <video format="$standard" aspect="4:3"/>
      <audio lang="en"/>
      <pgc><vob file="title1.mpg" chapters="0,0:01,0:02,0:03"/></pgc>
      <pgc><vob file="title2.mpg" chapters="0,0:01,0:02"/><post>call vmgm menu;</post></pgc>
    </titles>
  </titleset>
  <titleset>
    $ts_menu
    <titles>
      <video format="$standard" aspect="4:3"/>
      <audio lang="en"/>
      <pgc><vob file="title3.mpg" chapters="0,0:01"/><vob file="title1.mpg" chapters="0,0:02"/></pgc>
    </titles>
  </titleset>
</dvdauthor>
EOF
sed -i "s|file=\"\([a-z0-9]*\.mpg\)\"|file=\"$work/\1\"|g" "$work/dvd.xml"

VIDEO_FORMAT="$(echo "$standard" | tr a-z A-Z)" dvdauthor -x "$work/dvd.xml" >>"$log" 2>&1 || fail "dvdauthor failed"
[ -f "$work/dvd/VIDEO_TS/VIDEO_TS.IFO" ] || fail "dvdauthor made no VIDEO_TS.IFO"

# Replace OUT_DIR only once the new folder is complete.
partial="$(mktemp -d "$out_dir.partial.XXXXXX")"
mv "$work/dvd/VIDEO_TS" "$partial/VIDEO_TS"
mkdir -p "$partial/AUDIO_TS"
chmod 755 "$partial"
rm -f "$stamp"
rm -rf "$out_dir"
mv "$partial" "$out_dir"
echo "$variant" >"$stamp"
