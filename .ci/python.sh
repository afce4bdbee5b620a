#!/usr/bin/env bash
# What the Python module kova and its tests need (Debian packages): the
# development files and pybind11 to build it; pytest and NumPy to test it;
# xarray, pandas and cftime for the Dataset and DataFrame forms (the tests
# check the plain forms without them too); chromium for the test of
# `kova-stats compare --html` in a real browser.
set -euo pipefail
need=()
[ -e /usr/include/python3.11/Python.h ] || ls /usr/include/python3*/Python.h >/dev/null 2>&1 || need+=(python3-dev)
for module in numpy:python3-numpy pybind11:python3-pybind11 pytest:python3-pytest xarray:python3-xarray \
              pandas:python3-pandas cftime:python3-cftime; do
  /usr/bin/python3 -c "import ${module%%:*}" 2>/dev/null || need+=("${module#*:}")
done
[ -e /usr/share/cmake/pybind11/pybind11Config.cmake ] || [ -e /usr/lib/cmake/pybind11/pybind11Config.cmake ] || need+=(pybind11-dev)
command -v chromium >/dev/null || need+=(chromium)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then apt-get update -qq && apt-get install -y -qq "${need[@]}"
  else sudo apt-get update -qq && sudo apt-get install -y -qq "${need[@]}"; fi
fi
