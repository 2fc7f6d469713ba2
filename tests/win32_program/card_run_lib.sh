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
