#!/bin/bash
# Installs the build into a scratch prefix, as `cmake --install` does for a
# package, and checks that a desktop finds everything where it looks: the
# executable, the icon in every size, the desktop entry and the man page.
#
#   install_check.sh BUILD_DIR WORK_DIR
#
# Needs the Debian packages imagemagick (identify) and desktop-file-utils;
# without them it is skipped (status 77, which CTest counts as skipped).
set -u

build=$1
work=$2
prefix="$work/prefix"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

for tool in identify desktop-file-validate; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "install_check: $tool not found (Debian packages imagemagick desktop-file-utils); skipped"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    echo "FAIL: cmake --install failed:"
    cat "$work/install.log"
    exit 1
fi

if [ -x "$prefix/bin/locus" ] && "$prefix/bin/locus" --version | grep -q '^locus '; then
    pass "bin/locus runs: $("$prefix/bin/locus" --version)"
else
    fail "bin/locus is missing or does not run"
fi

for size in 16 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/locus.png"
    if [ ! -f "$icon" ]; then
        fail "no icon of ${size}x${size}"
        continue
    fi
    found=$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null)
    case "$found" in
    "${size}x${size} srgba" | "${size}x${size} rgba") ;;
    *) fail "the ${size}x${size} icon is $found" ;;
    esac
done
pass "icons of 16 to 256 pixels with alpha under share/icons/hicolor"

desktop="$prefix/share/applications/locus.desktop"
if [ -f "$desktop" ] && desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1; then
    pass "share/applications/locus.desktop is a valid desktop entry"
else
    fail "share/applications/locus.desktop is missing or invalid: $(cat "$work/desktop.log" 2>/dev/null)"
fi
for line in 'Name=軌跡' 'Name\[en\]=Locus' 'Exec=locus' 'Icon=locus' 'Categories=Education;Math;'; do
    grep -qx "$line" "$desktop" 2>/dev/null || fail "the desktop entry lacks $line"
done

man_page="$prefix/share/man/man1/locus.1"
if [ -f "$man_page" ] && head -n 1 "$man_page" | grep -q '^\.TH LOCUS 1 '; then
    pass "share/man/man1/locus.1 is a man page"
else
    fail "share/man/man1/locus.1 is missing or not a man page"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
