#!/usr/bin/env bash
# The sample catalog as shipped: check-list finds every record whole and warns of nothing, and
# the real program fills a card from it on its first run and finds nothing to fetch on its
# second. A catalog whose report-folder stylesheet differs from Reports\table.css (the
# spread would overwrite it after every install) gets check-list's warning.
# Usage: check_list_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build=$2
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$source_dir/service/sample/check-list" "$build" >"$work/check.out" 2>"$work/check.err"; then
  cat "$work/check.out" "$work/check.err"
  fail "check-list on the sample catalog"
fi
grep -q warning "$work/check.err" && { cat "$work/check.err"; fail "check-list warns on the sample"; }

# A copy whose report-folder stylesheet differs from the one the program spreads.
cp -a "$source_dir/service/sample" "$work/planted"
printf 'table { font-family: serif; }\n' >"$work/planted/card/Reports/2024/table.css"
"$work/planted/check-list" "$build" >"$work/planted.out" 2>"$work/planted.err"
grep -qF 'warning: Reports\2024\table.css differs from Reports\table.css' "$work/planted.err" ||
  { cat "$work/planted.err"; fail "no warning for the overwritten Reports\\2024\\table.css"; }

# Two runs of the real program on a card of the sample catalog.
service=$build/service/zem-service
printf 'pw-1\n' | "$service" account add --data "$work/data" TOOL0001 - --registered >/dev/null
"$service" --catalog "$source_dir/service/sample" --data "$work/data" --listen 127.0.0.1:0 \
  >"$work/service.out" 2>"$work/service.log" &
pid=$!
url=
for _ in $(seq 100); do
  url=$(sed -n 's/^listening on //p' "$work/service.out" 2>/dev/null)
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { fail "the service did not start"; exit 1; }
card=$work/card
mkdir -p "$card" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/program/zem.exe" "$card/zem.exe"
printf 'serial=TOOL0001\r\npass=pw-1\r\n' >"$card/pass.ini"
run() {
  (cd "$card" && env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    ZEM_SERVICE_URL="$url" ZEM_SITE_URL="$url" ZEM_STATUS_DUMP="$work/status-$1.txt" \
    ZEM_RUN_LOG="$work/run.log" \
    timeout 60 ./zem.exe /b)
}
# A batch run says nothing more when nothing was needed: no file line is the proof.
run 1 || fail "the first run ended with $?"
grep -qF 'Downloading file: Reports\2024\table.css' "$work/status-1.txt" ||
  { cat "$work/status-1.txt"; fail "the first run did not fill the card"; }
run 2 || fail "the second run ended with $?"
grep -F 'Downloading file:' "$work/status-2.txt" &&
  fail "the second run fetched files again: the card does not reach up to date"

[ "$failures" -eq 0 ] && echo "check_list_test: ok"
exit "$failures"
