"""Every keyword table marked as sorted is in order.

A table whose first entry is named "" is searched by bisection, so two
entries out of order would make keywords unknown to every caller with no
other sign. This walks the C and C++ sources given (folders, recursively),
finds each marked table and checks that its names ascend in strcmp order.
With --expect-failure it checks the checker instead: the sources must hold
a table out of order, and the run must name it.

usage: keyword_tables_sorted.py [--expect-failure] FOLDER..."""
import os
import re
import sys

MARKER = re.compile(r'\{\s*""\s*,\s*0\s*,\s*0\s*,\s*0\s*,\s*(?:nullptr|NULL|0)\s*,\s*(?:nullptr|NULL|0)\s*\}')
# An entry: a braced record, or a macro or helper called with the name first;
# the table ends at the entry with a null name.
ENTRY = re.compile(r'(?:\{|\b[A-Za-z_]\w*\()\s*"([^"]*)"|\{\s*(?:nullptr|NULL|0)?\s*[,}]')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def tables(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    if '""' not in text:
        return
    # Comments out, their line breaks kept for the line numbers.
    text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    for marker in MARKER.finditer(text):
        names = []
        for entry in ENTRY.finditer(text, marker.end()):
            if entry.group(1) is None:
                break
            names.append((entry.group(1), text.count("\n", 0, entry.start()) + 1))
        yield text.count("\n", 0, marker.start()) + 1, names


def main(argv):
    expect_failure = argv[:1] == ["--expect-failure"]
    folders = argv[1:] if expect_failure else argv
    found, bad = 0, []
    for folder in folders:
        for top, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith((".c", ".h", ".cc", ".cpp", ".hpp")):
                    continue
                path = os.path.join(top, name)
                for line, names in tables(path):
                    found += 1
                    for (a, _), (b, bline) in zip(names, names[1:]):
                        if a.encode() >= b.encode():
                            bad.append("%s:%d: the sorted keyword table of line %d has %s after %s"
                                       % (path, bline, line, b, a))
    print("%d sorted keyword tables" % found)
    for b in bad:
        print(b)
    if expect_failure:
        return 0 if bad else 1
    return 1 if bad or not found else 0


sys.exit(main(sys.argv[1:]))
