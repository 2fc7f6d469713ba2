#!/usr/bin/env bash
# The real Windows zem.exe under Wine, driven from outside through zem_driver against the
# reference service on loopback: the title in English and Japanese, the empty password, a
# wrong login, a whole batch update of a stale card, consent and registration up to the
# confirmation notice, and the manual saved through the real save dialog, which opens in the
# user's Documents folder.
#
# Usage: program_driver_test.sh ZEM_EXE DRIVER_EXE SERVICE SAMPLE_CATALOG
# (under a display, with WINEPREFIX set; SERVICE is the Linux zem-service)
set -uo pipefail
zem_exe=$1
export ZEM_DRIVER=$2
service=$3
sample=$4
. "$(dirname "$0")/../win32_driver/driver_test_lib.sh"

if [ ! -x "$service" ]; then
  echo "no zem-service at $service: build it first (cmake --build --preset default --target zem-service)" >&2
  exit 1
fi

use_workspace
title_en="ZEM software update ( v ${ZEM_VERSION:?} )"
title_ja="ZEM  ｱｯﾌﾟﾃﾞｰﾄ ( v $ZEM_VERSION )"

# The service on the sample catalog with a registered tool and one that is not.
data=$work/data
printf 'pass-1\n' | "$service" account add --data "$data" TOOL0001 - --registered >/dev/null
printf 'pass-2\n' | "$service" account add --data "$data" TOOL0002 - >/dev/null
start_service "$work" --catalog "$sample" --data "$data" || exit 1

