#!/bin/sh
# The class's figures: the class server's events per second with forty
# devices posting at once, in-process; then a real `locus --class` in an X
# server of its own (Xvfb), posted to by the same forty devices through
# 127.0.0.1, with its CPU (the window and the server) meanwhile.
#
#   bench/class_bench.sh BUILD_DIR [EVENTS_EACH]
#
# BUILD_DIR holds app/locus and bench/locus_class_server_bench (the bench
# preset's build); the program serves the web preset's site beside its
# build (build/web/site) and is skipped, with a line, where there is none.
set -eu
build="$1"
events="${2:-200}"
bench="$build/bench/locus_class_server_bench"
"$bench" --devices 40 --events "$events"

work="$(mktemp -d)"
locus_pid=""
# xvfb-run waits for the program: ending the program ends the X server too.
trap 'if [ -n "$locus_pid" ]; then kill "$locus_pid" 2>/dev/null || true; fi; wait "$program" 2>/dev/null || true; rm -rf "$work"' EXIT
port=18931
xvfb-run -a "$build/app/locus" --class --mute --port "$port" --address 127.0.0.1 >"$work/said" 2>&1 &
program=$!
tries=0
while ! grep -q 'class=' "$work/said"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$program" 2>/dev/null; then
        echo "class_bench: locus --class did not start: $(cat "$work/said")"
        exit 0
    fi
    sleep 0.05
done
code="$(sed -n 's/.*class=\([^&]*\)&.*/\1/p' "$work/said" | head -n 1)"
# The program itself, below xvfb-run's shell.
locus_pid="$(pgrep -n -f "$build/app/locus --class" || true)"
"$bench" --devices 40 --events "$events" --port "$port" --code "$code" --pid "$locus_pid"
