#!/bin/sh
# The skips of a test run: CTest runs this before and after every test that
# may skip (the fixture locus_skips), whichever tests the run selects:
#   tests/scripts/skip_report.sh --reset RECORDS   forgets the last run's skips
#   tests/scripts/skip_report.sh RECORDS           one line a skip, with its reason
# A skip that LOCUS_EXPECTED_SKIPS (test names, separated by spaces) does
# not name fails the report (status 1), so that a run with one does not
# end as all passed; ./dev.sh test names the tests that may skip there.
set -u
if [ "${1:-}" = --reset ] && [ $# -eq 2 ]; then
    rm -rf "$2" && mkdir -p "$2"
    exit
fi
if [ $# -ne 1 ]; then
    echo "usage: skip_report.sh [--reset] RECORDS" >&2
    exit 2
fi
records="$1"
expected=" ${LOCUS_EXPECTED_SKIPS:-} "
skipped=0
unexpected=0
lines=""
for record in "$records"/*; do
    [ -f "$record" ] || continue
    case "$record" in *.output | *.status) continue ;; esac
    name="${record##*/}"
    skipped=$((skipped + 1))
    case "$expected" in
        *" $name "*) note=" (expected)" ;;
        *)
            note=""
            unexpected=$((unexpected + 1))
            ;;
    esac
    lines="$lines  $name$note: $(cat "$record")
"
done
if [ "$skipped" = 0 ]; then
    echo "skip_report: no test skipped"
    exit 0
fi
echo "skip_report: $skipped skipped, $unexpected of them not expected:"
printf '%s' "$lines"
if [ "$unexpected" -gt 0 ]; then
    echo "skip_report: build or install what they need (./dev.sh test makes every build they test), or let them skip with LOCUS_EXPECTED_SKIPS='NAME...'"
    exit 1
fi
