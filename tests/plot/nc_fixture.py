#!/usr/bin/python3
"""Writes day files in the netCDF layout of dsdnc, for tests and examples.

The layout (names, types, dimensions, attributes, fill values, status
names) is the project's own schema, which --schema FILE gives as JSON (the
build writes it with the program dayfile_schema); only the values are this
script's. SCHEMA may also be the program itself. Two ways to make a day:

    nc_fixture.py --schema SCHEMA.json DAYS.json
        every day described in DAYS.json (a list of days, or one day) is
        written as given: the test states the values and this script only
        lays them out. With "text_stem" a day is also written as dsdeval's
        three text result files of the pass (STEM t, d and s), so that the
        same day can be drawn from both kinds of input.

    nc_fixture.py --schema SCHEMA.json --from-raw RAW.dsd OUT_STEM [--station NAME] [--jobs N]
        a raw minute file is evaluated by tools/crosscheck.py (the project's
        independent second implementation, in emulated single precision) and
        written as OUT_STEM_c.01.nc and OUT_STEM_c.05.nc, with the status of
        every minute. Several RAW OUT_STEM pairs may follow each other.

A day of DAYS.json:

    {"path": "a_c.01.nc", "date": "2024-06-17", "k": 1,
     "station": {"station_name": "S", "lat": 50.0, "lon": 8.0, "alt": 100.0},
     "intervals": [{"index": 360, "R": 6.0, "Z": 30.0, "W": 120.0, "N0": 8000.0,
                    "D0": 1.0, "drops": 150, "drops_corrected": 160,
                    "nd": [20 values], "ombrometer_rate": 6.0}, ...],
     "ombrometer": {"index": rate, ...},       intervals without drops
     "status": [[first_minute, end_minute, "no_line"], ...],   default "dry"
     "summary": {"zr_a": 150.0, "zr_b": 1.5, "zr_intervals": 2, ...},
     "diameters": [20 mean diameters], "text_stem": "a_c.01",
     "omit": [names of variables to leave out]}

Index counts intervals from 0 (minute index * k). Running amounts are formed
here as dsdeval forms them, in single precision: the rain amount over the
intervals with drops, ((R * 60) * k) / 3600 each, the ombrometer amount over
all intervals, (rate / 60) * k each. Summary values that are not given are
taken from the intervals (the count of intervals with drops, the final rain
amount, the largest rate).
"""

import argparse
import json
import os
import subprocess
import sys
from multiprocessing import Pool

import netCDF4
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import crosscheck as cc  # noqa: E402

FILL = None  # the float fill value and the status names, from the schema
STATUS = []
F32 = np.float32


def default_diameters():
    dg = [cc.mul(cc.c(v), cc.c(0.84)) for v in cc.NOMINAL_BOUNDARIES]
    dm = [cc.mul(cc.add(dg[i], dg[i + 1]), cc.c(0.5)) for i in range(20)]
    return dg, dm


def class_tables(center):
    """Lower and upper bounds and widths: halfway between the means, the
    outer ones half a step beyond, unless the nominal tables are used."""
    dg, dm = default_diameters()
    if list(center) == dm:
        lower, upper = dg[:20], dg[1:]
    else:
        lower = [center[0] - (center[1] - center[0]) / 2] + \
                [(center[i - 1] + center[i]) / 2 for i in range(1, 20)]
        upper = lower[1:] + [center[19] + (center[19] - center[18]) / 2]
    width = [u - l for l, u in zip(lower, upper)]
    return lower, upper, width


