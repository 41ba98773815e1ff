#!/bin/sh
# Checks that what is handed out carries no test hook: the release build's
# program, the Windows build's locus.exe and every file of the web build's
# site hold none of the names that only the test builds' hooks contain
# (tests/test_names.txt, one a line): the fault at a chosen key (its
# variable, its wrapper's name, the page's query), and the test page's
# waits between keys and its counts.
#   tests/shipped_check.sh [--expect-hooks] PROGRAM LOCUS_EXE SITE_DIR
# With --expect-hooks it checks the opposite, that each build given has the
# hook, as the test variants must: a check that could not find the hook
# would pass on anything.
# Exit status 0 when every build is as it should be, 1 when one is not, 77
# (skipped) when a build is absent and none of the others is wrong.
set -u
expect_hooks=false
if [ "${1:-}" = --expect-hooks ]; then
    expect_hooks=true
    shift
fi
if [ $# -ne 3 ]; then
    echo "usage: shipped_check.sh [--expect-hooks] PROGRAM LOCUS_EXE SITE_DIR" >&2
    exit 2
fi
program="$1"
exe="$2"
site="$3"

names="$(dirname "$0")/test_names.txt"

# What only the hooks' code and the test page contain.
has_hook() {
    grep -a -q -F -f "$names" "$@"
}

status=0
absent=""
# check NAME FILE...: one build, whose files must all be there.
check() {
    name="$1"
    shift
    for file in "$@"; do
        if [ ! -f "$file" ]; then
            absent="$absent $name"
            return
        fi
    done
    if has_hook "$@"; then found=true; else found=false; fi
    if [ "$found" = "$expect_hooks" ]; then
        echo "shipped_check: $name is as it should be ($*)"
    elif [ "$found" = true ]; then
        echo "shipped_check: $name carries a test hook:" >&2
        grep -a -o -F -f "$names" "$@" | sort -u >&2
        status=1
    else
        echo "shipped_check: $name has no test hook, but it should ($*)" >&2
        status=1
    fi
}

check "the program" "$program"
check "locus.exe" "$exe"
# Every file of the site but the compressed copies of the others and the
# icons, with the program's two first, so that a site without them counts
# as not built.
site_files() {
    printf '%s\n' "$site/locus.js" "$site/locus.wasm"
    if [ -d "$site" ]; then
        find "$site" -type f ! -name '*.gz' ! -name '*.br' ! -name '*.png' \
            ! -name locus.js ! -name locus.wasm | LC_ALL=C sort
    fi
}
# The site's file names have no blanks in them.
# shellcheck disable=SC2046
check "the web site" $(site_files)
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
if [ -n "$absent" ]; then
    echo "shipped_check: not built:$absent (./dev.sh test builds them); skipped"
    exit 77
fi
exit 0
