#!/bin/sh
# Runs a test that skips (status 77) when what it tests is not there, and
# records a skip for the report at the end of the run (skip_report.sh):
#   tests/scripts/run_skippable.sh RECORDS NAME COMMAND [ARGUMENT]...
# The test's output (standard error merged into it) passes through as it
# comes. When the test skips, RECORDS/NAME holds its reason: the last line
# it printed, which each such test makes say why. The status is the test's.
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
fi
rm -f "$output" "$ended"
exit "$status"
