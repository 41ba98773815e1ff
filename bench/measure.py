#!/usr/bin/env python3
"""Measures the lesson in a real window, in an X server of its own (Xvfb).

    bench/measure.py BUILD_DIR [--quick] [--all-renderers] [--window-manager COMMAND]
                     [--startup-runs N] [--starts]

BUILD_DIR holds app/locus and the probes bench/locus_window_probe and
bench/locus_sdl_present_probe. For each way SDL can present the picture it
runs the program (with --scale 1, so the window's pixels are the picture's)
and prints every figure with its target:

- the two-line demonstration's wall time against its virtual time, and the
  CPU the process takes during it and while it waits at a prompt;
- the time from start to the first frame on screen and to the menu;
- the delay from an F1 press to the pause text on screen;
- the peak resident memory;

then compares the ways of presenting outside the program (the present probe).
Start-up figures are taken over 20 starts in a row (--startup-runs), told as
their minimum, median and maximum: one start can be slowed by anything else
on the machine, and a start that is slow now and then is a fault of its own.

--quick skips the 30-second demonstration runs; --all-renderers runs the
demonstration and the F1 test with every renderer, not only with the program
as built and with the software renderer. --window-manager runs one (such as
openbox) on the server, so that the window is framed as on a desktop; without
it the window is a bare top-level one.

--starts measures only the spread of the starts, of the program as built:
with and without sound, first with no window manager and then with the one
--window-manager names (openbox when none is named and it is installed).
Each start must put the menu on the screen within 70 ms.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FRAME_MS = 1000 / 60

# How the program's window presents its picture is SDL's choice, steered by
# environment variables that the program leaves alone.
CONFIGURATIONS = [
    ("as built", {}),
    ("software renderer, XShm window surface",
     {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0"}),
    # Xlib's own input method reads the locale's whole Compose table when SDL
    # opens the display; an empty one shows what that costs at start-up.
    ("software renderer, XShm window surface, empty Compose table",
     {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0",
      "XCOMPOSEFILE": "/dev/null"}),
    ("software renderer, GL-backed window surface", {"SDL_RENDER_DRIVER": "software"}),
    ("OpenGL renderer", {"SDL_RENDER_DRIVER": "opengl"}),
    ("OpenGL ES 2 renderer", {"SDL_RENDER_DRIVER": "opengles2"}),
]
# The configurations whose demonstration and F1 figures are always measured.
FULL_CONFIGURATIONS = {"as built", "software renderer, XShm window surface"}

TARGETS = {
    "demonstration_wall_vs_virtual": ("within 2 %", lambda v: abs(v) <= 2.0),
    "cpu_during_demonstration": ("under 2 % of one core", lambda v: v < 2.0),
    "cpu_at_menu": ("under 2 % of one core", lambda v: v < 2.0),
    "cpu_at_distance_prompt": ("under 2 % of one core", lambda v: v < 2.0),
    "cpu_at_end_prompt": ("under 2 % of one core", lambda v: v < 2.0),
    "start_to_window_mapped": ("under 50 ms", lambda v: v < 50.0),
    "start_to_menu_on_screen": ("each within 70 ms", lambda v: v <= 70.0),
    "f1_to_pause_text_max": ("at most 2 frames (33.3 ms)", lambda v: v <= 2 * FRAME_MS),
    "peak_rss": ("under 20 MB", lambda v: v < 20.0),
}


def start_x_server(work):
    """Starts Xvfb on a free display; returns the process and the display."""
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as display_out, open(os.path.join(work, "xvfb.log"), "w") as log:
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(display_out.fileno()), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[display_out.fileno()], stdout=log, stderr=log)
    for _ in range(100):
        with open(display_file) as display_in:
            number = display_in.read().strip()
        if number:
            return server, ":" + number
        time.sleep(0.1)
    server.kill()
    raise RuntimeError("Xvfb did not start; see " + os.path.join(work, "xvfb.log"))


def start_window_manager(command, display, work):
    """Starts the window manager on the display; returns its process once it
    has set _NET_SUPPORTING_WM_CHECK on the root window (where xprop can tell),
    or after a second."""
    environment = dict(os.environ, DISPLAY=display)
    with open(os.path.join(work, "window-manager.log"), "w") as log:
        manager = subprocess.Popen(command.split(), env=environment, stdout=log, stderr=log)
    if shutil.which("xprop") is None:
        time.sleep(1)
        return manager
    for _ in range(100):
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=environment,
                               capture_output=True, text=True)
        if "window id" in check.stdout:
            return manager
        if manager.poll() is not None:
            break
        time.sleep(0.05)
    manager.kill()
    raise RuntimeError("the window manager did not start; see "
                       + os.path.join(work, "window-manager.log"))


def parse_figures(text):
    figures = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            try:
                figures[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return figures


def run_probe(command, environment, timeout_s):
    result = subprocess.run(command, env=environment, capture_output=True, text=True,
                            timeout=timeout_s)
    if result.returncode != 0:
        raise RuntimeError(" ".join(command) + " failed: " + result.stderr.strip())
    return parse_figures(result.stdout)


def verdict(name, value):
    if name not in TARGETS:
        return ""
    target, met = TARGETS[name]
    return "target %s: %s" % (target, "met" if met(value) else "MISSED")


def show(name, value, unit, note=""):
    print("  %-40s %10.2f %-6s %s" % (name, value, unit, note or verdict(name, value)))
    sys.stdout.flush()


def measure_starts(build, environment, mute, startup_runs):
    """Starts the program startup_runs times in a row and shows the spread of
    its start-up figures; the verdict of the menu's is that of the slowest
    start."""
    locus = os.path.join(build, "app", "locus")
    probe = os.path.join(build, "bench", "locus_window_probe")
    program = [locus, "--seed", "1", "--scale", "1"] + (["--mute"] if mute else [])
    samples = [run_probe([probe, "startup", "--"] + program, environment, 60)
               for _ in range(startup_runs)]
    suffix = " (--mute)" if mute else " (with sound)"
    for name, unit in [("start_to_window_mapped", "ms"), ("start_to_menu_on_screen", "ms")]:
        values = sorted(sample[name] for sample in samples)
        judged = values[-1] if name == "start_to_menu_on_screen" else statistics.median(values)
        show(name + suffix, statistics.median(values), unit,
             "%d starts: minimum %.1f, median %.1f, maximum %.1f; %s"
             % (len(values), values[0], statistics.median(values), values[-1],
                verdict(name, judged)))
    return samples, suffix


def measure_program(build, display, server_pid, quick, all_renderers, startup_runs):
    locus = os.path.join(build, "app", "locus")
    probe = os.path.join(build, "bench", "locus_window_probe")
    for label, variables in CONFIGURATIONS:
        environment = dict(os.environ, DISPLAY=display, **variables)
        print("\n%s%s" % (label, "".join(" %s=%s" % item for item in variables.items())))
        for mute in ([False, True] if label in FULL_CONFIGURATIONS else [True]):
            samples, suffix = measure_starts(build, environment, mute, startup_runs)
            show("peak_rss_at_menu" + suffix, statistics.median(s["peak_rss_at_menu"] for s in samples),
                 "MB", verdict("peak_rss", statistics.median(s["peak_rss_at_menu"] for s in samples)))
            show("threads" + suffix, samples[0]["threads"], "")
        if quick or not (all_renderers or label in FULL_CONFIGURATIONS):
            continue
        program = [locus, "--seed", "1", "--scale", "1"]
        timing = run_probe([probe, "timing", "--idle-seconds", "10", "--server-pid", str(server_pid),
                            "--"] + program, environment, 300)
        for name, unit in [("demonstration_virtual", "s"), ("demonstration_wall", "s"),
                           ("demonstration_wall_vs_virtual", "%"), ("cpu_during_demonstration", "%"),
                           ("x_server_cpu_during_demonstration", "%"), ("cpu_at_menu", "%"),
                           ("cpu_at_distance_prompt", "%"), ("cpu_at_end_prompt", "%"),
                           ("peak_rss", "MB"), ("cpu_total", "s")]:
            if name in timing:
                show(name, timing[name], unit)
        pause = run_probe([probe, "pause", "--samples", "8", "--"] + program, environment, 120)
        delays = [value for key, value in sorted(pause.items()) if key.startswith("f1_to_pause_text_")
                  and key[len("f1_to_pause_text_"):].isdigit()]
        show("f1_to_pause_text_median", pause["f1_to_pause_text_median"], "ms",
             "%d presses spread over a frame: %s" % (len(delays), " ".join("%.1f" % d for d in delays)))
        show("f1_to_pause_text_max", pause["f1_to_pause_text_max"], "ms",
             "%.2f frames; %s" % (pause["f1_to_pause_text_max"] / FRAME_MS,
                                  verdict("f1_to_pause_text_max", pause["f1_to_pause_text_max"])))
        show("f1_missed", pause["f1_missed"], "")


def measure_presenting(build, display, startup_runs):
    probe = os.path.join(build, "bench", "locus_sdl_present_probe")
    print("\nWays of presenting, outside the program (120 frames at 60 per second)")
    for mode, acceleration in [("surface", "0"), ("software", "0"), ("surface", "1"),
                               ("software", "1"), ("opengl", "1"), ("opengles2", "1")]:
        for scale in (1, 2):
            environment = dict(os.environ, DISPLAY=display, SDL_FRAMEBUFFER_ACCELERATION=acceleration)
            samples = [run_probe([probe, mode, str(scale), "120", str(time.time_ns())], environment, 60)
                       for _ in range(startup_runs)]
            first = statistics.median(s["start_to_first_frame"] for s in samples)
            cpu = statistics.median(s["cpu_per_frame"] for s in samples)
            share = statistics.median(s["cpu_at_60_frames_per_second"] for s in samples)
            rss = statistics.median(s["peak_rss"] for s in samples)
            print("  %-10s SDL_FRAMEBUFFER_ACCELERATION=%s scale %d: first frame %6.1f ms, "
                  "%5.2f ms CPU a frame (%5.1f %% at 60/s), peak RSS %6.1f MB"
                  % (mode, acceleration, scale, first, cpu, share, rss))
            sys.stdout.flush()


def measure_start_spread(build, display, work, manager_command, startup_runs):
    """The spread of the starts of the program as built, with and without
    sound, with no window manager and then with one."""
    environment = dict(os.environ, DISPLAY=display)
    print("\nno window manager")
    for mute in [False, True]:
        measure_starts(build, environment, mute, startup_runs)
    if manager_command is None:
        print("\nno window manager named, and openbox is not installed")
        return
    manager = start_window_manager(manager_command, display, work)
    try:
        print("\nwith %s" % manager_command)
        for mute in [False, True]:
            measure_starts(build, environment, mute, startup_runs)
    finally:
        manager.terminate()
        manager.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--all-renderers", action="store_true")
    parser.add_argument("--startup-runs", type=int, default=20)
    parser.add_argument("--window-manager", metavar="COMMAND")
    parser.add_argument("--starts", action="store_true")
    arguments = parser.parse_args()
    for tool in ["Xvfb"]:
        if shutil.which(tool) is None:
            sys.exit("measure.py: %s is missing; install the Debian package xvfb" % tool)
    for path in ["app/locus", "bench/locus_window_probe", "bench/locus_sdl_present_probe"]:
        if not os.path.exists(os.path.join(arguments.build, path)):
            sys.exit("measure.py: %s is missing; build with -DLOCUS_BUILD_BENCHMARKS=ON "
                     "(the probes need libx11-dev, libxtst-dev and libsdl2-dev)" % path)
    with tempfile.TemporaryDirectory(prefix="locus-measure-") as work:
        server, display = start_x_server(work)
        manager = None
        if arguments.starts:
            manager_command = arguments.window_manager
            if manager_command is None and shutil.which("openbox") is not None:
                manager_command = "openbox --sm-disable"
            try:
                print("Start-up spread under Xvfb on %s (%s), %d processors"
                      % (display, os.uname().release, os.cpu_count()))
                measure_start_spread(arguments.build, display, work, manager_command,
                                     arguments.startup_runs)
            finally:
                server.terminate()
                server.wait()
            return
        try:
            if arguments.window_manager:
                manager = start_window_manager(arguments.window_manager, display, work)
            print("Window figures under Xvfb on %s (%s), %d processors%s"
                  % (display, os.uname().release, os.cpu_count(),
                     ", with " + arguments.window_manager if manager else ""))
            measure_program(arguments.build, display, server.pid, arguments.quick,
                            arguments.all_renderers, arguments.startup_runs)
            measure_presenting(arguments.build, display, 3)
        finally:
            if manager is not None:
                manager.terminate()
                manager.wait()
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
