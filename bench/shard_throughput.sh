#!/usr/bin/env bash
# Aggregate throughput of sharded runs: a run control file of 32 stations x
# 100 years (the Seattle example station under 32 run names, 36 525 days
# each), made by scripts/kova-parallel with 1, 2, 4 and 8 shards, each in a
# fresh copy, three times; the median wall time counts. Prints a Markdown
# table of wall time and simulated days per second. Not a test: the figures
# depend on the machine and its load.
#
#   bench/shard_throughput.sh [SHARDS...]      (default: 1 2 4 8)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
export KOVA=${KOVA:-$repo/build/release/app/kova}
[ -x "$KOVA" ] || { echo "shard_throughput.sh: build kova first (no $KOVA)" >&2; exit 1; }
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8)
work=$(mktemp -d /tmp/kova-shard-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

make_dir() {
  mkdir -p "$1"
  cp "$repo"/examples/seattle/*.* "$1"/
  for i in $(seq -w 1 32); do printf "'S%s' 1 1 1\r\n" "$i"; done >"$1/KOVARUN.DAT"
  printf "'STOP' 0 0 0\r\n" >>"$1/KOVARUN.DAT"
}
make_dir "$work/template"
days=$("$KOVA" -C "$work/template" --shards 1 --list | awk 'NR > 1 { s += $4 } END { print s }')

echo "$(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| shards | wall time, s | simulated days per second | × one shard |"
echo "|---:|---:|---:|---:|"
base=""
for n in "${counts[@]}"; do
  times=()
  for _ in 1 2 3; do
    rm -rf "$work/run"
    make_dir "$work/run"
    start=$(date +%s.%N)
    scripts/kova-parallel "$work/run" -j "$n" >/dev/null
    end=$(date +%s.%N)
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 2p)
  awk -v n="$n" -v d="$days" -v t="$median" -v b="${base:-0}" 'BEGIN {
    r = d / t
    printf "| %d | %.2f | %.0f | %s |\n", n, t, r, (b > 0 ? sprintf("%.2f", r / b) : "1.00")
  }'
  [ -n "$base" ] || base=$(awk -v d="$days" -v t="$median" 'BEGIN { print d / t }')
done
echo
echo "$days simulated days in all; load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
