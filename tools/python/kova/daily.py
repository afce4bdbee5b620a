"""The daily file of a run (.DLY) as arrays or as an xarray Dataset."""

import numpy as np

from . import _kova

# The first and last days pandas' nanosecond timestamps hold; a series
# beyond them (a 300-year run from 2012 ends in 2311) gets cftime dates, as
# xarray gives such series itself.
_FIRST_TIMESTAMP = (1677, 9, 22)
_LAST_TIMESTAMP = (2262, 4, 11)


def _is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


def _calendar(year, month, day):
    """'noleap' for a run with leap years ignored (no 29 February, but 28
    February followed by 1 March in a leap year), else 'standard'."""
    if np.any((month == 2) & (day == 29)):
        return "standard"
    skips = np.flatnonzero((month[:-1] == 2) & (day[:-1] == 28) & (month[1:] == 3) & (day[1:] == 1))
    if any(_is_leap(int(year[i])) for i in skips):
        return "noleap"
    return "standard"


def _plain(raw):
    year, month, day = raw["year"], raw["month"], raw["day"]
    dates = np.array([f"{y:04d}-{m:02d}-{d:02d}" for y, m, d in zip(year, month, day)], dtype="datetime64[D]")
    result = {"date": dates, "year": year, "month": month, "day": day}
    units = {}
    for name, variable in raw["variables"].items():
        result[name] = variable["values"]
        units[name] = variable["units"]
    result["units"] = units
    attributes = dict(raw["attributes"])
    attributes["calendar"] = _calendar(year, month, day)
    result["attributes"] = attributes
    return result


def _time_coordinate(plain):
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
    import xarray
    plain = _plain(raw)
    variables = {name: ("time", variable["values"], {key: variable[key] for key in
                                                       ("units", "standard_name", "long_name", "cell_methods")})
                 for name, variable in raw["variables"].items()}
    return xarray.Dataset(variables, coords={"time": _time_coordinate(plain)}, attrs=plain["attributes"])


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
    'year', 'month', 'day', one array per variable, 'units', 'attributes'),
    None the Dataset when xarray is installed. Raises ValueError naming the
    file and line for a record that cannot be read."""
    raw = _kova.read_daily(str(path))
    if as_dataset is None:
        as_dataset = _xarray_installed()
    return _dataset(raw) if as_dataset else _plain(raw)
