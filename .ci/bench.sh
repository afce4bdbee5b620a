#!/usr/bin/env bash
# Builds the benchmarks and the arithmetic-only program (bench preset) so
# they keep compiling; CI does not time them (see docs/performance.md).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -e /usr/include/benchmark/benchmark.h ]; then
  if [ "$(id -u)" -eq 0 ]; then apt-get update -qq && apt-get install -y -qq libbenchmark-dev
  else sudo apt-get update -qq && sudo apt-get install -y -qq libbenchmark-dev; fi
fi

cmake --preset bench
cmake --build --preset bench
