#!/bin/sh
# Builds the libFuzzer targets with clang (the fuzz preset, in build/fuzz) and
# fuzzes each one.
#   fuzz/run.sh [SECONDS [TARGET]...]
# SECONDS per target, 20 by default; TARGET is number_input, key_script,
# program or pupil_event (all four by default). Extra libFuzzer options come from
# FUZZ_OPTIONS, e.g. FUZZ_OPTIONS=-fork=4 for four processes per target.
#
# Each target starts from the committed seeds in fuzz/corpus/TARGET/ and
# keeps what it learns in build/fuzz/corpus/TARGET/, so the seeds stay small.
# A run shorter than a minute (as in CI) starts afresh from the seeds alone:
# libFuzzer first replays every input it has, and a large learned corpus of
# whole-program inputs would take longer than the run itself.
# An input that crashes, leaks or hangs is saved in fuzz/regressions/TARGET/;
# commit it with the fix, and the normal test suite replays it from then on.
# The exit status is 1 when any target found something.
set -eu
cd "$(dirname "$0")/.."

seconds="${1:-20}"
[ $# -gt 0 ] && shift
targets="${*:-number_input key_script program pupil_event}"
build=build/fuzz

# One line here; the whole output in build/fuzz.log, shown when it fails.
mkdir -p build
log=build/fuzz.log
echo "Building $build (cmake --preset fuzz; output in $log)"
fuzz_targets=""
for target in $targets; do
    fuzz_targets="$fuzz_targets fuzz_$target"
done
# shellcheck disable=SC2086
if ! { cmake --preset fuzz && cmake --build --preset fuzz --target $fuzz_targets; } >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz/run.sh: building $build failed; the whole output is in $log" >&2
    exit 1
fi

# The whole program runs up to 120 virtual seconds an input; under the
# sanitizers that is a few wall seconds, so its inputs are kept short.
options_for() {
    case "$1" in
        program) echo "-max_len=192 -timeout=60" ;;
        *) echo "-max_len=4096 -timeout=10" ;;
    esac
}

found=""
for target in $targets; do
    if [ "$seconds" -lt 60 ]; then
        work="$build/short-corpus/$target"
        rm -rf "$work"
    else
        work="$build/corpus/$target"
    fi
    crashes="fuzz/regressions/$target"
    mkdir -p "$work" "$crashes"
    echo "fuzzing $target for $seconds s"
    # shellcheck disable=SC2046,SC2086
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$crashes/" $(options_for "$target") ${FUZZ_OPTIONS:-} \
        "$work" "fuzz/corpus/$target" 2>"$build/fuzz_$target.log"; then
        found="$found $target"
        tail -n 40 "$build/fuzz_$target.log" >&2
    fi
    # The totals: "Done N runs" alone, or the last status line with -fork.
    grep -E '^Done' "$build/fuzz_$target.log" || grep -E '^#[0-9]+' "$build/fuzz_$target.log" | tail -n 1
done
if [ -n "$found" ]; then
    echo "fuzzing found faults in:$found; the inputs are in fuzz/regressions/" >&2
    exit 1
fi
