#!/bin/sh
# Checks that every C++ file git tracks is laid out as .clang-format says.
#   tools/check_format.sh [SOURCE DIR]
# Exit status 0 when all are, 1 when one is not (clang-format names the
# places), 77 (skipped) without git, without a checkout, or without the
# clang-format the style is kept with (version 14, Debian 12's; CLANG_FORMAT
# names another binary). To lay a file out: clang-format -i FILE.
set -eu
cd "${1:-$(dirname "$0")/..}"
clang_format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "check_format: $clang_format not found (Debian package clang-format); skipped"
    exit 77
fi
version="$("$clang_format" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')"
if [ "$version" != 14 ]; then
    echo "check_format: the style is kept with clang-format 14, not ${version:-unknown}; skipped"
    exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: not a git checkout; skipped"
    exit 77
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run --Werror
echo "check_format: every C++ file is laid out as .clang-format says"
