#!/usr/bin/env bash
# No crypto configuration is ever read: a configuration naming a provider library on the card
# lies at every place on the card that a folder the program carries would lead to on Windows
# (a path without a drive letter is the current drive, the card), at the card's root, and
# where the environment says it is. A whole batch update runs; no configuration file is even
# opened, and the library it names never runs.
#
# Usage: crypto_config_test.sh ZEM_EXE PROBE_DLL SERVICE SAMPLE_CATALOG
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

cp "$probe_dll" "$card/zem-provider.dll"
config=$work/openssl.cnf
cat >"$config" <<'CNF'
openssl_conf = planted
[planted]
providers = planted_providers
engines = planted_engines
[planted_providers]
probe = probe_provider
[probe_provider]
module = M:\zem-provider.dll
activate = 1
[planted_engines]
probe = probe_engine
[probe_engine]
dynamic_path = M:\zem-provider.dll
init = 1
CNF
# plant FOLDER: the configuration in FOLDER (a card path with '/'), under the names the
# library looks for.
plant() {
  mkdir -p "$card/$1"
  for name in openssl.cnf openssl.cfg ct_log_list.cnf; do cp "$config" "$card/$1/$name"; done
}
plant .
plant ssl
# Every folder the program names without a drive (a drive-relative one: on the card), and
# each folder above it. The device namespace ("//./") reaches no drive.
while IFS= read -r path; do
  case "/$path/" in */../* | */./*) continue ;; esac
  folder=${path#/}
  case "$path" in *.cnf | *.cfg | *.pem) folder=$(dirname "$folder") ;; esac
  while [ -n "$folder" ] && [ "$folder" != . ]; do
    plant "$folder"
    folder=$(dirname "$folder")
  done
done < <(strings -a "$zem_exe" | grep -E '^/[A-Za-z0-9_.+-][A-Za-z0-9_./+-]*$' | sort -u | head -n 200)
planted=$(cd "$card" && find . -name openssl.cnf | wc -l)
echo "configurations planted on the card: $planted"

trace=$work/file.log
run_batch_update +file,+loaddll "$trace" WINEDLLOVERRIDES="mscoree,mshtml=" \
  OPENSSL_CONF='M:\openssl.cnf' OPENSSL_MODULES='M:\' OPENSSL_ENGINES='M:\'
expect_eq "the update ends by itself" 0 "$?"
expect_card_updated
expect_no_probe_ran
# The file channel traces every file the program opens or looks at, by name.
opened=$(tr -d '\r' <"$trace" | grep -ioE '[A-Za-z0-9_.-]*\.(cnf|cfg)\b' | sort -u | tr '\n' ' ')
expect_eq "no configuration file looked at" "" "$opened"
finish_tests
