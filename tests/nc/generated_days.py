"""Days of the project's generator (dsdgen) as raw minute files, for the
tests that evaluate a season of them."""

import subprocess

# The month names of the raw files' header.
MONTHS = ["Jan", "Feb", "Mae", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"]
# Every station option of dsdnc.
STATION = ["--station", "Field station A", "--latitude", "50.5", "--longitude", "11.1",
           "--altitude", "320"]


def make_day(dsdgen, folder, seed, date, cut=None):
    """Writes the day that `dsdgen` generates from `seed` for `date` as
    FOLDER/dYYYYMMDD.dsd, without the minute lines whose hour `cut` accepts,
    and returns its name dYYYYMMDD."""
    name = "d" + date.strftime("%Y%m%d")
    raw = subprocess.run([dsdgen, "--seed", str(seed), "--date", str(date.day),
                          MONTHS[date.month - 1], str(date.year)],
                         capture_output=True, check=True).stdout
    lines = raw.split(b"\n")
    if cut:
        def hour(line):
            first = line.split()[:1]
            return int(first[0]) if first and first[0].isdigit() else None

        lines = lines[:4] + [line for line in lines[4:]
                             if hour(line) is None or not cut(hour(line))]
    (folder / (name + ".dsd")).write_bytes(b"\n".join(lines))
    return name
