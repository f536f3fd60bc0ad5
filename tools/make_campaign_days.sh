#!/usr/bin/env bash
# Writes a campaign of generated days as netCDF day files.
#
# Usage: tools/make_campaign_days.sh BUILD_DIR DAYS OUT_DIR [FIRST_DATE] [JOBS]
#   BUILD_DIR   a build with tools/dsdgen (e.g. build/release)
#   DAYS        number of consecutive days
#   OUT_DIR     gets raw/YYYY-MM-DD.dsd and YYYY-MM-DD_c.01.nc, YYYY-MM-DD_c.05.nc
#   FIRST_DATE  the first day, YYYY-MM-DD (default 2024-01-01)
#   JOBS        days evaluated at the same time (default 8)
#
# Day i is `dsdgen --seed i` with its date. Until the evaluation writes its
# netCDF files itself, the days are evaluated by the test fixture writer
# tests/plot/nc_fixture.py (which runs the independent cross-check
# evaluation of tools/crosscheck.py) in the same file layout.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
days=$2
out=$3
first=${4:-2024-01-01}
jobs=${5:-8}
dsdgen=$build/tools/dsdgen
[ -x "$dsdgen" ] || { echo "make_campaign_days.sh: $dsdgen missing" >&2; exit 2; }

months=(Jan Feb Mae Apr Mai Jun Jul Aug Sep Okt Nov Dez)
mkdir -p "$out/raw"
pairs=()
for ((i = 0; i < days; i++)); do
  date=$(date -u -d "$first + $i days" +%F)
  read -r y m d <<< "${date//-/ }"
  "$dsdgen" --seed $((i + 1)) --date "$d" "${months[$((10#$m - 1))]}" "$y" > "$out/raw/$date.dsd"
  pairs+=("$out/raw/$date.dsd" "$out/$date")
done
/usr/bin/python3 "$root/tests/plot/nc_fixture.py" --jobs "$jobs" --station "generated station" \
  --from-raw "${pairs[@]}"
