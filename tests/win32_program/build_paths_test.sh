#!/usr/bin/env bash
# The shipped zem.exe carries no path of the machine it was built on: neither the source tree
# nor the build tree (which holds the libraries' sources and builds) appears in it, in
# single bytes or in UTF-16.
#
# Usage: build_paths_test.sh ZEM_EXE SOURCE_DIR BINARY_DIR
set -uo pipefail
exec python3 - "$@" <<'PY'
import os, re, sys
program, trees = sys.argv[1], sys.argv[2:]
data = open(program, "rb").read()
failures = 0
for tree in trees:
    tree = os.path.realpath(tree)
    found = []
    for form in (tree.encode(), tree.encode("utf-16-le")):
        for match in re.finditer(re.escape(form), data):
            end = data.find(b"\0\0" if form != tree.encode() else b"\0", match.start())
            found.append(data[match.start():end].decode("latin-1").replace("\0", ""))
    if found:
        failures += 1
        print(f"FAIL: {program} names {tree} {len(found)} times, e.g.:", file=sys.stderr)
        for text in sorted(set(found))[:5]:
            print("  " + text, file=sys.stderr)
    else:
        print(f"ok: no path below {tree}")
print("all checks passed" if not failures else f"{failures} check(s) failed")
sys.exit(1 if failures else 0)
PY
