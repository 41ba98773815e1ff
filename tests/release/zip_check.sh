#!/bin/sh
# Checks the zips that ./dev.sh release made, and the hashes beside them:
#   tests/release/zip_check.sh DIST VERSION WORK_DIR
# every entry's mode (0755 for a program alone: locus.exe, not the web
# page's locus.wasm), the licence in each zip, the Windows zip's files, and
# locus-VERSION-windows-hashes.txt against the locus.exe in the zip
# (tests/release/authenticode_check.sh computes its Authenticode SHA-256
# with osslsigncode). Status 0 when all hold, 1 when one does not, 77
# (skipped) when the zips are not there (no release was made), or when all
# else holds but the hashes could not be checked (no osslsigncode).
set -u
if [ $# -ne 3 ]; then
    echo "usage: zip_check.sh DIST VERSION WORK_DIR" >&2
    exit 2
fi
dist="$1"
version="$2"
work="$3"
windows_zip="$dist/locus-$version-windows.zip"
web_zip="$dist/locus-$version-web.zip"
if [ ! -f "$windows_zip" ] || [ ! -f "$web_zip" ]; then
    echo "zip_check: no zips of $version in $dist (./dev.sh release makes them); skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# One line an entry: its mode in octal and its name.
list() {
    /usr/bin/python3 - "$1" <<'END'
import sys
import zipfile

for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    print(format(entry.external_attr >> 16 & 0o7777, "04o"), entry.filename)
END
}
list "$windows_zip" >"$work/windows.list" || fail "cannot read $windows_zip"
list "$web_zip" >"$work/web.list" || fail "cannot read $web_zip"

windows_top="locus-$version-windows"
for expected in "0755 $windows_top/locus.exe" "0644 $windows_top/guide.ja.html" \
    "0644 $windows_top/初めにお読みください.txt" "0644 $windows_top/LICENSE.txt"; do
    grep -qxF "$expected" "$work/windows.list" || fail "the Windows zip has no entry $expected"
done
wrong="$(grep -v -x -e "0755 $windows_top/locus.exe" -e "0644 .*" "$work/windows.list")"
[ -z "$wrong" ] || fail "entries of the Windows zip with other modes: $wrong"
web_top="locus-$version-web"
for expected in "0644 $web_top/index.html" "0644 $web_top/locus.wasm" "0644 $web_top/LICENSE.txt"; do
    grep -qxF "$expected" "$work/web.list" || fail "the web zip has no entry $expected"
done
wrong="$(grep -v -x "0644 .*" "$work/web.list")"
[ -z "$wrong" ] || fail "entries of the web zip that are not 0644: $wrong"

/usr/bin/python3 -c 'import sys, zipfile
for archive in sys.argv[2:]:
    zipfile.ZipFile(archive).extractall(sys.argv[1])' "$work" "$windows_zip" "$web_zip" ||
    fail "cannot unpack the zips"
for licence in "$work/$windows_top/LICENSE.txt" "$work/$web_top/LICENSE.txt"; do
    tr -d '\r' <"$licence" >"$work/licence.txt"
    if ! grep -q '^MIT License$' "$work/licence.txt" ||
        ! grep -q '^Copyright (c) .* the locus authors$' "$work/licence.txt"; then
        fail "$licence holds no MIT licence of the locus authors"
    fi
    for part in Shinonome '{fmt}' fast_float stb_image_write SDL2 libpng giflib FreeType; do
        grep -q "$part" "$work/licence.txt" || fail "$licence does not name $part"
    done
done
[ "$(tail -c 2 "$work/$windows_top/LICENSE.txt" | od -An -tx1 | tr -d ' \n')" = 0d0a ] ||
    fail "the Windows zip's LICENSE.txt has no Windows line ends"

sh "$(dirname "$0")/authenticode_check.sh" "$work/$windows_top/locus.exe" "$work/authenticode" \
    "$dist/locus-$version-windows-hashes.txt"
hashes_status=$?
case $hashes_status in
    0 | 77) ;;
    *) fail "locus-$version-windows-hashes.txt does not hold locus.exe's hashes" ;;
esac
grep -q " locus-$version-windows-hashes.txt\$" "$dist/SHA256SUMS" ||
    fail "SHA256SUMS does not list locus-$version-windows-hashes.txt"

if [ "$failures" -gt 0 ]; then
    echo "zip_check: $failures failures in $dist"
    exit 1
fi
if [ "$hashes_status" = 77 ]; then
    echo "zip_check: the zips of $version have their modes and licences; their hashes are unchecked"
    exit 77
fi
echo "zip_check: the zips of $version have their modes, licences and hashes"
