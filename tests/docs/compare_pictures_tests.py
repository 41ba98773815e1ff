#!/usr/bin/python3
"""The comparison of docs/images with a new drawing, on pictures of a few pixels."""

import json
import os
import pathlib
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../docs/images"))
import compare_pictures  # noqa: E402

Width, Height = 20, 10
# A page picture's stage: the middle 10x4 pixels, 160 pixels around it.
Stage = {"left": 5, "top": 3, "width": 10, "height": 4}


def picture(changes=(), size=(Width, Height), mode="RGB"):
    image = Image.new("RGB", size, (0, 0, 0))
    for (x, y), colour in changes:
        image.putpixel((x, y), colour)
    return image.convert(mode)


class Folders:
    def __init__(self, committed, drawn, stages=None):
        self.committed = tempfile.TemporaryDirectory()
        self.drawn = tempfile.TemporaryDirectory()
        for folder, pictures in ((self.committed.name, committed), (self.drawn.name, drawn)):
            for name, image in pictures.items():
                image.save(os.path.join(folder, name))
        if stages:
            with open(os.path.join(self.drawn.name, "stages.json"), "w", encoding="utf-8") as file:
                json.dump(stages, file)

    def run(self, *options):
        return compare_pictures.main([*options, self.committed.name, self.drawn.name])

    def close(self):
        self.committed.cleanup()
        self.drawn.cleanup()


class ComparePictures(unittest.TestCase):
    def compare(self, committed, drawn, stages=None, options=()):
        folders = Folders(committed, drawn, stages)
        try:
            return folders.run(*options)
        finally:
            folders.close()

    def test_a_picture_of_the_program_must_be_the_same_pixels(self):
        # (what, the committed picture, the drawn one, the status)
        cases = [
            ("the same pixels", picture(), picture(), 0),
            ("the same pixels in another encoding", picture(mode="P"), picture(), 0),
            ("one pixel off by one level", picture(), picture([((19, 9), (0, 0, 1))]), 1),
            ("another size", picture(), picture(size=(Width, Height + 1)), 1),
        ]
        for what, committed, drawn, status in cases:
            with self.subTest(what):
                self.assertEqual(self.compare({"a.png": committed}, {"a.png": drawn}), status)

    def test_a_page_picture_is_exact_in_its_stage_and_near_around_it(self):
        grey = (200, 200, 200)
        cases = [
            ("the same pixels", [], 0),
            ("one level in the stage", [((5, 3), (1, 0, 0))], 1),
            ("the stage's far corner", [((14, 6), grey)], 1),
            ("text antialiased a little otherwise, everywhere around",
             [((x, y), (48, 48, 48)) for x in range(Width) for y in (0, 1, 2, 7, 8, 9)], 0),
            ("a pixel around it quite other (1 of 160 is more than a half percent)",
             [((0, 0), grey)], 1),
        ]
        for what, changes, status in cases:
            with self.subTest(what):
                self.assertEqual(
                    self.compare({"p.png": picture()}, {"p.png": picture(changes)}, {"p.png": Stage}),
                    status)

    def test_every_committed_picture_is_drawn_and_every_drawing_committed(self):
        cases = [
            ("a committed picture nothing draws", {"a.png": picture(), "b.png": picture()},
             {"a.png": picture()}, (), 1),
            ("the same when a part was left out", {"a.png": picture(), "b.png": picture()},
             {"a.png": picture()}, ("--partial",), 0),
            ("a drawing not committed", {}, {"a.png": picture()}, (), 1),
        ]
        for what, committed, drawn, options, status in cases:
            with self.subTest(what):
                self.assertEqual(self.compare(committed, drawn, options=options), status)

    def test_update_copies_what_differs_and_keeps_the_rest(self):
        kept = picture(mode="P")
        folders = Folders({"same.png": kept, "old.png": picture()},
                          {"same.png": picture(), "old.png": picture([((1, 1), (9, 9, 9))]),
                           "new.png": picture()})
        try:
            committed = pathlib.Path(folders.committed.name)
            drawn = pathlib.Path(folders.drawn.name)
            before = (committed / "same.png").read_bytes()
            self.assertEqual(folders.run("--update"), 0)
            self.assertEqual((committed / "same.png").read_bytes(), before, "the same pixels: the file is kept")
            for name in ("old.png", "new.png"):
                self.assertEqual((committed / name).read_bytes(), (drawn / name).read_bytes(), name)
            self.assertEqual(folders.run(), 0, "after the update the check holds")
        finally:
            folders.close()


if __name__ == "__main__":
    unittest.main()
