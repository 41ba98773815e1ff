#!/bin/sh
# Installs the release's Debian package as a school's PC would, runs the
# installed program headless through both demonstrations and in a window in
# an X server of its own (xvfb-run: its menu shown, then SIGTERM, which
# ends it with status 0), and removes the package again:
#   tests/release/install_check.sh DEB
# apt installs it with its dependencies from this machine's sources (as
# root, or through sudo). A machine that has locus installed already is
# left alone (status 2), so that the check never removes what it did not
# install. Status 0 when it installs, runs and goes, 1 otherwise.
set -u
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: install_check.sh DEB" >&2
    exit 2
fi
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
if dpkg-query -W -f='${Status}' locus 2>/dev/null | grep -q "install ok installed"; then
    echo "install_check: locus is installed on this machine already; left alone"
    exit 2
fi

status=0
echo "install_check: apt-get install $deb"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" \
    >"$log" 2>&1; then
    cat "$log"
    echo "FAIL: apt-get could not install $deb"
    exit 1
fi
trace="$(/usr/bin/locus --headless --seed 1 --keys '1 0{Enter}{wait 300}92 0{Enter}{wait 600}1' \
    --trace /dev/stdout)"
if echo "$trace" | tail -n 1 | grep -q '"event":"end","reason":"program"'; then
    echo "install_check: /usr/bin/locus ran both demonstrations to the end"
else
    echo "FAIL: /usr/bin/locus did not end by itself; its trace ends: $(echo "$trace" | tail -n 1)"
    status=1
fi
# The window: the trace says when the menu is up; a program that could not
# open its window has ended by then with its reason on stderr. The script
# is sh -c's, with its own arguments.
# shellcheck disable=SC2016
window_check='
    work="$1"
    /usr/bin/locus --seed 1 --mute --trace "$work/window.trace" 2>"$work/window.err" &
    program=$!
    tries=0
    until grep -q "\"stage\":\"menu\"" "$work/window.trace" 2>/dev/null; do
        kill -0 "$program" 2>/dev/null || break
        tries=$((tries + 1))
        [ "$tries" -le 200 ] || break
        sleep 0.05
    done
    kill -TERM "$program" 2>/dev/null
    wait "$program"
'
window_work="$(mktemp -d)"
if xvfb-run -a sh -c "$window_check" sh "$window_work" &&
    grep -q '"stage":"menu"' "$window_work/window.trace" && [ ! -s "$window_work/window.err" ]; then
    echo "install_check: /usr/bin/locus showed its menu in a window and ended by SIGTERM with status 0"
else
    echo "FAIL: /usr/bin/locus in a window: $(cat "$window_work/window.err" 2>/dev/null)"
    status=1
fi
rm -rf "$window_work"
if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq locus >"$log" 2>&1; then
    cat "$log"
    echo "FAIL: apt-get could not remove locus"
    status=1
elif [ -e /usr/bin/locus ]; then
    echo "FAIL: /usr/bin/locus is still there after the package went"
    status=1
fi
exit "$status"
