#!/bin/sh
# Runs a client test script with Debian's own Python, whatever else is on the
# PATH: its xarray and netCDF4 are the client the files are made for.
#
#   with_python.sh [--needs MODULE[,MODULE...]] [--programs NAME[,NAME...]]
#                  SCRIPT [ARG...]
#
# The one place where the Python client tests decide about a missing client:
# without that Python, without a module the script needs, or without a
# program it runs (found in PATH), the test is skipped (status 77), except
# where DSDEVAL_REQUIRE_CLIENTS is set (CI): there it fails, as the C++
# tests' DSDTEST_NEED_CLIENT does.
python=/usr/bin/python3

missing() {
  echo "$0: $1 (install it, or run tools/setup)" >&2
  case "${DSDEVAL_REQUIRE_CLIENTS:-}" in
    "" | 0) exit 77 ;;
    *) exit 1 ;;
  esac
}

[ -x "$python" ] || missing "$python is missing"
if [ "${1:-}" = "--needs" ]; then
  for module in $(echo "$2" | tr ',' ' '); do
    "$python" -c "import $module" 2>/dev/null || missing "Python module $module is missing"
  done
  shift 2
fi
if [ "${1:-}" = "--programs" ]; then
  for program in $(echo "$2" | tr ',' ' '); do
    command -v "$program" >/dev/null 2>&1 || missing "$program is missing"
  done
  shift 2
fi
exec "$python" "$@"
