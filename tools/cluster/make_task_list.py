#!/usr/bin/python3
"""Makes the task list of a network's archive for dsdnc-array.sbatch.

    make_task_list.py ARCHIVE > tasks.tsv

ARCHIVE holds one folder per station, the station's raw minute files
(*.dsd) anywhere below it: ARCHIVE/STATION/2024/2024-06-03.dsd. Every folder
that holds raw files is one task, so that ARCHIVE/STATION/YEAR/ gives one task
per station-year. A task is one line, its fields separated by tabs: the
station's name (the folder below ARCHIVE), then the task's raw files in the
order of their names. Tasks are sorted by station and folder, so the same
archive gives the same list and the same task numbers.

A station name or a file name that a line cannot carry (a tab or a line feed
in it), a name that dsdnc would read as an option (starting with '-') and a
raw file directly in ARCHIVE are refused: one line on standard error, exit
status 1, nothing on standard output.
"""
import os
import pathlib
import sys


def fail(message):
    sys.stderr.write("make_task_list.py: error: " + message + "\n")
    sys.exit(1)


def tasks(archive):
    root = pathlib.Path(archive)
    if not root.is_dir():
        fail(f"cannot read '{archive}': not a folder")
    found = {}
    for folder, _, names in os.walk(root):
        raw = sorted(n for n in names if n.endswith(".dsd"))
        if not raw:
            continue
        relative = pathlib.Path(folder).relative_to(root)
        if not relative.parts:
            fail(f"cannot read '{folder}': raw files belong in a station's folder")
        station = relative.parts[0]
        files = [str(pathlib.Path(folder) / n) for n in raw]
        for text in [station] + files:
            if "\t" in text or "\n" in text:
                fail(f"cannot list {text!r}: a tab or a line feed in a name")
            if text.startswith("-"):
                fail(f"cannot list {text!r}: a name starting with '-'")
        found[(station, str(relative))] = [station] + files
    return [found[key] for key in sorted(found)]


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        sys.stderr.write("usage: make_task_list.py ARCHIVE > tasks.tsv\n")
        sys.exit(2)
    lines = ["\t".join(task) + "\n" for task in tasks(sys.argv[1])]
    sys.stdout.write("".join(lines))


if __name__ == "__main__":
    main()