class Day:
    """The values of one pass, as arrays over the intervals."""

    def __init__(self, k, date):
        self.k = k
        self.date = date  # "YYYY-MM-DD"
        n = 1440 // k
        self.n = n
        self.R = np.zeros(n, F32)
        self.Z = np.full(n, FILL, F32)
        self.W = np.zeros(n, F32)
        self.N0 = np.full(n, FILL, F32)
        self.D0 = np.full(n, FILL, F32)
        self.drops = np.zeros(n, np.int32)
        self.drops_corrected = np.zeros(n, np.int32)
        self.nd = np.zeros((n, 20), F32)
        self.omb = np.zeros(n, F32)
        self.minute_status = np.full(1440, STATUS.index("dry"), np.int8)
        self.raw_counts = np.zeros((1440, 20), np.int32)
        self.summary = {}
        self.station = None
        self.diameters = default_diameters()[1]
        self.omit = []  # variables left out, to make broken files

    def running_amounts(self):
        rain = np.zeros(self.n, F32)
        omb = np.zeros(self.n, F32)
        reratag = F32(0.0)
        rsumomb = F32(0.0)
        k = F32(self.k)
        for i in range(self.n):
            rsumomb = F32(rsumomb + F32(F32(self.omb[i] / F32(60.0)) * k))
            if self.drops[i] > 0:
                reratag = F32(reratag + F32(F32(F32(self.R[i] * F32(60.0)) * k) / F32(3600.0)))
            rain[i] = reratag
            omb[i] = rsumomb
        return rain, omb

    def full_summary(self, rain):
        s = dict(self.summary)
        with_drops = self.drops > 0
        s.setdefault("precipitation_intervals", int(with_drops.sum()))
        s.setdefault("precipitation_amount", float(rain[-1]))
        s.setdefault("max_rain_rate", float(self.R[with_drops].max()) if with_drops.any() else 0.0)
        s.setdefault("zr_intervals", int((with_drops & (self.R >= 1.0)).sum()))
        s.setdefault("zr_a", 1.0)
        s.setdefault("zr_b", 0.0)
        return s


SCHEMA = None  # the day file's layout, as dayfile_schema prints it (--schema)
# What dsdnc computes from N(D) for the radar bands and the normalized gamma
# distribution, and the band axis they stand on.
RADAR_BANDS = {
    "frequency": np.array([2.8, 5.6, 9.4, 13.6, 35.5, 94.0], F32),
    "radar_band": ["S", "C", "X", "Ku", "Ka", "W"],
    "radar_k_squared": np.array([0.93, 0.93, 0.93, 0.93, 0.92, 0.75], F32)}
NUMPY_TYPES = {"byte": np.int8, "int": np.int32, "int64": np.int64, "float": F32}
EPOCH_DAY = 719163  # date(1970, 1, 1).toordinal()


def midnight(date):
    """Minutes from 1970-01-01 to the day's midnight."""
    import datetime
    return (datetime.date.fromisoformat(date).toordinal() - EPOCH_DAY) * 1440


def load_schema(path):
    """The schema from a JSON file, or from the program that prints it."""
    global SCHEMA, FILL, STATUS
    if path.endswith(".json"):
        with open(path) as f:
            SCHEMA = json.load(f)
    else:
        SCHEMA = json.loads(subprocess.run([path], check=True, capture_output=True).stdout)
    FILL = F32(SCHEMA["fill"]["float"])
    STATUS = list(SCHEMA["status"])


def values_of(day, variable, rain, omb_sum, summary, lower, upper, width):
    """The values of `variable` (of the schema) for `day`, or None where the
    day has none (a station part not given)."""
    key = variable["key"]
    k = day.k
    station = day.station or {}
    day_start = np.int64(midnight(day.date))
    starts = day_start + np.arange(day.n, dtype=np.int64) * k
    no_line = day.minute_status == STATUS.index("no_line")
    logged = {"activity_factor": "f4", "ombrometer_reading": "i4", "ombrometer_value": "f4",
              "wind": "i4", "temperature": "i4"}
    if key in logged:
        kind = logged[key]
        fill = FILL if kind == "f4" else np.int32(SCHEMA["fill"]["int"])
        return np.where(no_line, fill, 0).astype(kind)
    if key.startswith("minutes_"):
        per = day.minute_status.astype(np.int32).reshape(day.n, k)
        return (per == STATUS.index(key[len("minutes_"):])).sum(axis=1).astype(np.int32)
    station_keys = {"latitude": "lat", "longitude": "lon", "altitude": "alt",
                    "station_name": "station_name"}
    if key in station_keys:
        part = station_keys[key]
        if key == "station_name":
            return station.get(part, SCHEMA["unnamed_station"])
        if part not in station:
            return None
        return F32(station[part])
    table = {
        "time": starts,
        "time_bounds": np.stack([starts, starts + k], axis=1),
        "day": np.array([day_start], np.int64),
        "day_bounds": np.array([[day_start, day_start + 1440]], np.int64),
        "averaging_length": np.int32(k),
        "diameter_center": np.array(day.diameters, F32),
        "diameter_lower": np.array(lower, F32),
        "diameter_upper": np.array(upper, F32),
        "diameter_width": np.array(width, F32),
        "diameter_bounds": np.stack([np.array(lower, F32), np.array(upper, F32)], axis=1),
        "fall_velocity": np.zeros(20, F32),
        "sampling_area": F32(0.005),
        "sampling_interval": F32(60.0),
        "number_concentration": day.nd,
        "rain_rate": day.R,
        "reflectivity": day.Z,
        "water_content": day.W,
        "n0": day.N0,
        "d0": day.D0,
        "drops": day.drops,
        "drops_corrected": day.drops_corrected,
        "rain_amount": rain,
        "ombrometer_rate": day.omb,
        "ombrometer_amount": omb_sum,
        "minute_status": day.minute_status,
        "raw_counts": day.raw_counts,
    }
    if key in table:
        return table[key]
    if key in RADAR_BANDS:
        return RADAR_BANDS[key]
    if variable["role"] == "data" and variable["fill"]:
        # A quantity the fixture does not compute (the drops' physics, which
        # dsdplot does not draw; any the schema gains): unknown throughout.
        lengths = {SCHEMA["dimensions"]["time"]: day.n, SCHEMA["dimensions"]["diameter"]: 20,
                   SCHEMA["dimensions"]["frequency"]: 6, SCHEMA["dimensions"]["bounds"]: 2}
        shape = tuple(lengths[d] for d in variable["dimensions"])
        kind = NUMPY_TYPES[variable["type"]]
        return np.full(shape, SCHEMA["fill"][variable["type"]], kind)
    if key in summary:
        # One value per day, along the day axis.
        kind = np.int32 if key in ("zr_intervals", "precipitation_intervals") else F32
        return np.array([summary[key]], kind)
    raise KeyError("the fixture has no values for the schema's quantity " + key)


