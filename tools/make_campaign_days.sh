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
# Day i is `dsdgen --seed i` with its date, evaluated by dsdnc (JOBS runs
# at a time, sixteen days to a run).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
days=$2
out=$3
first=${4:-2024-01-01}
jobs=${5:-8}
dsdgen=$build/tools/dsdgen
dsdnc=$build/src/nc/dsdnc
for program in "$dsdgen" "$dsdnc"; do
  [ -x "$program" ] || { echo "make_campaign_days.sh: $program missing" >&2; exit 2; }
done

months=(Jan Feb Mae Apr Mai Jun Jul Aug Sep Okt Nov Dez)
mkdir -p "$out/raw"
for ((i = 0; i < days; i++)); do
  date=$(date -u -d "$first + $i days" +%F)
  read -r y m d <<< "${date//-/ }"
  "$dsdgen" --seed $((i + 1)) --date "$d" "${months[$((10#$m - 1))]}" "$y" > "$out/raw/$date.dsd"
done
find "$out/raw" -name '*.dsd' -print0 | sort -z |
  xargs -0 -n 16 -P "$jobs" "$dsdnc" --station "generated station" --output-dir "$out" > /dev/null
