#!/usr/bin/env bash
# Install and package: `cmake --install` into a scratch prefix, then the
# .deb and .tar.gz from CPack; the .deb is installed with dpkg, its programs
# are run from the system path, and it is removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
command -v dpkg-shlibdeps >/dev/null || { $sudo apt-get update -qq && $sudo apt-get install -y -qq dpkg-dev; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --preset example >/dev/null
python_module=; [ -d build/example/tools/python ] && python_module=kova_python
cmake --build build/example --target kova kova-stats $python_module -j4

cmake --install build/example --prefix "$scratch/prefix"
for f in bin/kova bin/kova-stats bin/kova-parallel bin/kova-calibration-targets share/doc/kova/README.md \
         share/kova/examples/seattle/KOVARUN.DAT share/kova/examples/seattle-uncalibrated/KOVARUN.DAT; do
  [ -e "$scratch/prefix/$f" ] || { echo "package.sh: cmake --install did not install $f" >&2; exit 1; }
done
cp -r "$scratch/prefix/share/kova/examples/minimal" "$scratch/run"
"$scratch/prefix/bin/kova" -C "$scratch/run" >/dev/null
[ -s "$scratch/run/FARM1.DLY" ] || { echo "package.sh: the installed kova did not run the example" >&2; exit 1; }
if [ -n "$python_module" ]; then
  site=$(ls -d "$scratch"/prefix/lib/python3*/site-packages)
  PYTHONPATH=$site /usr/bin/python3 -c "import kova, sys; r = kova.run(sys.argv[1]); assert len(r['FARM1']['time']) > 0" "$scratch/run"
fi

(cd build/example && cpack -G "DEB;TGZ")
deb=$(ls build/example/kova_*.deb)
ls build/example/kova-*.tar.gz >/dev/null
$sudo dpkg -i "$deb"
trap 'if dpkg -s kova >/dev/null 2>&1; then $sudo dpkg -r kova >/dev/null; fi; rm -rf "$scratch"' EXIT
[ "$(command -v kova)" = /usr/bin/kova ] || { echo "package.sh: kova is not on the path from the package" >&2; exit 1; }
kova --version
kova-stats --help >/dev/null
mkdir "$scratch/empty"
(cd "$scratch/empty" && kova --help >/dev/null)
[ -z "$(ls -A "$scratch/empty")" ] || { echo "package.sh: kova --help created files" >&2; exit 1; }
if [ -n "$python_module" ]; then
  cp -r /usr/share/kova/examples/minimal "$scratch/deb-run"
  (cd "$scratch/empty" && /usr/bin/python3 -c "import kova, sys; print('kova module from', kova.__file__, sorted(kova.run(sys.argv[1])))" "$scratch/deb-run")
fi
$sudo dpkg -r kova
echo "package.sh: installed, packaged, ran from the .deb, removed"
