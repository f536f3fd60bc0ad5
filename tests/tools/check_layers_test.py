#!/usr/bin/env python3
"""The layer check sees each kind of disagreement between the links, the
includes and the module table, on a copy of the project's own tree.

Usage: check_layers_test.py ROOT   (ROOT: the project's source folder)
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
CHECK = ROOT / "tools" / "check_layers.py"


def run_check(root):
    run = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True,
                         text=True, check=False)
    return run.returncode, run.stdout


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.dir.name)
        shutil.copytree(ROOT / "src", self.root / "src")
        shutil.copy(ROOT / "README.md", self.root / "README.md")
        if (ROOT / "docs").is_dir():
            shutil.copytree(ROOT / "docs", self.root / "docs")

    def tearDown(self):
        self.dir.cleanup()

    def edit(self, relative, old, new):
        path = self.root / relative
        text = path.read_text()
        self.assertIn(old, text, relative)
        path.write_text(text.replace(old, new, 1))

    def table_page(self):
        for page in [self.root / "README.md"] + sorted((self.root / "docs").glob("*.md")):
            if page.exists() and "| Module | Owns | Uses |" in page.read_text():
                return page.relative_to(self.root)
        self.fail("no module table")

    def assert_fails_with(self, words):
        status, out = run_check(self.root)
        self.assertEqual(status, 1, out)
        self.assertIn(words, out)

    # Guards against the check passing the project as it stands only by
    # finding nothing to compare.
    def test_the_project_passes(self):
        status, out = run_check(self.root)
        self.assertEqual(status, 0, out)
        self.assertRegex(out, r"layers: [12]\d modules")

    # Guards against an include that runs back up (the tables including the
    # report, which sits above them) going unseen.
    def test_include_that_runs_back_up(self):
        self.edit("src/tables/class_tables.cc", '#include "tables/class_tables.h"',
                  '#include "tables/class_tables.h"\n#include "report/fixed_fields.h"')
        self.assert_fails_with("tables includes report, which its library does not link")

    # Guards against a link that the module table forbids (dsdnc's library
    # linking the dsdeval driver) going unseen.
    def test_link_the_table_forbids(self):
        self.edit("src/nc/CMakeLists.txt", "PUBLIC dsdeval_report",
                  "PUBLIC dsdeval_report dsdeval_driver")
        self.assert_fails_with("nc links driver, which the module table does not list")

    # Guards against a link through the aggregate of dsdeval's code (a
    # target of src/ itself) hiding the modules behind it.
    def test_link_through_the_aggregate(self):
        self.edit("src/nc/CMakeLists.txt", "PUBLIC dsdeval_report",
                  "PUBLIC dsdeval_core")
        self.assert_fails_with("nc links driver")

    # Guards against a link that the code does not need passing because the
    # table was changed with it: the module table and the links agree, but
    # dsdnc includes nothing of the driver it links.
    def test_link_without_include(self):
        self.edit("src/nc/CMakeLists.txt", "PUBLIC dsdeval_report",
                  "PUBLIC dsdeval_report dsdeval_driver")
        self.edit(self.table_page(), "naming, io, report, dayfile, command, physics |",
                  "naming, io, report, driver, dayfile, command, physics |")
        status, out = run_check(self.root)
        self.assertEqual(status, 1, out)
        self.assertIn("nc links driver, but includes nothing of it", out)
        self.assertNotIn("module table", out)

    # Guards against links that run in a cycle being accepted.
    def test_links_in_a_cycle(self):
        self.edit("src/tables/CMakeLists.txt", "PUBLIC dsdeval_base",
                  "PUBLIC dsdeval_base dsdeval_evaluation")
        self.assert_fails_with("run in a cycle")

    # Guards against the table drifting from the links in either direction:
    # a use it lists that no link gives, a module it leaves out.
    def test_table_that_drifts(self):
        page = self.table_page()
        self.edit(page, "| `draw` | ", "| `draw` | x | base, physics, dayread |\n| `unused` | ")
        status, out = run_check(self.root)
        self.assertEqual(status, 1, out)
        self.assertIn("lets draw use dayread, which its library does not link", out)
        self.assertIn("lists unused, which has no library", out)

    # Guards against a new module folder without a library escaping the check.
    def test_module_without_library(self):
        (self.root / "src" / "extra").mkdir()
        (self.root / "src" / "extra" / "extra.h").write_text('#include "base/status.h"\n')
        self.assert_fails_with("module without a library")


if __name__ == "__main__":
    unittest.main()
