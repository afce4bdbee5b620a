#!/usr/bin/env bash
# Slurm array job: one kova shard per array task.
#
#   sbatch --array=1-N kova-array.sbatch DIR
#
# Task K makes shard K of N of the runs in the kova working directory DIR
# (`kova -C DIR --shard K/N`); together the N tasks write the files one
# `kova` run in DIR writes. The kova program is $KOVA if set (sbatch passes
# the submitting shell's environment on), else `kova` on PATH. Submit from
# outside DIR, or give --output, so that Slurm's task logs do not land among
# the run's files.
#SBATCH --job-name=kova
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=kova-%A_%a.log
set -euo pipefail

dir=${1:?usage: sbatch --array=1-N kova-array.sbatch DIR}
: "${SLURM_ARRAY_TASK_ID:?not an array task: submit with sbatch --array=1-N}"
count=${SLURM_ARRAY_TASK_COUNT:?}
# Shard numbers are the task ids 1..N: an array that starts elsewhere or
# skips ids would leave shards unmade.
if [ "${SLURM_ARRAY_TASK_MIN:-1}" != 1 ] || [ "${SLURM_ARRAY_TASK_MAX:-$count}" != "$count" ]; then
  echo "kova-array: the array must be 1-N without steps (got ${SLURM_ARRAY_TASK_MIN}-${SLURM_ARRAY_TASK_MAX}, $count tasks)" >&2
  exit 2
fi
kova=${KOVA:-kova}
echo "kova-array: shard $SLURM_ARRAY_TASK_ID/$count of $dir on $(hostname)"
# One processor a task: the daily records are made on the program's own thread.
exec "$kova" -C "$dir" --shard "$SLURM_ARRAY_TASK_ID/$count" --one-thread </dev/null
