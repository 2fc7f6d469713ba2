#!/usr/bin/env bash
# No library on the card is ever loaded: probe libraries under the names of the system DLLs
# that the program or the system's own libraries would look for beside the program lie at the
# card's root, and Wine is told to prefer such a library to its own (native first, as Windows
# does for a DLL that is not a known one). A whole batch update runs, and none of them is
# loaded; the libraries the program did load, and from where, are printed.
#
# Usage: card_dlls_test.sh ZEM_EXE PROBE_DLL SERVICE SAMPLE_CATALOG
# (under a display, with WINEPREFIX set; SERVICE is the Linux zem-service)
set -uo pipefail
zem_exe=$1
probe_dll=$2
service=$3
sample=$4
export ZEM_DRIVER=
. "$(dirname "$0")/../win32_driver/driver_test_lib.sh"
. "$(dirname "$0")/card_run_lib.sh"

use_workspace
new_drive_card
start_card_service || exit 1

planted=(bcrypt crypt32 winhttp normaliz version uxtheme comctl32 winmm iphlpapi secur32
         riched20 msftedit dwmapi)
for name in "${planted[@]}"; do cp "$probe_dll" "$card/$name.dll"; done
overrides="mscoree,mshtml=;$(IFS=,; echo "${planted[*]}")=n,b"

trace=$work/loaddll.log
run_batch_update +loaddll "$trace" WINEDLLOVERRIDES="$overrides"
expect_eq "the update ends by itself" 0 "$?"
expect_card_updated
expect_no_probe_ran
card_path=$(windows_path "$card")
from_card=$(loaded_modules "$trace" | grep -iF -e 'M:\' -e "$card_path" | grep -iv '^M:\\zem\.exe:' |
            tr '\n' ' ')
expect_eq "nothing loaded from the card" "" "$from_card"

echo "libraries zem.exe loaded in the whole update:"
loaded_modules "$trace" | sed 's/^/  /'
finish_tests
