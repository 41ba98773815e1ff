#!/bin/sh
# The Authenticode SHA-256 that the release gives beside locus.exe's plain
# one, against osslsigncode's own computation:
#   tests/release/authenticode_check.sh EXE WORK_DIR [HASHES]
# signs a copy of EXE with a throwaway certificate, which sets its checksum
# and adds a certificate table, and takes the digest that osslsigncode
# computes when it verifies the copy. release_files.py must give that value
# for EXE, for the signed copy and for a copy with another checksum, and
# refuse a file that is no PE file or is cut short; the hashes file it
# writes, and HASHES when given (the release's), must hold both values of
# EXE. Status 0 when all hold,
# 1 when one does not, 77 (skipped) without EXE, osslsigncode or openssl.
set -u
exe="$1"
work="$2"
given_hashes="${3:-}"
release_files="$(dirname "$0")/../../cmake/packaging/release_files.py"
if [ ! -f "$exe" ]; then
    echo "authenticode_check: $exe is not there (./dev.sh windows builds it); skipped"
    exit 77
fi
if ! command -v osslsigncode >/dev/null 2>&1 || ! command -v openssl >/dev/null 2>&1; then
    echo "authenticode_check: needs osslsigncode and openssl; skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
authenticode() { /usr/bin/python3 "$release_files" authenticode "$1"; }

openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=locus-test -days 1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
    { echo "authenticode_check: openssl made no certificate ($work/openssl.log)"; exit 1; }
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 \
    -in "$exe" -out "$work/signed.exe" >"$work/sign.log" 2>&1 ||
    { echo "authenticode_check: osslsigncode did not sign $exe ($work/sign.log)"; exit 1; }
# The self-signed certificate fails the verification; the digest is
# printed all the same.
osslsigncode verify -in "$work/signed.exe" >"$work/verify.log" 2>&1
expected="$(sed -n 's/^Calculated message digest *: *\([0-9A-Fa-f]*\).*/\1/p' "$work/verify.log" |
    tr a-f A-F)"
[ "${#expected}" = 64 ] || { echo "authenticode_check: no digest from osslsigncode ($work/verify.log)"; exit 1; }

# The same file with another value in its CheckSum field, at 64 bytes into
# the optional header, 24 bytes after the PE signature.
/usr/bin/python3 - "$exe" "$work/checksum.exe" <<'END'
import sys

data = bytearray(open(sys.argv[1], "rb").read())
at = int.from_bytes(data[0x3C:0x40], "little") + 24 + 64
data[at : at + 4] = (int.from_bytes(data[at : at + 4], "little") ^ 0x5A5A5A5A).to_bytes(4, "little")
open(sys.argv[2], "wb").write(data)
END

for copy in "$exe" "$work/signed.exe" "$work/checksum.exe"; do
    found="$(authenticode "$copy")"
    [ "$found" = "$expected" ] || fail "$(basename "$copy"): $found, osslsigncode: $expected"
done
plain="$(sha256sum "$exe" | cut -d' ' -f1 | tr a-f A-F)"
[ "$plain" != "$expected" ] || fail "the Authenticode digest is the plain SHA-256"

/usr/bin/python3 "$release_files" hashes "$exe" "$work/hashes.txt" || fail "no hashes file"
for hashes in "$work/hashes.txt" ${given_hashes:+"$given_hashes"}; do
    grep -q "^SHA256 $plain\$" "$hashes" || fail "$hashes lacks SHA256 $plain"
    grep -q "^Authenticode-SHA256 $expected\$" "$hashes" ||
        fail "$hashes lacks Authenticode-SHA256 $expected"
done

# Not a program, and a program cut inside its headers: refused, no digest.
head -c 200 "$exe" >"$work/short.exe"
for bad in "$release_files" "$work/short.exe"; do
    if output="$(authenticode "$bad" 2>&1)"; then
        fail "$(basename "$bad") gave a digest: $output"
    fi
done

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "authenticode_check: $expected for $exe, signed or not, as osslsigncode computes it"
