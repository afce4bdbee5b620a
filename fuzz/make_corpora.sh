#!/usr/bin/env bash
# Seed corpora for the fuzz targets, from the example stations and the
# golden-run inputs, and fuzz/seeds (a station model file with every group, run
# records naming realizations): make_corpora.sh OUT makes OUT/<target>/ for
# each target. Each seed is one selector byte (which layout, list kind or
# input file the target uses) followed by a real input file; the station
# model reader's seeds are the files alone.
set -euo pipefail
out=${1:?usage: make_corpora.sh OUT}
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out/fixed_column_reader" "$out/free_form_reader" "$out/station_model_reader" "$out/whole_program"

seed() {  # seed TARGET SELECTOR FILE
  local name
  name=$(printf '%s-%02d-%s' "$(basename "$(dirname "$3")")" "$2" "$(basename "$3")")
  { printf "\\x$(printf '%02x' "$2")"; head -c 8000 "$3"; } >"$out/$1/$name"
}

inputs=()
for dir in "$root"/examples/* "$root"/tests/golden/*/input "$root"/fuzz/seeds; do
  for f in "$dir"/*; do [ -f "$f" ] && inputs+=("$f"); done
done

for f in "${inputs[@]}"; do
  case "$(basename "$f")" in
    *.md|*.csv|*.txt) continue ;;
  esac
  # Every layout over every file: the fuzzer keeps what finds new paths.
  for layout in $(seq 0 12); do seed fixed_column_reader "$layout" "$f"; done
  case "$(basename "$f")" in
    KOVARUN.DAT) seed free_form_reader 0 "$f" ;;
    *.LST) seed free_form_reader 1 "$f"; seed free_form_reader 2 "$f" ;;
  esac
  # The whole program replaces the input of the same role in the example.
  case "$(basename "$f")" in
    KOVARUN.DAT) seed whole_program 0 "$f" ;;
    KOVAFILE.DAT) seed whole_program 1 "$f" ;;
    SITES.LST) seed whole_program 2 "$f" ;;
    STATS.LST) seed whole_program 3 "$f" ;;
    WIND.LST) seed whole_program 4 "$f" ;;
    *.SIT|SITE*.DAT) seed whole_program 5 "$f" ;;
    *.STA|STATS*.DAT) seed whole_program 6 "$f" ;;
    *.WND|WIND*.DAT) seed whole_program 7 "$f" ;;
    *.DLY) seed whole_program 8 "$f" ;;
    *.FIT) seed whole_program 9 "$f"
           cp "$f" "$out/station_model_reader/$(basename "$(dirname "$f")")-$(basename "$f")" ;;
  esac
  # The run options above the file selector: 10 the daily extra file, 30 and
  # a default MINSTD realization, 70 and a PCG32 one.
  case "$(basename "$f")" in
    KOVARUN.DAT) for options in 10 30 70; do seed whole_program "$options" "$f"; done ;;
    *.FIT) seed whole_program 79 "$f" ;;
  esac
done
echo "seed corpora in $out: $(ls "$out/fixed_column_reader" | wc -l) fixed-column," \
     "$(ls "$out/free_form_reader" | wc -l) free-form, $(ls "$out/station_model_reader" | wc -l) station model," \
     "$(ls "$out/whole_program" | wc -l) whole-program seeds"
