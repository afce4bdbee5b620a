#!/usr/bin/env bash
# Sharded runs on a real Slurm, single node, no cgroups, no accounting.
#
# Starts munged (unless one already answers), slurmctld and slurmd with a
# configuration of their own in a temporary directory, submits
# examples/cluster/kova-array.sbatch as a 7-task array on the 40-run
# fixture and compares the files with one sequential kova run; then submits
# the fixture with a station missing from its list and checks that the
# failing task, and only it, is reported failed; then an ensemble of the
# example network as a 3-task array, one realization a task, against the
# same realizations run one by one. Stops only the daemons it
# started, by their pids, after the queue is empty. Needs root (the daemons
# run as root, munged as user munge) and the built kova program.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "slurm.sh: needs root (it starts munged and the Slurm daemons)" >&2; exit 1; }
repo=$(pwd)
kova=${KOVA:-$repo/build/release/app/kova}
[ -x "$kova" ] || { echo "slurm.sh: build kova first (no $kova)" >&2; exit 1; }
export KOVA=$kova
echo "== sharded runs: real Slurm, single node, no cgroups, no accounting =="

need=()
for p in slurmctld slurmd; do command -v "$p" >/dev/null || need+=("$p"); done
command -v sbatch >/dev/null || need+=(slurm-client)
command -v munged >/dev/null || need+=(munge)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d /tmp/kova-slurm.XXXXXX)
chmod 755 "$work"
started_munged=0 munged_pid="" ctld_pid="" slurmd_pid=""

queue_empty() { [ -z "$(timeout 5 squeue -h 2>/dev/null || echo busy)" ]; }
stop_daemons() {
  # An orphaned slurmstepd ignores SIGTERM: let the queue drain first.
  if [ -n "$ctld_pid" ]; then
    for _ in $(seq 1 60); do
      kill -0 "$ctld_pid" 2>/dev/null || break
      queue_empty && break
      sleep 1
    done
  fi
  for pid in $slurmd_pid $ctld_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $slurmd_pid $ctld_pid; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ "$started_munged" = 1 ] && [ -n "$munged_pid" ]; then kill "$munged_pid" 2>/dev/null || true; fi
}
on_exit() {
  status=$?
  stop_daemons
  if [ "$status" != 0 ]; then
    echo "slurm.sh: failed (status $status); daemon logs:" >&2
    for f in "$work"/slurmctld.log "$work"/slurmd.log "$work"/*.console; do
      [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; } >&2
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap on_exit EXIT
trap 'exit 143' TERM INT  # stopped from outside (timeout): still clean up

# munge, without systemd.
if timeout 10 bash -c 'munge -n | unmunge' >/dev/null 2>&1; then
  echo "slurm.sh: using the munged already running"
else
  if [ ! -s /etc/munge/munge.key ]; then
    mkdir -p /etc/munge
    if command -v mungekey >/dev/null; then mungekey --create --keyfile=/etc/munge/munge.key
    else dd if=/dev/urandom of=/etc/munge/munge.key bs=1024 count=1 status=none; fi
    chown munge:munge /etc/munge/munge.key
    chmod 400 /etc/munge/munge.key
  fi
  mkdir -p /run/munge /var/log/munge /var/lib/munge
  chown munge:munge /run/munge /var/log/munge /var/lib/munge
  chmod 755 /run/munge
  setpriv --reuid=munge --regid=munge --init-groups munged
  started_munged=1
  for _ in $(seq 1 50); do [ -s /run/munge/munged.pid ] && break; sleep 0.1; done
  munged_pid=$(cat /run/munge/munged.pid)
  timeout 10 bash -c 'munge -n | unmunge' >/dev/null
fi

# Two free ports for the controller and the node daemon.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
ctld_port=""
for _ in $(seq 1 50); do
  p=$((20000 + RANDOM % 20000))
  if port_free "$p" && port_free $((p + 1)); then ctld_port=$p; break; fi
done
[ -n "$ctld_port" ] || { echo "slurm.sh: no free ports" >&2; exit 1; }

host=$(hostname -s)
node=$(timeout 30 slurmd -C | head -n 1)
mkdir -p "$work/state" "$work/spool" "$work/logs"
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=kovaci
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$((ctld_port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
MailProg=/bin/true
ReturnToService=2
MinJobAge=600
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=ci Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.console" 2>&1 &
ctld_pid=$!
slurmd -D -f "$SLURM_CONF" >"$work/slurmd.console" 2>&1 &
slurmd_pid=$!
ready=0
for _ in $(seq 1 120); do
  if timeout 5 sinfo -h -o '%T' 2>/dev/null | grep -qE '^(idle|mixed)'; then ready=1; break; fi
  sleep 0.5
done
[ "$ready" = 1 ] || { echo "slurm.sh: the node did not come up" >&2; exit 1; }
echo "slurm.sh: node $host up: $(timeout 5 sinfo -h -o '%N %c CPUs %T')"

# Submits the array script on DIR with N tasks (and the script's further
# arguments); prints the job id once the job has left the queue.
run_array() {
  local dir=$1 tasks=$2 job
  shift 2
  job=$(cd "$work/logs" && timeout 30 sbatch --parsable --array=1-"$tasks" \
        --output="$work/logs/%A_%a.log" "$repo/examples/cluster/kova-array.sbatch" "$dir" "$@")
  job=${job%%;*}
  for _ in $(seq 1 600); do
    [ -z "$(timeout 10 squeue -h -j "$job" 2>/dev/null)" ] && { echo "$job"; return 0; }
    sleep 0.5
  done
  echo "slurm.sh: job $job still queued after 300 s" >&2
  timeout 10 squeue >&2 || true
  return 1
}
# "K STATE EXITCODE" for every task of the array job.
task_states() {
  timeout 10 scontrol -o show job "$1" |
    sed -nE 's/.*ArrayTaskId=([0-9]+) .*JobState=([A-Z_]+) .* ExitCode=([0-9]+:[0-9]+).*/\1 \2 \3/p' | sort -n
}

