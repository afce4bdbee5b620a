"""The Python module kova against the program: the golden runs' values,
stops with their status, both result forms, threads in parallel, and the
kova-stats commands."""

import datetime
import os
import shutil
import sys
import threading
import time

import numpy as np
import pytest

import kova

GOLDEN = os.environ["KOVA_GOLDEN_DIR"]
EXAMPLES = os.environ["KOVA_EXAMPLES_DIR"]
CASES = sorted(d for d in os.listdir(GOLDEN) if os.path.isdir(os.path.join(GOLDEN, d, "input")))

# The weather fields of a .DLY record: (variable, first column from 0).
FIELDS = [("radiation", 14), ("tmax", 20), ("tmin", 26), ("precipitation", 32),
          ("relative_humidity", 38), ("wind_speed", 44)]


def working_copy(source, tmp_path, name="run"):
    target = tmp_path / name
    shutil.copytree(source, target)
    return target


def expected_records(path):
    with open(path, newline="") as f:
        return [line.rstrip("\r\n") for line in f]


def field_text(value, record, column):
    """The value written as kova writes it in this record: one decimal in
    the trailer record of 15 January (humidity two), else two."""
    if np.isnan(value):
        return "******"
    decimals = 1 if len(record) > 50 and column != 38 else 2
    return f"{value:6.{decimals}f}"


@pytest.mark.parametrize("case", CASES)
def test_values_are_those_of_the_golden_daily_files(case, tmp_path):
    directory = working_copy(os.path.join(GOLDEN, case, "input"), tmp_path)
    runs = kova.run(directory, as_dataset=False)
    expected_names = sorted(f[:-4] for f in os.listdir(os.path.join(GOLDEN, case, "expected")) if f.endswith(".DLY"))
    assert sorted(runs) == expected_names
    for name, daily in runs.items():
        records = expected_records(os.path.join(GOLDEN, case, "expected", name + ".DLY"))
        assert len(daily["year"]) == len(records)
        for i, record in enumerate(records):
            assert (f"{daily['year'][i]:4d}{daily['month'][i]:4d}{daily['day'][i]:4d}") == record[2:14], record
            for variable, column in FIELDS:
                assert field_text(daily[variable][i], record, column) == record[column:column + 6], (name, i, variable)
        trailer = next((r for r in records if len(r) > 50), None)
        if trailer is not None:
            attributes = daily["attributes"]
            assert attributes["station"] == trailer[79:99].strip()
            assert f"{attributes['latitude']:7.2f}" == trailer[105:112]
            assert f"{attributes['longitude']:7.2f}" == trailer[119:126]
            assert f"{attributes['elevation']:7.1f}" == trailer[133:140]


def test_dataset_holds_the_same_values_units_and_station(tmp_path):
    directory = working_copy(os.path.join(GOLDEN, "cold-continental", "input"), tmp_path)
    plain = kova.run(directory, as_dataset=False)
    datasets = kova.run(directory, as_dataset=True)
    assert list(plain) == list(datasets) == ["COLD", "COLD2", "ALPINE"]
    for name, ds in datasets.items():
        p = plain[name]
        np.testing.assert_array_equal(ds["time"].values.astype("datetime64[D]"), p["date"])
        for variable, _ in FIELDS:
            np.testing.assert_array_equal(ds[variable].values, p[variable])
            assert ds[variable].attrs["units"] == p["units"][variable]
        assert ds.attrs["station"] == p["attributes"]["station"] == name
    assert datasets["COLD"]["tmax"].attrs["units"] == "degC"
    assert datasets["COLD"]["precipitation"].attrs["standard_name"] == "lwe_thickness_of_precipitation_amount"


def test_plain_form_when_xarray_is_missing(tmp_path, monkeypatch):
    directory = working_copy(os.path.join(GOLDEN, "narrow-langleys", "input"), tmp_path)
    monkeypatch.setitem(sys.modules, "xarray", None)  # import xarray now fails
    daily = kova.run(directory)["PLAINS"]
    assert isinstance(daily, dict)
    assert daily["date"].dtype == np.dtype("datetime64[D]")
    assert daily["attributes"]["calendar"] == "noleap"  # leap years ignored
    assert daily["units"]["radiation"] == "MJ m-2"


