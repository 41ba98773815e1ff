#!/usr/bin/python3
"""The pictures of docs/images against a new drawing of them, pixel by pixel.

  compare_pictures.py [--update] [--partial] COMMITTED_DIR DRAWN_DIR

Every PNG picture in DRAWN_DIR must have the size and the pixels of the one
of that name in COMMITTED_DIR, and (unless --partial: a part was not drawn)
every committed picture must have been drawn. With --update each drawn
picture that differs (or is new) is copied into COMMITTED_DIR instead, and
those that do not are left as they are, so that a drawing again changes no
file for nothing. DRAWN_DIR/stages.json names,
for the page's pictures, the rectangle of the lesson's picture (the stage)
in real pixels: it must be exact; around it the browser draws the toolbar,
keypad and footer text with the machine's fonts and antialiasing, which are
not byte-stable (a button's border moves by a level or two from one run to
the next), so there a pixel differs only when one of its channels differs by
more than Tolerance levels, and at most MostDiffering of those pixels may.
Status 0 when all hold, 1 with a line for each picture that does not.
"""

import json
import os
import shutil
import sys

from PIL import Image, ImageChops

Tolerance = 48
MostDiffering = 0.005


def over(difference, levels):
    """How many pixels of the difference have a channel above levels."""
    red, green, blue = (channel.point(lambda v: 255 if v > levels else 0) for channel in difference.split())
    return ImageChops.lighter(ImageChops.lighter(red, green), blue).histogram()[255]


def differing(committed, drawn, box):
    """Pixels in box (left, top, right, bottom) whose channels differ at all,
    and those that differ by more than Tolerance."""
    if box[2] <= box[0] or box[3] <= box[1]:
        return 0, 0
    difference = ImageChops.difference(committed.crop(box), drawn.crop(box))
    return over(difference, 0), over(difference, Tolerance)


def compare(committed_path, drawn_path, stage):
    committed = Image.open(committed_path).convert("RGB")
    drawn = Image.open(drawn_path).convert("RGB")
    if committed.size != drawn.size:
        return f"{committed.size[0]}x{committed.size[1]}, drawn {drawn.size[0]}x{drawn.size[1]}"
    width, height = drawn.size
    a, b = committed, drawn
    if stage is None:
        exact, _ = differing(a, b, (0, 0, width, height))
        return f"{exact} pixels differ" if exact else None
    left, top = stage["left"], stage["top"]
    right, bottom = left + stage["width"], top + stage["height"]
    inside, _ = differing(a, b, (left, top, right, bottom))
    if inside:
        return f"{inside} pixels of the stage ({stage['width']}x{stage['height']} at {left},{top}) differ"
    loose = 0
    for box in [(0, 0, width, top), (0, bottom, width, height), (0, top, left, bottom), (right, top, width, bottom)]:
        loose += differing(a, b, box)[1]
    around = width * height - stage["width"] * stage["height"]
    if loose > MostDiffering * around:
        return f"{loose} of the {around} pixels around the stage differ by more than {Tolerance} levels"
    return None


def main(arguments):
    update = arguments[:1] == ["--update"]
    if update:
        arguments = arguments[1:]
    partial = arguments[:1] == ["--partial"]
    if partial:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    committed_dir, drawn_dir = arguments
    stages_path = os.path.join(drawn_dir, "stages.json")
    stages = {}
    if os.path.exists(stages_path):
        with open(stages_path, encoding="utf-8") as file:
            stages = json.load(file)
    drawn = sorted(name for name in os.listdir(drawn_dir) if name.endswith(".png"))
    committed = sorted(name for name in os.listdir(committed_dir) if name.endswith(".png"))
    problems = []
    for name in drawn:
        path = os.path.join(committed_dir, name)
        new = os.path.join(drawn_dir, name)
        problem = compare(path, new, stages.get(name)) if os.path.exists(path) else "new"
        if problem and update:
            shutil.copyfile(new, path)
            print(f"docs/images/{name}: drawn anew ({problem})")
        elif problem == "new":
            problems.append(f"{name}: drawn, but not in {committed_dir}")
        elif problem:
            problems.append(f"{name}: {problem} (the new drawing: {new})")
    if not partial:
        problems += [f"{name}: nothing draws it" for name in committed if name not in drawn]
    for problem in problems:
        print("FAIL: docs/images/" + problem)
    if drawn and not problems and not update:
        print(f"docs/images: the {len(drawn)} pictures drawn are those committed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
