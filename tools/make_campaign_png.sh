#!/usr/bin/env bash
# Renders the campaign page shown in docs/dsdplot.md: 92 generated days of one
# station (June to August 2024) drawn by dsdplot --campaign.
#
# Usage: tools/make_campaign_png.sh [BUILD_DIR] [PNG]
#   BUILD_DIR  a build with dsdplot and tools/dsdgen (default build/release)
#   PNG        the picture to write (default docs/dsdplot-campaign.png)
#
# Day i is `dsdgen --seed i`, whose weather the seed draws (about half the
# days dry, the others light rain, showers or a long stratiform rain). So
# that the availability panel has something to show, the logger loses what
# it would in a season: every ninth day a gap of four hours, every
# thirteenth day its end from 15:00, every eleventh day an hour and a half
# with the ombrometer's fields only, and 20-21 July have no file at all.
# dsdnc evaluates the raw files into netCDF day files; needs rsvg-convert
# (librsvg2-bin).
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
  case $date in 2024-07-2[01]) continue ;; esac
  read -r y m d <<< "${date//-/ }"
  losses=()
  [ $((i % 9)) -eq 4 ] && losses+=(--gap 10:00-13:59)
  [ $((i % 13)) -eq 7 ] && losses+=(--end 15:00)
  [ $((i % 11)) -eq 2 ] && losses+=(--gauge-only 06:00-07:29)
  "$dsdgen" --seed $((i + 1)) --date "$d" "${months[$((10#$m - 1))]}" "$y" "${losses[@]}" \
    > "$work/$date.dsd"
done
"$dsdnc" --station "generated station" "$work"/*.dsd > /dev/null 2> "$work/warnings.txt"
"$dsdplot" --campaign "$work/campaign.svg" "$work"/*_c.01.nc > "$work/campaign.tsv"
rsvg-convert -o "$png" "$work/campaign.svg"
head -n 2 "$work/campaign.tsv"
tail -n 1 "$work/campaign.tsv"
echo "$png"
