#!/usr/bin/env bash
# Sharded runs under GNU parallel: scripts/kova-parallel with 7 shards on the
# 40-run fixture gives exactly the files of one sequential kova run, and on
# the fixture with a station missing from its list it exits non-zero naming
# the failed shard; an ensemble of the example network, one realization a
# job, gives the files of the same realizations run one by one. Needs the
# built kova program.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
export KOVA=${KOVA:-$repo/build/release/app/kova}
[ -x "$KOVA" ] || { echo "parallel.sh: build kova first (no $KOVA)" >&2; exit 1; }
if ! command -v parallel >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends parallel >/dev/null
fi
echo "== sharded runs: GNU parallel, 7 shards =="
work=$(mktemp -d /tmp/kova-parallel-ci.XXXXXX)
trap 'rm -rf "$work"' EXIT
. .ci/sharded-fixtures.sh

copy_fixture sharded "$work/sequential"
(cd "$work/sequential" && "$KOVA" >"$work/sequential.console")
copy_fixture sharded "$work/parallel"
timeout 300 scripts/kova-parallel "$work/parallel" -j 7 --joblog "$work/joblog" >"$work/parallel.console"
.ci/compare-runs.sh "$work/sequential" "$work/parallel"
# Every run's console line, each once.
diff <(sort "$work/sequential.console") <(sort "$work/parallel.console")
[ "$(awk 'NR > 1 && $7 == 0' "$work/joblog" | wc -l)" = 7 ] || { echo "parallel.sh: not 7 shards with status 0" >&2; exit 1; }

# One run stops: kova-parallel exits 1 and names the shard holding it.
expect_one_failing_shard() {
  local dir=$1 message=$2 failing status
  failing=$("$KOVA" -C "$dir" --shards 3 --list | awk '$5 == "M06" { print $2 }')
  set +e
  timeout 300 scripts/kova-parallel "$dir" -j 3 >/dev/null 2>"$dir.err"
  status=$?
  set -e
  cat "$dir.err"
  [ "$status" = 1 ] || { echo "parallel.sh: kova-parallel exited $status, not 1, with a failing shard" >&2; return 1; }
  grep -Eq "^kova-parallel: shard $failing/3 failed with exit status [1-9]" "$dir.err" ||
    { echo "parallel.sh: shard $failing/3 was not named as failed" >&2; return 1; }
  [ "$(grep -c '^kova-parallel: shard .* failed' "$dir.err")" = 1 ] ||
    { echo "parallel.sh: another shard was named as failed" >&2; return 1; }
  grep -qF "$message" "$dir.err" || { echo "parallel.sh: no '$message'" >&2; return 1; }
  echo "parallel.sh: shard $failing/3 reported failed as it should"
}
broken_site_fixture "$work/broken"
expect_one_failing_shard "$work/broken" "kova: BROKEN.DAT, line 4: end of file"
copy_fixture sharded-missing "$work/missing"
expect_one_failing_shard "$work/missing" "kova: KOVARUN.DAT, line 6: site 9 is not in the site list SITES.LST"

# The run start times of a banner and the daily trailer masked, as
# compare-runs.sh masks them.
mask_times() {
  LC_ALL=C sed -E -e 's/(KOVA v\.0722  )[ 0-9]{12}  [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2}/\1YYYY  MM  DD  hh:mm:ss/g' \
                  -e 's/(Y-M-D  )[ 0-9-]{15}/\1yyyyy mmmmm ddddd/g' "$1"
}

# An ensemble of a network: realizations 1-4 side by side, each in its own
# working directory, give the files of the same realizations run one after
# another; the template directory holds an earlier run's outputs, which
# are not copied.
echo "== network ensemble: GNU parallel, 4 realizations =="
network=examples/network/built
mkdir -p "$work/ensemble"
cp "$network"/* "$work/ensemble/"
(cd "$work/ensemble" && "$KOVA" --network NETWORK.DAT --realization 9 --streams PCG32 >/dev/null)
for k in 1 2 3 4; do
  mkdir -p "$work/network-$k"
  cp "$network"/* "$work/network-$k/"
  (cd "$work/network-$k" && "$KOVA" --network NETWORK.DAT --realization "$k" --streams PCG32 >/dev/null)
done
timeout 300 scripts/kova-parallel "$work/ensemble" --network NETWORK.DAT --realizations 4 --streams PCG32 -j 4 \
  --joblog "$work/ensemble.joblog" >/dev/null
for k in 1 2 3 4; do .ci/compare-runs.sh "$work/network-$k" "$work/ensemble/realization-$k"; done
[ "$(awk 'NR > 1 && $7 == 0' "$work/ensemble.joblog" | wc -l)" = 4 ] ||
  { echo "parallel.sh: not 4 realizations with status 0" >&2; exit 1; }
# The realizations are the ones asked for, not one realization four times.
! cmp -s "$work/ensemble/realization-1/EXNORTH.DLY" "$work/ensemble/realization-2/EXNORTH.DLY" ||
  { echo "parallel.sh: realizations 1 and 2 gave the same days" >&2; exit 1; }

# A station that cannot be read stops every realization: kova-parallel
# exits 1 naming the realizations that failed.
printf 'TITLE\r\nTITLE\r\n' >"$work/ensemble/EXVALLEY.STA"
set +e
timeout 300 scripts/kova-parallel "$work/ensemble" --network NETWORK.DAT --realizations 2 -j 2 >/dev/null 2>"$work/ensemble.err"
status=$?
set -e
cat "$work/ensemble.err"
[ "$status" = 1 ] || { echo "parallel.sh: kova-parallel exited $status, not 1, with a failing realization" >&2; exit 1; }
grep -Eq '^kova-parallel: realization [12] failed with exit status 2$' "$work/ensemble.err" ||
  { echo "parallel.sh: no failed realization named" >&2; exit 1; }
grep -qF "kova: EXVALLEY.STA, line 3:" "$work/ensemble.err" || { echo "parallel.sh: no stop message" >&2; exit 1; }
# The realizations that stopped keep their earlier complete files, neither
# replaced by the run that stopped nor by the template's outputs (of
# realization 9) when the inputs were refreshed.
for k in 1 2; do
  for f in "$work/network-$k"/*.OUT "$work/network-$k"/*.DLY "$work/network-$k"/*.ERR; do
    cmp -s <(mask_times "$f") <(mask_times "$work/ensemble/realization-$k/${f##*/}") ||
      { echo "parallel.sh: realization $k's ${f##*/} changed" >&2; exit 1; }
  done
done
[ -z "$(find "$work/ensemble" -name '*.kova-tmp.*')" ] || { echo "parallel.sh: temporaries left" >&2; exit 1; }
echo "parallel.sh: the network ensemble is as sequential runs give it"
