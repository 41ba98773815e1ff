#!/bin/bash
# The lesson in a real window, tested as a person would use it: in an X server
# of its own (Xvfb, no window manager), typing with xdotool and comparing
# screenshots of the window pixel by pixel with the headless run's pictures
# for the same seed and keys.
#
#   window_e2e.sh LOCUS CLOSE_WINDOW WORK_DIR [FAULT_HOOK]
#
# LOCUS is the executable, CLOSE_WINDOW the helper that asks a window to
# close as a window manager would, WORK_DIR receives the screenshots, the
# expected pictures and the logs, FAULT_HOOK is 1 when LOCUS was built with
# the test hooks (then the fatal error box is tested too).
# Needs the Debian packages xvfb, openbox, xdotool, imagemagick and x11-utils.
set -u

locus=$1
close_window=$2
work=$3
fault_hook=${4:-0}

seed=5
# The first accepted distance for this seed: the lesson offers 6.2 to 12.
distance=8
# CPU time, in milliseconds, that the process may use while it waits at
# the menu for 5 seconds.
idle_cpu_limit_ms=200
screen_width=1600
screen_height=1200

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
note() { echo "     $*"; }

for tool in Xvfb openbox xdotool import convert compare xwininfo xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing; install the Debian packages xvfb openbox xdotool imagemagick x11-utils"
        exit 1
    fi
done

rm -rf "$work"
mkdir -p "$work"

# Every process started here is ended on the way out, by its own id.
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Xvfb picks a free display itself and tells its number on the descriptor.
Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
echo "X server on $DISPLAY"

# The headless run's picture for the given keys.
expected_picture() { # name keys
    "$locus" --headless --seed "$seed" --keys "$2" --shot "$work/$1.expected.png" >/dev/null 2>&1
}

# In a sanitizer build, the leak check stays off for the window's runs: the
# X, GL and D-Bus libraries behind SDL leave allocations at exit that are not
# the program's (the in-process tests check the program's own).
window_asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Starts locus in the window; sets locus_pid.
start_locus() { # name [option]...
    local name=$1
    shift
    ASAN_OPTIONS=$window_asan_options "$locus" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    locus_pid=$!
    pids+=("$locus_pid")
}

# Waits for the visible window of the process; sets window.
wait_for_window() { # pid
    window=""
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)
        [ -n "$window" ] && return 0
        sleep 0.05
    done
    return 1
}

window_size() { # window -> "width height"
    xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'
}

# Takes a screenshot of the window and crops the picture out of it: at 1x in
# the middle of the window.
screenshot_picture() { # window file
    local size width height
    size=$(window_size "$1")
    width=${size% *}
    height=${size#* }
    import -window "$1" "$2.window.png" 2>/dev/null || return 1
    convert "$2.window.png" -crop "640x430+$(((width - 640) / 2))+$(((height - 430) / 2))" +repage \
        "$2" 2>/dev/null
}

# Differing pixels between two pictures of the same size; a large number
# when they cannot be compared.
differing_pixels() { # actual expected
    local count
    count=$(compare -metric AE "$1" "$2" "$1.diff.png" 2>&1 >/dev/null)
    case "$count" in
    '' | *[!0-9]*) echo 999999 ;;
    *) echo "$count" ;;
    esac
}

# Takes screenshots until one matches the expected picture or the time is up.
expect_picture() { # window name what [timeout_s]
    local window=$1 name=$2 what=$3 timeout_s=${4:-10}
    local deadline=$(($(now_ms) + timeout_s * 1000)) count=999999
    while :; do
        if screenshot_picture "$window" "$work/$name.png"; then
            count=$(differing_pixels "$work/$name.png" "$work/$name.expected.png")
            [ "$count" = 0 ] && break
        fi
        [ "$(now_ms)" -ge "$deadline" ] && break
        sleep 0.02
    done
    if [ "$count" = 0 ]; then
        pass "$what: the window shows the headless picture pixel for pixel"
        return 0
    fi
    fail "$what: $count pixels differ from the headless picture (see $work/$name.png and $name.png.diff.png)"
    return 1
}

