"""The kova-stats commands, in this process, with keyword arguments.

Each keyword is the command-line option of the same name, '_' for '-':
years=300 is --years 300, no_calibrate=True is --no-calibrate; False and
None leave the option out. A failure raises kova.KovaError with
kova-stats's message and exit status.
"""

import csv
import math
import os
import tempfile

from . import _kova
from .daily import Values, _numpy


def _arguments(command, positional, options):
    arguments = [command] + [os.fspath(p) for p in positional]
    for key, value in options.items():
        option = "--" + key.replace("_", "-")
        if value is None or value is False:
            continue
        if value is True:
            arguments.append(option)
        elif isinstance(value, (list, tuple)):
            arguments += [option, ",".join(str(v) for v in value)]
        else:
            arguments += [option, os.fspath(value) if isinstance(value, os.PathLike) else str(value)]
    return arguments


def _call(command, positional, options):
    from . import KovaError, _stop_message
    status, out, err = _kova.run_stats(_arguments(command, positional, options))
    if status != 0:
        raise KovaError(_stop_message("kova-stats", err), status, out)
    return out, err


def _pandas():
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def _read_csv(path, numeric):
    """A CSV kova-stats wrote: a pandas DataFrame when pandas is installed,
    else a dict of columns: for the numeric ones numpy arrays of floats, or
    daily.Values without numpy, NaN where a field is empty; lists of the
    text for the others."""
    pandas = _pandas()
    if pandas is not None:
        return pandas.read_csv(path, keep_default_na=False, na_values=[""])
    np = _numpy()
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    table = {}
    for k, name in enumerate(header):
        column = [row[k] if k < len(row) else "" for row in body]
        if name in numeric:
            numbers = [float(v) if v != "" else math.nan for v in column]
            table[name] = np.array(numbers) if np is not None else Values("d", numbers)
        else:
            table[name] = np.array(column, dtype=object) if np is not None else column
    return table


def init(directory, **options):
    """kova-stats init DIRECTORY --observed FILE --name TEXT --latitude DEG
    --longitude DEG --elevation M --years N [...]: writes a working
    directory for kova. Returns {'directory', 'report' (what init printed),
    'warnings', 'files' (the directory's files)}."""
    out, err = _call("init", [directory], options)
    directory = os.fspath(directory)
    return {"directory": directory, "report": out, "warnings": err, "files": sorted(os.listdir(directory))}


_COMPARISON_NUMBERS = ("observed", "generated", "difference", "statistic", "p_value")


def compare(observed, generated, **options):
    """kova-stats compare OBSERVED GENERATED [csv=, svg=, report=, html=,
    ...]. Returns {'table': every table of the report as rows table,
    quantity, period, observed, generated, difference, statistic, p_value
    (a DataFrame with pandas), 'report': the text report, and 'csv',
    'svg', 'html': the files written (None for those not asked for)}. As
    on the command line, only the files asked for are written: without csv=
    the table is read from a temporary CSV that is removed."""
    asked = options.get("csv")
    if asked:
        csv_path = os.fspath(asked)
    else:
        handle, csv_path = tempfile.mkstemp(prefix="kova-compare-", suffix=".csv")
        os.close(handle)
        options = dict(options, csv=csv_path)
    try:
        out, err = _call("compare", [observed, generated], options)
        table = _read_csv(csv_path, _COMPARISON_NUMBERS)
    finally:
        if not asked:
            os.remove(csv_path)
    report_path = options.get("report")
    if report_path:
        with open(report_path) as f:
            report = f.read()
    else:
        report = out[:out.rfind("\nwrote ")] + "\n" if "\nwrote " in out else out
    html = options.get("html")
    svg = options.get("svg")
    return {"table": table, "report": report, "warnings": err, "csv": csv_path if asked else None,
            "svg": os.fspath(svg) if svg else None, "html": os.fspath(html) if html else None}


def export(*files, **options):
    """kova-stats export FILE.DLY... (csv= | netcdf= | swat= | apsim= |
    dssat=) [names=[...]]. Returns the CSV as a table (a DataFrame with
    pandas) for csv=, else the path of the file (the directory for swat=)
    written."""
    _call("export", files, options)
    if options.get("csv"):
        path = os.fspath(options["csv"])
        with open(path) as f:
            header = f.readline().strip().split(",")
        numeric = [name for name in header if name not in ("date", "station")]
        return _read_csv(path, numeric)
    written = next((options[k] for k in ("netcdf", "swat", "apsim", "dssat") if options.get(k)), None)
    return os.fspath(written) if written else None
