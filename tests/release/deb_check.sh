#!/bin/sh
# Checks the Debian package that ./dev.sh release made, with dpkg-deb (and
# the link check of shipped pages):
#   tests/release/deb_check.sh DEB VERSION
# its fields (name, version, architecture, section, the libraries it
# depends on, and none of those it has inside), the files a desktop install needs, in their places and
# modes, owned by root, all with one time stamp, the man page and changelog
# compressed, the guide's page with its pictures inside, the copyright with
# the MIT licence and the parts it names, and a program without the path of
# the folder it was built in; the version in the changelog and the guide's
# page, whose links all lead inside the package.
# Status 0 when all hold, 1 when one does not, 77 (skipped) when DEB is not
# there (no release was made).
set -u
if [ $# -ne 2 ]; then
    echo "usage: deb_check.sh DEB VERSION" >&2
    exit 2
fi
deb="$1"
version="$2"
if [ ! -f "$deb" ]; then
    echo "deb_check: $deb is not there (./dev.sh release makes it); skipped"
    exit 77
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# field NAME EXPECTED: the control field NAME is EXPECTED exactly.
field() {
    found="$(dpkg-deb -f "$deb" "$1")"
    [ "$found" = "$2" ] || fail "the field $1 is \"$found\", not \"$2\""
}
field Package locus
field Version "$version"
field Architecture amd64
field Section education
depends="$(dpkg-deb -f "$deb" Depends)"
# depends_on PACKAGE: whether Depends names the package.
depends_on() {
    case ", $depends," in
        *", $1 "* | *", $1,"*) return 0 ;;
        *) return 1 ;;
    esac
}
for library in libc6 libsdl2-2.0-0 libpng16-16 libgif7; do
    depends_on "$library" || fail "Depends names no $library: $depends"
done
# The C++ runtime and the class's libraries are inside the program: a shared
# one among its dependencies would be loaded at every start.
for library in libstdc++6 libgcc-s1 libcpp-httplib0.11 libqrcodegencpp1 libssl3; do
    depends_on "$library" && fail "Depends names $library, which the program has inside: $depends"
done

listing="$(dpkg-deb -c "$deb")"
# entry MODE PATH: PATH is in the package with MODE, owned by root.
entry() {
    echo "$listing" | grep -q "^$1 root/root .* \./$2\$" ||
        fail "no $2 with $1 root/root in the package"
}
entry -rwxr-xr-x usr/bin/locus
entry -rw-r--r-- usr/share/applications/locus.desktop
entry -rw-r--r-- usr/share/man/man1/locus.1.gz
entry -rw-r--r-- usr/share/doc/locus/copyright
entry -rw-r--r-- usr/share/doc/locus/changelog.gz
entry -rw-r--r-- usr/share/doc/locus/guide.ja.html
entry -rw-r--r-- usr/share/doc-base/locus
for size in 16 24 32 48 64 128 256; do
    entry -rw-r--r-- "usr/share/icons/hicolor/${size}x${size}/apps/locus.png"
done
others="$(echo "$listing" | grep -v ' root/root ')"
[ -z "$others" ] || fail "entries not owned by root: $others"
times="$(echo "$listing" | awk '{print $4, $5}' | sort -u | wc -l)"
[ "$times" = 1 ] || fail "the entries have $times time stamps, not one"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
for compressed in usr/share/man/man1/locus.1.gz usr/share/doc/locus/changelog.gz; do
    # gzip -n writes no time stamp: bytes 4 to 7 of the header are zero.
    stamp="$(od -An -tx1 -j4 -N4 "$work/$compressed" | tr -d ' \n')"
    [ "$stamp" = 00000000 ] || fail "$compressed carries a time stamp ($stamp)"
done
if grep -a -q -E '/[A-Za-z0-9_.-]+/(runtime|lesson|app)/[a-z_/]+\.(cpp|h)' "$work/usr/bin/locus"; then
    fail "usr/bin/locus names a source file by its absolute path: $(grep -a -o -E \
        '/[A-Za-z0-9_./-]+/(runtime|lesson|app)/[a-z_/]+\.(cpp|h)' "$work/usr/bin/locus" | head -n 1)"
fi
# The one page of the guide, its pictures inside, as the Windows zip has it.
page="$work/usr/share/doc/locus/guide.ja.html"
if [ -f "$page" ]; then
    grep -q '<img [^>]*src="data:image/png;base64,' "$page" || fail "guide.ja.html has no picture inside"
    if grep -o '<img [^>]*>' "$page" | grep -v -q 'src="data:image/png;base64,'; then
        fail "guide.ja.html loads a picture from outside: $(grep -o '<img [^>]*>' "$page" |
            grep -v 'src="data:' | head -n 1)"
    fi
fi
copyright="$work/usr/share/doc/locus/copyright"
if ! grep -q '^MIT License$' "$copyright" || ! grep -q '^Copyright (c) .* the locus authors$' "$copyright"; then
    fail "the copyright file holds no MIT licence of the locus authors"
fi
for part in Shinonome '{fmt}' fast_float SDL2 libpng giflib FreeType; do
    grep -q "$part" "$copyright" || fail "the copyright file does not name $part"
done
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
case "$maintainer" in
    *noreply* | *example*) fail "the maintainer has a made-up address: $maintainer" ;;
esac
"$work/usr/bin/locus" --version | grep -q "^locus $version\$" ||
    fail "usr/bin/locus --version does not say locus $version"
# Every text that names the version names this one: the changelog's newest
# entry, and the guide's page, whose links stay inside the package.
head="$(gzip -dc "$work/usr/share/doc/locus/changelog.gz" | head -n 1)"
case "$head" in
    "locus ($version) "*) ;;
    *) fail "the changelog's newest entry is not of $version: $head" ;;
esac
guide="$work/usr/share/doc/locus/guide.ja.html"
grep -q "locus_${version}_amd64.deb" "$guide" || fail "the guide's page does not name locus_${version}_amd64.deb"
/usr/bin/python3 "$(dirname "$0")/shipped_links.py" "$work/usr/share/doc/locus" ||
    fail "a link of the package's pages leads to what it does not hold"

if [ "$failures" -gt 0 ]; then
    echo "deb_check: $failures failures in $deb"
    exit 1
fi
echo "deb_check: $deb has its fields and files"