def test_plain_form_without_numpy_holds_the_same_values(tmp_path, monkeypatch):
    directory = working_copy(os.path.join(GOLDEN, "narrow-langleys", "input"), tmp_path)
    with_numpy = kova.run(directory, as_dataset=False)["PLAINS"]
    monkeypatch.setitem(sys.modules, "numpy", None)  # import numpy now fails
    monkeypatch.setitem(sys.modules, "xarray", None)
    daily = kova.run(directory)["PLAINS"]
    assert isinstance(daily["tmax"], kova.daily.Values) and daily["tmax"].typecode == "d"
    assert isinstance(daily["year"], kova.daily.Values) and daily["year"].typecode == "i"
    assert daily["date"][0] == datetime.date(int(with_numpy["year"][0]), int(with_numpy["month"][0]),
                                             int(with_numpy["day"][0]))
    assert [str(d) for d in daily["date"]] == [str(d) for d in with_numpy["date"]]
    for name in ["year", "month", "day"] + [variable for variable, _ in FIELDS]:
        assert len(daily[name]) == len(with_numpy[name])
        # NaN (asterisks) compares unequal to itself: compare as text.
        assert [repr(v) for v in daily[name]] == [repr(float(v) if name not in ("year", "month", "day") else int(v))
                                                  for v in with_numpy[name]], name
    assert daily["attributes"] == with_numpy["attributes"]
    assert daily["attributes"]["calendar"] == "noleap"
    shown = repr(daily["tmax"])
    assert shown.endswith(f"{len(daily['tmax'])} values)") and len(shown) < 120
    dly = tmp_path / "LONG.DLY"
    dly.write_bytes(b"  9999  12  31  1.00  5.00  1.00  0.00  0.50  2.00\r\n"
                    b"  ****   1   1  1.00  6.00  1.00  0.00  0.50  2.00\r\n")
    assert kova.read_daily(dly)["date"] == [datetime.date(9999, 12, 31), "10000-01-01"]


def test_read_daily_of_the_files_kova_wrote_equals_the_run_result(tmp_path):
    directory = working_copy(os.path.join(GOLDEN, "measured", "input"), tmp_path)
    runs = kova.run(directory, as_dataset=False)
    again = kova.read_daily(directory / "FARM.DLY", as_dataset=False)
    for variable, _ in FIELDS:
        np.testing.assert_array_equal(again[variable], runs["FARM"][variable])


def test_dates_past_pandas_range_are_cftime_dates(tmp_path):
    cftime = pytest.importorskip("cftime")
    pytest.importorskip("xarray")
    # A site file that starts in 2255: ten years reach 2264, past 2262-04-11.
    directory = working_copy(os.path.join(EXAMPLES, "seattle"), tmp_path)
    kova.stats.init(tmp_path / "late", observed=directory / "observed" / "seattle-weather.csv", name="LATE",
                    latitude=47.44, longitude=-122.31, elevation=113, years=10, begin_year=2255, run="LATE",
                    no_calibrate=True)
    ds = kova.run(tmp_path / "late")["LATE"]
    first, last = ds["time"].values[0], ds["time"].values[-1]
    assert isinstance(first, cftime.datetime)
    assert (first.year, first.month, first.day) == (2255, 1, 1)
    assert (last.year, last.month, last.day) == (2264, 12, 31)
    assert len(ds["time"]) == 3653


def test_years_after_9999_are_read_in_both_forms(tmp_path):
    # kova writes them as asterisks and the reader follows them on; Python's
    # own dates end at 9999.
    dly = tmp_path / "LONG.DLY"
    dly.write_bytes(b"  9999  12  31  1.00  5.00  1.00  0.00  0.50  2.00\r\n"
                    b"  ****   1   1  1.00  6.00  1.00  0.00  0.50  2.00\r\n")
    plain = kova.read_daily(dly, as_dataset=False)
    assert list(plain["year"]) == [9999, 10000]
    assert plain["date"][1] == np.datetime64("10000-01-01")
    cftime = pytest.importorskip("cftime")
    pytest.importorskip("xarray")
    last = kova.read_daily(dly)["time"].values[-1]
    assert isinstance(last, cftime.datetime) and (last.year, last.month, last.day) == (10000, 1, 1)


