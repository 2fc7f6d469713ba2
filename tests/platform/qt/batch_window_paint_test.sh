#!/usr/bin/env bash
# The real program's window on a virtual X display when its job starts with it (/b) and the
# job's first calls come at once: the window is painted, not left black, while the job waits
# on a service that accepts the connection and never answers.
# Usage: batch_window_paint_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build=$2

if [ "${3:-}" = --inside ]; then
  cd "$4" || exit 1
  # Under AddressSanitizer: the X keyboard library's strndup of a name that is not ended
  # within its length trips the strict string checks; that read is the library's, not ours.
  [ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
  QT_QPA_PLATFORM=xcb ./zem.exe /b >zem.log 2>&1 &
  pid=$!
  geometry=
  for _ in $(seq 100); do
    geometry=$(xwininfo -root -children 2>/dev/null |
      awk '/\("zem.exe"/ { print $(NF - 1); exit }')
    [ -n "$geometry" ] && break
    sleep 0.1
  done
  # An unpainted window stays black for as long as the job waits: ten seconds tell.
  colours=0
  for _ in $(seq 50); do
    [ -n "$geometry" ] || break
    sleep 0.2
    import -window root -crop "$geometry" +repage window.png
    colours=$(identify -format '%k' window.png)
    [ "$colours" -ge 16 ] && break
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -q 'Sanitizer' zem.log && { cat zem.log; echo "FAIL: a sanitizer report"; exit 1; }
  [ -n "$geometry" ] || { cat zem.log; echo "FAIL: the window did not appear"; exit 1; }
  [ "$colours" -ge 16 ] || { echo "FAIL: the window shows $colours colours: unpainted"; exit 1; }
  echo "batch_window_paint_test: ok ($colours colours)"
  exit 0
fi

for tool in Xvfb xwininfo import identify; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup)"; exit 1; }
done
work=$(mktemp -d)
silent= xvfb=
cleanup() {
  [ -n "$silent" ] && kill "$silent" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A display of its own, its number chosen by the server: two tests starting at once on one
# machine cannot take the same one.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
display=
for _ in $(seq 200); do
  display=$(tr -dc 0-9 <"$work/display")
  [ -n "$display" ] && break
  sleep 0.05
done
[ -n "$display" ] || { cat "$work/xvfb.log"; echo "FAIL: the virtual display did not start"; exit 1; }
"$source_dir/scripts/silent-service" >"$work/silent.out" &
silent=$!
url=
for _ in $(seq 100); do
  url=$(sed -n 's/^listening on //p' "$work/silent.out")
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { echo "FAIL: the silent service did not start"; exit 1; }
card=$work/card
mkdir -p "$card" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/program/zem.exe" "$card/zem.exe"
printf 'serial=TOOL0001\r\npass=secret\r\n' >"$card/pass.ini"
DISPLAY=:$display ZEM_SERVICE_URL=$url ZEM_RUN_LOG=$work/run.log XDG_RUNTIME_DIR=$work/runtime \
  "$0" "$source_dir" "$build" --inside "$card"
