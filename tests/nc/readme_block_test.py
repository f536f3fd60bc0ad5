#!/usr/bin/python3
"""The campaign recipe in the README is the file that CI runs: the python
block after the line naming the file must equal it byte for byte.

Usage: readme_block_test.py README.md docs/campaign_recipe.py
"""

import sys
from pathlib import Path


def main():
    readme, recipe = Path(sys.argv[1]), Path(sys.argv[2])
    marker = "<!-- the file %s, verbatim -->" % recipe.relative_to(readme.parent).as_posix()
    text = readme.read_text()
    if marker not in text:
        print("README.md has no line %r" % marker, file=sys.stderr)
        return 1
    after = text.split(marker, 1)[1].lstrip("\n")
    if not after.startswith("```python\n"):
        print("no python block after %r" % marker, file=sys.stderr)
        return 1
    block = after[len("```python\n"):].split("\n```\n", 1)[0] + "\n"
    if block != recipe.read_text():
        print("the README's block differs from %s" % recipe, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
