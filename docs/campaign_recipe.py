"""A campaign from a folder of days written by dsdnc, as a map over the days:
python3 campaign_recipe.py FOLDER [--workers N]

Each day file is opened, reduced to what the tables need, and closed, and
the parts are added up, so that a season or an archive never has to fit in
memory. With --workers N the map runs under dask.distributed on a local
cluster of N worker processes, one thread each (more threads per process
bring back HDF5's reports on standard error), bound to 127.0.0.1, its
dashboard too.
"""
import sys
from pathlib import Path

import netCDF4
import numpy as np
import pandas as pd

DAY_VALUES = ["zr_a", "zr_b", "zr_intervals", "precipitation_intervals",
              "precipitation_amount", "max_rain_rate"]
OBSERVED = ["accepted", "dry", "too_few_drops"]


def values(variable):
    """A variable's values with the fill value as NaN."""
    return np.ma.filled(variable[:].astype(np.float64), np.nan)


def reduce_day(path):
    """One day file reduced to what the tables need."""
    with netCDF4.Dataset(path) as day:
        status = day["minute_status"]
        meanings = status.flag_meanings.split()
        codes = [int(v) for v in status.flag_values]
        # The time axis counts minutes since 1970-01-01 in every day file.
        start = np.datetime64("1970-01-01T00:00") + np.timedelta64(int(day["time"][0]), "m")
        minute_status = np.ma.filled(status[:], -1)
        r, z = values(day["R"]), values(day["Z"])
        rain = r >= 1.0
        found, counts = np.unique(minute_status, return_counts=True)
        observed = [c for m, c in zip(meanings, codes) if m in OBSERVED]
        return {
            "station": str(day["station_name"][...]),
            "date": str(start.astype("datetime64[D]")),
            "month": str(start.astype("datetime64[M]")),
            "minutes": int(day.dimensions["time"].size),
            "log10_r": np.log10(r[rain]),
            "log10_z": z[rain] / 10.0,
            "drops_mm": float(np.nansum(r / 60.0)),
            "ombrometer_mm": float(np.nansum(values(day["ombrometer_rate"]) / 60.0)),
            "observed": int(np.isin(minute_status, observed).sum()),
            "status": dict(zip(found.tolist(), counts.tolist())),
            "meanings": meanings,
            "values": codes,
            "summary": {v: float(values(day[v])[0]) for v in DAY_VALUES},
        }


def serial_map(files):
    return [reduce_day(f) for f in files]


def local_cluster(workers):
    """A local dask.distributed cluster of `workers` processes with one
    thread each, nothing of it listening beyond 127.0.0.1 (its dashboard
    neither)."""
    import logging

    from dask.distributed import LocalCluster
    # Each worker serves its own pages too, on every address unless told.
    # The cluster's own log stays below errors: on a loaded machine its
    # nannies warn while they stop slow workers. What HDF5 prints in a worker
    # goes to standard error all the same.
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                        host="127.0.0.1", dashboard_address="127.0.0.1:0",
                        worker_dashboard_address="127.0.0.1:0", silence_logs=logging.ERROR)


def distributed_map(files, workers):
    """The same map on a local cluster."""
    from dask.distributed import Client
    with local_cluster(workers) as cluster, Client(cluster) as client:
        return client.gather(client.map(reduce_day, [str(f) for f in files]))


def tables(parts):
    """The tables of campaign_recipe.py, as text, from the parts of the days
    in date order."""
    out = []
    # Every day from the first to the last, those without a file too.
    period = pd.date_range(parts[0]["date"], parts[-1]["date"], freq="D")
    minutes = sum(p["minutes"] for p in parts)
    out.append(f"station: {parts[0]['station']}, {len(parts)} of {len(period)} days, "
               f"{len(period) * 1440} minutes")

    # Pooled Z-R fit over the minutes with R >= 1 mm/h: log10 Z on log10 R.
    x = np.concatenate([p["log10_r"] for p in parts])
    y = np.concatenate([p["log10_z"] for p in parts])
    b, log10_a = np.polyfit(x, y, 1)
    out.append(f"pooled Z-R fit: Z = {10**log10_a:.0f} R^{b:.2f} over {len(x)} minutes")

    # Monthly amounts and the observed share of each month's minutes, every
    # month from the first to the last (missing days count as not observed).
    months = pd.period_range(parts[0]["month"], parts[-1]["month"], freq="M")
    by_month = {m.strftime("%Y-%m"): [0.0, 0.0, 0] for m in months}
    for p in parts:
        sums = by_month[p["month"]]
        sums[0] += p["drops_mm"]
        sums[1] += p["ombrometer_mm"]
        sums[2] += p["observed"]
    amounts = pd.DataFrame(
        {"drops_mm": [s[0] for s in by_month.values()],
         "ombrometer_mm": [s[1] for s in by_month.values()],
         "observed": [s[2] / (m.days_in_month * 1440) for s, m in zip(by_month.values(), months)]},
        index=pd.Index(list(by_month), name="time"))
    out.append(str(amounts.round({"drops_mm": 1, "ombrometer_mm": 1, "observed": 3})))

    # The values of each day of the period as dsdnc stored them (NaN where
    # the day has no fit or no file).
    rows = pd.DataFrame.from_dict({p["date"]: p["summary"] for p in parts}, orient="index",
                                  dtype=float)
    rows = rows.reindex(period.strftime("%Y-%m-%d"))
    rows.index.name = "day"
    out.append(str(rows.round(2)))

    # Share of the minutes of each status over the days present.
    meanings, values = parts[0]["meanings"], parts[0]["values"]
    names = dict(zip(values, meanings))
    counts = dict.fromkeys(meanings, 0)
    for p in parts:
        for value, n in p["status"].items():
            if value in names:
                counts[names[value]] += n
    shares = pd.Series(counts) / minutes
    out.append(shares.round(4).to_string())
    return "\n".join(out) + "\n"


def main():
    pd.set_option("display.width", 200, "display.max_columns", None)
    args = sys.argv[1:]
    workers = 0
    if "--workers" in args:
        at = args.index("--workers")
        workers = int(args[at + 1])
        del args[at:at + 2]
    folder = Path(args[0]) if args else Path(".")
    files = sorted(folder.glob("*_c.01.nc"))
    parts = distributed_map(files, workers) if workers else serial_map(files)
    parts.sort(key=lambda p: p["date"])
    sys.stdout.write(tables(parts))


if __name__ == "__main__":
    main()
