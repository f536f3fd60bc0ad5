"""A campaign from a folder of days written by dsdnc: python3 campaign_recipe.py FOLDER"""
import sys
from pathlib import Path

import numpy as np
import pandas as pd
import xarray as xr

folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
days = [xr.open_dataset(f) for f in sorted(folder.glob("*_c.01.nc"))]

# The 1-minute intervals of all days on one time axis.
per_minute = ["R", "Z", "rain_amount", "ombrometer_rate", "minute_status"]
campaign = xr.concat([day[per_minute] for day in days], dim="time").sortby("time")

# Pooled Z-R fit over the intervals with R >= 1 mm/h: log10 Z on log10 R.
rain = campaign.where(campaign.R >= 1.0, drop=True)
b, log10_a = np.polyfit(np.log10(rain.R.values), rain.Z.values / 10.0, 1)
print(f"pooled Z-R fit: Z = {10**log10_a:.0f} R^{b:.2f} over {rain.sizes['time']} minutes")

# Monthly rain amounts from the drops and from the ombrometer (mm): the
# rates in mm/h, each for 1/60 h.
amounts = (campaign[["R", "ombrometer_rate"]] / 60.0).resample(time="MS").sum().to_dataframe()
amounts = amounts.astype(float).set_axis(amounts.index.strftime("%Y-%m"))
print(amounts.rename(columns={"R": "drops_mm", "ombrometer_rate": "ombrometer_mm"}).round(1))

# The fit of each day as dsdnc stored it (same definition, one day each).
fits = pd.DataFrame(
    {"a": [float(day.zr_a) for day in days], "b": [float(day.zr_b) for day in days],
     "intervals": [int(day.zr_intervals) for day in days],
     "rain_mm": [float(day.precipitation_amount) for day in days]},
    index=[str(day.time.values[0])[:10] for day in days])
print(fits.round(2))

# Share of the minutes of each status, as the flag attributes name them.
status = campaign.minute_status
meanings = dict(zip(status.attrs["flag_values"].tolist(), status.attrs["flag_meanings"].split()))
counts = pd.Series(status.values).map(meanings).value_counts()
print((counts / status.size).reindex(list(meanings.values()), fill_value=0.0).round(4).to_string())
