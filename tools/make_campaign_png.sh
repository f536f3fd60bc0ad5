#!/usr/bin/env bash
# Renders the campaign page shown in the README: 92 generated days of one
# station (June to August 2024) drawn by dsdplot --campaign.
#
# Usage: tools/make_campaign_png.sh [BUILD_DIR] [PNG]
#   BUILD_DIR  a build with dsdplot and tools/dsdgen (default build/release)
#   PNG        the picture to write (default docs/dsdplot-campaign.png)
#
# Day i is `dsdgen --seed i`. So that the availability panel has something
# to show, every ninth day's logger stops at about 15:00 (the raw file is
# cut there) and 20-26 July have no file at all. dsdnc evaluates the raw
# files into netCDF day files; needs rsvg-convert (librsvg2-bin).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
png=${2:-$root/docs/dsdplot-campaign.png}
dsdgen=$build/tools/dsdgen
dsdplot=$build/src/plot/dsdplot
dsdnc=$build/src/nc/dsdnc
for program in "$dsdgen" "$dsdplot" "$dsdnc"; do
  [ -x "$program" ] || { echo "make_campaign_png.sh: $program missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dsdplot-campaign.XXXXXX")
trap 'rm -rf "$work"' EXIT
months=(Jan Feb Mae Apr Mai Jun Jul Aug Sep Okt Nov Dez)
for ((i = 0; i < 92; i++)); do
  date=$(date -u -d "2024-06-01 + $i days" +%F)
  case $date in 2024-07-2[0-6]) continue ;; esac
  read -r y m d <<< "${date//-/ }"
  raw=$work/$date.dsd
  "$dsdgen" --seed $((i + 1)) --date "$d" "${months[$((10#$m - 1))]}" "$y" > "$raw"
  if [ $((i % 9)) -eq 4 ]; then
    head -n 900 "$raw" > "$raw.cut" && mv "$raw.cut" "$raw"
  fi
done
"$dsdnc" --station "generated station" "$work"/*.dsd > /dev/null 2> "$work/warnings.txt"
"$dsdplot" --campaign "$work/campaign.svg" "$work"/*_c.01.nc > "$work/campaign.tsv"
rsvg-convert -o "$png" "$work/campaign.svg"
head -n 2 "$work/campaign.tsv"
tail -n 1 "$work/campaign.tsv"
echo "$png"
