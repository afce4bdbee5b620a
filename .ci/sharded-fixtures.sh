# Sourced by the sharded-run CI scripts: working copies of the fixtures.
# REQUIRES: $repo, the repository root.

# copy_fixture NAME DEST: a copy of tests/fixtures/NAME.
copy_fixture() { mkdir -p "$2" && cp "$repo/tests/fixtures/$1"/* "$2"/; }

# broken_site_fixture DEST: the fixture with a station missing from its
# list, whose run M06 names instead a site file that ends after its titles
# (bad input: "kova: BROKEN.DAT, line 4: end of file").
broken_site_fixture() {
  copy_fixture sharded-missing "$1"
  sed -i "s/^'M06' 9 1 1/'M06' 8 1 1/" "$1/KOVARUN.DAT"
  printf '8 BROKEN.DAT\r\n' >>"$1/SITES.LST"
  printf 'BROKEN SITE FILE\r\nIT ENDS AFTER\r\nITS TITLES\r\n' >"$1/BROKEN.DAT"
}
