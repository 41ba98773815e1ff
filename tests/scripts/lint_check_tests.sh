#!/bin/sh
# shellcheck disable=SC2016 # the scripts checked are quoted whole
# The lint check on small repositories of one script each:
#   tests/scripts/lint_check_tests.sh SCRIPTS_DIR WORK_DIR
set -u
scripts="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# repository CASE FILE CONTENT: a git repository in WORK/CASE that tracks
# FILE, which holds CONTENT.
repository() {
    mkdir -p "$work/$1"
    git -C "$work/$1" init -q
    printf '%s\n' "$3" >"$work/$1/$2"
    git -C "$work/$1" add "$2"
}

# expect CASE STATUS: the lint check of WORK/CASE ends with STATUS.
expect() {
    sh "$scripts/lint_check.sh" "$work/$1" "$work/$1.work" >"$work/$1.log" 2>&1
    got=$?
    [ "$got" = "$2" ] || fail "$1: status $got, not $2: $(cat "$work/$1.log")"
}

repository clean_script run.sh '#!/bin/sh
echo "clean"'
expect clean_script 0
# A script is known by its first line too, with or without a .sh name.
repository script_without_suffix run '#!/bin/sh
[ a -nt b ] && echo newer'
expect script_without_suffix 1
repository script_through_env run '#!/usr/bin/env sh
echo $1'
expect script_through_env 1
repository script_that_does_not_parse tool.sh '#!/bin/sh
tidy() {
    echo "no end"'
expect script_that_does_not_parse 1
# A bash script is parsed and checked as bash.
repository bash_script run '#!/bin/bash
names=(a b)
echo "${names[0]}"'
expect bash_script 0
repository python_that_does_not_compile tool '#!/usr/bin/python3
def broken(:'
expect python_that_does_not_compile 1
repository python_module module.py 'value = 1'
expect python_module 0
repository text_that_mentions_sh notes.txt 'sh is the shell'
expect text_that_mentions_sh 0
# What git does not track is not checked.
repository untracked run.sh '#!/bin/sh
echo "clean"'
printf '#!/bin/sh\necho $1\n' >"$work/untracked/stray.sh"
expect untracked 0

# Without shellcheck the check skips; outside a checkout it fails.
mkdir -p "$work/bin"
for tool in git sh bash head grep python3 mkdir cat; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
repository without_shellcheck run.sh '#!/bin/sh
echo "clean"'
PATH="$work/bin" sh "$scripts/lint_check.sh" "$work/without_shellcheck" "$work/without.work" \
    >"$work/without_shellcheck.log" 2>&1
got=$?
[ "$got" = 77 ] || fail "without_shellcheck: status $got, not 77: $(cat "$work/without_shellcheck.log")"
mkdir -p "$work/no_checkout"
GIT_CEILING_DIRECTORIES="$work" sh "$scripts/lint_check.sh" "$work/no_checkout" "$work/no.work" \
    >"$work/no_checkout.log" 2>&1
got=$?
[ "$got" = 2 ] || fail "no_checkout: status $got, not 2: $(cat "$work/no_checkout.log")"

if [ "$failures" -gt 0 ]; then
    echo "lint_check_tests: $failures failed"
    exit 1
fi
echo "lint_check_tests: all passed"
