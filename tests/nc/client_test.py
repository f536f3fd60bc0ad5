#!/usr/bin/python3
"""The netCDF files of dsdnc as a real client reads them.

Runs dsdeval and dsdnc on the same raw minute files and opens dsdnc's files
with xarray and netCDF4 (Debian's python3-xarray and python3-netcdf4):

- every variable opens with long_name and units, the time axis decodes to
  the day, the class geometry matches the spectrum file's diameter line;
- for every interval with drops, each value, formatted as the text result
  files format it (written here from the tables of docs/dsdeval.md, not taken from
  the program), equals the field dsdeval wrote; likewise the summary;
  intervals without drops hold 0 or the fill value;
- for the hand-made days, minute_status, the raw counts and the logged
  fields equal what this script reads from the raw file itself, following
  the rules for minute lines of docs/dsdeval.md.

Usage: client_test.py --dsdnc EXE --dsdeval EXE --source DIR

Run through with_python.sh, which skips it (or fails it in CI) when xarray
or netCDF4 cannot be imported.
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
import netCDF4  # the engine xarray opens the files with
import xarray as xr

ARGS = None
FILL = np.float32(9.96921e36)
INT_FILL = np.int32(-2147483647)
STATUS_NAMES = ["no_line", "ombrometer_only", "dry", "too_few_drops", "test_signal", "accepted"]
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1


# ---------------------------------------------------------------------------
# The fixed-column fields, from docs/dsdeval.md: "%#.*f" in a field of fixed
# width, asterisks across a value too wide, NaN / Inf / -Inf.

def fit(text, width):
    return text.rjust(width) if len(text) <= width else "*" * width


def fixed(x, width, decimals):
    x = float(x)
    if math.isnan(x):
        return fit("NaN", width)
    if math.isinf(x):
        return fit("Inf" if x > 0 else "-Inf", width)
    return fit("%#.*f" % (decimals, x), width)


def integer(n, width):
    return fit("%d" % int(n), width)


def coefficient(a):
    """The Z-R coefficient: rounded half away from zero, 4 columns."""
    a = float(a)
    if math.isnan(a):
        return fit("NaN", 4)
    if math.isinf(a):
        return fit("Inf" if a > 0 else "-Inf", 4)
    return integer(math.copysign(math.floor(abs(a) + 0.5), a), 4)


# (first column, last column, variable, decimals or None for an integer)
T_FIELDS = [(24, 29, "number_of_drops", None), (30, 35, "number_of_drops_corrected", None),
            (36, 42, "R", 2), (43, 48, "Z", 1), (49, 55, "W", 1), (56, 63, "N0", 0),
            (64, 69, "D0", 2), (70, 75, "rain_amount", 1), (76, 82, "ombrometer_rate", 2),
            (83, 88, "ombrometer_amount", 1)]


def field(value, first, last, decimals):
    width = last - first + 1
    return integer(value, width) if decimals is None else fixed(value, width, decimals)


def summary_lines(k, ds):
    """The summary file's first lines from the day's values (one per day).
    A day without a fit holds NaN for a and b; dsdeval shows a fit of no
    interval as a = 1, b = 0.0, and a fit of one interval as its division by
    zero makes it, which the file does not keep: that line is None."""
    day = {name: ds[name].values.item() for name in
           ("precipitation_intervals", "precipitation_amount", "max_rain_rate", "zr_a", "zr_b",
            "zr_intervals")}
    a, b, n = day["zr_a"], day["zr_b"], day["zr_intervals"]
    if n < 2:
        assert math.isnan(a) and math.isnan(b), (n, a, b)
        a, b = (1.0, 0.0) if n == 0 else (None, None)
    return [
        " Number of precip. intervalls:%s (%s min. interv.)"
        % (integer(day["precipitation_intervals"], 5), integer(k, 2)),
        " Precipitation sum:%s mm" % fixed(day["precipitation_amount"], 7, 1),
        " Maximum rain rate:%s mm/h" % fixed(day["max_rain_rate"], 7, 1),
        None if a is None else " Z - R relation: Z =%s R^%s (%s interv.)"
        % (coefficient(a), fixed(b, 4, 1), integer(n, 5)),
    ]


# ---------------------------------------------------------------------------
# The raw minute file read by the rules of docs/dsdeval.md, for the fate of every
# minute.

def wrap(n):
    return (n + 2**31) % 2**32 - 2**31


def c_divmod(a, b):
    q = abs(a) // b * (1 if a >= 0 else -1)
    return q, a - q * b


def minute_fields(raw):
    """Yields (minute, fields 0..30, number of full-form fields) for every
    minute line that reaches the correction."""
    iread = [0] * 31
    minute = 0
    for line in raw.split(b"\n")[4:]:
        text = line[:120]
        if text.startswith(b"\0"):
            continue
        cr = text.find(b"\r")
        data = text[:cr] if cr >= 0 else text[:118]
        data = data.split(b";")[0]
        words = [w for w in data.split(b" ") if w]
        values = []
        for w in words:
            digits = w[1:] if w[:1] in (b"+", b"-") else w
            if not digits.isdigit() or not digits.isascii():
                values = None
                break
            v = int(w)
            if v < INT32_MIN or v > INT32_MAX:
                values = None
                break
            values.append(v)
        if not values:
            continue
        n = min(len(values), 30)
        iread[1:n + 1] = values[:n]
        if n in (3, 24):
            iread[3:n + 3] = values[:n]
            n += 2
            minute = wrap(minute + 1)
            iread[1], iread[2] = c_divmod(minute, 60)
        minute = wrap(wrap(60 * iread[1]) + iread[2])
        if 0 <= minute < 1440:
            yield minute, list(iread), n


def line_status(iread, n):
    if n < 7:
        return 1
    total = 0
    for count in iread[7:27]:
        total = wrap(total + count)
    if total == 0:
        return 2
    if total < 10:
        return 3
    test = wrap(wrap(iread[12] + iread[13]) + iread[14])
    if np.float32(test) > np.float32(total) * np.float32(0.7):
        return 4
    return 5


def minutes_of(raw):
    """Per minute: status, counts, activity, wind, temperature (of the line
    the status shows) and the ombrometer reading of the last line."""
    status = np.zeros(1440, np.int8)
    counts = np.zeros((1440, 20), np.int32)
    activity = np.full(1440, np.nan, np.float32)
    wind = np.zeros(1440, np.int64)
    temperature = np.zeros(1440, np.int64)
    reading = np.zeros(1440, np.int64)
    for minute, iread, n in minute_fields(raw):
        reading[minute] = iread[5]
        s = line_status(iread, n)
        if status[minute] == 5 and s != 5:
            continue
        status[minute] = s
        counts[minute] = iread[7:27]
        activity[minute] = -(np.float32(iread[6]) * np.float32(0.01))
        wind[minute] = iread[3]
        temperature[minute] = iread[4]
    return status, counts, activity, wind, temperature, reading


# ---------------------------------------------------------------------------

class Day:
    """One raw file evaluated by both programs in a folder of its own."""

    def __init__(self, raw, folder, options=()):
        self.stem = raw.stem
        self.raw = raw.read_bytes()
        self.folder = folder
        shutil.copy(raw, folder / raw.name)
        run = subprocess.run([ARGS.dsdeval], cwd=folder, input=self.stem.encode() + b"\n",
                             capture_output=True)
        assert run.returncode == 0, run.stderr
        self.dsdeval_out = run.stdout
        run = subprocess.run([ARGS.dsdnc, *options, self.stem], cwd=folder, capture_output=True)
        assert run.returncode == 0, run.stderr
        self.dsdnc_out = run.stdout

    def text(self, k, letter):
        return (self.folder / ("%s_c.%02d%s" % (self.stem, k, letter))).read_text("latin-1")

    def open(self, k, **kwargs):
        return xr.open_dataset(self.folder / ("%s_c.%02d.nc" % (self.stem, k)), **kwargs)


HAND_MADE = ["shortforms", "testsignal", "activity", "gap", "nominute", "mixed"]


class ClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="dsdnc-client-"))
        source = Path(ARGS.source)
        raws = {"day": source / "examples" / "day.dsd"}
        for name in HAND_MADE:
            raws[name] = source / "tests" / "nc" / "days" / (name + ".dsd")
        for name in ("odd", "wild"):
            raws[name] = source / "tests" / "e2e" / "crosscheck_days" / (name + ".dsd")
        # wild.dsd's header gives the year -12: the day comes from --date.
        options = {"wild": ["--date", "2000-12-31"]}
        cls.days = {}
        for name, raw in raws.items():
            folder = cls.work / name
            folder.mkdir()
            cls.days[name] = Day(raw, folder, options.get(name, []))
        # The example day once more, with drops at 0 C.
        (cls.work / "cold").mkdir()
        cls.cold = Day(raws["day"], cls.work / "cold", ["--drop-temperature", "0"])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def for_each_file(self, check):
        """check(name, day, k) for both files of every day, each a subtest."""
        for name, day in self.days.items():
            for k in (1, 5):
                with self.subTest(day=name, k=k):
                    check(name, day, k)

    def test_files_open_for_writing(self):
        """Guards against files that netCDF-C opens for reading only: a user
        adds an attribute with netCDF4, or appends a variable with xarray,
        and everything else reads back as it was."""
        def check(name, day, k):
            source = day.folder / ("%s_c.%02d.nc" % (day.stem, k))
            copy = self.work / ("writable_%s_%02d.nc" % (name, k))
            shutil.copy(source, copy)
            with netCDF4.Dataset(copy, "a") as ds:
                ds.setncattr("comment_added", "by a user")
                intervals = ds.dimensions["time"].size
            extra = xr.Dataset({"user_flag": ("time", np.arange(intervals, dtype="i4"))})
            extra.to_netcdf(copy, mode="a")
            with xr.open_dataset(source) as before, xr.open_dataset(copy) as after:
                self.assertEqual(after.attrs.pop("comment_added"), "by a user")
                np.testing.assert_array_equal(after["user_flag"].values, extra["user_flag"].values)
                self.assertTrue(after.drop_vars("user_flag").identical(before))
            copy.unlink()
        self.for_each_file(check)

    def test_every_variable_has_a_long_name(self):
        def check(_name, day, k):
            with day.open(k, decode_cf=False) as ds:
                self.assertEqual(ds.sizes["time"], 1440 // k)
                for name, var in ds.variables.items():
                    self.assertIn("long_name", var.attrs, name)
                self.assertEqual(ds.attrs["Conventions"], "CF-1.10")
                self.assertEqual(ds.attrs["averaging_minutes"], k)
                self.assertEqual(ds.attrs["input_file"], day.stem + ".dsd")
                self.assertEqual(ds.R.attrs["_FillValue"], FILL)
                self.assertEqual(ds.Z.attrs["_FillValue"], FILL)
                # Without the station's place a time series is no feature.
                self.assertNotIn("featureType", ds.attrs)
                self.assertEqual(str(ds.station_name.values), "unnamed")
                self.assertEqual(ds.station_name.attrs["cf_role"], "timeseries_id")

        self.for_each_file(check)

    def test_time_decodes_to_the_day(self):
        dates = {"day": "2023-08-23", "shortforms": "2024-06-17", "testsignal": "2024-07-01",
                 "activity": "2024-07-02", "gap": "2024-02-29", "nominute": "2023-12-31",
                 "odd": "1999-03-05", "wild": "2000-12-31", "mixed": "2024-06-03"}
        def check(name, day, k):
            with day.open(k) as ds:
                start = np.datetime64(dates[name] + "T00:00")
                step = np.timedelta64(k, "m")
                expected = start + step * np.arange(1440 // k)
                np.testing.assert_array_equal(ds.time.values, expected)
                np.testing.assert_array_equal(ds.time_bnds.values[:, 0], expected)
                np.testing.assert_array_equal(ds.time_bnds.values[:, 1], expected + step)

        self.for_each_file(check)

    def test_class_geometry_matches_the_spectrum_file(self):
        def check(_name, day, k):
            with day.open(k) as ds:
                line = day.text(k, "d").splitlines()[1]
                diameters = "".join(fixed(d, 5, 2) for d in ds.diameter_bin_center.values)
                self.assertEqual(line[23:], diameters)
                np.testing.assert_array_equal(ds.diameter_bin_lower.values[1:],
                                              ds.diameter_bin_upper.values[:-1])
                np.testing.assert_allclose(
                    ds.diameter_bin_upper.values - ds.diameter_bin_lower.values,
                    ds.diameter_bin_width.values, rtol=1e-5)
                self.assertEqual(float(ds.sampling_area), np.float32(0.005))
                self.assertEqual(float(ds.sampling_interval), 60.0)
                self.assertEqual(int(ds.averaging_length), k)

        self.for_each_file(check)

    def test_values_of_intervals_with_drops_format_as_the_text_files(self):
        def check(_name, day, k):
            with day.open(k, mask_and_scale=False) as ds:
                wet = np.flatnonzero(ds.number_of_drops.values > 0)
                records = day.text(k, "t").splitlines()[2:]
                spectra = day.text(k, "d").splitlines()[3:]
                self.assertEqual(len(records), len(wet))
                self.assertEqual(len(spectra), len(wet))
                nd = ds.drop_number_concentration.values
                for i, record, spectrum in zip(wet, records, spectra):
                    # The text stamps a 5-minute interval with the minute after it.
                    stamp = int(i) * k + (k if k == 5 else 0)
                    self.assertEqual(record[10:15], "%02d:%02d" % divmod(stamp, 60))
                    for first, last, var, decimals in T_FIELDS:
                        value = ds[var].values[i]
                        self.assertEqual(record[first - 1:last],
                                         field(value, first, last, decimals),
                                         "%s at interval %d" % (var, i))
                    expected = "".join(fixed(v, 8, 1) for v in nd[i])
                    self.assertEqual(spectrum[23:], expected, "N(D) at interval %d" % i)

        self.for_each_file(check)

    def test_unknown_values_hold_the_fill_value_and_known_zeros_stay(self):
        """An interval is unknown when every one of its minutes is: without
        a line; without observed drops (no line, ombrometer only, test
        signal); without counts (no line, ombrometer only). The status
        comes from this script's own reading of the raw file."""
        drop_vars = ["R", "W", "drop_number_concentration", "Z", "N0", "D0"]
        int_drop_vars = ["number_of_drops", "number_of_drops_corrected"]

        def check(_name, day, k):
            status = minutes_of(day.raw)[0].reshape(1440 // k, k)
            no_drops = np.isin(status, [0, 1, 4]).all(axis=1)
            no_line = (status == 0).all(axis=1)
            no_counts = np.isin(status, [0, 1]).all(axis=1)
            with day.open(k, mask_and_scale=False) as ds:
                for var in drop_vars:
                    filled = (ds[var].values.reshape(1440 // k, -1) == FILL).all(axis=1)
                    # Z, N_0 and D_0 are also undefined in observed intervals
                    # without drops.
                    if var in ("Z", "N0", "D0"):
                        filled &= no_drops
                    np.testing.assert_array_equal(filled, no_drops, var)
                for var in int_drop_vars:
                    values = ds[var].values
                    np.testing.assert_array_equal(values == INT_FILL, no_drops, var)
                np.testing.assert_array_equal(ds.ombrometer_rate.values == FILL, no_line)
                # Observed intervals without drops: 0 where 0 is the truth,
                # the fill value where the quantity is undefined.
                dry = ~no_drops & (ds.number_of_drops.values == 0)
                for var in ("R", "W"):
                    self.assertTrue(np.all(ds[var].values[dry] == 0), var)
                self.assertTrue(np.all(ds.drop_number_concentration.values[dry] == 0))
                for var in ("Z", "N0", "D0"):
                    self.assertTrue(np.all(ds[var].values[dry] == FILL), var)
                for var in ("rain_amount", "ombrometer_amount"):
                    self.assertFalse(np.any(ds[var].values == FILL), var)
                if k == 1:
                    for var in ("raw_counts", "activity_factor"):
                        values = ds[var].values.reshape(1440, -1)
                        fill = INT_FILL if values.dtype.kind == "i" else FILL
                        np.testing.assert_array_equal((values == fill).any(axis=1), no_counts,
                                                      var)
                    for var in ("wind", "temperature", "ombrometer_reading"):
                        np.testing.assert_array_equal(ds[var].values == INT_FILL, no_line, var)
                    np.testing.assert_array_equal(ds.ombrometer_value.values == FILL, no_line)
            with day.open(k) as ds:
                self.assertTrue(np.all(np.isnan(ds.R.values[no_drops])))
                self.assertTrue(np.all(np.isnan(ds.number_of_drops.values[no_drops])))

        self.for_each_file(check)

    def test_partial_intervals_average_over_all_their_minutes(self):
        """mixed.dsd's 06:00 interval has three minutes of rain and two
        without a line: the 5-minute R is 3/5 of the 1-minute R, as the text
        file prints it; 06:20 has lines but no observed drops: its R is
        unknown, its ombrometer rate the mean over five minutes."""
        day = self.days["mixed"]
        with day.open(1) as one, day.open(5) as five:
            r1 = one.R.values[360:365]
            self.assertTrue(np.all(np.isnan(r1[3:])))
            expected = np.float32(0)
            for value in r1[:3]:
                expected = np.float32(expected + np.float32(value / np.float32(5)))
            self.assertAlmostEqual(float(five.R.values[72]), float(expected), places=5)
            self.assertTrue(np.isnan(five.R.values[76]))
            omb = one.ombrometer_rate.values[380:385]
            self.assertEqual(int(np.isnan(omb).sum()), 2)
            self.assertAlmostEqual(float(five.ombrometer_rate.values[76]),
                                   float(np.nansum(omb) / 5), places=5)
            self.assertTrue(np.isnan(five.ombrometer_rate.values[75]))
            self.assertEqual(float(five.R.values[77]), 0.0)

    # The variables dsdnc adds from each interval's N(D), with their units.
    DROP_SIZE_UNITS = {
        "Nt": "m-3", "Dm": "mm", "sigma_m": "mm", "Nw": "m-3 mm-1", "mu": "1",
        "Lambda": "mm-1", "D50": "mm", "Dmax": "mm", "kinetic_energy_flux": "J m-2 h-1",
        "kinetic_energy_per_mm": "J m-2 mm-1", "reflectivity": "dBZ",
        "specific_attenuation": "dB km-1"}

    def test_drop_size_parameters_open_with_units_and_the_band_axis(self):
        def check(_name, day, k):
            with day.open(k) as ds:
                for var, units in self.DROP_SIZE_UNITS.items():
                    self.assertEqual(ds[var].attrs["units"], units, var)
                    self.assertIn("long_name", ds[var].attrs, var)
                    self.assertEqual(ds[var].dtype, np.float32, var)
                for var in ("reflectivity", "specific_attenuation"):
                    self.assertEqual(ds[var].dims, ("time", "frequency"), var)
                    self.assertIn("radar_band", ds[var].coords, var)
                    self.assertIn("radar_k_squared", ds[var].coords, var)
                self.assertEqual(ds.frequency.attrs["units"], "GHz")
                np.testing.assert_array_equal(
                    ds.frequency.values, np.float32([2.8, 5.6, 9.4, 13.6, 35.5, 94.0]))
                self.assertEqual([str(b) for b in ds.radar_band.values],
                                 ["S", "C", "X", "Ku", "Ka", "W"])
                np.testing.assert_array_equal(
                    ds.radar_k_squared.values, np.float32([0.93, 0.93, 0.93, 0.93, 0.92, 0.75]))
                self.assertEqual(ds.reflectivity.attrs["drop_temperature"], np.float32(10.0))
                # One band by its name, as a user selects it.
                s_band = ds.reflectivity.swap_dims(frequency="radar_band").sel(radar_band="S")
                self.assertEqual(s_band.dims, ("time",))

        self.for_each_file(check)

    # The polarimetric variables of oblate, canted drops, with their units.
    POLARIMETRIC_UNITS = {
        "reflectivity_h": "dBZ", "differential_reflectivity": "dB",
        "specific_differential_phase": "deg km-1", "specific_attenuation_h": "dB km-1",
        "specific_differential_attenuation": "dB km-1", "copolar_correlation": "1",
        "backscatter_differential_phase": "degree", "linear_depolarization_ratio": "dB"}

    def test_polarimetric_variables_open_with_units_on_time_and_frequency(self):
        """Each opens with its units, long name, formula and drop temperature on
        (time, frequency), as do the sphere variables that the temperature
        shapes; without drops each is unknown. In rain at S band the drops are
        oblate as radars see them (Bringi and Chandrasekar 2001, ch. 7): Z_DR
        of 0 to 4 dB, rho_hv above 0.99, K_DP and A_H positive, and Z_H of
        oblate drops above that of spheres of the same volume by less than 2
        dB. Guards against a variable missing, on other dimensions, without
        its units, filled where no drop fell, or of another polarisation. The
        physics is checked on the example day, the test days' odd spectra
        (one class, odd activity factors) being no natural rain."""
        def check(name, day, k):
            with day.open(k) as ds:
                for var, units in self.POLARIMETRIC_UNITS.items():
                    self.assertEqual(ds[var].attrs["units"], units, var)
                    self.assertIn("long_name", ds[var].attrs, var)
                    self.assertIn("sum", ds[var].attrs["comment"], var)
                    self.assertEqual(ds[var].dims, ("time", "frequency"), var)
                    self.assertEqual(ds[var].dtype, np.float32, var)
                    self.assertIn("radar_band", ds[var].coords, var)
                for var in list(self.POLARIMETRIC_UNITS) + ["reflectivity", "specific_attenuation"]:
                    self.assertEqual(ds[var].attrs["drop_temperature"], np.float32(10.0), var)
                dry = ~(ds.Nt.values > 0)
                for var in self.POLARIMETRIC_UNITS:
                    self.assertTrue(np.all(np.isnan(ds[var].values[dry])), var)
                if name != "day":
                    return
                rain = ds.R.values >= 1
                self.assertTrue(rain.any())
                s_band = ds.sel(frequency=2.8).isel(time=np.flatnonzero(rain))
                zdr = s_band.differential_reflectivity.values
                self.assertTrue(np.all((zdr > 0) & (zdr < 4)))
                self.assertTrue(np.all(s_band.copolar_correlation.values > 0.99))
                self.assertTrue(np.all(s_band.specific_differential_phase.values > 0))
                self.assertTrue(np.all(s_band.specific_attenuation_h.values > 0))
                excess = (s_band.reflectivity_h - s_band.reflectivity).values
                self.assertTrue(np.all((excess > 0) & (excess < 2)))

        self.for_each_file(check)

    def test_drop_temperature_changes_the_scattering_alone(self):
        """Water at 0 C against 10 C: the same spectrum and Z, another
        reflectivity wherever drops fell; at S band |K|^2 hardly changes."""
        for k in (1, 5):
            with self.days["day"].open(k) as warm, self.cold.open(k) as cold:
                self.assertEqual(cold.reflectivity.attrs["drop_temperature"], np.float32(0.0))
                np.testing.assert_array_equal(cold.Z.values, warm.Z.values)
                np.testing.assert_array_equal(cold.Dm.values, warm.Dm.values)
                wet = np.isfinite(warm.Dm.values)
                difference = (cold.reflectivity - warm.reflectivity).values[wet]
                self.assertTrue(np.all(np.abs(difference[:, 0]) < 0.05))
                self.assertTrue(np.all(difference[:, 5] != 0))
                self.assertIn("--drop-temperature 0", cold.attrs["history"])

    def test_drop_size_parameters_follow_from_the_stored_spectrum(self):
        """Dm, sigma_m, mu, Lambda, Nw, D50, Dmax, Nt and the kinetic energy
        recomputed with numpy from the file's own N(D), class geometry and
        fall speeds (so an energy from another class's speed shows though
        fall_velocity is right); without drops 0 or the fill value."""
        def check(_name, day, k):
            with day.open(k, mask_and_scale=False) as ds:
                nd = ds.drop_number_concentration.values.astype(np.float64)
                d = ds.diameter_bin_center.values.astype(np.float64)
                dd = ds.diameter_bin_width.values.astype(np.float64)
                lower = ds.diameter_bin_lower.values.astype(np.float64)
                upper = ds.diameter_bin_upper.values.astype(np.float64)
                # Where N(D) is unknown (a logger gap), so is everything
                # from it; a spectrum with a negative or non-finite value (an
                # odd activity field) is no distribution: nothing is defined.
                unknown = np.all(nd == FILL, axis=1)
                usable = ~unknown & np.all(np.isfinite(nd) & (nd >= 0), axis=1)
                for var in self.DROP_SIZE_UNITS:
                    self.assertTrue(np.all(ds[var].values[~usable] == FILL), var)
                nd = np.where(usable[:, None], nd, 0.0)
                m = {n: (nd * d**n * dd).sum(axis=1) for n in (0, 3, 4)}
                wet = usable & (m[3] > 0)
                np.testing.assert_allclose(ds.Nt.values[usable], m[0][usable], rtol=1e-6)
                np.testing.assert_allclose(ds.Dm.values[wet], m[4][wet] / m[3][wet], rtol=1e-6)
                np.testing.assert_allclose(ds.Nw.values[wet],
                                           256 / 6 * m[3][wet]**5 / m[4][wet]**4, rtol=1e-5)
                for i in np.flatnonzero(wet):
                    mass = nd[i] * d**3 * dd
                    below = np.concatenate([[0.0], np.cumsum(mass)])
                    c = int(np.argmax(below[1:] >= m[3][i] / 2))
                    d50 = lower[c] + (m[3][i] / 2 - below[c]) / mass[c] * (upper[c] - lower[c])
                    self.assertAlmostEqual(float(ds.D50.values[i]), d50, places=5)
                    largest = np.flatnonzero(nd[i] > 0)[-1]
                    self.assertEqual(ds.Dmax.values[i], ds.diameter_bin_upper.values[largest])
                # The spread of the mass spectrum and the gamma shape; drops
                # of a single class have no spread (and so no mu).
                dm = np.where(wet, m[4] / np.where(wet, m[3], 1.0), 0.0)
                sigma = np.sqrt((nd * d**3 * dd * (d - dm[:, None])**2).sum(axis=1)
                                / np.where(wet, m[3], 1.0))
                single = (nd > 0).sum(axis=1) == 1
                spread = wet & ~single
                np.testing.assert_allclose(ds.sigma_m.values[spread], sigma[spread], rtol=1e-5)
                self.assertTrue(np.all(ds.sigma_m.values[wet & single] == 0))
                mu = (dm[spread] / sigma[spread])**2 - 4
                np.testing.assert_allclose(ds.mu.values[spread], mu, rtol=1e-4, atol=1e-4)
                np.testing.assert_allclose(ds.Lambda.values[spread], (4 + mu) / dm[spread],
                                           rtol=1e-4)
                # The kinetic energy of the drops at the file's own fall
                # speeds: N dD v drops m-2 s-1 of (1/2) m v^2, m the mass of
                # a water sphere of D; per mm of rain, divided by R.
                v = ds.fall_velocity.values.astype(np.float64)
                mass = 1000.0 * np.pi * (d * 1e-3)**3 / 6.0
                flux = (nd * dd * v * 0.5 * mass * v**2).sum(axis=1) * 3600.0
                np.testing.assert_allclose(ds.kinetic_energy_flux.values[usable], flux[usable],
                                           rtol=1e-5)
                rate = ds.R.values.astype(np.float64)
                rainy = wet & np.isfinite(rate) & (rate > 0)
                np.testing.assert_allclose(ds.kinetic_energy_per_mm.values[rainy],
                                           flux[rainy] / rate[rainy], rtol=1e-5)
                dry = usable & ~wet
                for var in ("Dm", "sigma_m", "Nw", "mu", "Lambda", "D50", "Dmax",
                            "kinetic_energy_per_mm"):
                    self.assertTrue(np.all(ds[var].values[dry] == FILL), var)
                self.assertTrue(np.all(ds.reflectivity.values[dry] == FILL))
                for var in ("Nt", "kinetic_energy_flux"):
                    self.assertTrue(np.all(ds[var].values[dry] == 0), var)
                self.assertTrue(np.all(ds.specific_attenuation.values[dry] == 0))

        self.for_each_file(check)

    def test_kinetic_energy_of_the_example_day_follows_a_published_relation(self):
        """Guards against an energy per mm of another scale than the rain's:
        van Dijk, Bruijnzeel and Rosewell (2002, J. Hydrol. 261, 1-23) fit
        e = 28.3 (1 - 0.52 exp(-0.042 R)) J m-2 mm-1 to the published
        measurements of natural rain, which scatter about it by some 15 to
        20 %. The median e of the example day's 1-minute intervals in each
        range of R from 1 mm/h up lies within 25 % of the relation at the
        ranges' median R, and the day's energy over its rain amount within
        15 % of the relation at its rain-weighted mean rate."""
        with self.days["day"].open(1) as ds:
            rate = ds.R.values.astype(np.float64)
            energy = ds.kinetic_energy_per_mm.values.astype(np.float64)
            flux = ds.kinetic_energy_flux.values.astype(np.float64)

        def relation(r):
            return 28.3 * (1.0 - 0.52 * np.exp(-0.042 * r))

        rainy = np.isfinite(rate) & (rate >= 1.0) & np.isfinite(energy)
        ranges = ((1, 2), (2, 5), (5, 10), (10, 20), (20, 100))
        compared = 0
        for lo, hi in ranges:
            inside = rainy & (rate >= lo) & (rate < hi)
            if inside.sum() < 5:
                continue
            compared += 1
            expected = relation(np.median(rate[inside]))
            with self.subTest(rate_from=lo):
                self.assertLess(abs(np.median(energy[inside]) / expected - 1.0), 0.25)
        self.assertGreaterEqual(compared, 4)
        wet = np.isfinite(rate) & (rate > 0) & np.isfinite(flux)
        day_energy = flux[wet].sum() / 60.0
        day_rain = rate[wet].sum() / 60.0
        mean_rate = (rate[wet]**2).sum() / rate[wet].sum()
        self.assertLess(abs(day_energy / day_rain / relation(mean_rate) - 1.0), 0.15)

    def test_summary_formats_as_the_summary_file(self):
        def check(_name, day, k):
            with day.open(k) as ds:
                lines = summary_lines(k, ds)
                text = day.text(k, "s").splitlines()[:4]
                if lines[3] is None:
                    lines[3] = text[3]
                self.assertEqual(lines, text)

        self.for_each_file(check)

    def test_console_is_dsdeval_s_after_the_name(self):
        for name, day in self.days.items():
            with self.subTest(day=name):
                self.assertEqual(day.dsdnc_out, b"".join(day.dsdeval_out.splitlines(True)[2:]))

    def test_minutes_against_the_raw_file(self):
        for name in HAND_MADE + ["odd", "day"]:
            day = self.days[name]
            with self.subTest(day=name):
                status, counts, activity, wind, temperature, reading = minutes_of(day.raw)
                line = status != 0
                with_counts = line & (status != 1)
                with day.open(1) as ds:
                    np.testing.assert_array_equal(ds.minute_status.values, status)
                    np.testing.assert_array_equal(ds.raw_counts.values[with_counts],
                                                  counts[with_counts])
                    np.testing.assert_array_equal(ds.activity_factor.values[with_counts],
                                                  activity[with_counts])
                    # Wind and temperature are read in the logger's own value.
                    np.testing.assert_allclose(ds.wind.values[line], wind[line] * 0.1,
                                               rtol=1e-6)
                    np.testing.assert_allclose(ds.temperature.values[line],
                                               temperature[line] * 0.1, rtol=1e-6)
                    np.testing.assert_array_equal(ds.ombrometer_reading.values[line],
                                                  reading[line])
                    self.assertTrue(np.all(np.isnan(ds.wind.values[~line])))
                    # A 1-minute interval's ombrometer mean is the minute's value.
                    np.testing.assert_array_equal(ds.ombrometer_value.values[line],
                                                  ds.ombrometer_rate.values[line])
                    self.assertTrue(np.all(np.isnan(ds.ombrometer_value.values[~line])))
                    self.assertEqual(ds.minute_status.attrs["flag_meanings"],
                                     " ".join(STATUS_NAMES))
                    np.testing.assert_array_equal(ds.minute_status.attrs["flag_values"],
                                                  np.arange(6))
                with day.open(5) as ds:
                    for s, status_name in enumerate(STATUS_NAMES):
                        per_interval = (status.reshape(288, 5) == s).sum(axis=1)
                        np.testing.assert_array_equal(ds["minutes_" + status_name].values,
                                                      per_interval)

    def test_hand_made_days_hold_every_status(self):
        seen = set()
        for name in HAND_MADE:
            with self.days[name].open(1) as ds:
                seen.update(np.unique(ds.minute_status.values).tolist())
        self.assertEqual(seen, set(range(6)))
        with self.days["activity"].open(1, mask_and_scale=False) as ds:
            z = ds.Z.values[14 * 60:14 * 60 + 5]
            self.assertTrue(np.all(np.isneginf(z)))
            self.assertTrue(np.all(np.isnan(ds.N0.values[14 * 60:14 * 60 + 5])))
            self.assertTrue(np.all(np.isnan(ds.D0.values[14 * 60:14 * 60 + 5])))

    def test_header_lines_are_kept(self):
        for name, day in self.days.items():
            lines = day.raw.split(b"\n")
            with self.subTest(day=name), day.open(1) as ds:
                for n in (1, 2, 4):
                    text = lines[n - 1][:120].replace(b"\r", b"").decode("utf-8", "replace")
                    self.assertEqual(ds.attrs["header_line_%d" % n], text)

    def test_station_options(self):
        folder = self.work / "station"
        folder.mkdir()
        day = Day(Path(ARGS.source) / "tests" / "nc" / "days" / "gap.dsd", folder,
                  ["--station", "Roof 01", "--latitude", "47.25", "--longitude", "-11.5",
                   "--altitude", "612", "--attribute", "institution=Test site",
                   "--attribute", "comment=a=b"])
        for k in (1, 5):
            with self.subTest(k=k), day.open(k) as ds:
                self.assertEqual(str(ds.station_name.values), "Roof 01")
                self.assertEqual(ds.station_name.attrs["cf_role"], "timeseries_id")
                self.assertEqual(float(ds.lat), 47.25)
                self.assertEqual(float(ds.lon), -11.5)
                self.assertEqual(float(ds.alt), 612.0)
                self.assertEqual(ds.lat.attrs["units"], "degrees_north")
                self.assertEqual(ds.lon.attrs["units"], "degrees_east")
                self.assertEqual(ds.alt.attrs["positive"], "up")
                self.assertEqual(ds.R.encoding["coordinates"].split(), ["lat", "lon", "alt"])
                # The rest are coordinates through the global attribute.
                for name in ("sampling_area", "sampling_interval", "averaging_length",
                             "station_name", "diameter_bin_lower", "radar_band"):
                    self.assertIn(name, ds.coords, name)
                self.assertEqual(ds.attrs["featureType"], "timeSeries")
                self.assertEqual(ds.attrs["institution"], "Test site")
                self.assertEqual(ds.attrs["comment"], "a=b")
                self.assertEqual(ds.attrs["station_name"], "Roof 01")
                self.assertEqual(ds.attrs["latitude"], np.float32(47.25))

    def test_texts_from_names_and_headers_decode_in_every_engine(self):
        """Guards against text that netCDF's readers cannot decode (netCDF text
        is UTF-8): a raw file named and headed in Latin-1 is stored with each
        ill-formed part replaced, as Python's own "replace" decoding does, and
        a station with a noncharacter (valid UTF-8) is kept as given."""
        folder = self.work / "latin1"
        folder.mkdir()
        raw_name = b"M\xfcnchen \xe2\x82.dsd"  # Latin-1, then a cut sequence
        header = b"Station M\xfcnchen\r\n"
        source = Path(ARGS.source) / "tests" / "nc" / "days" / "gap.dsd"
        body = source.read_bytes().split(b"\n", 1)[1]
        os.chdir(folder)
        try:
            with open(raw_name, "wb") as raw:
                raw.write(header + body)
            run = subprocess.run([ARGS.dsdnc, "--station", "Z\u00fcrich \uffff",
                                  "--attribute", "comment=\u00b0C \ufdd0", "--", raw_name],
                                 capture_output=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            os.rename(raw_name[:-4] + b"_c.01.nc", b"day_c.01.nc")
        finally:
            os.chdir(self.work)
        stored_name = raw_name.decode("utf-8", "replace")
        for engine in ("netcdf4", "h5netcdf"):
            with self.subTest(engine=engine), \
                    xr.open_dataset(folder / "day_c.01.nc", engine=engine) as ds:
                self.assertEqual(ds.attrs["input_file"], stored_name)
                self.assertEqual(ds.attrs["header_line_1"], "Station M\ufffdnchen")
                self.assertTrue(ds.attrs["history"].endswith(": evaluated " + stored_name))
                self.assertEqual(str(ds.station_name.values), "Z\u00fcrich \uffff")
                self.assertEqual(ds.attrs["station_name"], "Z\u00fcrich \uffff")
                self.assertEqual(ds.attrs["comment"], "\u00b0C \ufdd0")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dsdnc", required=True)
    parser.add_argument("--dsdeval", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
