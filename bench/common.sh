# Helpers shared by the bench scripts that compare whole processes: sourced,
# not run. Needs bash 5 (EPOCHREALTIME) and GNU time at /usr/bin/time.

# Microseconds from an EPOCHREALTIME value ("1766530000.123456").
micros() { echo $((10#${1/[.,]/})); }

# median FILE: the median of the numbers in FILE, one a line.
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# fit FILE: the slope of log(value) on log(n) over the "n value" lines of
# FILE, that is the exponent k of value ~ n^k by least squares; "-" for fewer
# than two sizes.
fit() {
  awk '{ x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
       END { d = n * sxx - sx * sx; if (n < 2 || d == 0) print "-"; else printf "%.2f", (n * sxy - sx * sy) / d }' "$1"
}

# load_average: the 1, 5 and 15 minute load averages of the machine.
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# measure TIMES_FILE RSS_FILE COMMAND...: runs COMMAND (output thrown away)
# once, appending its wall time in microseconds to TIMES_FILE and its peak
# resident memory in KiB (GNU time's %M) to RSS_FILE. Fails when COMMAND does.
measure() {
  local times="$1" rss="$2" t0 t1 peak
  shift 2
  peak="$(mktemp)"
  t0=$EPOCHREALTIME
  /usr/bin/time -o "$peak" -f '%M' "$@" >/dev/null 2>&1 || { rm -f "$peak"; echo "failed: $*" >&2; return 1; }
  t1=$EPOCHREALTIME
  echo $(($(micros "$t1") - $(micros "$t0"))) >>"$times"
  tail -n 1 "$peak" >>"$rss"
  rm -f "$peak"
}

# copy_dvd FROM TO: TO holds VIDEO_TS (and AUDIO_TS, when FROM has it) of the DVD folder FROM.
copy_dvd() {
  mkdir -p "$2"
  cp -r "$1/VIDEO_TS" "$2/"
  if [ -d "$1/AUDIO_TS" ]; then cp -r "$1/AUDIO_TS" "$2/"; else mkdir -p "$2/AUDIO_TS"; fi
}

# make_colliding DVD OUT COUNT: OUT is the DVD folder DVD with a folder PHOTOS
# of COUNT files whose level 1 names collide: IMG_0001.jpg beside
# "IMG_0001 (1).jpg", and so on, as a camera's copies are named.
make_colliding() {
  local dvd="$1" out="$2" count="$3"
  [ -f "$out.stamp" ] && return 0
  rm -rf "$out"
  copy_dvd "$dvd" "$out"
  python3 - "$out/PHOTOS" "$count" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
for i in range(1, count // 2 + 1):
    for name in ("IMG_%04d.jpg" % i, "IMG_%04d (1).jpg" % i):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"p" * 200)
EOF
  echo "$count" >"$out.stamp"
}

# make_short_names DVD OUT COUNT: OUT is the DVD folder DVD with COUNT files
# of 200 bytes and 8.3 names (DATA/D0000/F0000000.TXT, 1000 to a folder).
make_short_names() {
  local dvd="$1" out="$2" count="$3"
  [ -f "$out.stamp" ] && return 0
  rm -rf "$out"
  copy_dvd "$dvd" "$out"
  python3 - "$out/DATA" "$count" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    sub = os.path.join(folder, "D%04d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(sub)
    with open(os.path.join(sub, "F%07d.TXT" % i), "wb") as f:
        f.write(b"x" * 200)
EOF
  echo "$count" >"$out.stamp"
}
