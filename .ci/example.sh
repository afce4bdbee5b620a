#!/usr/bin/env bash
# The README's example command on a machine without GoogleTest (hidden from
# CMake here): it configures, says the tests are skipped, builds both
# programs and runs the example. The test command, asked for the same
# without GoogleTest, must stop at configure time instead.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT

cmake --preset example -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON | tee "$log"
grep -q "tests skipped: GoogleTest not found" "$log" || { echo "example.sh: no 'tests skipped' message" >&2; exit 1; }
cmake --build --preset example
for f in SEATTLE.OUT SEATTLE.DLY SEATTLE.ERR; do
  [ -s build/example/example-run/$f ] || { echo "example.sh: the example wrote no $f" >&2; exit 1; }
done
[ -x build/example/tools/stats/kova-stats ] || { echo "example.sh: kova-stats was not built" >&2; exit 1; }

rm -rf build/no-gtest
if cmake --preset release -B build/no-gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$log" 2>&1; then
  echo "example.sh: the test configuration succeeded without GoogleTest" >&2; exit 1
fi
grep -q "GoogleTest was not found" "$log" || { cat "$log" >&2; exit 1; }
rm -rf build/no-gtest
echo "example.sh: example runs without GoogleTest; the test configuration stops without it"
