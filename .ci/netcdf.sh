#!/usr/bin/env bash
# The netCDF C library for `kova-stats export --netcdf` and its tests
# (Debian libnetcdf-dev; netcdf-bin brings ncdump for looking at the files).
set -euo pipefail
if [ ! -e /usr/include/netcdf.h ] || ! command -v ncdump >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get update -qq && apt-get install -y -qq libnetcdf-dev netcdf-bin
  else sudo apt-get update -qq && sudo apt-get install -y -qq libnetcdf-dev netcdf-bin; fi
fi
