#!/bin/sh
# Checks every script that git tracks:
#   tests/scripts/lint_check.sh SOURCE_DIR WORK_DIR
# the shell scripts (*.sh, and the files whose first line names sh or bash,
# such as dev.sh and .ci/run) parse in their shell (sh -n, bash -n) and pass
# ShellCheck, which follows what they source; the Python scripts (*.py, and
# a first line naming python) compile (py_compile, into WORK_DIR, so that
# the source tree stays as it is). Status 0 when all pass, 1 when one does
# not (each finding is shown), 77 (skipped) without shellcheck, 2 when
# SOURCE_DIR is no git checkout.
set -u
if [ $# -ne 2 ]; then
    echo "usage: lint_check.sh SOURCE_DIR WORK_DIR" >&2
    exit 2
fi
cd "$1" || exit 2
work="$2"
if ! command -v shellcheck >/dev/null 2>&1; then
    echo "lint_check: shellcheck is not installed (Debian package shellcheck); skipped"
    exit 77
fi
if ! files="$(git -c core.quotePath=false ls-files)"; then
    echo "lint_check: $1 is not a git checkout" >&2
    exit 2
fi

# kind FILE: sh, bash or python for a script, nothing for another file.
kind() {
    case "$1" in
        *.py) echo python ;;
        *.sh)
            if head -n 1 "$1" | grep -q '^#!.*bash'; then echo bash; else echo sh; fi
            ;;
        *)
            first="$(head -c 100 "$1" | head -n 1)"
            case "$first" in
                '#!'*python*) echo python ;;
                '#!'*bash*) echo bash ;;
                '#!'*/sh | '#!'*/sh' '* | '#!'*' sh' | '#!'*' sh '*) echo sh ;;
            esac
            ;;
    esac
}

mkdir -p "$work"
status=0
shells=0
pythons=0
# One name a line: a tracked name with a line break in it would be two.
while IFS= read -r file; do
    [ -f "$file" ] || continue
    case "$(kind "$file")" in
        sh | bash)
            shell="$(kind "$file")"
            shells=$((shells + 1))
            if ! "$shell" -n "$file"; then
                echo "lint_check: $file does not parse in $shell"
                status=1
            fi
            if ! shellcheck --external-sources "$file"; then
                status=1
            fi
            ;;
        python)
            pythons=$((pythons + 1))
            if ! python3 -c 'import py_compile, sys; py_compile.compile(sys.argv[1], cfile=sys.argv[2], doraise=True)' \
                "$file" "$work/compiled.pyc"; then
                echo "lint_check: $file does not compile"
                status=1
            fi
            ;;
    esac
done <<EOF
$files
EOF
if [ "$status" = 0 ]; then
    echo "lint_check: $shells shell scripts pass sh -n and shellcheck, $pythons Python scripts compile"
fi
exit "$status"
