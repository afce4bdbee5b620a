#!/usr/bin/env bash
# Slurm array job: one kova shard per array task.
#
#   sbatch --array=1-N kova-array.sbatch DIR
#
# Task K makes shard K of N of the runs in the kova working directory DIR
# (`kova -C DIR --shard K/N`); together the N tasks write the files one
# `kova` run in DIR writes.
#
#   sbatch --array=1-R kova-array.sbatch DIR --network FILE [--streams FAMILY]
#
# An ensemble of the network FILE (a name in DIR, or an absolute one): task
# K makes realization K of the whole network in a working directory of its
# own, DIR/realization-K, made or refreshed with a copy of DIR's files (not
# the stations' outputs), as `kova-parallel --network` does. Any array ids
# will do (--array=7 makes realization 7 again).
#
# The kova program is $KOVA if set (sbatch passes the submitting shell's
# environment on), else `kova` on PATH. Submit from outside DIR, or give
# --output, so that Slurm's task logs do not land among the run's files.
#SBATCH --job-name=kova
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=kova-%A_%a.log
set -euo pipefail

usage="usage: sbatch --array=1-N kova-array.sbatch DIR [--network FILE [--streams FAMILY]]"
dir=${1:?$usage}
shift
network="" streams=""
while [ $# -gt 0 ]; do
  case "$1" in
    --network) [ $# -ge 2 ] || { echo "kova-array: --network needs a value FILE" >&2; exit 2; }; network=$2; shift 2 ;;
    --streams) [ $# -ge 2 ] || { echo "kova-array: --streams needs a value FAMILY" >&2; exit 2; }; streams=$2; shift 2 ;;
    *) echo "kova-array: unexpected argument '$1'; $usage" >&2; exit 2 ;;
  esac
done
: "${SLURM_ARRAY_TASK_ID:?not an array task: submit with sbatch --array=1-N}"
count=${SLURM_ARRAY_TASK_COUNT:?}
kova=${KOVA:-kova}

if [ -n "$network" ]; then
  k=$SLURM_ARRAY_TASK_ID
  case "$network" in /*) network_path=$network ;; *) network_path=$dir/$network ;; esac
  [ -f "$network_path" ] || { echo "kova-array: no network file '$network_path'" >&2; exit 2; }
  target=$dir/realization-$k
  # DIR's files but the stations' outputs, temporaries and hidden files;
  # copies, not links: an output name that is a link would replace the
  # file it points to.
  declare -A outputs=()
  for name in $(awk '{ sub(/#.*/, "") } toupper($1) == "STATION" { print $2 }' "$network_path"); do
    for suffix in OUT DLY ERR XDY; do outputs[$name.$suffix]=1; done
  done
  mkdir -p "$target"
  for name in "$dir"/*; do
    base=${name##*/}
    [ -f "$name" ] || continue
    [ -z "${outputs[$base]:-}" ] || continue
    case "$base" in *.kova-tmp.*) continue ;; esac
    cp -p "$name" "$target/$base"
  done
  stream_option=()
  [ -z "$streams" ] || stream_option=(--streams "$streams")
  echo "kova-array: realization $k of network $network in $target on $(hostname)"
  exec "$kova" -C "$target" --network "$network" --realization "$k" "${stream_option[@]}" --one-thread </dev/null
fi

[ -z "$streams" ] || { echo "kova-array: --streams goes with --network" >&2; exit 2; }
# Shard numbers are the task ids 1..N: an array that starts elsewhere or
# skips ids would leave shards unmade.
if [ "${SLURM_ARRAY_TASK_MIN:-1}" != 1 ] || [ "${SLURM_ARRAY_TASK_MAX:-$count}" != "$count" ]; then
  echo "kova-array: the array must be 1-N without steps (got ${SLURM_ARRAY_TASK_MIN}-${SLURM_ARRAY_TASK_MAX}, $count tasks)" >&2
  exit 2
fi
echo "kova-array: shard $SLURM_ARRAY_TASK_ID/$count of $dir on $(hostname)"
# One processor a task: the daily records are made on the program's own thread.
exec "$kova" -C "$dir" --shard "$SLURM_ARRAY_TASK_ID/$count" --one-thread </dev/null
