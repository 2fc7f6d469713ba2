# Shared by the driver tests: run a Windows program under Wine in a card folder, drive its
# windows with zem_driver, compare what it shows. Sourced; expects ZEM_DRIVER (the driver's
# path) and the Wine settings of scripts/wine-run in the environment.
#
# Every check prints what it compared when it fails and counts the failure; finish_tests
# reports the count and sets the exit code.

failures=0
started_pids=()

wine_run() {
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine "$@"
}

drive() {
  wine_run "$ZEM_DRIVER" "$@" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# start_in FOLDER PROGRAM ARGS...: starts the program with FOLDER as its working directory.
start_in() {
  local folder=$1
  shift
  (cd "$folder" && exec env WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine "$@" \
     >/dev/null 2>&1) &
  started_pids+=($!)
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [ "$2" != "$3" ]; then
    fail "$1: expected [$2], got [$3]"
  else
    echo "ok: $1"
  fi
}

# expect_ok WHAT COMMAND...: the command succeeds.
expect_ok() {
  local what=$1
  shift
  local out
  if out=$("$@" 2>&1); then echo "ok: $what"; else fail "$what: $out"; fi
}

# The programs this test started end with it, also when a check failed half-way.
stop_started() {
  local pid
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  started_pids=()
}

# start_service FOLDER ARGS...: the Linux zem-service ($service) with ARGS on a loopback port of
# its own, its output in FOLDER; sets service_pid and exports the base URLs the program reads.
start_service() {
  local folder=$1 url= _
  shift
  "$service" "$@" --listen 127.0.0.1:0 >"$folder/service.out" 2>"$folder/service.log" &
  service_pid=$!
  for _ in $(seq 1 200); do
    url=$(sed -n '1s/^listening on //p' "$folder/service.out" 2>/dev/null)
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { echo "the service did not start" >&2; cat "$folder/service.log" >&2; return 1; }
  export ZEM_SERVICE_URL=$url ZEM_SITE_URL=$url
}

# use_workspace: a fresh folder in $work; when the test exits, the programs it started and its
# service end and the folder goes.
use_workspace() {
  work=$(mktemp -d) || { echo "FAIL: no temporary folder" >&2; exit 1; }
  service_pid=
  trap end_workspace EXIT
}
end_workspace() {
  stop_started
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  rm -rf "$work"
}

finish_tests() {
  stop_started
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
