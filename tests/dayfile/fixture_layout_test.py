#!/usr/bin/python3
"""The day files of the test fixture (tests/plot/nc_fixture.py) have the
layout of dsdnc's: the same variables with the same types, dimensions and
attribute names, and the same global attribute names, for both passes, with
and without the station options. dsdplot's tests draw the fixture's days;
a fixture that drifts from dsdnc would let them pass on files dsdnc never
writes.

Usage: fixture_layout_test.py --dsdnc EXE --schema PROGRAM --fixture SCRIPT --source DIR
Run through with_python.sh, which skips it (or fails it in CI) without
netCDF4.
"""

import argparse
import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import netCDF4

ARGS = None
STATION = {"station_name": "Roof 01", "lat": 47.25, "lon": -11.5, "alt": 612.0}
STATION_OPTIONS = ["--station", "Roof 01", "--latitude", "47.25", "--longitude", "-11.5",
                   "--altitude", "612"]
# Attributes whose presence depends on the writer, not on the layout.
OWN_GLOBALS = {"input_file", "header_line_1", "header_line_2", "header_line_4", "history"}


def layout(path):
    """Variables (type, dimensions, attribute names) and global attribute names."""
    with netCDF4.Dataset(path) as ds:
        variables = {name: (str(var.dtype), var.dimensions, sorted(var.ncattrs()))
                     for name, var in ds.variables.items()}
        return variables, sorted(set(ds.ncattrs()) - OWN_GLOBALS)


class FixtureLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="dayfile-fixture-"))
        raw = Path(ARGS.source) / "tests" / "nc" / "days" / "gap.dsd"
        days = []
        for variant, options, station in (("plain", [], None),
                                          ("station", STATION_OPTIONS, STATION)):
            folder = cls.work / variant
            folder.mkdir()
            shutil.copy(raw, folder / raw.name)
            subprocess.run([ARGS.dsdnc, *options, raw.stem], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            for k in (1, 5):
                day = {"path": str(folder / ("fixture_c.%02d.nc" % k)), "date": "2024-02-29",
                       "k": k, "status": [[600, 660, "no_line"]],
                       "intervals": [{"index": 540 // k, "R": 2.0, "Z": 30.0, "drops": 120}]}
                if station:
                    day["station"] = station
                days.append(day)
        description = cls.work / "days.json"
        description.write_text(json.dumps(days))
        subprocess.run(["/usr/bin/python3", ARGS.fixture, "--schema", ARGS.schema,
                        str(description)], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_fixture_files_have_the_layout_of_dsdnc(self):
        for variant in ("plain", "station"):
            for k in (1, 5):
                with self.subTest(variant=variant, k=k):
                    folder = self.work / variant
                    written = layout(folder / ("gap_c.%02d.nc" % k))
                    made = layout(folder / ("fixture_c.%02d.nc" % k))
                    self.assertEqual(sorted(made[0]), sorted(written[0]))
                    for name, expected in written[0].items():
                        self.assertEqual(made[0][name], expected, name)
                    self.assertEqual(made[1], written[1])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--dsdnc", "--schema", "--fixture", "--source"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
