"""A season of dsdnc's day files opened as one data set in memory, for
exploring it with xarray: python3 season_in_memory.py FOLDER

Prints the tables of campaign_recipe.py from the whole season at once; the
recipe's map over the days gives them in a fraction of the time and memory.
"""
import sys
from pathlib import Path

import dask
import numpy as np
import pandas as pd
import xarray as xr

pd.set_option("display.width", 200, "display.max_columns", None)
folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
files = sorted(folder.glob("*_c.01.nc"))

# The values of each day as a whole (its own Z-R fit and totals), on the
# axis `day`; everything else runs along `time`.
DAY_VALUES = ["zr_a", "zr_b", "zr_intervals", "precipitation_intervals",
              "precipitation_amount", "max_rain_rate"]

# All days as one data set: the files joined along time, the class geometry
# once, NaN in every minute whose value is unknown; then the time axis made
# complete from the first day's midnight to the last day's end, so that the
# minutes of a day without a file are NaN too (and minute_status becomes
# float, NaN there). Reading in the calling thread keeps the HDF5 library's
# reports (of attributes looked up in vain, printed in dask's worker
# threads) off standard error.
# xarray keeps 128 files open by default; a season of more would open them
# again and again.
with dask.config.set(scheduler="synchronous"), \
        xr.set_options(file_cache_maxsize=max(128, len(files) + 1)):
    season = xr.open_mfdataset(files, combine="nested", concat_dim="time",
                               data_vars="minimal", coords="minimal", compat="override",
                               drop_variables=DAY_VALUES + ["day", "day_bnds"])
    season = season[["R", "Z", "ombrometer_rate", "minute_status"]].load()
    # Each file reduced to its values of the day first, so that the days'
    # own time axes are never aligned with one another.
    days = xr.open_mfdataset(files, combine="nested", concat_dim="day",
                             data_vars="minimal", coords="minimal", compat="override",
                             preprocess=lambda day: day[DAY_VALUES])
    days = days[DAY_VALUES].load()
first = season.time.values[0].astype("datetime64[D]")
last = season.time.values[-1].astype("datetime64[D]")
period = pd.date_range(first, last, freq="D")
season = season.reindex(time=pd.date_range(first, last + np.timedelta64(1, "D"), freq="min",
                                           inclusive="left"))
days = days.reindex(day=period)
print(f"station: {season.station_name.item()}, {len(files)} of {len(period)} days, "
      f"{season.sizes['time']} minutes")

# The minutes whose drops were observed (accepted, dry, too few drops).
meanings = season.minute_status.attrs["flag_meanings"].split()
values = season.minute_status.attrs["flag_values"].tolist()
code = dict(zip(meanings, values))
observed = season.minute_status.isin([code["accepted"], code["dry"], code["too_few_drops"]])

# Pooled Z-R fit over the minutes with R >= 1 mm/h: log10 Z on log10 R.
rain = season.where(season.R >= 1.0, drop=True)
b, log10_a = np.polyfit(np.log10(rain.R.values), rain.Z.values / 10.0, 1)
print(f"pooled Z-R fit: Z = {10**log10_a:.0f} R^{b:.2f} over {rain.sizes['time']} minutes")

# Monthly rain amounts from the drops and from the ombrometer (mm: the rates
# in mm/h, each for 1/60 h) over the minutes known, and the share of the
# month's minutes whose drops were observed (missing days count as not).
monthly = (season[["R", "ombrometer_rate"]] / 60.0).resample(time="MS").sum()
months = monthly.time.to_index()
minutes_in_month = months.days_in_month.values * 1440
amounts = pd.DataFrame(
    {"drops_mm": monthly.R.values.astype(float),
     "ombrometer_mm": monthly.ombrometer_rate.values.astype(float),
     "observed": observed.resample(time="MS").sum().values / minutes_in_month},
    index=months.strftime("%Y-%m"))
print(amounts.round({"drops_mm": 1, "ombrometer_mm": 1, "observed": 3}))

# The values of each day of the period as dsdnc stored them (its own fit, NaN
# where the day has none or no file).
table = days.to_dataframe()[DAY_VALUES].astype(float)
table.index = table.index.strftime("%Y-%m-%d")
print(table.round(2))

# Share of the minutes of each status over the days present.
present = season.minute_status.values[~np.isnan(season.minute_status.values)]
counts = pd.Series(present.astype(int)).map(dict(zip(values, meanings)))
shares = counts.value_counts().reindex(meanings, fill_value=0) / present.size
print(shares.round(4).to_string())
