#!/bin/sh
# Two releases of the current commit, one after the other, each from a
# fresh clone in a folder of its own (paths of other lengths), must give
# the same bytes in every file of dist/:
#   tests/release/reproducible_check.sh [WORK]
# WORK (build/reproducible by default) holds the two runs, a/ and b/. Where
# a file differs, diffoscope (Debian's diffoscope-minimal) says how, in
# WORK/NAME.diffoscope.txt and on the terminal. Status 0 when every file is
# the same, 1 when one differs or a release fails.
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mkdir -p "${1:-$root/build/reproducible}" && cd "${1:-$root/build/reproducible}" && pwd)"
rm -rf "$work/a" "$work/b-at-another-path"
first="$work/a"
second="$work/b-at-another-path"

for run in "$first" "$second"; do
    mkdir -p "$run"
    echo "reproducible_check: releasing into $run"
    if ! "$root/cmake/packaging/release.sh" --url https://example.org/locus/ --work "$run/tree" \
        "$run/dist" >"$run/release.log" 2>&1; then
        tail -n 40 "$run/release.log"
        echo "reproducible_check: the release into $run failed ($run/release.log)"
        exit 1
    fi
done

status=0
names_first="$(cd "$first/dist" && ls)"
names_second="$(cd "$second/dist" && ls)"
if [ "$names_first" != "$names_second" ]; then
    echo "reproducible_check: the two releases made other files:"
    echo "$names_first" | tr '\n' ' '
    echo
    echo "$names_second" | tr '\n' ' '
    echo
    status=1
fi
for name in $names_first; do
    [ -f "$second/dist/$name" ] || continue
    if cmp -s "$first/dist/$name" "$second/dist/$name"; then
        echo "reproducible_check: $name is the same ($(wc -c <"$first/dist/$name") bytes)"
        continue
    fi
    status=1
    echo "reproducible_check: $name differs"
    if command -v diffoscope >/dev/null 2>&1; then
        diffoscope --text "$work/$name.diffoscope.txt" "$first/dist/$name" "$second/dist/$name" || true
        head -n 80 "$work/$name.diffoscope.txt"
    fi
done
exit "$status"