# new_card NAME [SERIAL PASSWORD]: a card folder holding the program (and a pass.ini).
new_card() {
  local card=$work/$1
  mkdir -p "$card"
  cp "$zem_exe" "$card/zem.exe"
  [ $# -ge 3 ] && printf 'serial=%s\r\npass=%s\r\n' "$2" "$3" >"$card/pass.ini"
  echo "$card"
}
windows_path() { echo "Z:$1" | tr / '\\'; }

# The shell's "open" of pages and PDFs is noted by the driver instead of starting a browser or
# a reader, so that the test sees what the program asked the shell to open.
opened=$work/opened.txt
opener="\"$(windows_path "$ZEM_DRIVER")\" record \"$(windows_path "$opened")\" \"%1\""
wine_run reg add 'HKCR\zemtest.opened\shell\open\command' /ve /d "$opener" /f \
  >/dev/null 2>&1
# wait_opened TEXT: the shell was asked to open a path ending in TEXT (it starts the opener
# on its own time).
wait_opened() {
  local _
  for _ in $(seq 1 100); do
    tr -d '\r' <"$opened" 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "not opened: $1; opened: $(cat "$opened" 2>/dev/null)"
  return 1
}
for extension in .html .htm .pdf; do
  wine_run reg add "HKCR\\$extension" /ve /d zemtest.opened /f >/dev/null 2>&1
done

# The title in both languages; the credentials from pass.ini.
card=$(new_card titles TOOL0001 pass-1)
start_in "$card" zem.exe
first_pid=${started_pids[-1]}
expect_ok "English window" drive wait "$title_en"
expect_eq "serial from pass.ini" "TOOL0001" "$(drive text "$title_en" 1002)"
# A second copy on the same card says so and ends; the first window stays alone.
start_in "$card" zem.exe
expect_eq "second copy refused" \
  "zem.exe is already running from this card. Please use the window that is open, or wait until it has finished." \
  "$(drive box-text ZEM)"
drive click ZEM 1 >/dev/null
drive gone ZEM >/dev/null
expect_eq "one window on the card" "1" "$(drive titles | grep -cxF "$title_en")"
drive click "$title_en" 1 >/dev/null
drive gone "$title_en" >/dev/null
# The card is the next copy's once the first has ended.
for _ in $(seq 100); do kill -0 "$first_pid" 2>/dev/null || break; sleep 0.1; done
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 start_in "$card" zem.exe
expect_ok "Japanese window" drive wait "$title_ja"
expect_eq "Japanese caption" "終了(&X)" "$(drive text "$title_ja" 1)"
drive click "$title_ja" 1 >/dev/null
drive gone "$title_ja" >/dev/null

# An empty password: message 39, nothing sent, the controls back.
card=$(new_card empty)
start_in "$card" zem.exe
drive wait "$title_en" >/dev/null
drive set "$title_en" 1002 TOOL0001 >/dev/null
drive click "$title_en" 1000 >/dev/null
expect_eq "empty password" "Need User ID and Password" "$(drive box-text ZEM)"
drive click ZEM 1 >/dev/null
expect_ok "controls back after 39" drive wait-enabled "$title_en" 1000
# After the job and its box, Enter belongs to "Start update" again, never to the status box,
# which takes no typing; each label's "&" reaches its own control.
expect_eq "focus back on start" "focus=1000 default=1000" "$(drive focus "$title_en")"
expect_eq "status box read-only" "readonly=1 prefix=1" "$(drive style "$title_en" 1001)"
drive text "$title_en" 1001 >"$work/status-before.txt"
drive key "$title_en" enter >/dev/null
expect_eq "enter starts the update again" "Need User ID and Password" "$(drive box-text ZEM)"
drive key ZEM enter >/dev/null
drive gone ZEM >/dev/null
drive wait-enabled "$title_en" 1000 >/dev/null
expect_eq "the status text outlives a second enter" "$(cat "$work/status-before.txt")" \
  "$(drive text "$title_en" 1001)"
expect_eq "serial label underlines" "readonly=0 prefix=1" "$(drive style "$title_en" 1031)"
drive key "$title_en" alt+r >/dev/null
expect_eq "alt+r reaches the serial number" "focus=1002 default=1000" "$(drive focus "$title_en")"

# A wrong password: message 49.
drive set "$title_en" 1003 wrong >/dev/null
drive click "$title_en" 1000 >/dev/null
expect_eq "wrong login" "Incorrect serial number or password" "$(drive box-text ZEM)"
drive click ZEM 1 >/dev/null
drive wait-enabled "$title_en" 1000 >/dev/null
drive click "$title_en" 1 >/dev/null
drive gone "$title_en" >/dev/null

# A service that accepts the connection and never answers: Cancel (Exit while the job runs)
# ends the job at once, with no box, and the window is idle again; Escape does the same.
silent_port=$work/silent.port
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
end = time.time() + 120
while time.time() < end:
    s.settimeout(1)
    try: held.append(s.accept()[0])
    except socket.timeout: pass
' "$silent_port" &
silent_pid=$!
started_pids+=("$silent_pid")
for _ in $(seq 50); do [ -s "$silent_port" ] && break; sleep 0.1; done
card=$(new_card silent TOOL0001 pass-1)
ZEM_SERVICE_URL=http://127.0.0.1:$(cat "$silent_port") \
  ZEM_RUN_LOG="$(windows_path "$work")\\silent-run.log" start_in "$card" zem.exe
silent_zem_pid=${started_pids[-1]}
drive wait "$title_en" >/dev/null
for how in cancel escape; do
  drive click "$title_en" 1000 >/dev/null
  drive wait-text "$title_en" 1001 "Connecting to server" >/dev/null
  expect_eq "exit reads cancel ($how)" "Cance&l" "$(drive text "$title_en" 1)"
  if [ "$how" = cancel ]; then drive click "$title_en" 1 >/dev/null; else drive key "$title_en" escape >/dev/null; fi
  expect_ok "job ends on $how" drive --timeout 8000 wait-enabled "$title_en" 1000
  expect_ok "status says cancelled ($how)" drive wait-text "$title_en" 1001 "Cancelled."
  expect_eq "no box after $how" "" "$(drive titles | grep -x ZEM)"
  expect_eq "exit again after $how" "E&xit" "$(drive text "$title_en" 1)"
done
drive click "$title_en" 1 >/dev/null
expect_ok "exit closes the idle window" drive gone "$title_en"
# The window's two jobs, each under its own heading in the run's one log entry.
for _ in $(seq 100); do kill -0 "$silent_zem_pid" 2>/dev/null || break; sleep 0.1; done
expect_eq "run log: a heading per job" "job 1: update|request update.php (login)|job 2: update|request update.php (login)" \
  "$(tr -d '\r' <"$work/silent-run.log" 2>/dev/null | grep -E '^(job |request )' | sed 's/: failed.*//' | paste -sd '|')"

# Unattended (/q) with a wrong password: no box waits, the window closes by itself, and the
# run log names the refusal and exit code 2.
card=$(new_card unattended TOOL0001 wrong)
ZEM_RUN_LOG="$(windows_path "$work")\\run.log" start_in "$card" zem.exe /q
unattended_pid=${started_pids[-1]}
for _ in $(seq 300); do kill -0 "$unattended_pid" 2>/dev/null || break; sleep 0.1; done
expect_eq "unattended run ends by itself" "ended" \
  "$(kill -0 "$unattended_pid" 2>/dev/null && echo running || echo ended)"
expect_eq "run log: the refusal" "yes" \
  "$(grep -q 'Incorrect serial number or password' "$work/run.log" 2>/dev/null && echo yes || echo no)"
expect_eq "run log: exit code 2" "yes" \
  "$(tr -d '\r' <"$work/run.log" 2>/dev/null | grep -qx 'exit code: 2' && echo yes || echo no)"

# A stale card brought up to date in batch mode: the window closes by itself, every listed
# file is on the card with the catalog's bytes, the log went to the service and left the card.
# The card is a drive of its own, as in a card reader: the log folder is at the drive's root.
card=$(new_card batch TOOL0001 pass-1)
mkdir -p "$card/Data/vehicles" "$card/logs"
printf 'id,make,model\n1,Old,Model\n' >"$card/Data/vehicles/models.csv"
printf 'engine: P0301 misfire\n' >"$card/logs/scan-001.log"
ln -sfn "$card" "$WINEPREFIX/dosdevices/m:"
start_in "$card" 'M:\zem.exe' /b
expect_ok "batch window opens" drive wait "$title_en"
expect_ok "batch window closes by itself" drive --timeout 60000 gone "$title_en"
stale_ok=true
while IFS= read -r file; do
  cmp -s "$sample/card/$file" "$card/$file" || { stale_ok=false; fail "card file $file differs"; }
done < <(cd "$sample/card" && find . -type f -printf '%P\n' | grep -v '^Reports/.*/')
$stale_ok && echo "ok: every catalog file on the card"
expect_eq "ver.dat written" "yes" "$([ -s "$card/ver.dat" ] && echo yes || echo no)"
expect_eq "log left the card" "no" "$([ -e "$card/logs/scan-001.log" ] && echo yes || echo no)"
expect_eq "log at the service" "engine: P0301 misfire" \
  "$(find "$data/logs" -name scan-001.log -exec cat {} \; 2>/dev/null | tr -d '\r')"
rm -f "$WINEPREFIX/dosdevices/m:"

# Registration needed: consent (Accept only after viewing the policy), the form refused with
# a gap, then sent whole; message 46.
card=$(new_card register TOOL0002 pass-2)
start_in "$card" zem.exe
drive wait "$title_en" >/dev/null
drive click "$title_en" 1000 >/dev/null
expect_eq "accept disabled before viewing" "enabled=0 visible=1 checked=0" \
  "$(drive state "Privacy policy" 1)"
drive click "Privacy policy" 1047 >/dev/null
expect_ok "accept enabled after viewing" drive wait-enabled "Privacy policy" 1
expect_ok "policy page handed to the shell" wait_opened "ORVANTEK_ZEM_$ZEM_VERSION\\privacy_policy.html"
drive click "Privacy policy" 1 >/dev/null
expect_ok "registration form" drive wait "User registration"
drive click "User registration" 1 >/dev/null
expect_eq "gap in the form" "Please fill all the fields" "$(drive box-text ZEM)"
drive click ZEM 1 >/dev/null
for field in 1004:Taro 1005:Garage 1013:Dealer 1011:100-0001 1006:Street 1007:Town \
             1008:03-1111 1009:03-2222 1010:taro@example.com; do
  drive set "User registration" "${field%%:*}" "${field#*:}" >/dev/null
done
drive click "User registration" 1 >/dev/null
expect_eq "registration sent" "Please check your email for confirmation message and try again" \
  "$(drive box-text ZEM)"
drive click ZEM 1 >/dev/null
drive wait-enabled "$title_en" 1000 >/dev/null
drive click "$title_en" 1 >/dev/null
drive gone "$title_en" >/dev/null

# The manual: the save dialog from the worker, the file where the user chose it.
card=$(new_card manual TOOL0001 pass-1)
start_in "$card" zem.exe
drive wait "$title_en" >/dev/null
drive click "$title_en" 1010 >/dev/null
# It opens in the user's Documents folder, not on the card the program runs from.
documents="$(wine_run cmd /c 'echo %USERPROFILE%' | tr -d '\r')\\Documents"
expect_eq "save dialog opens in Documents" "$documents" \
  "$(drive --timeout 30000 save-folder "Save As")"
expect_ok "manual saved" drive --timeout 30000 save-as "Save As" "$(windows_path "$card")\\saved.pdf"
drive wait-enabled "$title_en" 1010 >/dev/null
expect_ok "saved bytes are the manual" cmp "$sample/manual/zem_manual.pdf" "$card/saved.pdf"
expect_ok "saved manual handed to the shell" wait_opened "$(windows_path "$card")\\saved.pdf"
expect_eq "status names the file" "yes" \
  "$(drive text "$title_en" 1001 | grep -q 'saved.pdf' && echo yes || echo no)"
drive click "$title_en" 1 >/dev/null
drive gone "$title_en" >/dev/null

finish_tests
