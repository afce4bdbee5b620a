#!/usr/bin/env bash
# A real full disk: kova on a 64 KiB tmpfs must end with status 1 and name
# the output that did not fit. Needs root to mount; skipped otherwise (the
# test suite covers the same with /dev/full and a file size limit).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then echo "tmpfs: skipped (not root)"; exit 0; fi
kova=build/release/app/kova
[ -x "$kova" ] || { echo "tmpfs: $kova not built" >&2; exit 1; }
dir=$(mktemp -d)
trap 'umount "$dir" 2>/dev/null || true; rmdir "$dir"' EXIT
if ! mount -t tmpfs -o size=64k tmpfs "$dir" 2>/dev/null; then echo "tmpfs: skipped (mount not allowed here)"; exit 0; fi
cp examples/seattle-uncalibrated/*.DAT examples/seattle-uncalibrated/*.LST examples/seattle-uncalibrated/SEATTLE.S* examples/seattle-uncalibrated/SEATTLE.WND "$dir"/
status=0
"$kova" -C "$dir" >/dev/null 2>"$dir.err" || status=$?
message=$(cat "$dir.err"); rm -f "$dir.err"
if [ "$status" -ne 1 ] || ! grep -q '^kova: SEATTLE\.[A-Z]*: cannot write: No space left on device$' <<<"$message"; then
  echo "tmpfs: expected status 1 and a message naming the output, got status $status: $message" >&2
  exit 1
fi
echo "tmpfs: full disk gives status 1: $message"
