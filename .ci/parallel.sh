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
