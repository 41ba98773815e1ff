#!/bin/sh
# The record of a skipped test and the report of a run's skips, on small
# runs of their own:
#   tests/scripts/skip_report_tests.sh SCRIPTS_DIR WORK_DIR
set -u
scripts="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A test that prints its arguments' lines and ends with the status given first.
cat >"$work/fake_test.sh" <<'TEST'
status="$1"
shift
for line in "$@"; do printf '%s\n' "$line"; done
exit "$status"
TEST

# run CASE STATUS RECORD LINE...: the fake test, run to print LINEs and end
# with STATUS, must end with STATUS and leave RECORD ("none": no record).
run() {
    case_name="$1"
    status="$2"
    record="$3"
    shift 3
    records="$work/$case_name"
    mkdir -p "$records"
    echo "an earlier run's skip" >"$records/the_test"
    sh "$scripts/run_skippable.sh" "$records" the_test sh "$work/fake_test.sh" "$status" "$@" \
        >"$records/passed_through" 2>&1
    got=$?
    [ "$got" = "$status" ] || fail "$case_name: status $got, not $status"
    if [ "$record" = none ]; then
        [ ! -e "$records/the_test" ] || fail "$case_name: recorded \"$(cat "$records/the_test")\""
    else
        [ "$(cat "$records/the_test" 2>/dev/null)" = "$record" ] ||
            fail "$case_name: recorded \"$(cat "$records/the_test" 2>/dev/null)\", not \"$record\""
    fi
    for line in "$@"; do
        grep -qxF -- "$line" "$records/passed_through" || fail "$case_name: \"$line\" was not passed through"
    done
    for file in "$records"/*; do
        case "${file##*/}" in
            passed_through | the_test) ;;
            *) fail "$case_name: left ${file##*/}" ;;
        esac
    done
}
run skipped 77 "skipped: no build in build/web-test/site" "starting" "skipped: no build in build/web-test/site" ""
run skipped_silently 77 "it printed no reason"
run passed 0 none "all good"
run failed 3 none "it broke"
# A GoogleTest program that passes with cases skipped, as it prints them.
run cases_skipped 0 "2 of its cases skipped: Window.saves_twice_a_second (needs libfaketime); Window.hook" \
    "[ RUN      ] Window.opens" "[       OK ] Window.opens (5 ms)" \
    "[ RUN      ] Window.saves_twice_a_second" "window_e2e.cpp:456: Skipped" \
    "needs libfaketime" "[  SKIPPED ] Window.saves_twice_a_second (0 ms)" \
    "[ RUN      ] Window.hook" "window_e2e.cpp:697: Skipped" "" "[  SKIPPED ] Window.hook (1 ms)" \
    "[  PASSED  ] 1 test." "[  SKIPPED ] 2 tests, listed below:" \
    "[  SKIPPED ] Window.saves_twice_a_second" "[  SKIPPED ] Window.hook"
run cases_passed 0 none "[ RUN      ] Window.opens" "[       OK ] Window.opens (5 ms)" "[  PASSED  ] 1 test."

# report CASE STATUS EXPECTED_SKIPS NAME...: a run whose tests NAME skipped,
# reported with LOCUS_EXPECTED_SKIPS=EXPECTED_SKIPS, must end with STATUS;
# the report's output is in WORK/CASE.report.
report() {
    case_name="$1"
    status="$2"
    expected="$3"
    shift 3
    records="$work/$case_name"
    sh "$scripts/skip_report.sh" --reset "$records" || fail "$case_name: the reset failed"
    for name in "$@"; do
        echo "the reason of $name" >"$records/$name"
    done
    LOCUS_EXPECTED_SKIPS="$expected" sh "$scripts/skip_report.sh" "$records" >"$work/$case_name.report" 2>&1
    got=$?
    [ "$got" = "$status" ] || fail "$case_name: status $got, not $status: $(cat "$work/$case_name.report")"
    for name in "$@"; do
        grep -q "^  $name.*: the reason of $name\$" "$work/$case_name.report" ||
            fail "$case_name: the report does not give $name's reason: $(cat "$work/$case_name.report")"
    done
}
report none_skipped 0 ""
report one_not_expected 1 "" web_e2e
report all_expected 0 "wine_e2e release_deb_check" release_deb_check wine_e2e
report one_of_two_expected 1 "release_deb_check" release_deb_check wine_e2e
# A name that the expected one begins with, or that begins with it, is another test.
report names_match_whole 1 "web_e2e" web_e2e_webkit
report names_match_whole_the_other_way 1 "web_e2e_webkit" web_e2e
grep -q "^  release_deb_check (expected): " "$work/one_of_two_expected.report" ||
    fail "the report does not mark the expected skip"
grep -q "^  wine_e2e: " "$work/one_of_two_expected.report" ||
    fail "the report marks the skip that is not expected as expected"

# The reset forgets the last run's skips: a report right after it finds none.
records="$work/reset"
mkdir -p "$records"
echo "an earlier run's skip" >"$records/web_e2e"
sh "$scripts/skip_report.sh" --reset "$records"
sh "$scripts/skip_report.sh" "$records" >/dev/null || fail "a skip survived the reset"

if [ "$failures" -gt 0 ]; then
    echo "skip_report_tests: $failures failed"
    exit 1
fi
echo "skip_report_tests: all passed"
