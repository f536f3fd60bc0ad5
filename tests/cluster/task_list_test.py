#!/usr/bin/python3
"""tools/cluster/make_task_list.py on small archive trees.

Guards against tasks that mix stations or folders, an order that changes
between runs (task numbers must name the same files on a rerun), and names
that would break a line of the list or reach dsdnc as an option.

Usage: task_list_test.py MAKE_TASK_LIST
"""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = None


def run(archive):
    return subprocess.run(["/usr/bin/python3", SCRIPT, str(archive)], capture_output=True,
                          text=True)


def tree(root, files):
    for name in files:
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("raw\n")


class TaskListTest(unittest.TestCase):
    def test_one_task_per_folder_of_raw_files_in_name_order(self):
        with tempfile.TemporaryDirectory() as work:
            root = Path(work)
            tree(root, ["S2/2024/b.dsd", "S2/2024/a.dsd", "S1/2023/z.dsd", "S1/2024/m.dsd",
                        "S1/2024/notes.txt", "S1/2024/deep/x.dsd"])
            result = run(root)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")
            expected = [
                ["S1", f"{root}/S1/2023/z.dsd"],
                ["S1", f"{root}/S1/2024/m.dsd"],
                ["S1", f"{root}/S1/2024/deep/x.dsd"],
                ["S2", f"{root}/S2/2024/a.dsd", f"{root}/S2/2024/b.dsd"],
            ]
            self.assertEqual([line.split("\t") for line in result.stdout.splitlines()],
                             expected)

    def test_names_a_line_cannot_carry_are_refused(self):
        cases = {
            "tab in a file name": ["S1/2024/a\tb.dsd"],
            "line feed in a station": ["S\n1/2024/a.dsd"],
            "station starting with '-'": ["-S1/2024/a.dsd"],
            "raw file in the archive's root": ["a.dsd"],
        }
        for what, files in cases.items():
            with self.subTest(what), tempfile.TemporaryDirectory() as work:
                tree(Path(work), files)
                result = run(work)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.startswith("make_task_list.py: error: "),
                                result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
