#!/usr/bin/python3
"""The table of every variable of the day files, from the schema's JSON.

Usage:
    variable_table.py SCHEMA            print the table (Markdown)
    variable_table.py SCHEMA DOC.md     check that DOC.md holds it, between
                                        the lines <!-- variables --> and
                                        <!-- /variables -->

SCHEMA is a JSON file or the program dayfile_schema that prints it. The
table lists the variables in file order: name, dimensions, type, unit, which
pass's file holds it and the long name, so that the documentation cannot
miss a variable the schema gains, or keep one it loses.
"""
import json
import subprocess
import sys

BEGIN = "<!-- variables -->"
END = "<!-- /variables -->"
PASSES = {"both": "both", "minute": "1-minute", "interval": "5-minute"}


def load(path):
    if path.endswith(".json"):
        with open(path) as f:
            return json.load(f)
    return json.loads(subprocess.run([path], check=True, capture_output=True).stdout)


def cell(text):
    return text.replace("|", "\\|")


def table(schema):
    lines = ["| Variable | Dimensions | Type | Unit | File | Long name |",
             "|---|---|---|---|---|---|"]
    for v in schema["variables"]:
        attributes = v["attributes"]
        dims = ", ".join(v["dimensions"]) or "(scalar)"
        where = PASSES[v["pass"]] + (", when given" if v["when_known"] else "")
        lines.append("| `%s` | %s | %s | %s | %s | %s |" % (
            v["name"], dims, v["type"], cell(attributes.get("units", "")), where,
            cell(attributes.get("long_name", ""))))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    expected = table(load(sys.argv[1]))
    if len(sys.argv) == 2:
        sys.stdout.write(expected)
        return
    with open(sys.argv[2]) as f:
        doc = f.read()
    if BEGIN not in doc or END not in doc:
        sys.exit("%s: no %s ... %s block" % (sys.argv[2], BEGIN, END))
    held = doc.split(BEGIN, 1)[1].split(END, 1)[0].strip("\n") + "\n"
    if held != expected:
        sys.stderr.write("%s: the variable table is not the schema's; generate it with\n"
                         "  tools/variable_table.py build/release/src/dayfile/dayfile_schema\n"
                         % sys.argv[2])
        for i, (a, b) in enumerate(zip(held.splitlines(), expected.splitlines())):
            if a != b:
                sys.stderr.write("first difference, line %d:\n  doc:    %s\n  schema: %s\n"
                                 % (i + 1, a, b))
                break
        else:
            sys.stderr.write("the doc holds %d lines, the schema's table %d\n"
                             % (len(held.splitlines()), len(expected.splitlines())))
        sys.exit(1)


if __name__ == "__main__":
    main()
