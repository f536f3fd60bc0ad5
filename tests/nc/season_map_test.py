#!/usr/bin/python3
"""docs/campaign_recipe.py, the map over the days, against the season opened
in memory (docs/season_in_memory.py) on a generated season.

Six days across the end of a month made by the project's generator and
evaluated by dsdnc, one day of the month left out and two with logger gaps:
the map over the days, run serially and under dask.distributed (two worker
processes on 127.0.0.1, one thread each), must print exactly the tables of
the season opened as one data set, and none of the three may write anything
on standard error. Guards against a map whose sums, pooled fit, months or
status shares drift from those of the whole season, against parts added up in the wrong order, and against a
distributed run that brings back HDF5's or dask's reports.

Usage: season_map_test.py --dsdnc EXE --dsdgen EXE --recipe FILE --in-memory FILE
"""
import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

PYTHON = "/usr/bin/python3"
# (day, month name, seed, logger gap)
DAYS = [(27, "Jan", 27, None), (28, "Jan", 28, "10:00-11:59"), (29, "Jan", 29, None),
        (31, "Jan", 31, None), (1, "Feb", 1, "06:00-06:30"), (2, "Feb", 2, None)]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--dsdnc", "--dsdgen", "--recipe", "--in-memory"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    args.dsdnc, args.dsdgen = (str(Path(p).resolve()) for p in (args.dsdnc, args.dsdgen))
    work = Path(tempfile.mkdtemp(prefix="dsdnc-season-map-"))
    try:
        names = []
        for day, month, seed, gap in DAYS:
            name = work / f"d2023{'01' if month == 'Jan' else '02'}{day:02d}.dsd"
            command = [args.dsdgen, "--seed", str(seed), "--date", str(day), month, "2023"]
            if gap:
                command += ["--gap", gap]
            name.write_bytes(subprocess.run(command, capture_output=True, check=True).stdout)
            names.append(name.name)
        subprocess.run([args.dsdnc, *names], cwd=work, capture_output=True, check=True)
        runs = {
            "in memory": [PYTHON, args.in_memory, str(work)],
            "recipe": [PYTHON, args.recipe, str(work)],
            "recipe --workers 2": [PYTHON, args.recipe, str(work), "--workers", "2"],
        }
        out = {}
        failed = False
        for what, command in runs.items():
            run = subprocess.run(command, capture_output=True, text=True, timeout=300)
            out[what] = run.stdout
            if run.returncode != 0 or run.stderr:
                print(f"{what}: exit {run.returncode}, standard error:\n{run.stderr}",
                      file=sys.stderr)
                failed = True
        if "station: unnamed, 6 of 7 days, 10080 minutes" not in out["in memory"]:
            print("the season in memory is not the one made:\n" + out["in memory"],
                  file=sys.stderr)
            failed = True
        for what in ("recipe", "recipe --workers 2"):
            if out[what] != out["in memory"]:
                print(f"{what} differs from the season in memory:\n{out[what]}\n"
                      f"in memory:\n{out['in memory']}", file=sys.stderr)
                failed = True
        return 1 if failed else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
