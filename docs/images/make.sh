#!/bin/sh
# Draws every picture of docs/images from the program itself, or, with
# --check, draws them in a folder of its own and compares them with the
# pictures here (./dev.sh docs builds what it needs and draws them):
#   docs/images/make.sh [--check] [--only lesson|window|page]... [BUILD [SITE]]
# BUILD is a build with the test suite, build/dev unless given, and SITE
# the web-test build's site, build/web-test/site unless given (the page as
# it is handed out, with the test build's hook that stops a demonstration
# at a chosen step for the iPad's picture); the
# pictures are of three parts (all of them unless --only names some):
#   - the lesson's pictures: BUILD/app/locus, headless (--shot);
#   - the window's: the window tests of BUILD/tests/e2e, which start the
#     program in Xvfb (under openbox for full screen), type into it and keep
#     what the window showed once it showed the picture they expect (the
#     headless picture, scaled by the core's scaler; the error box as the
#     core draws it);
#   - the page's: SITE in headless Chromium at the devices of a
#     class (page_pictures.mjs), which needs playwright-core (npm ci
#     --prefix tests/web) and a Japanese font for the page's own text.
# The pictures are compared pixel by pixel (compare_pictures.py): those of
# the lesson and the window are the program's pixels alone and must be the
# same; the page's are exact in the stage, where the program's picture is,
# and around it, where the browser draws its text with the machine's fonts,
# nearly so (compare_pictures.py says how near).
# Status 0 when every picture was drawn (with --check: and is the same), 1
# when one could not be drawn or differs (with --check the new drawing is
# left in BUILD/docs_images/PARTS, beside what differs), 77 when a part could not
# be drawn for want of a tool and nothing else failed.
set -u
check=0
parts=""
while [ $# -gt 0 ]; do
    case "$1" in
        --check) check=1; shift ;;
        --only)
            case "${2:-}" in
                lesson | window | page) parts="$parts $2"; shift 2 ;;
                *) echo "usage: docs/images/make.sh [--check] [--only lesson|window|page]... [BUILD [SITE]]" >&2; exit 2 ;;
            esac
            ;;
        *) break ;;
    esac
done
parts="${parts:- lesson window page}"
wanted() {
    case " $parts " in *" $1 "*) return 0 ;; *) return 1 ;; esac
}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build/dev}" && pwd)" || exit 1
site="${2:-$root/build/web-test/site}"
work="$build/docs_images/$(echo "$parts" | sed 's/^ //; s/ /-/g')"
drawn="$work/drawn"
rm -rf "$work"
mkdir -p "$drawn"

failures=0
left_out=""
fail() {
    echo "docs/images: $*" >&2
    failures=$((failures + 1))
}

# The lesson, headless, for figure 5 as the window's and the page's
# pictures: NAME and the keys typed; each picture is the screen when the
# keys are used up and the program waits for the next (F1 right after a
# {wait S} meets the demonstration in that wait).
locus="$build/app/locus"
wanted lesson && while read -r name keys; do
    [ -n "$name" ] || continue
    [ "$keys" = "-" ] && keys=""
    "$locus" --headless --seed 5 --keys "$keys" --shot "$drawn/$name.png" 2>"$work/$name.err" ||
        fail "$name.png: the headless run failed: $(cat "$work/$name.err")"
done <<'LESSON'
menu -
two-point-construction 18{Enter}
two-point-demonstration 18{Enter}{Enter}0{Enter}{wait 5}{F1}
two-point-end-prompt 10{Enter}
two-line-construction 25{Enter}
two-line-demonstration 25{Enter}{Enter}0{Enter}{wait 12}{F1}
two-line-last-step 20{Enter}{wait 29}{F1}
LESSON

# The window: a test program of tests/e2e, the tests that take the
# pictures, and the pictures it leaves (its name for each, then ours).
window_pictures() {
    program="$build/tests/e2e/$1"
    folder="$work/$1"
    if [ ! -x "$program" ]; then
        left_out="$left_out $1"
        return
    fi
    if ! LOCUS_E2E_WORK_DIR="$folder" "$program" --gtest_filter="$2" >"$work/$1.log" 2>&1; then
        fail "$1 failed, so its pictures are not drawn ($work/$1.log)"
        return
    fi
    shift 2
    while [ $# -gt 1 ]; do
        cp "$folder/$1" "$drawn/$2" || fail "$2: $1 is not there"
        shift 2
    done
}
if ! wanted window; then
    :
elif command -v Xvfb >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1; then
    window_pictures locus_window_e2e 'WindowE2e.window_shows_the_headless_pictures_and_closes_with_status_0' \
        window-menu.png window-menu.png window-two-point.png window-two-point.png
    window_pictures locus_error_box_e2e 'ErrorBoxE2e.shows_the_report_in_the_programs_glyphs_*' \
        window-fault-box.png window-fault-box.png
    window_pictures locus_window_fill_e2e 'WindowFill.full_screen_*' \
        projector-fullscreen.png window-fullscreen-1366x768.png \
        projector-fullscreen-whole.png window-fullscreen-1366x768-whole.png \
        notice-1366x768-saved.png window-save-notice-1366x768.png
else
    left_out="$left_out window(Xvfb,openbox)"
fi

# The page. Without a Japanese font its toolbar would show empty boxes.
if ! wanted page; then
    :
elif [ -z "$(fc-list ':lang=ja:outline=true' family 2>/dev/null)" ]; then
    left_out="$left_out page(a-Japanese-font:fonts-ipafont-gothic)"
else
    node "$here/page_pictures.mjs" "$site" "$drawn" >"$work/page.log" 2>&1
    case $? in
        0) ;;
        77) left_out="$left_out page($(tail -n 1 "$work/page.log"))" ;;
        *) fail "the page's pictures: $(tail -n 5 "$work/page.log")" ;;
    esac
fi

# Drawing again keeps the pictures that the check would keep (a file of
# the same pixels, a page picture whose text moved by a level or two).
partial=""
if [ -n "$left_out" ] || [ "$parts" != " lesson window page" ]; then
    partial=--partial
fi
if [ "$check" = 1 ]; then
    /usr/bin/python3 "$here/compare_pictures.py" $partial "$here" "$drawn" || failures=$((failures + 1))
elif [ "$failures" = 0 ]; then
    /usr/bin/python3 "$here/compare_pictures.py" --update $partial "$here" "$drawn" || failures=$((failures + 1))
    echo "docs/images: drew $(find "$drawn" -name '*.png' | wc -l) pictures"
fi
if [ -n "$left_out" ]; then
    echo "docs/images: not drawn, for want of what each names:$left_out"
fi
if [ "$failures" -gt 0 ]; then
    exit 1
fi
[ -z "$left_out" ] || exit 77
