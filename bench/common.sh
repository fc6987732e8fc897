# Helpers shared by the bench scripts that compare whole processes: sourced,
# not run. Needs bash 5 (EPOCHREALTIME) and GNU time at /usr/bin/time.

# Microseconds from an EPOCHREALTIME value ("1766530000.123456").
micros() { echo $((10#${1/[.,]/})); }

# median FILE: the median of the numbers in FILE, one a line.
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# start_bench RUNS USAGE ARGS...: the start of a script whose arguments are
# "[--runs N] TOOL CACHE_DIR DVD_FOLDER ..." (USAGE): sets runs (RUNS unless
# --runs gives it), tool, cache, dvd and the array rest (the arguments after
# DVD_FOLDER); exits 3 when genisoimage, python3, GNU time or bash 5's
# EPOCHREALTIME is missing, and 2 (with USAGE for too few arguments) when
# TOOL is no executable or DVD_FOLDER holds no VIDEO_TS; makes CACHE_DIR.
start_bench() {
  runs="$1"
  local usage="$2"
  shift 2
  if [ "${1:-}" = "--runs" ]; then runs="$2"; shift 2; fi
  if [ $# -lt 3 ]; then
    echo "usage: $0 $usage" >&2
    exit 2
  fi
  tool="$1"
  cache="$2"
  dvd="$3"
  shift 3
  rest=("$@")
  local needed
  for needed in genisoimage python3 /usr/bin/time; do
    command -v "$needed" >/dev/null 2>&1 || { echo "$needed not found" >&2; exit 3; }
  done
  [ -x "$tool" ] || { echo "$tool is not an executable" >&2; exit 2; }
  [ -d "$dvd/VIDEO_TS" ] || { echo "$dvd holds no VIDEO_TS" >&2; exit 2; }
  [ -n "${EPOCHREALTIME:-}" ] || { echo "this script needs bash 5 (EPOCHREALTIME)" >&2; exit 3; }
  mkdir -p "$cache"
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
