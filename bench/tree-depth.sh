#!/usr/bin/env bash
# How the folder load grows with the depth of a tree: chains of 100, 200, 400
# and 800 folders (bench_tree make nested), each loaded by bench_tree run in
# interleaved rounds, and the exponent of the load time fitted over the depths
# (1: linear, 2: quadratic).
#
#   bench/tree-depth.sh WORK_DIR [ROUNDS]
#
# bench_tree is taken from BENCH_TREE (default build-bench/bench/bench_tree);
# BENCH_TREE_BASELINE names a second build whose rows are timed in the same
# rounds (a before/after comparison). Each row is the median over the rounds
# of bench_tree's best-of-5 load time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:?usage: $0 WORK_DIR [ROUNDS]}"
rounds="${2:-5}"
tool="${BENCH_TREE:-$root/build-bench/bench/bench_tree}"
baseline="${BENCH_TREE_BASELINE:-}"
[ -x "$tool" ] || { echo "no bench_tree at $tool: build it with -DVIDEODVD_BUILD_BENCH=ON" >&2; exit 1; }
depths=(100 200 400 800)
mkdir -p "$work"
for depth in "${depths[@]}"; do
  [ -d "$work/nested-$depth/EXTRAS" ] || "$tool" make nested "$work/nested-$depth" "$depth"
done
contenders=("$tool")
[ -z "$baseline" ] || contenders+=("$baseline")
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A times
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
for ((r = 0; r < rounds; r++)); do
  for depth in "${depths[@]}"; do
    for ((c = 0; c < ${#contenders[@]}; c++)); do
      seconds=$("${contenders[$c]}" run "$work/nested-$depth" 5 | sed -n 's/.*: load \([0-9.]*\) s.*/\1/p')
      times[$c,$depth]+="$seconds "
    done
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| bench_tree | $(printf 'depth %s | ' "${depths[@]}")fitted exponent |"
echo "|---|$(printf -- '---|%.0s' "${depths[@]}")---|"
for ((c = 0; c < ${#contenders[@]}; c++)); do
  row=""
  points=""
  for depth in "${depths[@]}"; do
    m=$(printf '%s\n' ${times[$c,$depth]} | median)
    row+="$(printf '%.2f ms | ' "$(echo "$m * 1000" | bc -l)")"
    points+="$depth $m\n"
  done
  exponent=$(printf "$points" | awk '{ x = log($1); y = log($2); sx += x; sy += y; sxx += x * x; sxy += x * y; n++ }
    END { printf "%.2f", (n * sxy - sx * sy) / (n * sxx - sx * sx) }')
  name=$([ "$c" = 0 ] && echo "$tool" || echo "baseline $baseline")
  echo "| \`${name##*/}\`$([ "$c" = 0 ] || echo " (baseline)") | $row$exponent |"
done
