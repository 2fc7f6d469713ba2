#!/usr/bin/env bash
# Runs a driver test on the display it was given, or on a private Xvfb when there is none,
# in a Wine prefix of its own (the windows of one test must not meet those of another
# prefix). Usage: with_display.sh PREFIX TEST ARGS...
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export WINEPREFIX=$1
shift
# The programs start in English unless a case asks for Japanese itself; the suite around the
# driver tests may run in either.
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
quiet() { "$@" </dev/null >/dev/null 2>&1; }
[ -f "$WINEPREFIX/system.reg" ] || quiet wineboot -i
# The faces of a Japanese Windows, for the cases that start the program in Japanese.
"$(dirname "$0")/../../scripts/wine-fonts"
# Wine's own helper processes (services, the desktop) start with the first program of a
# session and keep its output open for as long as they live; started here, they hold none of
# the test's pipes.
quiet wineserver -p5
quiet wine cmd /c exit

status=0
"$@" || status=$?
# The prefix is this test's alone, so its server and helpers go with the test.
quiet wineserver -k
exit "$status"
