#!/bin/sh
# Runs a client test script with Debian's own Python, whatever else is on the
# PATH: its xarray and netCDF4 are the client the files are made for. Without
# it the test is skipped (status 77), except where DSDEVAL_REQUIRE_CLIENTS is
# set (CI): there it fails.
python=/usr/bin/python3
if [ ! -x "$python" ]; then
  echo "$0: $python is missing (install python3, or run tools/setup)" >&2
  case "${DSDEVAL_REQUIRE_CLIENTS:-}" in
    "" | 0) exit 77 ;;
    *) exit 1 ;;
  esac
fi
exec "$python" "$@"
