# Shared by the tests that plant code or configuration on a card: a card at the root of drive
# M: (as in a card reader) with a stale file, a log and pass.ini, the reference service with
# the sample catalog, and one whole batch update of the real zem.exe under Wine with a debug
# channel traced. Sourced after driver_test_lib.sh; expects zem_exe, service, sample, and
# probe_dll (the probe library) to be set.

# new_drive_card: the card in $card, mapped as M: of this test's prefix.
new_drive_card() {
  card=$work/card
  mkdir -p "$card/Data/vehicles" "$card/logs/2024"
  cp "$zem_exe" "$card/zem.exe"
  printf 'serial=TOOL0001\r\npass=pass-1\r\n' >"$card/pass.ini"
  printf 'id,make,model\n1,Old,Model\n' >"$card/Data/vehicles/models.csv"
  printf 'engine: P0301 misfire\n' >"$card/logs/2024/scan-001.log"
  ln -sfn "$card" "$WINEPREFIX/dosdevices/m:"
  probes=$work/probes
  mkdir -p "$probes"
}

# start_card_service: the service on the sample catalog with the card's registered tool.
start_card_service() {
  printf 'pass-1\n' | "$service" account add --data "$work/data" TOOL0001 - --registered \
    >/dev/null
  start_service "$work" --catalog "$sample" --data "$work/data"
}

# run_batch_update CHANNELS TRACE [ENV...]: "M:\zem.exe /b" from the card's root with
# WINEDEBUG=CHANNELS, its trace in TRACE and ENV set too; returns its exit status (124 when
# it did not end within 120 s).
run_batch_update() {
  local channels=$1 trace=$2
  shift 2
  (cd "$card" && exec env WINEDEBUG="$channels" ZEM_PROBE_LOG="$(windows_path "$probes")" "$@" \
     timeout 120 wine 'M:\zem.exe' /b >/dev/null 2>"$trace")
}

# run_window_update CHANNELS TRACE [ENV...]: "M:\zem.exe" with its window, worked through
# zem_driver ($ZEM_DRIVER) as a user would: Update, the notice that it is complete, Exit once
# the job has ended (until then Exit is the job's Cancel).
# Returns 0 when every step was taken and the program ended by itself.
run_window_update() {
  local channels=$1 trace=$2 pid status=0 title="ZEM software update ( v ${ZEM_VERSION:?} )"
  shift 2
  (cd "$card" && exec env WINEDEBUG="$channels" ZEM_PROBE_LOG="$(windows_path "$probes")" "$@" \
     timeout 120 wine 'M:\zem.exe' >/dev/null 2>"$trace") &
  pid=$!
  drive wait "$title" >/dev/null && drive click "$title" 1000 >/dev/null &&
    drive --timeout 60000 wait ZEM >/dev/null && [ "$(drive box-text ZEM)" = "Update complete" ] &&
    drive click ZEM 1 >/dev/null && drive wait-enabled "$title" 1000 >/dev/null &&
    drive click "$title" 1 >/dev/null || status=1
  wait "$pid" || status=1
  return "$status"
}

windows_path() { echo "Z:$1" | tr / '\\'; }

# expect_card_updated: what a whole update leaves: every catalog file, ver.dat, no log.
expect_card_updated() {
  cmp -s "$sample/card/Data/vehicles/models.csv" "$card/Data/vehicles/models.csv" ||
    fail "the stale card file was not updated"
  cmp -s "$sample/card/readme.txt" "$card/readme.txt" || fail "a missing card file was not written"
  expect_eq "ver.dat written" "yes" "$([ -s "$card/ver.dat" ] && echo yes || echo no)"
  expect_eq "log left the card" "no" "$([ -e "$card/logs/2024/scan-001.log" ] && echo yes || echo no)"
  expect_eq "log at the service" "engine: P0301 misfire" \
    "$(find "$work/data/logs" -name scan-001.log -exec cat {} \; 2>/dev/null | tr -d '\r')"
}

# expect_no_probe_ran: no planted library's code ran.
expect_no_probe_ran() {
  local ran
  ran=$(cd "$probes" && ls 2>/dev/null | sed 's/\.loaded$//' | tr '\n' ' ')
  expect_eq "no planted library ran" "" "$ran"
}

# loaded_modules TRACE: every library the loader loaded, "path: kind", from a +loaddll trace.
loaded_modules() {
  tr -d '\r' <"$1" | sed -n 's/.*Loaded L"\(.*\)" at [0-9A-Fa-f]*: \(.*\)$/\1: \2/p' |
    sed 's/\\\\/\\/g' | sort -u
}

# start_tls_front: an https front for the service, with a certificate for 127.0.0.1 issued by
# an authority of this test that the prefix's root store trusts; sets tls_pid and exports the
# https base URLs in place of the plain ones.
start_tls_front() {
  local certs=$work/certs url= _
  mkdir -p "$certs"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=zem test root" \
    -keyout "$certs/root.key" -out "$certs/root.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
    >/dev/null 2>&1 &&
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$certs/server.key" \
    -out "$certs/server.csr" >/dev/null 2>&1 &&
  printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >"$certs/server.ext" &&
  openssl x509 -req -in "$certs/server.csr" -CA "$certs/root.pem" -CAkey "$certs/root.key" \
    -CAcreateserial -days 2 -extfile "$certs/server.ext" -out "$certs/server.pem" \
    >/dev/null 2>&1 || { echo "FAIL: cannot make the test certificates" >&2; return 1; }
  trust_root "$certs/root.pem" || return 1
  python3 "$(dirname "${BASH_SOURCE[0]}")/tls_relay.py" "$certs/server.pem" "$certs/server.key" \
    "${ZEM_SERVICE_URL##*:}" >"$work/tls.out" 2>"$work/tls.log" &
  tls_pid=$!
  for _ in $(seq 1 200); do
    url=$(sed -n '1s/^listening on //p' "$work/tls.out" 2>/dev/null)
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { echo "FAIL: the https front did not start" >&2; return 1; }
  export ZEM_SERVICE_URL=$url ZEM_SITE_URL=$url
}

# trust_root PEM: the certificate becomes a root of the prefix's machine store, as an
# administrator would add it (its serialised form under its SHA-1 thumbprint).
trust_root() {
  local reg=$work/root.reg
  openssl x509 -in "$1" -outform DER -out "$work/root.der" || return 1
  python3 - "$work/root.der" "$reg" <<'PY' || return 1
import hashlib, struct, sys
der = open(sys.argv[1], "rb").read()
blob = struct.pack("<III", 32, 1, len(der)) + der  # the certificate element, X.509 encoded
key = r"HKEY_LOCAL_MACHINE\Software\Microsoft\SystemCertificates\Root\Certificates"
with open(sys.argv[2], "w") as out:
    out.write(f"REGEDIT4\n\n[{key}\\{hashlib.sha1(der).hexdigest().upper()}]\n")
    out.write('"Blob"=hex:' + ",".join(f"{b:02x}" for b in blob) + "\n")
PY
  wine_run reg import "$(windows_path "$reg")" >/dev/null 2>&1
}
