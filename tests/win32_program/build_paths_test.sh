#!/usr/bin/env bash
# The shipped zem.exe carries no path of the machine it was built on. In the program as built,
# neither the source tree nor the build tree (which holds the libraries' sources and builds)
# appears, in single bytes or in UTF-16; and neither in it nor in the program as shipped
# (stripped, as scripts/package-windows makes it) does a text name a folder that exists on
# this machine.
#
# Usage: build_paths_test.sh ZEM_EXE SOURCE_DIR BINARY_DIR
set -uo pipefail
strip_tool=${ZEM_STRIP:-i686-w64-mingw32-strip}
shipped=$(mktemp)
trap 'rm -f "$shipped"' EXIT
"$strip_tool" -o "$shipped" "$1" || { echo "FAIL: cannot strip $1" >&2; exit 1; }
exec python3 - "$1" "$shipped" "$2" "$3" <<'PY'
import os, re, sys
program, shipped, trees = sys.argv[1], sys.argv[2], sys.argv[3:]
failures = 0

def report(what, found):
    global failures
    if found:
        failures += 1
        print(f"FAIL: {what} ({len(found)} texts), e.g.:", file=sys.stderr)
        for text in sorted(set(found))[:5]:
            print("  " + text, file=sys.stderr)
    else:
        print(f"ok: {what.replace('names', 'names no', 1)}")

data = open(program, "rb").read()
for tree in trees:
    tree = os.path.realpath(tree)
    found = []
    for form, end in ((tree.encode(), b"\0"), (tree.encode("utf-16-le"), b"\0\0")):
        for match in re.finditer(re.escape(form), data):
            stop = data.find(end, match.start())
            found.append(data[match.start():stop].decode("latin-1").replace("\0", ""))
    report(f"{program} names {tree}", found)

# Absolute POSIX paths whose first two folders exist here, in the program as built (its debug
# information: the folders the compiles ran in, the headers they read) and as shipped. The
# MinGW runtime's objects come built with the toolchain package and name the headers they were
# built against where every installation of it keeps them; nothing else may.
prebuilt = "/usr/i686-w64-mingw32/include"

def names_of_this_machine(path, allowed=()):
    data = open(path, "rb").read()
    texts = [m.group().decode() for m in re.finditer(rb"/[\x21-\x7e]{3,}", data)]
    texts += [m.group().decode("utf-16-le")
              for m in re.finditer(rb"/\0(?:[\x21-\x7e]\0){3,}", data)]
    here = []
    for text in texts:
        parts = text.split("/")
        if any(text == a or text.startswith(a + "/") for a in allowed):
            continue
        if len(parts) >= 3 and parts[1] and parts[2] and os.path.isdir("/" + parts[1] + "/" + parts[2]):
            here.append(text)
    return here

report("the program as built names folders of this machine", names_of_this_machine(program, (prebuilt,)))
report("the shipped program names folders of this machine", names_of_this_machine(shipped))
print("all checks passed" if not failures else f"{failures} check(s) failed")
sys.exit(1 if failures else 0)
PY
