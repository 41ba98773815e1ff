#!/usr/bin/env python3
"""Measures the headless start against a static program that only exits.

    bench/headless_start.py BUILD_DIR [--runs N]

BUILD_DIR is the bench preset's build (app/locus, bench/locus_static_true).
Runs `locus --headless --keys ''` and the static program N times each (500
unless told), taking turns so that whatever else the machine does falls on
both, and prints each one's minimum and median wall time from spawn to exit,
the ratio of the medians and the difference, which is what the program's own
start costs. The program's start must be within 2 ms.

It also names the libraries the dynamic linker loads for the headless start
(LD_DEBUG=files): no window, X11 or sound library may be among them.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

TARGET_MS = 2.0
WINDOW_LIBRARIES = re.compile(r"libSDL2|libX11|libxcb|libwayland|libasound|libpulse|libdecor")


def wall_ms(command):
    started = time.perf_counter_ns()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
    return (time.perf_counter_ns() - started) / 1e6


def loaded_libraries(command):
    result = subprocess.run(command, env=dict(os.environ, LD_DEBUG="files"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return sorted(set(re.findall(r"file=(\S+)\s+\[0\];\s+needed by", result.stderr)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=500)
    arguments = parser.parse_args()
    locus = [os.path.join(arguments.build, "app", "locus"), "--headless", "--keys", ""]
    anchor = [os.path.join(arguments.build, "bench", "locus_static_true")]

    libraries = loaded_libraries(locus)
    window = [name for name in libraries if WINDOW_LIBRARIES.search(name)]
    print("libraries loaded at the headless start: %d (%s)" % (len(libraries), " ".join(libraries)))
    print("  window, X11 or sound libraries among them: %s" % (" ".join(window) or "none"))

    # A few starts first, so that both programs are in the page cache.
    for _ in range(10):
        wall_ms(locus)
        wall_ms(anchor)
    program_ms, anchor_ms = [], []
    for _ in range(arguments.runs):
        program_ms.append(wall_ms(locus))
        anchor_ms.append(wall_ms(anchor))
    program_median = statistics.median(program_ms)
    anchor_median = statistics.median(anchor_ms)
    print("%d starts each, spawn to exit:" % arguments.runs)
    print("  locus --headless --keys ''  minimum %.3f ms, median %.3f ms"
          % (min(program_ms), program_median))
    print("  static true                 minimum %.3f ms, median %.3f ms"
          % (min(anchor_ms), anchor_median))
    print("  ratio of the medians %.2f; the program's own start %.3f ms"
          % (program_median / anchor_median, program_median - anchor_median))
    met = program_median <= TARGET_MS and not window
    print("target: within %.1f ms with no window library loaded: %s"
          % (TARGET_MS, "met" if met else "MISSED"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