def unknown_intervals(day, rule):
    """The intervals that the schema's rule makes unknown: those all of whose
    minutes are unknown (a minute without a line; without observed drops;
    without counts)."""
    status = day.minute_status.reshape(day.n, day.k)
    observed = [STATUS.index(n) for n in ("accepted", "dry", "too_few_drops")]
    unknown_minute = {
        "never": np.zeros_like(status, dtype=bool),
        "without_line": status == STATUS.index("no_line"),
        "without_drops": ~np.isin(status, observed),
        "without_counts": np.isin(status, [STATUS.index("no_line"),
                                           STATUS.index("ombrometer_only")]),
    }[rule]
    return unknown_minute.all(axis=1)


def mark_unknown(day, variable, values, summary):
    """The fill value in every interval the variable's rule makes unknown,
    and in the day's fit where fewer than 2 intervals make it."""
    if variable["unknown"] == "without_fit":
        if summary["zr_intervals"] >= 2:
            return values
        return np.full_like(values, SCHEMA["fill"][variable["type"]])
    if variable["unknown"] == "never" or variable["dimensions"][:1] != [SCHEMA["dimensions"]["time"]]:
        return values
    values = np.array(values, copy=True)
    values[unknown_intervals(day, variable["unknown"])] = SCHEMA["fill"][variable["type"]]
    return values


