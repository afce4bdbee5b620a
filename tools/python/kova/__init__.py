"""kova, the daily weather generator, from Python.

kova.run(directory) makes the runs of a working directory as `kova -C
directory` does, in this process, and returns each run's daily weather;
kova.read_daily(path) reads a .DLY file; kova.stats holds the kova-stats
commands. Results are xarray Datasets when xarray is installed, else dicts
of numpy arrays, or of array.array columns without numpy (see
docs/python.md).
"""

import operator
import os

from . import _kova
from .daily import read_daily

__all__ = ["KovaError", "run", "read_daily", "stats"]


class KovaError(RuntimeError):
    """A stop of kova or kova-stats: `message` is the line the program
    prints on standard error, `status` its exit status."""

    def __init__(self, message, status, output=""):
        super().__init__(message)
        self.message = message
        self.status = status
        self.output = output

    def __str__(self):
        return f"{self.message} (status {self.status})"


def _stop_message(program, err):
    """The line that stopped the program: the last one in its own form
    ("kova: ..."), since warnings before it and the usage line after a
    command-line error take the same stream."""
    lines = [line for line in err.splitlines() if line.strip()]
    own = [line for line in lines if line.startswith(program + ": ")]
    if own:
        return own[-1]
    return lines[-1] if lines else f"{program}: stopped without a message"


def _run_names(console):
    """The runs in the order made, one per output file: the console's
    `  ASTN    NAME` lines (two run records of one name write one file)."""
    names = []
    for line in console.splitlines():
        if line.startswith("  ASTN"):
            name = line[6:].strip()
            if name and name not in names:
                names.append(name)
    return names


def run(directory=".", realization=None, as_dataset=None):
    """Runs the working directory `directory` as `kova -C directory`: every
    run of its KOVARUN.DAT, the .OUT, .DLY and .ERR files written there as
    usual. Returns {run name: daily weather} in run order, each as
    read_daily gives it. `realization` K is `kova --realization K`. Raises
    KovaError with kova's message and exit status when kova stops. The GIL
    is released while kova runs, so threads can run directories in
    parallel; the interpreter's working directory does not change."""
    directory = os.fspath(directory)
    arguments = ["-C", directory]
    if realization is not None:
        arguments += ["--realization", str(operator.index(realization))]
    status, out, err = _kova.run_kova(arguments)
    if status != 0:
        raise KovaError(_stop_message("kova", err), status, out)
    return {name: read_daily(os.path.join(directory, name + ".DLY"), as_dataset=as_dataset)
            for name in _run_names(out)}


from . import stats  # noqa: E402  (stats uses KovaError)
