#!/usr/bin/env bash
# The libFuzzer targets, each for a bounded time from seed corpora made of
# the example stations and the golden-run inputs. Any crash, sanitizer
# report, leak, hang (20 s on one input) or memory above 2 GB fails the run.
# KOVA_FUZZ_SECONDS sets the time per target (55 s by default); docs/fuzzing.md
# says how to run them for longer.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
     >/dev/null 2>&1; then
  sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq && $sudo apt-get install -y -qq clang
  # libFuzzer itself: the runtime package of the installed clang.
  version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    $sudo apt-get install -y -qq "libclang-rt-$version-dev"
fi

cmake --preset fuzz
cmake --build --preset fuzz
build=build/fuzz
bash fuzz/make_corpora.sh "$build/corpus"
seconds=${KOVA_FUZZ_SECONDS:-55}
mkdir -p "$build/artifacts"
for target in fixed_column_reader free_form_reader station_model_reader whole_program; do
  work="$build/work/$target"
  rm -rf "$work" && mkdir -p "$work"
  log="$build/fuzz-$target.log"
  echo "fuzz: $target for ${seconds} s"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
       -artifact_prefix="$build/artifacts/$target-" "$work" "$build/corpus/$target" >"$log" 2>&1; then
    tail -60 "$log"
    echo "fuzz: $target failed; the input is in $build/artifacts/" >&2
    exit 1
  fi
  grep -E "^Done [0-9]+ runs" "$log" || tail -1 "$log"
done
