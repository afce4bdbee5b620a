#!/usr/bin/env bash
# Aggregate throughput of sharded runs: a run control file of 32 stations x
# 100 years (the Seattle example station under 32 run names, 36 525 days
# each) made in 1, 2, 4 and 8 shards, each in a fresh copy, three times (the
# median wall time counts), in two ways: the N `kova --shard K/N
# --one-thread` processes started directly and waited for, and
# scripts/kova-parallel (GNU parallel, whose own start-up is part of its
# time). Prints a Markdown table of wall time and simulated days per second.
# Not a test: the figures depend on the machine and its load.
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
  cp "$repo"/examples/seattle-uncalibrated/*.* "$1"/
  for i in $(seq -w 1 32); do printf "'S%s' 1 1 1\r\n" "$i"; done >"$1/KOVARUN.DAT"
  printf "'STOP' 0 0 0\r\n" >>"$1/KOVARUN.DAT"
}
make_dir "$work/template"
days=$("$KOVA" -C "$work/template" --shards 1 --list | awk 'NR > 1 { s += $4 } END { print s }')

direct() {
  local n=$1 k pids=()
  for k in $(seq 1 "$n"); do "$KOVA" -C "$work/run" --shard "$k/$n" --one-thread >/dev/null & pids+=($!); done
  for k in "${pids[@]}"; do wait "$k"; done
}
with_parallel() { scripts/kova-parallel "$work/run" -j "$1" >/dev/null; }

# Median wall time, in seconds, of three runs of "$1 N" in fresh copies.
median_time() {
  local times=() start end
  for _ in 1 2 3; do
    rm -rf "$work/run"
    make_dir "$work/run"
    start=$(date +%s.%N)
    "$1" "$2"
    end=$(date +%s.%N)
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 2p
}

echo "$(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| shards | started by | wall time, s | simulated days per second | × one shard |"
echo "|---:|---|---:|---:|---:|"
for way in direct with_parallel; do
  base=""
  label=$([ "$way" = direct ] && echo "the shell" || echo "kova-parallel")
  for n in "${counts[@]}"; do
    t=$(median_time "$way" "$n")
    rate=$(awk -v d="$days" -v t="$t" 'BEGIN { print d / t }')
    [ -n "$base" ] || base=$rate
    awk -v n="$n" -v w="$label" -v t="$t" -v r="$rate" -v b="$base" \
      'BEGIN { printf "| %d | %s | %.2f | %.0f | %.2f |\n", n, w, t, r, r / b }'
  done
done
echo
echo "$days simulated days in all; load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
