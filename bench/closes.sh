#!/bin/bash
# Closes the lesson's window COUNT times in a row with sound on (no --mute),
# as a window manager's close button does, in an Xvfb of its own, and counts
# the exit statuses; every run of SDL_AUDIODRIVER=dummy's turn has an audio
# device and its thread. Prints "closes N, status 0: N" and fails on any
# other status.
#   bench/closes.sh BUILD_DIR [COUNT]
set -u
build=${1:?usage: closes.sh BUILD_DIR [COUNT]}
count=${2:-200}
locus=$build/app/locus
close_window=$build/tests/e2e/close_window
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
zero=0
other=0
for run in $(seq "$count"); do
    if [ $((run % 2)) -eq 0 ]; then driver=dummy; else driver=; fi
    SDL_AUDIODRIVER=$driver "$locus" --scale 1 --seed 5 --trace "$work/trace" 2>"$work/err" &
    pid=$!
    window=
    for _ in $(seq 200); do
        window=$(xdotool search --pid "$pid" 2>/dev/null | head -n1)
        [ -n "$window" ] && break
        sleep 0.02
    done
    sleep 0.$((RANDOM % 5))
    "$close_window" "$window" >/dev/null 2>&1
    wait "$pid"
    status=$?
    if [ "$status" -eq 0 ]; then zero=$((zero + 1)); else
        other=$((other + 1)); echo "run $run: status $status: $(cat "$work/err")"; fi
done
echo "closes $count, status 0: $zero"
[ "$other" -eq 0 ]
