#!/usr/bin/env bash
# No library on the card is ever loaded. Four clean whole updates (batch and with the window,
# over http and over https) give, from Wine's load trace, every library the program's process
# loads. Each of those names that Windows does not keep among its known DLLs (which are never
# looked for beside a program), and the names of libraries the program could load on other
# paths, then lie at the card's root as probe libraries, and the four updates run again: once
# with Wine's own load order, once with every planted name native first (as Windows takes a
# DLL that is not a known one). No probe may run and nothing may load from the card.
#
# Usage: card_dlls_test.sh ZEM_EXE PROBE_DLL SERVICE SAMPLE_CATALOG DRIVER_EXE
# (under a display, with WINEPREFIX and ZEM_VERSION set; SERVICE is the Linux zem-service)
set -uo pipefail
zem_exe=$1
probe_dll=$2
service=$3
sample=$4
export ZEM_DRIVER=$5
. "$(dirname "$0")/../win32_driver/driver_test_lib.sh"
. "$(dirname "$0")/card_run_lib.sh"

# Windows' known DLLs: its registry list, ntdll, and kernelbase, which comes with kernel32
# from the known sections. (Wine looks for kernelbase beside the program before the program's
# first instruction, where nothing the program does can reach.)
known="advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32
       msctf msvcrt normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32
       shlwapi user32 wldap32 wow64 wow64win ws2_32 ntdll kernelbase"
# Libraries a run here may not reach but the program or the system's libraries could load.
also="bcrypt crypt32 winhttp version uxtheme comctl32 winmm iphlpapi secur32 riched20 msftedit
      dwmapi dhcpcsvc msimg32 dnsapi"

use_workspace
# A program that a probe breaks ends at once instead of waiting on the crash dialog.
wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1
start_card_service || exit 1
http_url=$ZEM_SERVICE_URL
start_tls_front || exit 1
https_url=$ZEM_SERVICE_URL

planted=()
# update KIND SCHEME LABEL [ENV...]: a fresh stale card with the planted probes, then one whole
# update of KIND (batch or window) over SCHEME, traced; checks what it left and what loaded.
update() {
  local kind=$1 scheme=$2 stage=$3 label="$3 $1 $2" url name status
  shift 3
  url=$([ "$scheme" = https ] && echo "$https_url" || echo "$http_url")
  rm -rf "$work/card" "$work/probes"
  find "$work/data/logs" -name scan-001.log -delete 2>/dev/null
  new_drive_card
  echo "-- $label"
  for name in "${planted[@]}"; do cp "$probe_dll" "$card/$name"; done
  local trace=$work/trace-$kind-$scheme-$stage
  ZEM_SERVICE_URL=$url ZEM_SITE_URL=$url "run_${kind}_update" +loaddll "$trace" "$@"
  status=$?
  expect_eq "$label: the update ends" 0 "$status"
  expect_card_updated
  expect_no_probe_ran
  expect_eq "$label: nothing loaded from the card" "" "$(from_card "$trace")"
}

# from_card TRACE: the libraries loaded from the card (the program itself aside).
from_card() {
  loaded_modules "$1" | grep -iF -e 'M:\' -e "$(windows_path "$card")" |
    grep -iv '^M:\\zem\.exe:' | tr '\n' ' '
}

for kind in batch window; do
  for scheme in http https; do update "$kind" "$scheme" clean; done
done
cat "$work"/trace-*-clean >"$work/clean.log"
libraries=$(loaded_modules "$work/clean.log" | sed 's/: [a-z]*$//; s/.*\\//' | tr A-Z a-z |
            grep -v '\.exe$' | sort -u)
for name in $libraries $(printf '%s.dll\n' $also); do
  case " $(echo $known) " in *" ${name%.dll} "*) continue ;; esac
  case " ${planted[*]} " in *" $name "*) continue ;; esac
  planted+=("$name")
done
expect_eq "the clean runs loaded the proxy discovery's DHCP library" yes \
  "$(printf '%s\n' $libraries | grep -qx dhcpcsvc.dll && echo yes || echo no)"
echo "planted at the card's root: ${planted[*]}"

native_first="mscoree,mshtml=;$(printf '%s\n' "${planted[@]}" | sed 's/\.dll$//' | paste -sd,)=n,b"
for kind in batch window; do
  for scheme in http https; do
    update "$kind" "$scheme" probes
    update "$kind" "$scheme" native-first WINEDLLOVERRIDES="$native_first"
  done
done

for scheme in http https; do
  echo "libraries a whole update over $scheme loaded (batch and with the window):"
  cat "$work"/trace-*-"$scheme"-clean | loaded_modules /dev/stdin | sed 's/^/  /'
done
finish_tests
