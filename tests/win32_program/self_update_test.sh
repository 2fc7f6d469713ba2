#!/usr/bin/env bash
# The program replacing itself under Windows' rules, two real processes under Wine: the old
# zem.exe downloads a newer client, checks its signature, starts it with /e and ends; the new
# copy takes the name zem.exe, removes old_zem.exe and updates the card, also when the client
# carries an Authenticode signature after its own. An unsigned client is
# refused: the user is told, nothing starts, zem.exe stays the old program.
#
# Usage: self_update_test.sh ZEM_EXE DRIVER_EXE SERVICE SIGN SIGNING_KEY SAMPLE_CATALOG
# (under a display, with WINEPREFIX set; SERVICE and SIGN are the Linux tools)
set -uo pipefail
zem_exe=$1
export ZEM_DRIVER=$2
service=$3
sign=$4
key=$5
sample=$6
. "$(dirname "$0")/../win32_driver/driver_test_lib.sh"

for tool in "$service" "$sign"; do
  [ -x "$tool" ] || { echo "no $tool: build the Linux zem-service and zem-sign first" >&2; exit 1; }
done

use_workspace
title="ZEM software update ( v ${ZEM_VERSION:?} )"

# run_case NAME SIGNED: a catalog offering the client (signed for 341, or not at all), the
# service, and a card holding the old program, named in $card. Run in this shell, so that
# the cleanup knows the service.
run_case() {
  local name=$1 signed=$2
  local catalog=$work/$name/catalog data=$work/$name/data
  card=$work/$name/card
  mkdir -p "$work/$name" "$card"
  cp -r "$sample" "$catalog"
  mkdir -p "$catalog/client"
  cp "$zem_exe" "$catalog/client/zem.exe"
  # Distinct bytes, so that the card shows which program it holds.
  printf 'newer build' >>"$catalog/client/zem.exe"
  [ "$signed" = no ] || "$sign" sign "$key" "$catalog/client/zem.exe" --version 341 >/dev/null
  # The vendor's release order: zem-sign first, then Authenticode with a throw-away certificate.
  if [ "$signed" = authenticode ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Test Vendor" -days 2 \
      -keyout "$work/$name/ac.key" -out "$work/$name/ac.crt" >/dev/null 2>&1
    osslsigncode sign -certs "$work/$name/ac.crt" -key "$work/$name/ac.key" -n ZEM \
      -in "$catalog/client/zem.exe" -out "$catalog/client/zem.ac.exe" >/dev/null
    mv "$catalog/client/zem.ac.exe" "$catalog/client/zem.exe"
  fi
  echo 341 >"$catalog/client/version"
  printf 'pw\n' | "$service" account add --data "$data" TOOL0001 - --registered >/dev/null
  start_service "$work/$name" --catalog "$catalog" --data "$data" --client-once || exit 1
  cp "$zem_exe" "$card/zem.exe"
  printf 'serial=TOOL0001\r\npass=pw\r\n' >"$card/pass.ini"
  start_in "$card" zem.exe
  drive --exe "" wait "$title" >/dev/null
  drive --exe "" click "$title" 1000 >/dev/null
}

card_sum() { md5sum <"$1" | cut -d' ' -f1; }

# expect_swap NAME: the new copy is zem.exe in the end, the old one is gone, the card is up to
# date.
expect_swap() {
  local name=$1 client_sum swapped=false _
  client_sum=$(card_sum "$work/$name/catalog/client/zem.exe")
  for _ in $(seq 1 600); do
    if [ -f "$card/ver.dat" ] && [ ! -e "$card/new_zem.exe" ] && [ ! -e "$card/old_zem.exe" ] &&
       [ "$(card_sum "$card/zem.exe")" = "$client_sum" ]; then
      swapped=true
      break
    fi
    sleep 0.1
  done
  expect_eq "$name client took the name zem.exe and updated the card" true "$swapped"
  expect_eq "no new_zem.exe or old_zem.exe left" "" \
    "$(cd "$card" && ls new_zem.exe old_zem.exe 2>/dev/null)"
  expect_eq "the new copy runs the update" "Update complete" \
    "$(drive --exe "" --timeout 30000 box-text ZEM)"
  drive --exe "" click ZEM 1 >/dev/null
  expect_eq "one program window left" "1" \
    "$(drive --exe "" titles | grep -cxF "$title")"
  # Exit is the job's Cancel until the job has ended.
  drive --exe "" wait-enabled "$title" 1000 >/dev/null
  drive --exe "" click "$title" 1 >/dev/null
  drive --exe "" gone "$title" >/dev/null
  kill "$service_pid" 2>/dev/null
  service_pid=
}

# Signed, and signed with Authenticode as well: both swap.
run_case signed yes
expect_swap signed
run_case authenticode authenticode
expect_swap authenticode

# Unsigned: refused, told, nothing started, the old program stays.
run_case unsigned no
expect_eq "unsigned client refused" \
  "The downloaded program could not be verified and was not started" \
  "$(drive --exe "" --timeout 30000 box-text ZEM)"
drive --exe "" click ZEM 1 >/dev/null
expect_eq "zem.exe is still the old program" "$(card_sum "$zem_exe")" "$(card_sum "$card/zem.exe")"
expect_eq "the refused file is not kept" "" "$(cd "$card" && ls new_zem.exe 2>/dev/null)"
expect_eq "nothing else started" "1" "$(drive --exe "" titles | grep -cxF "$title")"
drive --exe "" wait-enabled "$title" 1000 >/dev/null
drive --exe "" click "$title" 1 >/dev/null
drive --exe "" gone "$title" >/dev/null

finish_tests
