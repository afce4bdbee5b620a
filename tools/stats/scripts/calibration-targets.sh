#!/usr/bin/env bash
# Checks a `kova-stats compare` CSV against the calibration targets:
# annual wet days and precipitation within 3%, each month's within 8%,
# whole-year mean dry- and wet-spell lengths within 10%, monthly mean
# temperatures within 1 C (and, given the CSV of an uncalibrated run, a
# largest and a mean monthly error no larger than that run's; months worse
# than it by more than 0.1 C are listed).
#   usage: calibration-targets.sh CALIBRATED.csv [UNCALIBRATED.csv]
# Prints one line per target and "all targets met" or the number missed;
# exit status 0 when all are met, 1 otherwise.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 CALIBRATED.csv [UNCALIBRATED.csv]" >&2; exit 2; }
awk -F, -v before="${2:-}" '
  function rel(o, g) { return o > 0 ? 100 * (g - o) / o : 0 }
  function abs(x) { return x < 0 ? -x : x }
  BEGIN {
    if (before != "")
      while ((getline line < before) > 0) {
        split(line, f, ",")
        if (f[1] == "monthly" && (f[2] == "TMX" || f[2] == "TMN") && f[3] != "YR") {
          old[f[2] "," f[3]] = abs(f[6])
          oldSum += abs(f[6]); oldCount++
          if (abs(f[6]) > oldWorst) oldWorst = abs(f[6])
        }
      }
  }
  $1 == "monthly" && ($2 == "DAYP" || $2 == "PRCP") {
    r = rel($4, $5)
    if ($3 == "YR") { annual[$2] = r } else if (abs(r) > abs(worst[$2])) { worst[$2] = r; worstMonth[$2] = $3 }
  }
  $1 == "monthly" && ($2 == "TMX" || $2 == "TMN") && $3 != "YR" {
    d = abs($6)
    if (d > temperature) { temperature = d; temperatureAt = $2 " " $3 }
    sum += d; count++
    if (($2 "," $3) in old && d > old[$2 "," $3] + 0.1) { worse++; worseAt = worseAt " " $2 "-" $3 }
  }
  $1 == "spells" && $3 == "YR" && ($2 == "dry_mean" || $2 == "wet_mean") { spell[$2] = rel($4, $5) }
  function check(what, value, limit, unit) {
    ok = abs(value) <= limit
    printf "%-44s %+7.2f%s  (limit %s%s)  %s\n", what, value, unit, limit, unit, ok ? "met" : "MISSED"
    if (!ok) missed++
  }
  END {
    check("annual wet days", annual["DAYP"], 3, "%")
    check("annual precipitation", annual["PRCP"], 3, "%")
    check("wet days, worst month (" worstMonth["DAYP"] ")", worst["DAYP"], 8, "%")
    check("precipitation, worst month (" worstMonth["PRCP"] ")", worst["PRCP"], 8, "%")
    check("mean dry spell, whole series", spell["dry_mean"], 10, "%")
    check("mean wet spell, whole series", spell["wet_mean"], 10, "%")
    check("monthly mean temperature, worst (" temperatureAt ")", temperature, 1, " C")
    if (before != "") {
      ok = temperature <= oldWorst && sum / count <= oldSum / oldCount
      printf "%-44s %.2f C, mean %.2f C (uncalibrated %.2f C, mean %.2f C)  %s\n",
             "temperature error, worst month and mean", temperature, sum / count, oldWorst, oldSum / oldCount,
             ok ? "met" : "MISSED"
      if (!ok) missed++
      printf "%-44s %d%s\n", "months worse than uncalibrated by > 0.1 C", worse, worse ? ":" worseAt : ""
    }
    if (missed) { printf "%d targets missed\n", missed; exit 1 }
    print "all targets met"
  }' "$1"
