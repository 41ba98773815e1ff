#!/bin/sh
# What the release says to a command line it cannot take, before it clones
# or builds anything: ./dev.sh release passes its own options and then dist,
# so each refusal names ./dev.sh release and its options, with status 2.
#   tests/release/usage_check.sh WORK_DIR
set -u
work="$1"
release="$(dirname "$0")/../../cmake/packaging/release.sh"
rm -rf "$work"
mkdir -p "$work"

failures=0
# refused WORDS ARGUMENT...: release.sh ARGUMENT... ends with status 2 and
# says WORDS, and the usage of ./dev.sh release, on standard error alone.
refused() {
    words="$1"
    shift
    sh "$release" "$@" >"$work/out" 2>"$work/err"
    status=$?
    if [ "$status" != 2 ] || [ -s "$work/out" ] || ! grep -qF -- "$words" "$work/err" ||
        ! grep -q '^usage: ./dev.sh release \[--url https://HOST/PATH/\]$' "$work/err"; then
        echo "FAIL: release.sh $*: status $status, expected 2 with \"$words\" and the usage; it said:"
        cat "$work/out" "$work/err"
        failures=$((failures + 1))
    fi
}
refused "./dev.sh release: --url takes the site's https address" --url "$work/dist"
refused "./dev.sh release: --url takes the site's https address, ending in / (got http://example.org/)" \
    --url http://example.org/ "$work/dist"
refused "./dev.sh release: --url takes the site's https address, ending in / (got https://example.org)" \
    --url https://example.org "$work/dist"
refused "usage: ./dev.sh release" --bogus "$work/dist"
refused "usage: ./dev.sh release"

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "usage_check: each refusal names ./dev.sh release, with status 2"
