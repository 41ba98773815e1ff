#!/usr/bin/python3
"""The check of the presets' order on small presets files."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import preset_order_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def document(*presets):
    base = {"name": "base", "hidden": True, "binaryDir": "${sourceDir}/build/${presetName}"}
    return {"configurePresets": [base, *presets]}


NATIVE = {"name": "release", "inherits": "base"}
WEB = {"name": "web", "inherits": "base",
       "cacheVariables": {"GLYPHS": "${sourceDir}/build/release/generated/glyph_data.cpp"}}
WEB_TEST = {"name": "web-test", "inherits": "web", "cacheVariables": {"HOOKS": "ON"}}


class PresetOrderCheck(unittest.TestCase):
    def test_each_disagreement_is_named(self):
        cases = [
            ("the order as the presets take files",
             document(NATIVE, WEB, WEB_TEST), {"web": "release", "web-test": "release"}, []),
            ("a preset whose needs are not named",
             document(NATIVE, WEB), {},
             ["the preset web takes files of release's build (GLYPHS), but preset_needs web "
              "names no build"]),
            ("a preset that takes the files by inheriting them",
             document(NATIVE, WEB, WEB_TEST), {"web": "release"},
             ["the preset web-test takes files of release's build (GLYPHS), but preset_needs "
              "web-test names no build"]),
            ("another preset named than the one whose files are taken",
             document(NATIVE, WEB, {"name": "dev", "inherits": "base"}), {"web": "dev"},
             ["the preset web takes files of release's build (GLYPHS), but preset_needs web "
              "names dev",
              "preset_needs web names dev, whose build's files the preset web does not take"]),
            ("a preset named that does not exist",
             document(NATIVE), {"release": "native"},
             ["preset_needs release names native, which is no preset"]),
            ("a folder whose name only begins like another's",
             document(NATIVE, {"name": "release-notes", "inherits": "base",
                               "cacheVariables": {"X": "${sourceDir}/build/release-notes/x"}}),
             {}, []),
            # ${presetName} is the name of the preset that inherits the folder.
            ("a build folder of another pattern, inherited",
             document({"name": "windows", "inherits": "base",
                       "binaryDir": "${sourceDir}/build-${presetName}"},
                      {"name": "windows-test", "inherits": "windows"},
                      {"name": "box", "inherits": "base",
                       "cacheVariables": {"EXE": "${sourceDir}/build-windows-test/locus.exe"}}),
             {"box": "windows-test"}, []),
        ]
        for name, presets, needs, expected in cases:
            with self.subTest(name):
                self.assertEqual(preset_order_check.problems(presets, needs.get), expected)

    def test_the_shell_library_is_read_as_dev_sh_reads_it(self):
        needs = preset_order_check.shell_needs(
            os.path.join(HERE, "..", "..", "cmake", "preset_order.sh"))
        self.assertEqual(needs("windows-test"), "release")
        self.assertIsNone(needs("release"))


if __name__ == "__main__":
    unittest.main()