def write_nc(day, path):
    k = day.k
    rain, omb_sum = day.running_amounts()
    s = day.full_summary(rain)
    lower, upper, width = class_tables(day.diameters)
    ds = netCDF4.Dataset(path, "w", format="NETCDF4")
    try:
        dims = SCHEMA["dimensions"]
        lengths = {dims["time"]: day.n, dims["bounds"]: 2, dims["diameter"]: 20,
                   dims["frequency"]: 6, dims["day"]: 1}
        for name, length in lengths.items():
            ds.createDimension(name, None if name in SCHEMA["record_dimensions"] else length)
        in_pass = [v for v in SCHEMA["variables"]
                   if v["pass"] == "both" or (v["pass"] == "minute") == (k == 1)]
        present = []
        for v in in_pass:
            values = values_of(day, v, rain, omb_sum, s, lower, upper, width)
            if values is not None and v["name"] not in day.omit:
                present.append((v, mark_unknown(day, v, values, s)))
        names = {v["name"] for v, _ in present}
        for v, values in present:
            if v["type"] == "string":
                var = ds.createVariable(v["name"], str, tuple(v["dimensions"]))
                var[...] = np.array(values, dtype=object)
            else:
                kind = NUMPY_TYPES[v["type"]]
                fill = kind(SCHEMA["fill"][v["type"]]) if v["fill"] else None
                size = np.dtype(kind).itemsize * int(np.prod(np.shape(values)))
                deflate = bool(v["dimensions"]) and size >= 4096
                # A variable along a record axis is stored in one chunk, the day.
                record = any(d in SCHEMA["record_dimensions"] for d in v["dimensions"])
                chunks = [lengths[d] for d in v["dimensions"]] if record or deflate else None
                var = ds.createVariable(v["name"], kind, tuple(v["dimensions"]),
                                        fill_value=fill, zlib=deflate, shuffle=deflate,
                                        chunksizes=chunks)
                var.set_auto_maskandscale(False)
                if v["dimensions"]:
                    var[:] = np.asarray(values, dtype=kind)  # grows the record axes
                else:
                    var[...] = np.asarray(values, dtype=kind)
            for name, text in v["attributes"].items():
                setattr(var, name, text)
            if "scale_factor" in v:
                var.scale_factor = np.float64(v["scale_factor"])
            if v["drop_temperature"]:
                var.drop_temperature = F32(10.0)  # dsdnc's default, degrees C
            if v["status_flags"]:
                var.flag_values = np.arange(len(STATUS), dtype=np.int8)
                var.flag_meanings = " ".join(STATUS)
            if "ancillary_variables" in v["attributes"]:
                kept = [n for n in v["attributes"]["ancillary_variables"].split() if n in names]
                var.ancillary_variables = " ".join(kept)
            if v["role"] != "coordinate":
                coords = " ".join(c["name"] for c, _ in present if c["named_by_each_variable"]
                                  and set(c["dimensions"]) <= set(v["dimensions"]))
                if coords:
                    var.coordinates = coords

        # The other auxiliary coordinates, named once, as dsdnc lists them.
        unnamed = [c["name"] for c, _ in present
                   if c["auxiliary"] and not c["named_by_each_variable"]]
        if unnamed:
            ds.coordinates = " ".join(unnamed)
        ds.Conventions = SCHEMA["conventions"]
        ds.title = ("Drop size distributions and rain parameters of one day, "
                    "%d-minute intervals" % k)
        ds.source = "nc_fixture.py (test fixture in the layout of dsdnc)"
        station = day.station or {}
        if "lat" in station and "lon" in station:
            ds.featureType = SCHEMA["feature_type"]
        ds.averaging_minutes = np.int32(k)
        for name, attr in (("station_name", "station_name"), ("lat", "latitude"),
                           ("lon", "longitude"), ("alt", "altitude")):
            if name in station:
                setattr(ds, attr, station[name])
    finally:
        ds.close()


# ---------------------------------------------------------------------------
# The same pass as dsdeval's text result files.

def write_text(day, stem):
    k = day.k
    rain, omb_sum = day.running_amounts()
    s = day.full_summary(rain)
    year, month, mday = (int(p) for p in day.date.split("-"))
    t = [cc.DIAMETER_NOTE, "".join(cc.HEADER_LABELS)]
    d = [" Drop size distribution N(D) for mean diameters",
         "   Date  " + " Time " + "Time (d)" +
         "".join(cc.fixed(v, 5, 2) for v in day.diameters),
         cc.DIAMETER_NOTE]

    class Date:
        jahr, monat, itag = year, month, mday

    for i in range(day.n):
        if day.drops[i] <= 0:
            continue
        s0 = i * k
        jk = s0 if k == 1 else s0 + k
        istd, imin = divmod(jk, 60)
        tzeit = cc.add(cc.real(istd), cc.div(cc.real(imin), cc.c(60.0)))
        stamp = cc.time_columns(Date, istd, imin, tzeit)
        t.append(stamp + cc.integer(int(day.drops[i]), 6) +
                 cc.integer(int(day.drops_corrected[i]), 6) +
                 cc.fixed(float(day.R[i]), 7, 2) + cc.fixed(float(day.Z[i]), 6, 1) +
                 cc.fixed(float(day.W[i]), 7, 1) + cc.fixed(float(day.N0[i]), 8, 0) +
                 cc.fixed(float(day.D0[i]), 6, 2) + cc.fixed(float(rain[i]), 6, 1) +
                 cc.fixed(float(day.omb[i]), 7, 2) + cc.fixed(float(omb_sum[i]), 6, 1))
        d.append(stamp + "".join(cc.fixed(float(v), 8, 1) for v in day.nd[i]))
    a = s["zr_a"]
    a_text = cc.fit("NaN" if a != a else "%d" % cc.round_int(a), 4)
    summary = [
        " Number of precip. intervalls:" + cc.integer(s["precipitation_intervals"], 5) +
        " (" + cc.integer(k, 2) + " min. interv.)",
        " Precipitation sum:" + cc.fixed(s["precipitation_amount"], 7, 1) + " mm",
        " Maximum rain rate:" + cc.fixed(s["max_rain_rate"], 7, 1) + " mm/h",
        " Z - R relation: Z =" + a_text + " R^" + cc.fixed(s["zr_b"], 4, 1) + " (" +
        cc.integer(s["zr_intervals"], 5) + " interv.)",
        cc.DIAMETER_NOTE]
    for letter, lines in (("t", t), ("d", d), ("s", summary)):
        with open(stem + letter, "w", encoding="latin-1", newline="") as out:
            out.write("".join(line + "\n" for line in lines))


