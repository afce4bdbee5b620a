#!/usr/bin/env python3
"""Writes observed.csv, a multi-station CSV in the GHCN-Daily layout (mm and C),
from the daily outputs of the truth network: `kova -C truth --network NETWORK.DAT`
first. Python's standard library only."""
import csv, pathlib, sys

here = pathlib.Path(__file__).resolve().parent
truth = here / "truth"
runs = [line.split("'")[1] for line in (truth / "KOVARUN.DAT").read_text().splitlines() if "'" in line][:-1]
with open(here / "observed.csv", "w", newline="") as out:
    w = csv.writer(out, quoting=csv.QUOTE_ALL)
    w.writerow(["STATION", "NAME", "LATITUDE", "LONGITUDE", "ELEVATION", "DATE", "PRCP", "TMAX", "TMIN"])
    for k, run in enumerate(runs):
        for line in (truth / (run + ".DLY")).read_text().splitlines():
            if len(line) < 38:
                continue
            year, month, day = int(line[2:6]), int(line[6:10]), int(line[10:14])
            rad, tmax, tmin, prcp = (line[14 + 6 * i:20 + 6 * i].strip() for i in range(4))
            w.writerow(["EX" + run, "EXAMPLE " + run, "%.4f" % (45.0 + k * 20 / 111.195), "-93.0000", "250.0",
                        "%04d-%02d-%02d" % (year, month, day), prcp, tmax, tmin])
print("wrote", here / "observed.csv", file=sys.stderr)
