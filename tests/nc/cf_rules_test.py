#!/usr/bin/python3
"""Common CF rules, checked on every variable and attribute of dsdnc's files.

Runs dsdnc on the example day without station options and on the gap day
with all of them, and reads both files of each with netCDF4 (the attributes
as stored) and xarray (as a client decodes them):

- every variable has a long_name; units on every numeric variable except
  the status flags and the logger's wind and temperature, whose unit the
  logger does not state; no units on text or flag variables;
- bounds, ancillary_variables and coordinates name variables of the file;
  bounds have the variable's dimensions and one of length 2; a coordinate's
  dimensions are among those of the variable naming it;
- cell_methods on every quantity over the time axis, naming the time axis,
  and on every value of the day, naming the day axis;
- time, its bounds, day and its bounds in minutes since 1970-01-01 on a
  standard calendar, time and day record dimensions;
- flag_values and flag_meanings of equal length, of the variable's type;
  _FillValue of the variable's type, scale_factor a float on an integer;
- one timeseries_id variable; featureType only with latitude and longitude;
- xarray decodes both files without a warning.

Usage: cf_rules_test.py --dsdnc EXE --source DIR [--station-files FILE...]
With --station-files the rules are checked on the FILEs given (made with
the station options) instead.
Run through with_python.sh, which skips it (or fails it in CI) without xarray
or netCDF4.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings
from pathlib import Path

import netCDF4
import numpy as np
import xarray as xr

ARGS = None
# The logger writes these in tenths of a unit it does not state.
WITHOUT_KNOWN_UNIT = {"wind", "temperature"}


class CfRulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="dsdnc-cf-"))
        if ARGS.station_files:
            cls.files = {("station", Path(f).name): Path(f) for f in ARGS.station_files}
            return
        source = Path(ARGS.source)
        runs = {"plain": (source / "examples" / "day.dsd", []),
                "station": (source / "tests" / "nc" / "days" / "gap.dsd",
                            ["--station", "Roof 01", "--latitude", "47.25", "--longitude",
                             "-11.5", "--altitude", "612"])}
        cls.files = {}
        for name, (raw, options) in runs.items():
            folder = cls.work / name
            folder.mkdir()
            shutil.copy(raw, folder / raw.name)
            subprocess.run([ARGS.dsdnc, *options, raw.stem], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            for k in (1, 5):
                cls.files[(name, k)] = folder / ("%s_c.%02d.nc" % (raw.stem, k))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def each_file(self, check):
        for (name, k), path in self.files.items():
            with self.subTest(file=name, k=k):
                with netCDF4.Dataset(path) as ds:
                    ds.set_auto_maskandscale(False)
                    check(ds, name)

    def test_long_names_and_units(self):
        def check(ds, _name):
            for name, var in ds.variables.items():
                attrs = var.ncattrs()
                self.assertIn("long_name", attrs, name)
                text = var.dtype == str or var.dtype.kind in "SU"
                flags = "flag_values" in attrs
                if text or flags or name in WITHOUT_KNOWN_UNIT:
                    self.assertNotIn("units", attrs, name)
                else:
                    self.assertIn("units", attrs, name)
                    self.assertTrue(var.units.strip(), name)

        self.each_file(check)

    def test_references_name_variables_of_the_file(self):
        def check(ds, _name):
            for name, var in ds.variables.items():
                attrs = var.ncattrs()
                if "bounds" in attrs:
                    bounds = ds.variables[var.bounds]
                    self.assertEqual(bounds.dimensions[:-1], var.dimensions, name)
                    self.assertEqual(len(ds.dimensions[bounds.dimensions[-1]]), 2, name)
                for other in getattr(var, "ancillary_variables", "").split():
                    self.assertIn(other, ds.variables, name)
                for other in getattr(var, "coordinates", "").split():
                    self.assertIn(other, ds.variables, name)
                    self.assertLessEqual(set(ds.variables[other].dimensions),
                                         set(var.dimensions), "%s names %s" % (name, other))

        self.each_file(check)

    def test_quantities_over_time_have_cell_methods_and_status(self):
        def check(ds, _name):
            bounds = {v.bounds for v in ds.variables.values() if "bounds" in v.ncattrs()}
            for name, var in ds.variables.items():
                if var.dimensions[:1] == ("day",) and name != "day" and name not in bounds:
                    self.assertTrue(var.cell_methods.startswith("day: "), name)
                if var.dimensions[:1] != ("time",) or name == "time" or name in bounds:
                    continue
                if "flag_values" in var.ncattrs():
                    continue
                self.assertTrue(var.cell_methods.startswith("time: "), name)
                if not name.startswith("minutes_"):
                    self.assertIn("ancillary_variables", var.ncattrs(), name)

        self.each_file(check)

    def test_time_axes_count_minutes_from_the_epoch(self):
        def check(ds, _name):
            for name in ("time", "time_bnds", "day", "day_bnds"):
                var = ds.variables[name]
                self.assertEqual(var.units, "minutes since 1970-01-01 00:00:00", name)
                self.assertEqual(var.calendar, "standard", name)
                self.assertEqual(var.dtype, np.int64, name)
            self.assertTrue(ds.dimensions["time"].isunlimited())
            self.assertTrue(ds.dimensions["day"].isunlimited())
            self.assertEqual(len(ds.dimensions["day"]), 1)

        self.each_file(check)

    def test_flags_fill_values_and_scale_factors_match_their_variables(self):
        def check(ds, _name):
            for name, var in ds.variables.items():
                attrs = var.ncattrs()
                if "flag_values" in attrs:
                    values = np.atleast_1d(var.flag_values)
                    self.assertEqual(len(values), len(var.flag_meanings.split()), name)
                    self.assertEqual(values.dtype, var.dtype, name)
                    self.assertEqual(len(set(values.tolist())), len(values), name)
                if "_FillValue" in attrs:
                    self.assertEqual(np.asarray(var._FillValue).dtype, var.dtype, name)
                if "scale_factor" in attrs:
                    self.assertEqual(var.dtype.kind, "i", name)
                    self.assertEqual(np.asarray(var.scale_factor).dtype.kind, "f", name)

        self.each_file(check)

    def test_one_timeseries_id_and_feature_type_only_at_a_known_place(self):
        def check(ds, name):
            ids = [v for v, var in ds.variables.items()
                   if getattr(var, "cf_role", None) == "timeseries_id"]
            self.assertEqual(ids, ["station_name"])
            placed = "lat" in ds.variables and "lon" in ds.variables
            self.assertEqual(placed, name == "station")
            self.assertEqual("featureType" in ds.ncattrs(), placed)

        self.each_file(check)

    def test_xarray_decodes_without_a_warning(self):
        for (name, k), path in self.files.items():
            with self.subTest(file=name, k=k), warnings.catch_warnings(record=True) as seen:
                warnings.simplefilter("always")
                with xr.open_dataset(path) as ds:
                    ds.load()
                self.assertEqual([str(w.message) for w in seen], [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dsdnc", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--station-files", nargs="*")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