def unwritable_output(directory):
    os.mkdir(directory / "COLD.DLY")  # a directory where the daily file goes


def bad_run_record(directory):
    (directory / "KOVARUN.DAT").write_text("'COLD' x 1 1\r\n'STOP' 0 0 0\r\n")


def no_run_control_file(directory):
    os.remove(directory / "KOVARUN.DAT")


@pytest.mark.parametrize("damage, status, message", [
    (no_run_control_file, 2, "kova: KOVARUN.DAT"),
    (bad_run_record, 2, "kova: KOVARUN.DAT, line 1"),
    (unwritable_output, 1, "kova: COLD.DLY"),
])
def test_stops_raise_with_message_and_status(tmp_path, damage, status, message):
    directory = working_copy(os.path.join(GOLDEN, "cold-continental", "input"), tmp_path)
    damage(directory)
    with pytest.raises(kova.KovaError) as stop:
        kova.run(directory)
    assert stop.value.status == status
    assert stop.value.message.startswith(message), stop.value.message
    assert "\n" not in stop.value.message


def test_missing_directory_is_a_usage_error(tmp_path):
    with pytest.raises(kova.KovaError) as stop:
        kova.run(tmp_path / "nowhere")
    assert stop.value.status == 2
    assert "cannot run in directory" in stop.value.message


def test_read_daily_names_file_and_line_of_a_bad_record(tmp_path):
    path = tmp_path / "BAD.DLY"
    path.write_text("  2012   1   1  5.85  8.35 -0.69  0.00  0.68  3.69\r\n  2012   1   2  5.85  x.35\r\n")
    with pytest.raises(ValueError, match="BAD.DLY, line 2"):
        kova.read_daily(path)


def test_the_interpreter_keeps_its_directory_and_arithmetic(tmp_path):
    directory = working_copy(os.path.join(GOLDEN, "narrow-langleys", "input"), tmp_path)
    before = os.getcwd()
    tiny = 5e-324  # a denormal: flush-to-zero would make the product 0
    kova.run(directory)
    assert os.getcwd() == before
    assert tiny * 2.0 > 0.0


def test_realization_option(tmp_path):
    directory = working_copy(os.path.join(GOLDEN, "narrow-langleys", "input"), tmp_path)
    try:
        zero = kova.run(directory, realization=0, as_dataset=False)["PLAINS"]
    except kova.KovaError as stop:
        if "unknown option '--realization'" in stop.message:
            pytest.skip("this kova has no --realization yet")
        raise
    today = kova.run(directory, as_dataset=False)["PLAINS"]
    np.testing.assert_array_equal(zero["tmax"], today["tmax"])
    other = kova.run(directory, realization=3, as_dataset=False)["PLAINS"]
    assert not np.array_equal(other["tmax"], today["tmax"])


