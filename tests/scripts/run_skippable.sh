#!/bin/sh
# Runs a test that skips (status 77) when what it tests is not there, and
# records a skip for the report at the end of the run (skip_report.sh):
#   tests/scripts/run_skippable.sh RECORDS NAME COMMAND [ARGUMENT]...
# The test's output (standard error merged into it) passes through as it
# comes. When the test skips, RECORDS/NAME holds its reason: the last line
# it printed, which each such test makes say why. A GoogleTest program that
# passes with some of its cases skipped (GTEST_SKIP) is recorded too, with
# each such case and the message it skipped with. The status is the test's.
set -u
if [ $# -lt 3 ]; then
    echo "usage: run_skippable.sh RECORDS NAME COMMAND [ARGUMENT]..." >&2
    exit 2
fi
records="$1"
name="$2"
shift 2
mkdir -p "$records" || exit 2
rm -f "$records/$name"
output="$records/$name.output"
ended="$records/$name.status"
rm -f "$ended"
{
    "$@"
    echo "$?" >"$ended"
} 2>&1 | tee "$output"
status="$(cat "$ended" 2>/dev/null || echo 1)"
if [ "$status" = 77 ]; then
    reason="$(grep -v '^[[:space:]]*$' "$output" | tail -n 1)"
    printf '%s\n' "${reason:-it printed no reason}" >"$records/$name"
elif [ "$status" = 0 ]; then
    # GoogleTest prints "FILE:LINE: Skipped", the message on the lines after
    # it, and "[  SKIPPED ] CASE (N ms)" as the case ends.
    cases="$(awk '
        /^\[ RUN      \] / { message = ""; reading = 0; next }
        /: Skipped$/ { reading = 1; next }
        /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
            sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
            line = line sep $0 (message == "" ? "" : " (" message ")"); sep = "; "; count++
            reading = 0; next
        }
        reading && NF { message = message (message == "" ? "" : " ") $0 }
        END { if (count) print count " of its cases skipped: " line }' "$output")"
    if [ -n "$cases" ]; then
        printf '%s\n' "$cases" >"$records/$name"
    fi
fi
rm -f "$output" "$ended"
exit "$status"
