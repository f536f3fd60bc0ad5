#!/usr/bin/env python3
"""Checks that the modules under src/ include only modules below them.

Each folder of src/ is a module. LAYERS lists, for every module, the modules
it may include; the relation must be free of cycles, and every #include "M/..."
in a module's files must name the module itself or one it may use. Prints each
violation and exits 1 when there is one.
"""
import pathlib
import re
import sys

LAYERS = {
    "base": set(),
    "tables": {"base"},
    "grid": {"base", "tables"},
    "input": {"base", "tables", "grid"},
    "evaluation": {"base", "tables", "grid"},
    "naming": {"base"},
    "io": {"base"},
    "command": {"base", "naming", "io"},
    "dayfile": {"base"},
    "report": {"base", "tables", "grid", "input", "evaluation", "naming", "io"},
    "driver": {"base", "tables", "grid", "input", "evaluation", "naming", "io", "report",
               "command"},
    "nc": {"base", "tables", "grid", "input", "evaluation", "naming", "io", "report",
           "dayfile", "command", "physics"},
    "resultread": {"base"},
    "dayread": {"base", "dayfile"},
    "draw": {"base"},
    "campaign": {"base", "dayread", "draw", "physics"},
    "pages": {"base", "resultread", "dayread", "draw", "campaign"},
    "plot": {"base", "io", "command", "resultread", "dayread", "draw", "campaign", "pages"},
    "physics": {"base"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def cycle(layers):
    """A module on a cycle of the relation, or None."""
    state = {}

    def visit(module):
        if state.get(module) == "open":
            return module
        if state.get(module) == "done":
            return None
        state[module] = "open"
        for used in layers.get(module, ()):
            found = visit(used)
            if found:
                return found
        state[module] = "done"
        return None

    for module in layers:
        found = visit(module)
        if found:
            return found
    return None


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    problems = []
    on_cycle = cycle(LAYERS)
    if on_cycle:
        problems.append(f"the layer table has a cycle through {on_cycle}")
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        module = folder.name
        if module not in LAYERS:
            problems.append(f"{folder}: module not in the layer table")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            for number, line in enumerate(path.read_text().splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                used = match.group(1)
                if used != module and used not in LAYERS[module]:
                    problems.append(f"{path}:{number}: {module} includes {used}")
    for problem in problems:
        print(problem)
    if not problems:
        print(f"layers: {len(LAYERS)} modules, no include against the layer table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
