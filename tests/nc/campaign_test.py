#!/usr/bin/python3
"""A season of dsdnc's day files as one data set, as docs/day-files.md opens
it, and the campaign recipe of that page (docs/campaign_recipe.py) run as
written on it.

The days are made by the project's generator across the end of a month, one
day left out, one with a logger gap (10:00 to 11:59 cut out) and one cut off
at 18:00, and evaluated by dsdnc twice: without station options and with all
of them. On each folder:

- the recipe runs with nothing on standard error, and its figures agree with
  the days' own files: the monthly rain amounts from the drops with the sum
  of the days' precipitation_amount, the observed shares and the status
  shares with the minute_status counts, a fit line for each day present;
- the season opened as one data set, as the page opens it, has one strictly increasing,
  complete time axis from the first day's midnight to the last day's end,
  NaN over every minute of the missing day, the class geometry once (not
  along time), and NaN in R and the ombrometer rate at every minute without
  a line; the days' values open one per day of the period, NaN for the
  missing day.

With --days N the script instead makes a season of N days and requires only
that the recipe reads it with standard error empty.

Usage: campaign_test.py --dsdnc EXE --dsdgen EXE --recipe FILE [--days N]
Run through with_python.sh, which skips it (or fails it in CI) without xarray
or dask.
"""

import argparse
import datetime
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import dask
import numpy as np
import pandas as pd
import xarray as xr

from generated_days import STATION, make_day

ARGS = None


def evaluate(folder, names, options=()):
    """dsdnc on every day, in a few processes at once."""
    groups = [names[i::4] for i in range(4)]
    with ThreadPoolExecutor(4) as pool:
        runs = list(pool.map(lambda group: subprocess.run(
            [ARGS.dsdnc, *options, *group], cwd=folder, capture_output=True),
            [g for g in groups if g]))
    for run in runs:
        assert run.returncode == 0, run.stderr


DAY_VALUES = ["zr_a", "zr_b", "zr_intervals", "precipitation_intervals",
              "precipitation_amount", "max_rain_rate"]


def open_season(folder):
    """The season and the days' values as docs/day-files.md opens them, each
    completed to the period from the first day to the last."""
    files = sorted(folder.glob("*_c.01.nc"))
    with dask.config.set(scheduler="synchronous"):
        season = xr.open_mfdataset(files, combine="nested", concat_dim="time",
                                   data_vars="minimal", coords="minimal", compat="override",
                                   drop_variables=DAY_VALUES + ["day", "day_bnds"])
        season = season[["R", "ombrometer_rate", "minute_status", "drop_number_concentration",
                         "diameter_bnds"]].load()
        days = xr.open_mfdataset(files, combine="nested", concat_dim="day",
                                 data_vars="minimal", coords="minimal", compat="override")
        days = days[DAY_VALUES].load()
    first = season.time.values[0].astype("datetime64[D]")
    last = season.time.values[-1].astype("datetime64[D]")
    season = season.reindex(time=pd.date_range(first, last + np.timedelta64(1, "D"), freq="min",
                                               inclusive="left"))
    return season, days.reindex(day=pd.date_range(first, last, freq="D"))


def run_recipe(folder):
    return subprocess.run(["/usr/bin/python3", ARGS.recipe, str(folder)], capture_output=True,
                          text=True)


