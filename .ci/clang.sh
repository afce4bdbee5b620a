#!/usr/bin/env bash
# The test command once more with clang++, so the code and its warnings stay
# clean with both compilers. Installs clang when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq && $sudo apt-get install -y -qq clang
fi
cmake --workflow --preset test-clang
