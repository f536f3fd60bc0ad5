#!/usr/bin/python3
"""The campaign recipe shown on a documentation page is the file that CI
runs: the python block after the line naming the file (relative to the
page) must equal it byte for byte.

Usage: recipe_block_test.py docs/day-files.md docs/campaign_recipe.py
"""

import sys
from pathlib import Path


def main():
    page, recipe = Path(sys.argv[1]), Path(sys.argv[2])
    marker = "<!-- the file %s, verbatim -->" % recipe.relative_to(page.parent).as_posix()
    text = page.read_text()
    if marker not in text:
        print("%s has no line %r" % (page, marker), file=sys.stderr)
        return 1
    after = text.split(marker, 1)[1].lstrip("\n")
    if not after.startswith("```python\n"):
        print("no python block after %r" % marker, file=sys.stderr)
        return 1
    block = after[len("```python\n"):].split("\n```\n", 1)[0] + "\n"
    if block != recipe.read_text():
        print("the block of %s differs from %s" % (page, recipe), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