class SeasonTest(unittest.TestCase):
    # (seed, date, cut): 2023-08-31 is missing.
    DAYS = [(11, datetime.date(2023, 8, 29), None),
            (12, datetime.date(2023, 8, 30), lambda hour: 10 <= hour < 12),
            (14, datetime.date(2023, 9, 1), None),
            (15, datetime.date(2023, 9, 2), lambda hour: hour >= 18)]

    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="dsdnc-season-"))
        cls.folders = {}
        for variant, options in (("plain", []), ("station", STATION)):
            folder = cls.work / variant
            folder.mkdir()
            names = [make_day(ARGS.dsdgen, folder, seed, date, cut)
                     for seed, date, cut in cls.DAYS]
            evaluate(folder, names, options)
            cls.folders[variant] = folder
        cls.names = names

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def days(self, folder):
        return [xr.open_dataset(folder / (n + "_c.01.nc")) for n in self.names]

    def test_recipe_figures_agree_with_the_days(self):
        for variant, folder in self.folders.items():
            with self.subTest(variant=variant):
                run = run_recipe(folder)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, "")
                out = run.stdout
                days = self.days(folder)
                station = "Field station A" if variant == "station" else "unnamed"
                self.assertRegex(out, r"(?m)^station: %s, 4 of 5 days, 7200 minutes$" % station)
                self.assertRegex(out, r"(?m)^pooled Z-R fit: Z = \d+ R\^\d\.\d\d over \d+ "
                                      r"minutes$")
                status = np.concatenate([d.minute_status.values for d in days])
                for month, index, length in (("2023-08", [0, 1], 31), ("2023-09", [2, 3], 30)):
                    line = re.search(r"(?m)^%s\s+(\S+)\s+(\S+)\s+(\S+)$" % month, out)
                    self.assertIsNotNone(line, month)
                    expected = sum(float(days[i].precipitation_amount) for i in index)
                    self.assertAlmostEqual(float(line.group(1)), expected, delta=0.15)
                    observed = sum(int(np.isin(days[i].minute_status.values, [2, 3, 5]).sum())
                                   for i in index)
                    self.assertAlmostEqual(float(line.group(3)), observed / (length * 1440),
                                           delta=0.0006)
                meanings = days[0].minute_status.attrs["flag_meanings"].split()
                for value, meaning in enumerate(meanings):
                    line = re.search(r"(?m)^%s\s+(\S+)$" % meaning, out)
                    self.assertIsNotNone(line, meaning)
                    share = np.count_nonzero(status == value) / status.size
                    self.assertAlmostEqual(float(line.group(1)), share, delta=0.00006)
                for d in days:
                    self.assertRegex(out, r"(?m)^%s\s" % str(d.time.values[0])[:10])
                # The day without a file has its row, of NaN.
                self.assertRegex(out, r"(?m)^2023-08-31(\s+NaN){6}$")

    def test_season_is_one_data_set_with_nan_in_every_gap(self):
        for variant, folder in self.folders.items():
            with self.subTest(variant=variant):
                season, day_values = open_season(folder)
                time = season.time.values
                self.assertEqual(len(time), 5 * 1440)
                self.assertTrue(np.all(np.diff(time) == np.timedelta64(1, "m")))
                self.assertEqual(time[0], np.datetime64("2023-08-29T00:00"))
                missing = (time >= np.datetime64("2023-08-31")) & \
                    (time < np.datetime64("2023-09-01"))
                self.assertEqual(int(missing.sum()), 1440)
                for name in ("R", "ombrometer_rate", "minute_status"):
                    self.assertTrue(np.all(np.isnan(season[name].values[missing])), name)
                self.assertEqual(day_values.sizes["day"], 5)
                for name in DAY_VALUES:
                    values = day_values[name].values
                    self.assertTrue(np.isnan(values[2]), name)
                    if name not in ("zr_a", "zr_b"):  # NaN also on a day without a fit
                        self.assertFalse(np.isnan(values[[0, 1, 3, 4]]).any(), name)
                for name in ("diameter_bin_lower", "diameter_bin_upper", "diameter_bin_width",
                             "fall_velocity", "diameter_bnds", "sampling_area"):
                    self.assertNotIn("time", season[name].dims, name)
                self.assertEqual(season.drop_number_concentration.dims,
                                 ("time", "diameter_bin_center"))
                no_line = season.minute_status.values == 0  # NaN (no file) is not 0
                # The cut hours are without a line, and so unknown.
                self.assertGreaterEqual(int(no_line.sum()), 2 * 60 + 6 * 60)
                self.assertTrue(np.all(np.isnan(season.R.values[no_line])))
                self.assertTrue(np.all(np.isnan(season.ombrometer_rate.values[no_line])))
                logged = ~no_line & ~missing
                self.assertFalse(np.any(np.isnan(season.ombrometer_rate.values[logged])))


def season_of(days):
    """A season of `days` days from 2023-01-01: --days mode."""
    work = Path(tempfile.mkdtemp(prefix="dsdnc-season-"))
    try:
        first = datetime.date(2023, 1, 1)
        dates = [first + datetime.timedelta(days=i) for i in range(days)]
        with ThreadPoolExecutor(8) as pool:
            names = list(pool.map(lambda i: make_day(ARGS.dsdgen, work, i + 1, dates[i]),
                                  range(days)))
        evaluate(work, names)
        run = run_recipe(work)
        print(run.stdout)
        if run.returncode != 0 or run.stderr:
            lines = run.stderr.splitlines()
            print("the recipe wrote %d lines on standard error, the first:\n%s"
                  % (len(lines), "\n".join(lines[:20])), file=sys.stderr)
            return 1
        if "station: unnamed, %d of %d days, %d minutes" % (days, days, days * 1440) \
                not in run.stdout:
            print("the recipe did not read the whole season", file=sys.stderr)
            return 1
        return 0
    finally:
        shutil.rmtree(work)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dsdnc", required=True)
    parser.add_argument("--dsdgen", required=True)
    parser.add_argument("--recipe", required=True)
    parser.add_argument("--days", type=int)
    ARGS, rest = parser.parse_known_args()
    if ARGS.days:
        return season_of(ARGS.days)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
