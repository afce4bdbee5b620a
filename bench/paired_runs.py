#!/usr/bin/env python3
"""Times whole kova processes in turn and prints their ratios round by round.

usage: paired_runs.py [-n ROUNDS] NAME=DIR=PROGRAM [ARG ...] [-- NAME=DIR=PROGRAM ...]

Each program runs in its own working directory DIR (a copy per program, so
that none reads what another wrote), its standard output thrown away. A
round runs every program once, in the order given; one round is run first
and not counted. Times are the process's own: wall (from start to exit),
and cpu (user + system, from the kernel's accounting of the finished
process and its threads). For each program the medians are printed, and
the median, minimum and maximum of its ratio to the first program's times
in the same round, which holds when the machine's speed drifts between
rounds.
"""

import os
import statistics
import sys
import time


def run_once(directory, argv):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(directory)
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(null, 1)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"paired_runs: {' '.join(argv)} in {directory} failed (status {status})")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    words = sys.argv[1:]
    if not words or words[0] in ("-h", "--help"):
        print(__doc__.strip())
        sys.exit(0 if words else 2)
    rounds = 21
    if words[0] == "-n":
        if len(words) < 2 or not words[1].isdigit():
            sys.exit("paired_runs: -n needs a number of rounds")
        rounds = int(words[1])
        words = words[2:]
    groups, current = [], []
    for word in words + ["--"]:
        if word == "--":
            if current:
                groups.append(current)
            current = []
        else:
            current.append(word)
    programs = []
    for given in groups:
        parts = given[0].split("=", 2)
        if len(parts) != 3:
            sys.exit(f"paired_runs: '{given[0]}' is not NAME=DIR=PROGRAM")
        programs.append((parts[0], parts[1], [os.path.abspath(parts[2])] + given[1:]))
    if len(programs) < 2 or rounds < 1:
        sys.exit("paired_runs: give at least two programs and one round")

    times = {name: [] for name, _, _ in programs}
    for round_number in range(rounds + 1):
        for name, directory, argv in programs:
            measured = run_once(directory, argv)
            if round_number > 0:
                times[name].append(measured)

    base = programs[0][0]
    print(f"{rounds} rounds; ratios to {base}, round by round")
    print(f"{'':14} {'wall s':>8} {'cpu s':>8}   {'wall ratio (min - max)':>24}   {'cpu ratio (min - max)':>24}")
    for name, _, _ in programs:
        walls = [w for w, _ in times[name]]
        cpus = [c for _, c in times[name]]
        wall_ratios = [a[0] / b[0] for a, b in zip(times[name], times[base])]
        cpu_ratios = [a[1] / b[1] for a, b in zip(times[name], times[base])]
        print(f"{name:14} {statistics.median(walls):8.4f} {statistics.median(cpus):8.4f}   "
              f"{statistics.median(wall_ratios):8.3f} ({min(wall_ratios):.3f} - {max(wall_ratios):.3f})   "
              f"{statistics.median(cpu_ratios):8.3f} ({min(cpu_ratios):.3f} - {max(cpu_ratios):.3f})")


if __name__ == "__main__":
    main()
