#!/usr/bin/python3
"""The README's campaign recipe (docs/campaign_recipe.py) run as written on a
folder of days made by the project's generator and evaluated by dsdnc.

Besides running through, its figures must agree with the days' own files:
the monthly rain amounts from the drops with the sum of the days'
precipitation_amount, the status shares with the minute_status counts.

Usage: campaign_test.py --dsdnc EXE --dsdgen EXE --recipe FILE
Run through with_python.sh, which skips it (or fails it in CI) without xarray.
"""

import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np
import xarray as xr

# Days across the end of a month, each its own weather: showers, a dry day,
# light rain and a long stratiform rain.
DAYS = [(14, "30 Aug 2023"), (13, "31 Aug 2023"), (15, "1 Sep 2023"), (16, "2 Sep 2023")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dsdnc", required=True)
    parser.add_argument("--dsdgen", required=True)
    parser.add_argument("--recipe", required=True)
    args = parser.parse_args()
    failures = []

    with tempfile.TemporaryDirectory(prefix="dsdnc-campaign-") as work:
        folder = Path(work)
        names = []
        for seed, date in DAYS:
            name = "d%d" % seed
            with open(folder / (name + ".dsd"), "wb") as raw:
                subprocess.run([args.dsdgen, "--seed", str(seed), "--date", *date.split()],
                               stdout=raw, check=True)
            names.append(name)
        subprocess.run([args.dsdnc, *names], cwd=folder, check=True, stdout=subprocess.DEVNULL)

        run = subprocess.run(["/usr/bin/python3", args.recipe, str(folder)],
                             capture_output=True, text=True)
        print(run.stdout)
        if run.returncode != 0:
            print(run.stderr, file=sys.stderr)
            return 1

        days = [xr.open_dataset(folder / (n + "_c.01.nc")) for n in names]
        out = run.stdout
        if not re.search(r"^pooled Z-R fit: Z = \d+ R\^\d\.\d\d over \d+ minutes$", out, re.M):
            failures.append("no pooled fit line")
        for month, index in (("2023-08", [0, 1]), ("2023-09", [2, 3])):
            line = re.search(r"^%s\s+(\S+)\s+(\S+)$" % month, out, re.M)
            expected = sum(float(days[i].precipitation_amount) for i in index)
            if not line or abs(float(line.group(1)) - expected) > 0.15:
                failures.append("monthly amount of %s: %s, the days give %.2f"
                                % (month, line and line.group(1), expected))
        status = np.concatenate([d.minute_status.values for d in days])
        for value, meaning in enumerate(days[0].minute_status.attrs["flag_meanings"].split()):
            line = re.search(r"^%s\s+(\S+)$" % meaning, out, re.M)
            share = np.count_nonzero(status == value) / status.size
            if not line or abs(float(line.group(1)) - share) > 0.00006:
                failures.append("share of %s: %s, the files give %.4f"
                                % (meaning, line and line.group(1), share))
        for d in days:
            date = str(d.time.values[0])[:10]
            if not re.search(r"^%s\s" % date, out, re.M):
                failures.append("no fit of the day %s" % date)

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
