#!/usr/bin/env bash
# The Win32 UI layer driven from outside through zem_driver: the main window of template 102
# with its captions in English and Japanese, posts from a worker arriving in order, message
# boxes, the consent and registration dialogs and the save dialog shown from a worker thread,
# the job's end enabling the controls again; every caption of the three dialogs whole in the
# dialog face of either language.
#
# Usage: ui_show_test.sh SHOW_EXE DRIVER_EXE (under a display, with WINEPREFIX set)
set -uo pipefail
show_exe=$1
export ZEM_DRIVER=$2
. "$(dirname "$0")/../win32_driver/driver_test_lib.sh"

card=$(mktemp -d) || { echo "FAIL: no temporary folder" >&2; exit 1; }
trap 'stop_started; rm -rf "$card"' EXIT
cp "$show_exe" "$card/zem.exe"
title_en="ZEM software update ( v ${ZEM_VERSION:?} )"
title_ja="ZEM  ｱｯﾌﾟﾃﾞｰﾄ ( v $ZEM_VERSION )"

# English: captions, the check box, the hidden progress controls.
start_in "$card" zem.exe
expect_ok "main window opens" drive wait "$title_en"
expect_ok "main captions whole" drive clipped "$title_en"
expect_eq "start button caption" "&Start update" "$(drive text "$title_en" 1000)"
expect_eq "exit caption" "E&xit" "$(drive text "$title_en" 1)"
expect_eq "notify box checked" "enabled=1 visible=1 checked=1" "$(drive state "$title_en" 1006)"
expect_eq "counter bar hidden" "enabled=1 visible=0 checked=0" "$(drive state "$title_en" 1008)"

# A worker's posts arrive in order, its box is owned by the process, its end enables again.
drive click "$title_en" 1000 >/dev/null
expect_eq "message box text" "Need User ID and Password" "$(drive box-text ZEM)"
# The Win32 screen shows a worker's boxes and dialogs on the worker itself.
expect_eq "worker's box on the worker" "other threads" "$(drive threads ZEM "$title_en")"
expect_eq "status lines in posting order" "$(printf 'line 1\nline 2\nline 3')" \
  "$(drive text "$title_en" 1001)"
expect_eq "counter shown through the handle" "3/3 Files" "$(drive text "$title_en" 1009)"
expect_eq "start disabled while the job runs" "enabled=0 visible=1 checked=0" \
  "$(drive state "$title_en" 1000)"
drive click ZEM 1 >/dev/null
expect_ok "job end enables start" drive wait-enabled "$title_en" 1000

# Consent, then registration, from the worker: Accept only after viewing; a gap in the form
# is refused with message 69; a complete form ends with message 46.
drive click "$title_en" 1007 >/dev/null
expect_eq "accept disabled at first" "enabled=0 visible=1 checked=0" \
  "$(drive state "Privacy policy" 1)"
expect_ok "consent captions whole" drive clipped "Privacy policy"
expect_eq "worker's dialog on the worker" "other threads" \
  "$(drive threads "Privacy policy" "$title_en")"
drive click "Privacy policy" 1047 >/dev/null
drive click "Privacy policy" 1 >/dev/null
expect_eq "registration caption" "&Name" "$(drive text "User registration" 1033)"
expect_ok "registration captions whole" drive clipped "User registration"
drive click "User registration" 1 >/dev/null
expect_eq "gap refused" "Please fill all the fields" "$(drive box-text ZEM)"
drive click ZEM 1 >/dev/null
drive set "User registration" 1004 "Taro" >/dev/null
drive click "User registration" 1 >/dev/null
expect_eq "registration answered" "Please check your email for confirmation message and try again" \
  "$(drive box-text ZEM)"
drive click ZEM 1 >/dev/null
expect_ok "job end enables change user info" drive wait-enabled "$title_en" 1007

# The save dialog from the worker writes where the user chose.
drive click "$title_en" 1010 >/dev/null
expect_eq "worker's save dialog on the worker" "other threads" \
  "$(drive threads "Save As" "$title_en")"
expect_ok "save dialog answered" drive save-as "Save As" 'Z:'"$(echo "$card" | tr / '\\')"'\saved.pdf'
drive wait-text "$title_en" 1001 "line 9" >/dev/null
expect_eq "file written at the chosen path" "%PDF-1.4" "$(head -c 8 "$card/saved.pdf" 2>/dev/null)"

drive click "$title_en" 1 >/dev/null
expect_ok "exit closes the window" drive gone "$title_en"

# Japanese: the title and captions from the Japanese table, each whole in the proportional
# face a Japanese Windows draws dialogs with; the consent and registration dialogs too.
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 start_in "$card" zem.exe
expect_ok "Japanese main window opens" drive wait "$title_ja"
expect_eq "Japanese start caption" "アップデートチェック(&S)" "$(drive text "$title_ja" 1000)"
# The driver measures in its own process, so in the program's language.
drive_ja() { LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 drive "$@"; }
expect_eq "Japanese dialog face" "face MS UI Gothic proportional" \
  "$(drive_ja clipped "$title_ja" 2>&1 | head -n 1)"
expect_ok "Japanese main captions whole" drive_ja clipped "$title_ja"
consent_ja="ユーザー登録につきまして" form_ja="ユーザー登録"
drive click "$title_ja" 1007 >/dev/null
expect_ok "Japanese consent captions whole" drive_ja clipped "$consent_ja"
drive click "$consent_ja" 1047 >/dev/null
drive click "$consent_ja" 1 >/dev/null
expect_ok "Japanese registration captions whole" drive_ja clipped "$form_ja"
drive click "$form_ja" 2 >/dev/null
drive click ZEM 1 >/dev/null
drive wait-enabled "$title_ja" 1007 >/dev/null
drive click "$title_ja" 1 >/dev/null
drive gone "$title_ja" >/dev/null

# At 200 % (192 DPI) in both languages: every caption of the three dialogs whole. Wine reads
# the setting when a program starts; the test runs alone, and puts 96 back at its end.
set_dpi() {
  wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
trap 'set_dpi 96; stop_started; rm -rf "$card"' EXIT
set_dpi 192
for lang in en_US.UTF-8 ja_JP.UTF-8; do
  if [ "$lang" = en_US.UTF-8 ]; then
    main=$title_en consent="Privacy policy" form="User registration"
  else
    main=$title_ja consent=$consent_ja form=$form_ja
  fi
  drive_in() { LANG=$lang LC_ALL=$lang drive "$@"; }
  LANG=$lang LC_ALL=$lang start_in "$card" zem.exe
  drive_in wait "$main" >/dev/null
  expect_ok "192 DPI $lang main captions whole" drive_in clipped "$main"
  drive_in click "$main" 1007 >/dev/null
  expect_ok "192 DPI $lang consent captions whole" drive_in clipped "$consent"
  drive_in click "$consent" 1047 >/dev/null
  drive_in click "$consent" 1 >/dev/null
  expect_ok "192 DPI $lang registration captions whole" drive_in clipped "$form"
  drive_in click "$form" 2 >/dev/null
  drive_in click ZEM 1 >/dev/null
  drive_in wait-enabled "$main" 1007 >/dev/null
  drive_in click "$main" 1 >/dev/null
  drive_in gone "$main" >/dev/null
done
set_dpi 96

finish_tests