def day_of_description(description):
    day = Day(int(description.get("k", 1)), description["date"])
    if "diameters" in description:
        day.diameters = [float(F32(v)) for v in description["diameters"]]
    day.station = description.get("station")
    for iv in description.get("intervals", []):
        i = int(iv["index"])
        day.R[i] = iv["R"]
        day.Z[i] = iv.get("Z", FILL)
        day.W[i] = iv.get("W", 0.0)
        day.N0[i] = iv.get("N0", FILL)
        day.D0[i] = iv.get("D0", FILL)
        day.drops[i] = iv["drops"]
        day.drops_corrected[i] = iv.get("drops_corrected", iv["drops"])
        nd = iv.get("nd", [0.0] * 20)
        day.nd[i, :] = [float("nan") if v == "NaN" else v for v in nd]
        day.omb[i] = iv.get("ombrometer_rate", 0.0)
    for i, rate in description.get("ombrometer", {}).items():
        day.omb[int(i)] = rate
    for first, end, name in description.get("status", []):
        day.minute_status[first:end] = STATUS.index(name)
    day.summary = dict(description.get("summary", {}))
    day.omit = list(description.get("omit", []))
    return day


# ---------------------------------------------------------------------------
# A raw minute file, evaluated by the cross-check.

class StatusCorrector(cc.Corrector):
    """The cross-check's minute record correction, noting each minute's fate."""

    def __init__(self, tables, m):
        super().__init__(tables, m)
        self.status = [0] * 1440
        self.counts = [[0] * 20 for _ in range(1440)]

    def correct(self, day, iread, nr, izeit):
        if nr < 7:
            outcome = "ombrometer_only"
        else:
            ntot = 0
            for n in iread[7:27]:
                ntot = cc.wrap(ntot + n)
            itest = cc.wrap(cc.wrap(iread[12] + iread[13]) + iread[14])
            if ntot == 0:
                outcome = "dry"
            elif ntot < 10:
                outcome = "too_few_drops"
            elif cc.real(itest) > cc.mul(cc.real(ntot), cc.c(0.7)):
                outcome = "test_signal"
            else:
                outcome = "accepted"
        if self.status[izeit] != STATUS.index("accepted"):
            self.status[izeit] = STATUS.index(outcome)
            self.counts[izeit] = list(iread[7:27]) if nr >= 7 else [0] * 20
        super().correct(day, iread, nr, izeit)


def read_raw(raw, tables, m):
    """cc.read_day with the status of every minute."""
    corrector = StatusCorrector(tables, m)
    original = cc.Corrector
    cc.Corrector = lambda t, mm: corrector
    try:
        grid = cc.read_day(raw, tables, m)
    finally:
        cc.Corrector = original
    return grid, corrector


