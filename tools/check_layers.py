#!/usr/bin/env python3
"""Checks the module graph of src/ against the includes and the module table.

Each folder of src/ is a module with a library of its own. The graph of the
modules is declared once, by the target_link_libraries() of each module's
library in src/*/CMakeLists.txt; a module may include the modules its library
reaches through its links. The check fails when

- the links run in a cycle (a module would be below itself),
- a module includes a module that its library does not reach (the include
  runs back up, or sideways past the graph),
- a module's library links a module of which the module includes nothing
  (a link the code does not need; base aside, which every library links for
  the include root and the compiler flags),
- the module table of the documentation (the table whose header is
  "| Module | Owns | Uses |", in README.md or a page of docs/) lists other
  modules, or other uses of a module, than the links give.

Usage: check_layers.py [ROOT]   (ROOT: the project's source folder)
Prints each disagreement and exits 1 when there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')
COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)", re.S)
TABLE_HEADER = "| Module | Owns | Uses |"
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "IMPORTED"}


def cmake_commands(path):
    """The (command, words) of the target commands of one CMakeLists.txt."""
    text = "\n".join(line.split("#", 1)[0] for line in path.read_text().splitlines())
    for match in COMMAND.finditer(text):
        yield match.group(1), match.group(2).split()


def link_graph(src):
    """The modules each module links directly, and the problems found reading them.

    A target belongs to the module of the folder that defines it; a target
    of src/CMakeLists.txt itself (the programs, the aggregate of dsdeval's
    code) stands for the modules it links.
    """
    owner = {}  # target -> module, or None for a target of src/ itself
    links = {}  # target -> the targets it links
    files = [(None, src / "CMakeLists.txt")]
    files += [(p.parent.name, p) for p in sorted(src.glob("*/CMakeLists.txt"))]
    for module, path in files:
        if not path.exists():
            continue
        for command, words in cmake_commands(path):
            if not words:
                continue
            if command == "target_link_libraries":
                links.setdefault(words[0], set()).update(
                    w for w in words[1:] if w not in KEYWORDS and not w.startswith("$"))
            elif words[1:2] != ["IMPORTED"]:
                owner[words[0]] = module
                links.setdefault(words[0], set())

    def modules_of(target, seen=()):
        if target not in owner or target in seen:
            return set()  # a library from outside src/
        if owner[target] is not None:
            return {owner[target]}
        found = set()
        for used in links[target]:
            found |= modules_of(used, seen + (target,))
        return found

    graph = {}
    for target, module in owner.items():
        if module is None:
            continue
        uses = graph.setdefault(module, set())
        for used in links[target]:
            uses |= modules_of(used)
        uses.discard(module)
    return graph


def closure(graph):
    """For each module, every module it reaches; None when the links run in a cycle."""
    reached = {}
    open_ = set()

    def visit(module):
        if module in reached:
            return reached[module]
        if module in open_:
            raise ValueError(module)
        open_.add(module)
        found = set()
        for used in graph.get(module, ()):
            found |= {used} | visit(used)
        open_.discard(module)
        reached[module] = found
        return found

    for module in graph:
        visit(module)
    return reached


def module_table(root):
    """The module table of the documentation: (file, {module: uses}) or (None, None)."""
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    for page in pages:
        if not page.exists():
            continue
        lines = page.read_text().splitlines()
        if TABLE_HEADER not in lines:
            continue
        table = {}
        for line in lines[lines.index(TABLE_HEADER) + 2:]:
            if not line.startswith("|"):
                break
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            module = cells[0].strip("`")
            uses = cells[-1]
            table[module] = set() if uses == "-" else {u.strip() for u in uses.split(",")}
        return page, table
    return None, None


def include_problems(src, graph, reach):
    problems = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        module = folder.name
        if module not in graph:
            problems.append(f"{folder}: module without a library in {folder}/CMakeLists.txt")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            for number, line in enumerate(path.read_text().splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                used = match.group(1)
                if used != module and used not in reach[module]:
                    problems.append(f"{path}:{number}: {module} includes {used}, "
                                    f"which its library does not link")
    return problems


def unused_link_problems(src, graph):
    problems = []
    for module, links in sorted(graph.items()):
        included = set()
        for path in (src / module).rglob("*"):
            if path.suffix in (".h", ".cc"):
                included |= {m.group(1) for m in map(INCLUDE.match, path.read_text().splitlines())
                             if m}
        for used in sorted(links - included - {"base"}):
            problems.append(f"{src / module}/CMakeLists.txt: {module} links {used}, "
                            f"but includes nothing of it")
    return problems


def table_problems(page, table, reach):
    if table is None:
        return [f"no module table (a table headed '{TABLE_HEADER}') in README.md or docs/"]
    problems = []
    for module in sorted(set(reach) | set(table)):
        if module not in table:
            problems.append(f"{page}: module {module} is not in the module table")
        elif module not in reach:
            problems.append(f"{page}: the module table lists {module}, which has no library")
        elif table[module] != reach[module]:
            listed, linked = table[module], reach[module]
            for extra in sorted(linked - listed):
                problems.append(f"{page}: {module} links {extra}, which the module table "
                                f"does not list among its uses")
            for missing in sorted(listed - linked):
                problems.append(f"{page}: the module table lets {module} use {missing}, "
                                f"which its library does not link")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    src = root / "src"
    graph = link_graph(src)
    try:
        reach = closure(graph)
    except ValueError as error:
        print(f"the links of the modules run in a cycle through {error}")
        return 1
    problems = include_problems(src, graph, reach)
    problems += unused_link_problems(src, graph)
    page, table = module_table(root)
    problems += table_problems(page, table, reach)
    for problem in problems:
        print(problem)
    if not problems:
        print(f"layers: {len(graph)} modules; the includes, the links and the module table "
              f"of {page.relative_to(root)} agree")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
