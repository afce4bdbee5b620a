"""The daily file of a run (.DLY) as arrays or as an xarray Dataset."""

import array
import datetime

from . import _kova

# The first and last days pandas' nanosecond timestamps hold; a series
# beyond them (a 300-year run from 2012 ends in 2311) gets cftime dates, as
# xarray gives such series itself.
_FIRST_TIMESTAMP = (1677, 9, 22)
_LAST_TIMESTAMP = (2262, 4, 11)


def _numpy():
    """numpy, or None where it is not installed: the plain form then holds
    array.array columns and a list of dates."""
    try:
        import numpy
    except ImportError:
        return None
    return numpy


class Values(array.array):
    """A column of the plain form without numpy: an array.array whose repr
    shows its ends, not 36500 numbers."""

    def __repr__(self):
        if len(self) <= 6:
            return f"Values({self.typecode!r}, {self.tolist()!r})"
        ends = ", ".join(repr(v) for v in self[:3]) + ", ..., " + ", ".join(repr(v) for v in self[-3:])
        return f"Values({self.typecode!r}, [{ends}], {len(self)} values)"


class Dates(list):
    """The dates of the plain form without numpy: datetime.date, and for a
    year past 9999, where Python's dates end, its ISO text ('10000-01-01');
    the repr shows the ends."""

    def __repr__(self):
        if len(self) <= 6:
            return f"Dates({list.__repr__(self)})"
        return f"Dates([{self[0]}, {self[1]}, {self[2]}, ..., {self[-3]}, {self[-2]}, {self[-1]}], {len(self)} days)"


def _is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


def _calendar(year, month, day):
    """'noleap' for a run with leap years ignored (no 29 February, but 28
    February followed by 1 March in a leap year), else 'standard'."""
    n = len(year)
    if any(month[i] == 2 and day[i] == 29 for i in range(n)):
        return "standard"
    for i in range(n - 1):
        if month[i] == 2 and day[i] == 28 and month[i + 1] == 3 and day[i + 1] == 1 and _is_leap(int(year[i])):
            return "noleap"
    return "standard"


def _column(raw, typecode, np):
    """A column of the compiled reader (the bytes of C ints or doubles) as a
    numpy array, or as Values without numpy."""
    if np is None:
        return Values(typecode, raw)
    return np.frombuffer(raw, dtype=np.intc if typecode == "i" else np.float64).copy()


def _plain(raw, np):
    year, month, day = (_column(raw[key], "i", np) for key in ("year", "month", "day"))
    if np is None:
        dates = Dates(datetime.date(y, m, d) if y <= datetime.MAXYEAR else f"{y:04d}-{m:02d}-{d:02d}"
                      for y, m, d in zip(year, month, day))
    else:
        dates = np.array([f"{y:04d}-{m:02d}-{d:02d}" for y, m, d in zip(year, month, day)], dtype="datetime64[D]")
    result = {"date": dates, "year": year, "month": month, "day": day}
    units = {}
    for name, variable in raw["variables"].items():
        result[name] = _column(variable["values"], "d", np)
        units[name] = variable["units"]
    result["units"] = units
    attributes = dict(raw["attributes"])
    attributes["calendar"] = _calendar(year, month, day)
    result["attributes"] = attributes
    return result


def _time_coordinate(plain, np):
    year, month, day = plain["year"], plain["month"], plain["day"]
    calendar = plain["attributes"]["calendar"]
    # As tuples: kova's years go past 9999, where Python's dates end.
    def date_at(k):
        return (int(year[k]), int(month[k]), int(day[k]))
    inside = len(year) == 0 or (
        date_at(0) >= _FIRST_TIMESTAMP and date_at(-1) <= _LAST_TIMESTAMP)
    if inside and calendar == "standard":
        return plain["date"].astype("datetime64[ns]")
    import cftime
    return np.array([cftime.datetime(int(y), int(m), int(d), calendar=calendar)
                     for y, m, d in zip(year, month, day)], dtype=object)


def _dataset(raw):
    import numpy as np
    import xarray
    plain = _plain(raw, np)
    variables = {name: ("time", plain[name], {key: variable[key] for key in
                                                ("units", "standard_name", "long_name", "cell_methods")})
                 for name, variable in raw["variables"].items()}
    return xarray.Dataset(variables, coords={"time": _time_coordinate(plain, np)}, attrs=plain["attributes"])


def _xarray_installed():
    try:
        import xarray  # noqa: F401
    except ImportError:
        return False
    return True


def read_daily(path, as_dataset=None):
    """Reads a kova .DLY file. Values are the numbers the file shows, to its
    decimals (NaN where kova wrote asterisks, a value too wide for its
    field), the station (name, latitude, longitude, elevation) is the one of
    the trailer on 15 January of the first year, or of the run's site file.

    as_dataset: True gives an xarray Dataset (dimension time, one variable
    per column with units, standard_name, long_name, cell_methods; station
    attributes), False a dict of numpy arrays ('date' as datetime64[D],
    'year', 'month', 'day', one array per variable, 'units', 'attributes';
    without numpy array.array columns and a list of datetime.date), None
    the Dataset when xarray is installed. Raises ValueError naming the
    file and line for a record that cannot be read."""
    raw = _kova.read_daily(str(path))
    if as_dataset is None:
        as_dataset = _xarray_installed()
    return _dataset(raw) if as_dataset else _plain(raw, _numpy())
