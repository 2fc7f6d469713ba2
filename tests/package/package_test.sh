#!/usr/bin/env bash
# scripts/package-windows as a release is made: Authenticode with a throw-away certificate,
# timestamped by a timestamp authority of this test's own on loopback. The packaged zem.exe
# is then read by an independent PE parser (version fields, the 256 px icon, subsystem 6.0,
# the header flags, the sections on page boundaries in the file, the checksum), both
# signatures are checked, and a timestamp authority that does not answer fails the package
# instead of shipping it without a timestamp.
#
# Usage: tests/package/package_test.sh (from any folder; builds what it needs)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/package
work=$(mktemp -d "${TMPDIR:-/tmp}/zem-package-test-XXXXXX")
tsa_pid=
cleanup() {
  [ -n "$tsa_pid" ] && kill "$tsa_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "package_test: FAIL: $*"; failures=$((failures + 1)); }
quiet() { "$@" </dev/null >>"$work/tools.log" 2>&1; }

# The version as the project states it, and the client version the service knows it by.
version=$(sed -n 's/^project(zem VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
IFS=. read -r major minor patch <<<"$version"
client_version=$((major * 100 + minor * 10 + patch))

# The vendor's code-signing certificate and the timestamp authority's, both self-signed.
cd "$work" || exit 1
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout vendor.key -out vendor.crt -days 2 \
  -subj "/CN=Test Vendor" -addext "extendedKeyUsage=codeSigning" || fail "vendor certificate"
mkdir tsa
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa/tsa.key -out tsa/tsa.crt -days 2 \
  -subj "/CN=Test Timestamps" -addext "extendedKeyUsage=critical,timeStamping" ||
  fail "authority certificate"
echo 01 >tsa/serial
cat >tsa/tsa.cnf <<CNF
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
dir = $work/tsa
serial = \$dir/serial
crypto_device = builtin
signer_cert = \$dir/tsa.crt
certs = \$dir/tsa.crt
signer_key = \$dir/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF

# start_authority NAME COUNT: the authority for COUNT requests; sets tsa_pid and tsa_url.
start_authority() {
  /usr/bin/python3 "$here/tsa_responder.py" "$work/tsa" "$work/$1.port" "$work/$1.log" "$2" &
  tsa_pid=$!
  for _ in $(seq 100); do [ -f "$work/$1.port" ] && break; sleep 0.1; done
  [ -f "$work/$1.port" ] || { fail "the timestamp authority did not start"; exit 1; }
  tsa_url=http://127.0.0.1:$(cat "$work/$1.port")/
}
package() {
  ZEM_AUTHENTICODE_CERT=$work/vendor.crt ZEM_AUTHENTICODE_KEY=$work/vendor.key \
    ZEM_AUTHENTICODE_TSA_CA=$work/tsa/tsa.crt "$@" "$root/scripts/package-windows"
}
zip=$root/dist/zem-$version-windows.zip

# First an authority that is gone (it ends without answering): no package, not even an older
# one, rather than one without the asked-for timestamp.
echo "package_test: an authority that does not answer"
start_authority gone 0
wait "$tsa_pid" 2>/dev/null
tsa_pid=
mkdir -p "$root/dist" && touch "$zip"
if package env ZEM_AUTHENTICODE_TIMESTAMP_URL="$tsa_url" >"$work/package-gone.log" 2>&1; then
  fail "package-windows succeeded without its timestamp"
fi
[ -f "$zip" ] && fail "a package is left in dist/ after the failed timestamp"

start_authority tsa 4
echo "package_test: the package, timestamped by $tsa_url"
if ! package env ZEM_AUTHENTICODE_TIMESTAMP_URL="$tsa_url" >"$work/package.log" 2>&1; then
  cat "$work/package.log"
  fail "package-windows failed"
  exit 1
fi
[ -f "$zip" ] || { fail "no $zip"; exit 1; }
mkdir unpacked && (cd unpacked && unzip -q "$zip") || fail "the zip does not unpack"
# Extracted onto the card, the program lands beside pass.ini: nothing in a folder of its own.
exe=$work/unpacked/zem.exe
[ -f "$exe" ] || { fail "no zem.exe at the top of the zip"; exit 1; }
top=$(cd unpacked && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
[ "$top" = "README-en.txt README-ja.txt licenses zem.exe " ] || fail "the zip's top holds: $top"

cache=$root/build-windows/CMakeCache.txt
company=$(sed -n 's/^ZEM_COMPANY_NAME:STRING=//p' "$cache")
copyright=$(sed -n 's/^ZEM_LEGAL_COPYRIGHT:STRING=//p' "$cache")
[ -n "$company" ] && [ -n "$copyright" ] || fail "no company or copyright in the build settings"
/usr/bin/python3 "$here/inspect_pe.py" "$exe" "$version" "$company" "$copyright" ||
  fail "the independent PE check"
# The header says the image has no structured exception handlers: nothing in it may read or
# write the head of the thread's handler chain (fs:0).
if i686-w64-mingw32-objdump -d "$exe" | grep -qE '%fs:0x0([^0-9a-fx]|$)'; then
  fail "code in zem.exe uses the handler chain, but the header says NO_SEH"
fi

osslsigncode verify -CAfile vendor.crt -TSA-CAfile tsa/tsa.crt -in "$exe" >verify.log 2>&1 ||
  { cat verify.log; fail "the Authenticode signature does not verify"; }
grep -q '^Timestamp Server Signature verification: ok' verify.log ||
  { cat verify.log; fail "no verified timestamp in the signature"; }
grep -E '^(Timestamp|Signature verification|Succeeded)' verify.log | sed 's/^/  /'
[ "$(wc -l <tsa.log)" = 1 ] || fail "the authority answered $(wc -l <tsa.log) requests, not 1"
"$root/build/tools/zem-sign" verify "$root/build-windows/keys/dev-public-key.hex" "$exe" \
  >zem-sign.log 2>&1 || { cat zem-sign.log; fail "the client signature does not hold"; }
grep -q "signed version $client_version\$" zem-sign.log ||
  { cat zem-sign.log; fail "the client version is not $client_version"; }
head -n 1 "$work/unpacked/README-en.txt" | grep -q "update $version"$'\r' ||
  fail "the card text does not name version $version"
# Notepad of older Windows reads UTF-8 without a BOM as the ANSI code page.
[ "$(head -c 3 "$work/unpacked/README-ja.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "README-ja.txt has no UTF-8 BOM"
for text in README-en.txt README-ja.txt; do
  grep -q 'pass.ini' "$work/unpacked/$text" || fail "$text does not say the zip goes beside pass.ini"
done

if [ "$failures" -ne 0 ]; then
  echo "package_test: $failures check(s) failed"
  exit 1
fi
echo "package_test: ok"
