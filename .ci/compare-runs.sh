#!/usr/bin/env bash
# compare-runs.sh EXPECTED ACTUAL: the two kova working directories hold the
# same files with the same bytes, the run start times (banner and daily
# trailer) masked. Prints each difference; exit status 1 when there is one.
set -euo pipefail
expected=$1 actual=$2
mask() {
  LC_ALL=C sed -E -e 's/(KOVA v\.0722  )[ 0-9]{12}  [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2}/\1YYYY  MM  DD  hh:mm:ss/g' \
                  -e 's/(Y-M-D  )[ 0-9-]{15}/\1yyyyy mmmmm ddddd/g' "$1"
}
list() { (cd "$1" && LC_ALL=C find . -maxdepth 1 -type f ! -name '.*' -printf '%f\n' | LC_ALL=C sort); }
status=0
if ! diff <(list "$expected") <(list "$actual") >/dev/null; then
  echo "compare-runs: the file names differ (< $expected, > $actual):"
  diff <(list "$expected") <(list "$actual") || true
  status=1
fi
count=0
while IFS= read -r name; do
  [ -f "$actual/$name" ] || continue
  count=$((count + 1))
  if ! cmp -s <(mask "$expected/$name") <(mask "$actual/$name"); then
    echo "compare-runs: $name differs"; status=1
  fi
done < <(list "$expected")
[ "$status" = 0 ] && echo "compare-runs: $count files identical (run start times masked)"
exit "$status"