def test_threads_run_stations_in_parallel(tmp_path):
    source = os.path.join(EXAMPLES, "seattle")
    directories = [working_copy(source, tmp_path, f"station{k}") for k in range(4)]
    sequential = kova.run(directories[0], as_dataset=False)["SEATTLE"]
    started, ended, results = {}, {}, {}

    def make(k):
        started[k] = time.perf_counter()
        results[k] = kova.run(directories[k], as_dataset=False)["SEATTLE"]
        ended[k] = time.perf_counter()

    threads = [threading.Thread(target=make, args=(k,)) for k in range(len(directories))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(results) == list(range(len(directories)))
    # With the GIL held through a run, each would start after the one before
    # ended; the runs overlap only when they run at once.
    overlapping = sum(1 for a in started for b in started if a != b and started[b] < ended[a] and started[a] < ended[b])
    assert overlapping > 0
    for k, daily in results.items():
        for variable, _ in FIELDS:
            np.testing.assert_array_equal(daily[variable], sequential[variable], err_msg=f"station {k}")
    total = max(ended.values()) - min(started.values())
    each = sum(ended[k] - started[k] for k in ended)
    print(f"4 runs in threads: {total:.2f} s elapsed for {each:.2f} s of runs")


def test_stats_init_compare_export(tmp_path):
    observed = os.path.join(EXAMPLES, "seattle", "observed", "seattle-weather.csv")
    made = kova.stats.init(tmp_path / "station", observed=observed, name="SEATTLE", latitude=47.44,
                           longitude=-122.31, elevation=113, years=20, run="SEATTLE", no_calibrate=True)
    assert "KOVARUN.DAT" in made["files"]
    daily = kova.run(tmp_path / "station", as_dataset=False)["SEATTLE"]
    compared = kova.stats.compare(observed, tmp_path / "station" / "SEATTLE.DLY", csv=tmp_path / "c.csv",
                                  svg=tmp_path / "c.svg", report=tmp_path / "c.txt")
    table = compared["table"]
    assert "DAYP  mean number of wet days" in compared["report"]
    exported = kova.stats.export(tmp_path / "station" / "SEATTLE.DLY", csv=tmp_path / "e.csv")
    pandas = pytest.importorskip("pandas")
    assert isinstance(table, pandas.DataFrame)
    tmx = table[(table["table"] == "monthly") & (table["quantity"] == "TMX") & (table["period"] == "JAN")]
    assert len(tmx) == 1 and abs(tmx["observed"].iloc[0] - 8.23) < 0.005
    np.testing.assert_array_equal(exported["tmax_c"].to_numpy(), daily["tmax"])


def test_stats_plain_table_without_pandas(tmp_path, monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    dly = os.path.join(GOLDEN, "narrow-langleys", "expected", "PLAINS.DLY")
    exported = kova.stats.export(dly, csv=tmp_path / "e.csv")
    assert isinstance(exported, dict)
    np.testing.assert_array_equal(exported["tmax_c"], kova.read_daily(dly, as_dataset=False)["tmax"])


def test_stats_compare_without_files_and_export_to_every_form(tmp_path, monkeypatch):
    # compare writes only the files asked for, so its table comes from a
    # temporary CSV that is not left behind.
    monkeypatch.chdir(tmp_path)
    dly = os.path.join(GOLDEN, "narrow-langleys", "expected", "PLAINS.DLY")
    compared = kova.stats.compare(dly, dly)
    assert len(compared["table"]["quantity"]) > 0
    assert compared["csv"] is None and compared["svg"] is None
    assert os.listdir(tmp_path) == []
    for option, path in (("dssat", tmp_path / "p.WTH"), ("swat", tmp_path / "swat"), ("apsim", tmp_path / "p.met")):
        assert kova.stats.export(dly, **{option: path}) == os.fspath(path)
        assert os.path.exists(path)


def test_stats_plain_table_without_pandas_and_numpy(tmp_path, monkeypatch):
    dly = os.path.join(GOLDEN, "narrow-langleys", "expected", "PLAINS.DLY")
    expected = kova.read_daily(dly, as_dataset=False)["tmax"]
    monkeypatch.setitem(sys.modules, "pandas", None)
    monkeypatch.setitem(sys.modules, "numpy", None)
    exported = kova.stats.export(dly, csv=tmp_path / "e.csv")
    assert isinstance(exported["tmax_c"], kova.daily.Values)
    assert list(exported["tmax_c"]) == [float(v) for v in expected]
    assert isinstance(exported["date"], list) and len(exported["date"]) == len(expected)


def test_stats_errors_raise_with_message_and_status(tmp_path):
    with pytest.raises(kova.KovaError) as stop:
        kova.stats.compare(tmp_path / "none.csv", tmp_path / "none.DLY", csv=tmp_path / "c.csv")
    assert stop.value.message.startswith("kova-stats: ")
    assert stop.value.status != 0
    with pytest.raises(kova.KovaError) as usage:
        kova.stats.export(tmp_path / "x.DLY", no_such_option=1)
    assert usage.value.status == 2
