#!/usr/bin/env bash
# Sharded runs under GNU parallel: scripts/kova-parallel with 7 shards on the
# 40-run fixture gives exactly the files of one sequential kova run, and on
# the fixture with a station missing from its list it exits non-zero naming
# the failed shard. Needs the built kova program.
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
copy_fixture() { mkdir -p "$2" && cp "$repo/tests/fixtures/$1"/* "$2"/; }

copy_fixture sharded "$work/sequential"
(cd "$work/sequential" && "$KOVA" >"$work/sequential.console")
copy_fixture sharded "$work/parallel"
timeout 300 scripts/kova-parallel "$work/parallel" -j 7 --joblog "$work/joblog" >"$work/parallel.console"
.ci/compare-runs.sh "$work/sequential" "$work/parallel"
# Every run's console line, each once.
diff <(sort "$work/sequential.console") <(sort "$work/parallel.console")
[ "$(awk 'NR > 1 && $7 == 0' "$work/joblog" | wc -l)" = 7 ] || { echo "parallel.sh: not 7 shards with status 0" >&2; exit 1; }

copy_fixture sharded-missing "$work/missing"
failing=$("$KOVA" -C "$work/missing" --shards 3 --list | awk '$5 == "M06" { print $2 }')
set +e
timeout 300 scripts/kova-parallel "$work/missing" -j 3 >/dev/null 2>"$work/missing.err"
status=$?
set -e
cat "$work/missing.err"
[ "$status" = 1 ] || { echo "parallel.sh: kova-parallel exited $status, not 1, with a failing shard" >&2; exit 1; }
grep -Eq "^kova-parallel: shard $failing/3 failed with exit status [1-9]" "$work/missing.err" ||
  { echo "parallel.sh: shard $failing/3 was not named as failed" >&2; exit 1; }
echo "parallel.sh: shard $failing/3 reported failed as it should"
