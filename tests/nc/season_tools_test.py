#!/usr/bin/python3
"""A season of day files joined by the field's own tools: NCO, CDO, xarray.

Ten days from 2024-06-01 made by the project's generator, 2024-06-04
missing, 2024-06-02 without its hours 10 and 11 and 2024-06-07 from 18:00
on, evaluated by dsdnc with the station options. Then:

- ncrcat joins the 1-minute files into one time axis of as many minutes as
  the files hold, strictly increasing, in the one unit of every file, and
  the day's values one per day along `day`, each that of its own file;
- zr_a and zr_b are the fill value on a day whose fit has fewer than two
  intervals, for NCO (ncks prints "_") and for xarray (NaN), and numbers
  on a day with a fit;
- cdo -s mergetime gives the minute values that xarray reads from the
  files, minute for minute, and says nothing on standard error but that it
  skips the band names (text) and the day's values (on a second time axis),
  and sees the day axis as levels that differ;
- the README's season recipe gives a complete time axis, NaN over the
  missing day, and a row per day of the period;
- every file passes the CF rules test (cf_rules_test.py).

The run times of ncrcat and cdo are printed for the record; ncrcat's
bound is on its processor time, which a loaded machine does not stretch.

Usage: season_tools_test.py --dsdnc EXE --dsdgen EXE --recipe FILE --cf-rules FILE --source DIR
                            [--shard K/N | CASE...]
With --shard K/N only every Nth case from the Kth on runs (unittest_shard.py),
so that ctest runs the slow cases side by side.
Run through with_python.sh, which skips it (or fails it in CI) without xarray;
a missing ncrcat, ncks or cdo skips it the same way.
"""

import argparse
import datetime
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import numpy as np
import xarray as xr

import unittest_shard
from generated_days import STATION, make_day

ARGS = None
FIRST = datetime.date(2024, 6, 1)
MISSING = datetime.date(2024, 6, 4)
CUTS = {datetime.date(2024, 6, 2): lambda hour: 10 <= hour < 12,
        datetime.date(2024, 6, 7): lambda hour: hour >= 18}
CDO_NOTES = re.compile(
    r"Warning \(cdf_check_variables\): Unsupported data type \(char/string\), skipped "
    r"variable radar_band!|"
    r"Warning \(cdfVerifyVars\): Unsupported dimension >day<, skipped variable "
    r"(zr_a|zr_b|zr_intervals|precipitation_intervals|precipitation_amount|max_rain_rate)!|"
    r"cdo    mergetime \(Warning\): Input parameters have different levels!")
# ncrcat of nine days may take this much processor time; converting every
# value of each day's own time unit took minutes.
MOST_CPU_SECONDS = 60


def timed(command, cwd):
    """The run of `command`, its wall time and its processor time (user and
    system, of it and its children) in seconds."""
    start = time.monotonic()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    run = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return run, time.monotonic() - start, cpu


class SeasonToolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="dsdnc-tools-"))
        dates = [FIRST + datetime.timedelta(days=i) for i in range(10)]
        names = [make_day(ARGS.dsdgen, cls.work, 100 + i, d, CUTS.get(d))
                 for i, d in enumerate(dates) if d != MISSING]
        subprocess.run([ARGS.dsdnc, *STATION, *names], cwd=cls.work, check=True,
                       capture_output=True)
        cls.files = [cls.work / (n + "_c.01.nc") for n in names]
        cls.days = [xr.open_dataset(f) for f in cls.files]

    @classmethod
    def tearDownClass(cls):
        for day in cls.days:
            day.close()
        shutil.rmtree(cls.work)

    def test_ncrcat_joins_minutes_and_days(self):
        joined = self.work / "ncrcat.nc"
        run, seconds, cpu = timed(["ncrcat", "-O", *map(str, self.files), str(joined)],
                                  self.work)
        print("ncrcat of %d 1-minute files: %.1f s, %.1f s of processor time"
              % (len(self.files), seconds, cpu), file=sys.stderr)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertLess(cpu, MOST_CPU_SECONDS)
        with xr.open_dataset(joined, decode_times=False) as season:
            self.assertEqual(season.sizes["time"], 1440 * len(self.files))
            self.assertEqual(season.time.attrs["units"], "minutes since 1970-01-01 00:00:00")
            self.assertTrue(np.all(np.diff(season.time.values) > 0))
            self.assertEqual(season.sizes["day"], len(self.files))
            # 2024-06-01 is day 19875 of the epoch.
            self.assertEqual(int(season.day.values[0]), 19875 * 1440)
            for name in ("zr_intervals", "precipitation_amount", "max_rain_rate"):
                np.testing.assert_array_equal(
                    season[name].values, [day[name].values.item() for day in self.days], name)
        dump = subprocess.run(["ncks", "-H", "-C", "-v", "zr_a,zr_b,zr_intervals", str(joined)],
                              capture_output=True, text=True, check=True).stdout
        a = re.search(r"zr_a = ([^;]*);", dump).group(1).replace(",", " ").split()
        n = [int(v) for v in re.search(r"zr_intervals = ([^;]*);", dump).group(1).split(",")]
        self.assertTrue(any(count < 2 for count in n) and any(count >= 2 for count in n), n)
        for value, count in zip(a, n):
            self.assertEqual(value == "_", count < 2, (value, count))

    def test_no_fit_is_missing_for_xarray(self):
        for day in self.days:
            fit = np.array([day.zr_a.values.item(), day.zr_b.values.item()])
            if int(day.zr_intervals) < 2:
                self.assertTrue(np.all(np.isnan(fit)), day.day.values)
                self.assertIn("fewer than 2", day.zr_a.attrs["comment"])
            else:
                self.assertTrue(np.all(np.isfinite(fit)), day.day.values)

    def test_cdo_mergetime_gives_the_minutes_that_xarray_reads(self):
        merged = self.work / "cdo.nc"
        run, seconds, cpu = timed(["cdo", "-s", "mergetime", *map(str, self.files), str(merged)],
                                  self.work)
        print("cdo mergetime of %d 1-minute files: %.1f s, %.1f s of processor time"
              % (len(self.files), seconds, cpu), file=sys.stderr)
        self.assertEqual(run.returncode, 0, run.stderr)
        # CDO reads no text variables and takes the day axis for levels that
        # differ from file to file; it says so, and nothing else.
        for line in run.stderr.splitlines():
            self.assertRegex(line, CDO_NOTES)
        with xr.open_dataset(merged) as season:
            times = np.concatenate([day.time.values for day in self.days])
            np.testing.assert_array_equal(season.time.values, times)
            for name in ("R", "Z", "ombrometer_rate"):
                np.testing.assert_array_equal(
                    season[name].values, np.concatenate([day[name].values for day in self.days]),
                    name)

    def test_recipe_gives_every_day_of_the_period(self):
        run = subprocess.run(["/usr/bin/python3", ARGS.recipe, str(self.work)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertIn("station: Field station A, 9 of 10 days, 14400 minutes", run.stdout)
        rows = re.findall(r"(?m)^(2024-06-\d\d)\s", run.stdout)
        self.assertEqual(rows, ["2024-06-%02d" % d for d in range(1, 11)])
        self.assertRegex(run.stdout, r"(?m)^2024-06-04(\s+NaN){6}$")

    def test_every_file_passes_the_cf_rules(self):
        files = [str(f) for f in self.files] + \
            [str(f).replace("_c.01.nc", "_c.05.nc") for f in self.files]
        run = subprocess.run(["/usr/bin/python3", ARGS.cf_rules, "--dsdnc", ARGS.dsdnc,
                              "--source", ARGS.source, "--station-files", *files],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--dsdnc", "--dsdgen", "--recipe", "--cf-rules", "--source"):
        parser.add_argument(option, required=True)
    parser.add_argument("--shard")
    ARGS, rest = parser.parse_known_args()
    return 0 if unittest_shard.run([SeasonToolsTest], ARGS.shard, rest) else 1


if __name__ == "__main__":
    sys.exit(main())