# Waits until a trace line matches.
wait_for_trace() { # file pattern [timeout_s]
    local deadline=$(($(now_ms) + ${3:-10} * 1000))
    until grep -q "$2" "$1" 2>/dev/null; do
        [ "$(now_ms)" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

# Waits until the process has ended and sets status to its exit status;
# returns 1 when it is still running after the timeout.
wait_for_exit() { # pid timeout_s
    local deadline=$(($(now_ms) + $2 * 1000)) state
    while :; do
        state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)
        [ -z "$state" ] || [ "$state" = Z ] && break
        [ "$(now_ms)" -ge "$deadline" ] && return 1
        sleep 0.02
    done
    wait "$1"
    status=$?
}

# User and system time of the process, all its threads, in milliseconds.
cpu_ms() { # pid
    local ticks
    ticks=$(getconf CLK_TCK)
    awk -v ticks="$ticks" '{ print int(($14 + $15) * 1000 / ticks) }' "/proc/$1/stat"
}

type_keys() { # window xdotool-arguments...
    local window=$1
    shift
    xdotool windowfocus --sync "$window" && xdotool "$@"
}

# --- The menu, a key it ignores, one accepted distance, resizing, closing ---
expected_picture menu ""
expected_picture ignored "x"
expected_picture distance "x1${distance}{Enter}"

started_ms=$(now_ms)
start_locus lesson --scale 1 --seed "$seed" --trace "$work/lesson.trace"
if ! wait_for_window "$locus_pid"; then
    fail "no window appeared"
    cat "$work/lesson.err"
    exit 1
fi
note "time from start to the window on screen: $(($(now_ms) - started_ms)) ms"
xdotool windowmove "$window" 0 0

caption=$(xdotool getwindowname "$window")
if [ "$caption" = "軌跡 ― 等しい距離にある点の集合" ]; then
    pass "the window's caption is $caption"
else
    fail "the window's caption is \"$caption\""
fi
# xprop draws the icon as text, under a line naming its size.
if xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (64 x 64)'; then
    pass "the window has the program's icon, 64x64"
else
    fail "the window has no icon of 64x64"
fi
# The desktop entry's StartupWMClass names this class.
if xprop -id "$window" WM_CLASS | grep -q '"locus", "locus"'; then
    pass "the window's class is locus, as the desktop entry says"
else
    fail "the window's class is $(xprop -id "$window" WM_CLASS)"
fi
size=$(window_size "$window")
if [ "$size" = "640 430" ]; then
    pass "--scale 1 opens a window of 640x430"
else
    fail "--scale 1 opened a window of $size"
fi

if expect_picture "$window" menu "the menu"; then
    note "time from start to the menu on screen: $(($(now_ms) - started_ms)) ms (each screenshot takes about 150 ms)"
fi
cp "$work/menu.png" "$work/window-menu.png"

before_ms=$(cpu_ms "$locus_pid")
sleep 5
idle_ms=$(($(cpu_ms "$locus_pid") - before_ms))
if [ "$idle_ms" -lt "$idle_cpu_limit_ms" ]; then
    pass "CPU time while waiting at the menu for 5 s: $idle_ms ms (limit $idle_cpu_limit_ms ms)"
else
    fail "CPU time while waiting at the menu for 5 s: $idle_ms ms (limit $idle_cpu_limit_ms ms)"
fi

type_keys "$window" type x
if wait_for_trace "$work/lesson.trace" '"event":"key","key":"x"'; then
    expect_picture "$window" ignored "a key the menu ignores (x)"
else
    fail "the typed x never reached the program"
fi

type_keys "$window" type 1
if wait_for_trace "$work/lesson.trace" '"stage":"two-point"'; then
    type_keys "$window" type "$distance"
    type_keys "$window" key Return
    if wait_for_trace "$work/lesson.trace" '"event":"pause"' 30; then
        expect_picture "$window" distance "the distance $distance accepted, at the pause"
        cp "$work/distance.png" "$work/window-two-point.png"
    else
        fail "the construction of the distance $distance never reached the pause"
    fi
else
    fail "the menu did not start the two-point lesson on 1"
fi

# A larger window shows the picture at 2x, centred between black bars.
xdotool windowsize "$window" 1400 1000
convert -size 1400x1000 xc:black \( "$work/distance.expected.png" -sample 200% \) \
    -geometry +60+70 -composite "$work/resized.expected.png"
deadline=$(($(now_ms) + 10000))
count=999999
while [ "$(now_ms)" -lt "$deadline" ]; do
    if [ "$(window_size "$window")" = "1400 1000" ] &&
        import -window "$window" "$work/resized.png" 2>/dev/null; then
        count=$(differing_pixels "$work/resized.png" "$work/resized.expected.png")
        [ "$count" = 0 ] && break
    fi
    sleep 0.1
done
if [ "$count" = 0 ]; then
    pass "resized to 1400x1000: the picture at 2x, nearest-neighbour, centred between black bars"
else
    fail "resized to 1400x1000: $count pixels differ (see $work/resized.png)"
fi

closed_ms=$(now_ms)
"$close_window" "$window"
if wait_for_exit "$locus_pid" 10; then
    if [ "$status" = 0 ]; then
        pass "closing the window ends the process with status 0, in $(($(now_ms) - closed_ms)) ms"
    else
        fail "closing the window ended the process with status $status"
        cat "$work/lesson.err"
    fi
else
    fail "the process still runs 10 s after its window was closed"
fi

# --- Closing during an animation ---
start_locus sweep --scale 1 --seed "$seed" --speed 0.5 --mute --trace "$work/sweep.trace"
if wait_for_window "$locus_pid"; then
    type_keys "$window" type 1
    wait_for_trace "$work/sweep.trace" '"stage":"two-point"'
    type_keys "$window" type "$distance"
    type_keys "$window" key Return
    wait_for_trace "$work/sweep.trace" '"key":"Enter"'
    sleep 0.5
    closed_ms=$(now_ms)
    "$close_window" "$window"
    if wait_for_exit "$locus_pid" 10 && [ "$status" = 0 ]; then
        if grep -q '"event":"pause"' "$work/sweep.trace"; then
            fail "the construction had already ended when the window was closed"
        else
            pass "closing the window during the construction ends it with status 0, in $(($(now_ms) - closed_ms)) ms"
        fi
    else
        fail "closing the window during the construction: status ${status:-none}"
    fi
else
    fail "no window appeared for the run closed during the construction"
fi

# --- The fatal error box ---
if [ "$fault_hook" = 1 ]; then
    export LOCUS_TEST_FAULT_AT_KEY=z
    start_locus fault --scale 1 --seed "$seed" --mute --trace "$work/fault.trace"
    unset LOCUS_TEST_FAULT_AT_KEY
    if wait_for_window "$locus_pid"; then
        main_window=$window
        type_keys "$window" type z
        main_hex=$(printf '0x%x' "$main_window")
        # The box is the other top-level window with the caption as its
        # title; xdotool cannot match titles in UTF-8, xwininfo lists them.
        box=""
        for _ in $(seq 200); do
            box=$(xwininfo -root -children | awk -v main="$main_hex" \
                '/"軌跡 ― 等しい距離にある点の集合"/ && $1 != main { print $1; exit }')
            [ -n "$box" ] && break
            sleep 0.05
        done
        if [ -n "$box" ]; then
            pass "an error box titled with the caption appeared"
            if xprop -id "$box" WM_TRANSIENT_FOR | grep -q "# $main_hex\$" &&
                xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL; then
                pass "the error box is modal to the main window"
            else
                fail "the error box is not modal to the main window: $(xprop -id "$box" WM_TRANSIENT_FOR _NET_WM_STATE)"
            fi
            sleep 0.3
            import -window "$box" "$work/window-fault-box.png" 2>/dev/null
            line=$(sed -n 's/.*"event":"fault","line":\([0-9]*\).*/\1/p' "$work/fault.trace")
            printf '続行不可能なエラーが発生しました locus [%s行]\n' "$line" >"$work/fault.expected.err"
            if [ -n "$line" ] && cmp -s "$work/fault.err" "$work/fault.expected.err"; then
                pass "the error text is exactly: $(head -n 1 "$work/fault.err")"
            else
                fail "the error text differs: $(cat "$work/fault.err")"
            fi
            type_keys "$box" key Return
            if wait_for_exit "$locus_pid" 10 && [ "$status" = 1 ]; then
                pass "after the error box the process ends with status 1"
            else
                fail "after the error box: status ${status:-none}"
            fi
        else
            fail "no error box appeared after the fault"
        fi
    else
        fail "no window appeared for the fault run"
    fi
else
    echo "skipped: the fatal error box (this build has no test hooks)"
fi

# --- Full screen, under a window manager ---
# Full screen is the window manager's to grant, so this part runs under one.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1
# The whole screen: the picture at the largest whole factor, centred.
fullscreen_expected() { # picture factor file
    local width=$((640 * $2)) height=$((430 * $2))
    convert -size "${screen_width}x${screen_height}" xc:black \( "$1" -sample "$(($2 * 100))%" \) \
        -geometry "+$(((screen_width - width) / 2))+$(((screen_height - height) / 2))" -composite "$3"
}
# Waits until the window has the size and its screenshot the expected picture.
expect_window() { # window size expected actual
    local deadline=$(($(now_ms) + 10000)) count=999999
    while [ "$(now_ms)" -lt "$deadline" ]; do
        if [ "$(window_size "$1")" = "$2" ] && import -window "$1" "$4" 2>/dev/null; then
            count=$(differing_pixels "$4" "$3")
            [ "$count" = 0 ] && return 0
        fi
        sleep 0.1
    done
    echo "$count pixels differ, window $(window_size "$1")"
    return 1
}
factor=$((screen_width / 640 < screen_height / 430 ? screen_width / 640 : screen_height / 430))
fullscreen_expected "$work/menu.expected.png" "$factor" "$work/fullscreen.expected.png"
start_locus fullscreen --scale 1 --seed "$seed" --mute --fullscreen
if wait_for_window "$locus_pid"; then
    if result=$(expect_window "$window" "$screen_width $screen_height" "$work/fullscreen.expected.png" \
        "$work/fullscreen.png"); then
        pass "--fullscreen fills the screen with the picture at ${factor}x, centred"
    else
        fail "--fullscreen: $result (see $work/fullscreen.png)"
    fi
    type_keys "$window" key alt+Return
    if result=$(expect_window "$window" "640 430" "$work/menu.expected.png" "$work/windowed.png"); then
        pass "Alt+Enter leaves full screen for the 1x window"
    else
        fail "Alt+Enter: $result (see $work/windowed.png)"
    fi
    type_keys "$window" key F11
    if result=$(expect_window "$window" "$screen_width $screen_height" "$work/fullscreen.expected.png" \
        "$work/fullscreen-f11.png"); then
        pass "F11 returns to full screen"
    else
        fail "F11: $result (see $work/fullscreen-f11.png)"
    fi
    "$close_window" "$window"
    if wait_for_exit "$locus_pid" 10 && [ "$status" = 0 ]; then
        pass "closing the full-screen window ends the process with status 0"
    else
        fail "closing the full-screen window: status ${status:-none}"
    fi
else
    fail "no window appeared for the full-screen run"
fi

# --- No display ---
env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS="$window_asan_options" "$locus" --mute >"$work/no-display.out" 2>"$work/no-display.err"
status=$?
if [ "$status" = 1 ] && [ "$(wc -l <"$work/no-display.err")" = 1 ] &&
    grep -q '^locus: cannot open a window: ' "$work/no-display.err"; then
    pass "without a display: $(grep '^locus: ' "$work/no-display.err"), status 1"
else
    fail "without a display: status $status, $(cat "$work/no-display.err")"
fi

echo "screenshots and logs: $work"
if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