. .ci/sharded-fixtures.sh

# 1. The 40-run fixture as 7 array tasks, against one sequential run.
copy_fixture sharded "$work/sequential"
(cd "$work/sequential" && "$kova" >/dev/null)
copy_fixture sharded "$work/array"
job=$(run_array "$work/array" 7)
states=$(task_states "$job")
echo "$states" | sed 's/^/slurm.sh: task /'
[ "$(echo "$states" | wc -l)" = 7 ] || { echo "slurm.sh: expected 7 tasks" >&2; exit 1; }
if echo "$states" | grep -vq ' COMPLETED 0:0$'; then
  echo "slurm.sh: a task did not complete with exit code 0" >&2; exit 1
fi
.ci/compare-runs.sh "$work/sequential" "$work/array"

# 2. One run stops: the task holding it, and only that task, fails and
#    its log has the stop's message.
expect_one_failing_task() {
  local dir=$1 message=$2 failing job states task state code
  failing=$("$kova" -C "$dir" --shards 3 --list | awk '$5 == "M06" { print $2 }')
  job=$(run_array "$dir" 3)
  states=$(task_states "$job")
  echo "$states" | sed 's/^/slurm.sh: task /'
  [ "$(echo "$states" | wc -l)" = 3 ] || { echo "slurm.sh: expected 3 tasks" >&2; return 1; }
  while read -r task state code; do
    if [ "$task" = "$failing" ]; then
      [ "$state" = FAILED ] && [ "$code" != 0:0 ] ||
        { echo "slurm.sh: task $task should have failed, got $state $code" >&2; return 1; }
    else
      [ "$state" = COMPLETED ] && [ "$code" = 0:0 ] ||
        { echo "slurm.sh: task $task should have completed, got $state $code" >&2; return 1; }
    fi
  done <<<"$states"
  grep -qF "$message" "$work/logs/${job}_$failing.log" ||
    { echo "slurm.sh: the log of task $failing lacks '$message'" >&2; return 1; }
  echo "slurm.sh: task $failing failed as it should"
}
broken_site_fixture "$work/broken"
expect_one_failing_task "$work/broken" "kova: BROKEN.DAT, line 4: end of file"
copy_fixture sharded-missing "$work/missing"
expect_one_failing_task "$work/missing" "kova: KOVARUN.DAT, line 6: site 9 is not in the site list SITES.LST"

# 3. An ensemble of the example network: task K makes realization K in
#    DIR/realization-K, the files of that realization run on its own.
network=$repo/examples/network/built
mkdir -p "$work/ensemble"
cp "$network"/* "$work/ensemble/"
for k in 1 2 3; do
  mkdir -p "$work/network-$k"
  cp "$network"/* "$work/network-$k/"
  (cd "$work/network-$k" && "$kova" --network NETWORK.DAT --realization "$k" --streams PCG32 >/dev/null)
done
job=$(run_array "$work/ensemble" 3 --network NETWORK.DAT --streams PCG32)
states=$(task_states "$job")
echo "$states" | sed 's/^/slurm.sh: task /'
[ "$(echo "$states" | grep -c ' COMPLETED 0:0$')" = 3 ] ||
  { echo "slurm.sh: not 3 network tasks completed with exit code 0" >&2; exit 1; }
for k in 1 2 3; do .ci/compare-runs.sh "$work/network-$k" "$work/ensemble/realization-$k"; done

queue_empty && echo "slurm.sh: the queue is empty"
