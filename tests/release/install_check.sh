#!/bin/sh
# Installs the release's Debian package as a school's PC would, runs the
# installed program headless through both demonstrations, and removes the
# package again:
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
if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq locus >"$log" 2>&1; then
    cat "$log"
    echo "FAIL: apt-get could not remove locus"
    status=1
elif [ -e /usr/bin/locus ]; then
    echo "FAIL: /usr/bin/locus is still there after the package went"
    status=1
fi
exit "$status"
