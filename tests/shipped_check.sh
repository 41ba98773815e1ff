#!/bin/sh
# Checks that what is handed out carries no test hook: the release build's
# program, the Windows build's locus.exe and the web build's site (page.js,
# locus.js, locus.wasm) hold no trace of the fault at a chosen key, neither
# its variable, its wrapper's name nor the page's query.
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

# What only the hook's code and the test page contain.
has_hook() {
    grep -a -q -e LOCUS_TEST_FAULT_AT_KEY -e FaultAtKey -e fault_hook -e fault-at "$@"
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
        grep -a -l -e LOCUS_TEST_FAULT_AT_KEY -e FaultAtKey -e fault_hook -e fault-at "$@" >&2
        status=1
    else
        echo "shipped_check: $name has no test hook, but it should ($*)" >&2
        status=1
    fi
}

check "the program" "$program"
check "locus.exe" "$exe"
check "the web site" "$site/page.js" "$site/locus.js" "$site/locus.wasm"
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
if [ -n "$absent" ]; then
    echo "shipped_check: not built:$absent (./dev.sh test builds them); skipped"
    exit 77
fi
exit 0
