#!/usr/bin/python3
"""Reads the recordings of both lessons' demonstrations with Python's imaging
library, a GIF decoder of its own, and checks them against the run: the last
frame is the picture --shot wrote, pixel for pixel; the delays add up to the
virtual time of the run to the hundredth; the animation loops. Prints each
recording's size and frame count.

Usage: check_recording.py LOCUS FOLDER
Exit status 77 (skipped) when the imaging library is missing.
"""
import json
import math
import os
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    print("skipped: python3-pil is not installed")
    sys.exit(77)

DEMONSTRATIONS = [
    ("two-point", "10{Enter}{wait 14}"),
    ("two-line", "20{Enter}{wait 33}"),
]


def frames(path):
    """The pictures a player shows, as RGB bytes, and their delays in ms."""
    pictures, delays = [], []
    with Image.open(path) as image:
        loop = image.info.get("loop")
        for index in range(image.n_frames):
            image.seek(index)
            delays.append(image.info.get("duration", 0))
            pictures.append(image.convert("RGB").tobytes())
    return pictures, delays, loop


def main():
    locus, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    failures = 0
    for name, keys in DEMONSTRATIONS:
        gif = os.path.join(folder, name + ".gif")
        png = os.path.join(folder, name + ".png")
        trace = os.path.join(folder, name + ".jsonl")
        subprocess.run([locus, "--headless", "--seed", "1", "--keys", keys, "--record", gif,
                        "--shot", png, "--trace", trace], check=True)
        pictures, delays, loop = frames(gif)
        with Image.open(png) as shot:
            last_is_shot = pictures[-1] == shot.convert("RGB").tobytes()
        with open(trace, encoding="utf-8") as lines:
            end = [json.loads(line) for line in lines if '"event":"end"' in line][-1]
        expected_ms = math.floor(end["t"] * 100 + 0.5) * 10
        print(f"{name}: {os.path.getsize(gif)} bytes, {len(pictures)} frames, "
              f"{sum(delays)} ms recorded of a run of {end['t']:.6f} s")
        for ok, what in [(last_is_shot, "the last frame is not the shot's picture"),
                         (sum(delays) == expected_ms,
                          f"the delays add up to {sum(delays)} ms, not {expected_ms}"),
                         (loop == 0, f"the animation does not loop for ever ({loop})")]:
            if not ok:
                print(f"{name}: {what}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
