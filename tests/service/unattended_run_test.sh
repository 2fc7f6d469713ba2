#!/usr/bin/env bash
# The real program's unattended switch "/q" and its run log, on Qt offscreen against
# zem-service on the sample catalog: a wrong password ends the run at once with exit code 2,
# no box waiting (a box would hold the run until the timeout), the message in the status text
# and the log; a whole update writes its files, each request's result (the card's logs one by
# one, a file built from its old copy by its index and one line for its ranges), the catalog
# check and the exit code to the log; the log holds no
# password and no cookie, and stays within its bound over many runs. A copy of the catalog
# signed with the build's development key: the log says the manifest was accepted, with its
# version.
# Usage: unattended_run_test.sh SOURCE_DIR BUILD_DIR [DEV_SIGNING_KEY]
set -uo pipefail
source_dir=$1
build=$2
signing_key=${3:-}
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

service=$build/service/zem-service
# serve NAME CATALOG: a service of its own on CATALOG with TOOL0001 registered; sets url.
serve() {
  local data=$work/$1-data
  url=
  printf 'secret-pw-1\n' | "$service" account add --data "$data" TOOL0001 - --registered >/dev/null
  "$service" --catalog "$2" --data "$data" --listen 127.0.0.1:0 \
    >"$work/$1-service.out" 2>"$work/$1-service.log" &
  pids+=($!)
  for _ in $(seq 100); do
    url=$(sed -n 's/^listening on //p' "$work/$1-service.out" 2>/dev/null)
    [ -n "$url" ] && return 0
    sleep 0.05
  done
  cat "$work/$1-service.log"
  return 1
}
# The sample catalog and a map large enough to be built from its old copy on the card.
catalog=$work/catalog
cp -r "$source_dir/service/sample" "$catalog"
head -c 307200 /dev/urandom >"$catalog/card/Data/map.bin"
serve sample "$catalog" || { fail "the service did not start"; exit 1; }
card=$work/card
mkdir -p "$card" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/program/zem.exe" "$card/zem.exe"
log=$work/state/run.log
run() {
  (cd "$card" && env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    ZEM_SERVICE_URL="$url" ZEM_SITE_URL="$url" ZEM_STATUS_DUMP="$work/status.txt" \
    ZEM_RUN_LOG="$log" timeout 30 ./zem.exe "$@")
}

printf 'serial=TOOL0001\r\npass=wrong-pw\r\n' >"$card/pass.ini"
started=$(date +%s)
run /q
code=$?
[ "$code" -eq 2 ] || fail "a refused login ended with $code, not 2"
[ $(($(date +%s) - started)) -lt 20 ] || fail "the unattended run waited"
grep -q 'Incorrect serial number or password' "$work/status.txt" ||
  { cat "$work/status.txt"; fail "the refusal is not in the status text"; }
grep -q 'Incorrect serial number or password' "$log" || fail "the refusal is not in the log"
grep -q '^exit code: 2$' "$log" || fail "the log has no exit code 2"

printf 'serial=TOOL0001\r\npass=secret-pw-1\r\n' >"$card/pass.ini"
mkdir -p "$card/logs/2027"
printf 'engine log\n' >"$card/logs/engine.log"
printf 'brake log\n' >"$card/logs/2027/brake.log"
mkdir -p "$card/Data"
{ head -c 150000 "$catalog/card/Data/map.bin"; printf 'old bytes'
  tail -c +150010 "$catalog/card/Data/map.bin"; } >"$card/Data/map.bin"
run /q || fail "the update ended with $?"
cmp -s "$card/Data/map.bin" "$catalog/card/Data/map.bin" || fail "the map was not brought up to date"
grep -q "unattended" "$log" || fail "the log does not name the mode"
grep -qF "service: $url" "$log" || fail "the log does not name the service"
grep -qF 'Downloading file: Reports\table.css' "$log" || fail "the log does not list the files"
grep -qE '^  \* 222 bytes: OK$' "$log" || fail "the log does not give sizes and outcomes"
# Every request's result and the catalog check's, the card's logs one by one.
for line in 'request update.php \(login\): HTTP 200' 'request manifest.php: HTTP [0-9]+' \
  'request logupload.php engine.log: HTTP 200' 'request logsetdir.php 2027: HTTP 200' \
  'request logupload.php brake.log: HTTP 200' 'request get.php f=-1 \(closing notice\): HTTP 200' \
  'request blocks\.php f=[0-9]+: HTTP 200' 'request get\.php f=[0-9]+ ranges \(1, 1024 bytes\): HTTP 206' \
  'catalog check: (manifest accepted, version [0-9]+|no manifest offered) \(policy [a-z]+\)'; do
  grep -qE "^$line$" "$log" || fail "the log has no line '$line'"
done
[ "$(grep -c ' ranges (' "$log")" -eq 1 ] || fail "the map's ranges are not one line"
[ -e "$card/logs" ] && fail "the uploaded logs are still on the card"
[ "$(grep -c '^=== zem run ' "$log")" -eq 2 ] || fail "the log does not hold two runs"
grep -q 'secret-pw-1\|wrong-pw\|sid=\|Cookie' "$log" && fail "the log holds a password or cookie"
cp "$log" "$work/whole-update.log"

# Many runs keep the log within its bound, the newest whole.
for _ in $(seq 1 30); do
  run /q >/dev/null 2>&1
done
head -c 300000 /dev/zero | tr '\0' 'x' >>"$log"  # a log grown past its bound by hand
run /q >/dev/null 2>&1
size=$(stat -c %s "$log")
[ "$size" -le $((256 * 1024)) ] || fail "the log is $size bytes"
tail -n 1 "$log" | grep -q '^exit code: 0$' || fail "the newest run is not whole at the end"

# The catalog signed with the key this build trusts: its manifest is checked and in force.
if [ -n "$signing_key" ]; then
  cp -r "$source_dir/service/sample" "$work/signed"
  "$build/tools/zem-sign" catalog "$signing_key" "$work/signed" --version 7 --expires 2 \
    >"$work/sign.log" 2>&1 || { cat "$work/sign.log"; fail "the catalog could not be signed"; }
  if serve signed "$work/signed"; then
    card=$work/signed-card log=$work/signed-run.log
    mkdir -p "$card"
    cp "$build/program/zem.exe" "$card/zem.exe"
    printf 'serial=TOOL0001\r\npass=secret-pw-1\r\n' >"$card/pass.ini"
    run /q || fail "the update of the signed catalog ended with $?"
    for line in 'request manifest.php: HTTP 200' \
      'catalog check: manifest accepted, version 7 \(policy [a-z]+\)'; do
      grep -qE "^$line$" "$log" || { cat "$log"; fail "the signed run's log has no line '$line'"; }
    done
    [ "$(cat "$card/catalog.ver" 2>/dev/null)" = 7 ] || fail "the card did not keep version 7"
    cmp -s "$source_dir/service/sample/card/readme.txt" "$card/readme.txt" ||
      fail "the signed catalog's files are not on the card"
  else
    fail "the signed catalog's service did not start"
  fi
else
  echo "no development signing key (a vendor key build): the signed catalog is not tried"
fi

if [ "$failures" -eq 0 ]; then
  echo "unattended_run_test: ok"
  sed 's/^/  | /' "$work/whole-update.log"
  [ -f "$work/signed-run.log" ] && sed -n '/^job /,$s/^/  signed | /p' "$work/signed-run.log"
fi
exit "$failures"