def evaluate_pass(grid, corrector, t, m, k, date):
    """The values of one pass, formed as the cross-check forms them."""
    day = Day(k, date)
    day.diameters = t.dm[1:]
    day.minute_status[:] = corrector.status
    day.raw_counts[:] = corrector.counts
    rk = cc.real(k)
    sx = sy = sxx = sxy = 0.0
    nreg = 0
    reramax = 0.0
    for idx, s0 in enumerate(range(0, 1440, k)):
        ntropfj = nktropfj = 0
        spektj = [0.0] * 21
        rromb = 0.0
        for minute in range(s0, s0 + k):
            ntropfj = cc.wrap(ntropfj + grid.ntropf[minute])
            nktropfj = cc.wrap(nktropfj + grid.nktropf[minute])
            for i in range(1, 21):
                spektj[i] = cc.add(spektj[i], cc.div(grid.spekt[minute][i], rk))
        for minute in range(s0, s0 + k):
            rromb = cc.add(rromb, cc.div(grid.ombro[minute], rk))
        day.omb[idx] = rromb
        if ntropfj <= 0:
            continue
        rlwc = rera = reflin = 0.0
        for i in range(1, 21):
            w = cc.mul(spektj[i], t.dwidth[i])
            rlwc = cc.add(rlwc, cc.mul(cc.mul(w, t.dm3[i]), cc.c(0.5236)))
            rera = cc.add(rera, cc.mul(cc.mul(cc.mul(w, t.vel[i]), t.dm3[i]), cc.c(0.0018849)))
            reflin = cc.add(reflin, cc.mul(w, t.dm6[i]))
        refdbz = cc.mul(m.log10(reflin), cc.c(10.0))
        if rera >= cc.c(1.0):
            nreg += 1
            x = m.log10(rera)
            sx = cc.add(sx, x)
            sy = cc.add(sy, cc.mul(refdbz, cc.c(0.1)))
            sxx = cc.add(sxx, cc.mul(x, x))
            sxy = cc.add(sxy, cc.mul(cc.mul(x, refdbz), cc.c(0.1)))
        if rera >= reramax:
            reramax = rera
        ratio = cc.div(rlwc, reflin)
        day.R[idx], day.Z[idx], day.W[idx] = rera, refdbz, rlwc
        day.N0[idx] = cc.mul(cc.mul(rlwc, cc.c(446.0)), m.pow(ratio, cc.c(1.333333)))
        day.D0[idx] = cc.mul(m.pow(ratio, cc.c(-0.333333)), cc.c(0.5997))
        day.drops[idx], day.drops_corrected[idx] = ntropfj, nktropfj
        day.nd[idx, :] = spektj[1:]
    if nreg != 0:
        n = cc.real(nreg)
        regb = cc.div(cc.sub(cc.mul(n, sxy), cc.mul(sx, sy)), cc.sub(cc.mul(n, sxx), cc.mul(sx, sx)))
        rega = cc.sub(cc.div(sy, n), cc.div(cc.mul(regb, sx), n))
    else:
        regb = rega = 0.0
    day.summary = {"zr_a": m.pow(cc.c(10.0), rega), "zr_b": regb, "zr_intervals": nreg,
                   "max_rain_rate": reramax}
    return day


def from_raw(job):
    raw_path, stem, station = job
    with open(raw_path, "rb") as f:
        raw = f.read()
    m = cc.Math(False)
    t = cc.Tables(m)
    grid, corrector = read_raw(raw, t, m)
    date = "%04d-%02d-%02d" % (grid.jahr, grid.monat, grid.itag)
    for k in (1, 5):
        day = evaluate_pass(grid, corrector, t, m, k, date)
        if station:
            day.station = {"station_name": station}
        write_nc(day, "%s_c.%02d.nc" % (stem, k))
    return stem


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("description", nargs="?", help="JSON description of the days")
    parser.add_argument("--schema", required=True,
                        help="the day file's schema: a JSON file, or the program "
                             "dayfile_schema that prints it")
    parser.add_argument("--from-raw", nargs="+", metavar="RAW STEM",
                        help="pairs of a raw minute file and the stem of its .nc files")
    parser.add_argument("--station", help="station name of the days made --from-raw")
    parser.add_argument("--jobs", type=int, default=1, help="days made at the same time")
    args = parser.parse_args()
    load_schema(args.schema)
    if args.from_raw:
        pairs = args.from_raw
        if len(pairs) % 2:
            parser.error("--from-raw takes pairs RAW STEM")
        jobs = [(pairs[i], pairs[i + 1], args.station) for i in range(0, len(pairs), 2)]
        if args.jobs > 1:
            with Pool(args.jobs) as pool:
                pool.map(from_raw, jobs)
        else:
            for job in jobs:
                from_raw(job)
        return 0
    if not args.description:
        parser.error("give DAYS.json or --from-raw")
    with open(args.description) as f:
        descriptions = json.load(f)
    for description in descriptions if isinstance(descriptions, list) else [descriptions]:
        day = day_of_description(description)
        write_nc(day, description["path"])
        if "text_stem" in description:
            write_text(day, description["text_stem"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
