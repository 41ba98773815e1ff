#!/bin/sh
# The version is written once, in CMakeLists.txt's project(), and every
# shipped text is made from it:
#   tests/release/version_check.sh SOURCE_DIR WORK_DIR
# - no file of the tree but CMakeLists.txt writes project()'s version (a
#   text that wrote it would still say it after the next bump);
# - a copy of the tree with another version in project() is configured as
#   the release configures it, and nothing in that build names the old
#   version: the changelog, the man page and the program's version header
#   name the new one, and so does the guide's page made from that build's
#   version, as the release makes it.
# Status 0 when all hold, 1 when one does not, 77 (skipped) without git or
# a git checkout (the tree's files are those git tracks).
set -u
if [ $# -ne 2 ]; then
    echo "usage: version_check.sh SOURCE_DIR WORK_DIR" >&2
    exit 2
fi
source_dir="$(cd "$1" && pwd)"
work="$2"
if ! command -v git >/dev/null 2>&1 || ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    echo "version_check: needs git and a git checkout of the tree; skipped"
    exit 77
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

version="$(sed -n 's/^project(locus VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")"
case "$version" in
    [0-9]*.[0-9]*.[0-9]*) ;;
    *) echo "FAIL: CMakeLists.txt has no project(locus VERSION X.Y.Z ...)"; exit 1 ;;
esac
# The version as a word of its own: not inside 10.1.0 or 0.1.01.
pattern() {
    printf '(^|[^0-9.])%s([^0-9]|$)' "$(printf '%s' "$1" | sed 's/\./\\./g')"
}

# Written once. The npm lock file names the test packages' own versions.
written="$(cd "$source_dir" || exit 1
    git ls-files -z | grep -z -v -E '(^|/)package-lock\.json$' |
    xargs -0 grep -I -n -E "$(pattern "$version")" -- 2>/dev/null |
    grep -v -E '^CMakeLists\.txt:[0-9]+:project\(locus VERSION ' || true)"
[ -z "$written" ] || fail "the version $version is written besides project(): $written"

# Another version, configured.
case "$version" in
    90.80.70) other=91.81.71 ;;
    *) other=90.80.70 ;;
esac
rm -rf "$work"
mkdir -p "$work/src"
(cd "$source_dir" && git ls-files -z | tar --null --ignore-failed-read -T - -cf -) 2>/dev/null |
    tar -C "$work/src" -xf -
sed -i "s/^project(locus VERSION $version /project(locus VERSION $other /" "$work/src/CMakeLists.txt"
if ! cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLOCUS_BUILD_TESTS=OFF >"$work/configure.log" 2>&1; then
    tail -n 30 "$work/configure.log"
    echo "FAIL: the tree with version $other does not configure ($work/configure.log)"
    exit 1
fi
stale="$(grep -r -I -l -E "$(pattern "$version")" "$work/build" || true)"
[ -z "$stale" ] || fail "configured as $other, the build still names $version in: $stale"
for made in packaging/changelog data/locus.1 app/include/app/version.h; do
    if [ ! -f "$work/build/$made" ]; then
        fail "the build made no $made"
    elif ! grep -q -E "$(pattern "$other")" "$work/build/$made"; then
        fail "$made does not name $other"
    fi
done

# The guide's page, for the version the program says (the release reads
# it from locus --version, which prints this header's).
said="$(sed -n 's/.*Version = "\([^"]*\)".*/\1/p' "$work/build/app/include/app/version.h")"
if /usr/bin/python3 -c 'import markdown' 2>/dev/null; then
    SOURCE_DATE_EPOCH=0 /usr/bin/python3 "$work/src/cmake/packaging/release_files.py" guide \
        "$work/src/docs/guide.ja.md" "$work/guide.ja.html" "$said" || fail "no guide's page for $said"
    ! grep -q -E "$(pattern "$version")" "$work/guide.ja.html" || fail "the guide's page names $version"
    grep -q "locus-$other-windows.zip" "$work/guide.ja.html" ||
        fail "the guide's page does not name locus-$other-windows.zip"
else
    echo "version_check: no python3-markdown, so the guide's page is left out"
fi

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "version_check: $version is written once; configured as $other, the build names $other alone"
