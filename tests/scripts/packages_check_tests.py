#!/usr/bin/python3
"""The package table check on small tables and package files."""

import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packages_check  # noqa: E402

ROWS = [("building", ["build"]), ("testing", ["test"])]

PACKAGES = """\
# a comment
build: cmake libpng-dev

test: xvfb
"""

TABLE = """\
Some text.

| for | packages |
|---|---|
| building (`start`) | `cmake libpng-dev` |
| testing | `xvfb` (the window's tests, not `faketime`) |

After the table: `faketime`.
"""


class PackagesCheck(unittest.TestCase):
    def problems(self, readme, package_file):
        with mock.patch.object(packages_check, "ROWS", ROWS):
            return packages_check.problems(readme, package_file)

    def test_agreeing_table_and_file(self):
        self.assertEqual(self.problems(TABLE, PACKAGES), [])

    def test_each_disagreement_is_named(self):
        cases = [
            ("a package the table lacks",
             TABLE, PACKAGES.replace("test: xvfb", "test: xvfb openbox"),
             "the group test installs openbox, which the README's table does not list"),
            ("a package under the wrong row",
             TABLE.replace("`cmake libpng-dev`", "`cmake`").replace("`xvfb`", "`xvfb libpng-dev`"),
             PACKAGES,
             "the README's row \"testing\" lists libpng-dev, which its groups (test) do not install"),
            ("a package nothing installs",
             TABLE.replace("`xvfb`", "`xvfb wine`"), PACKAGES,
             "lists wine, which its groups (test) do not install"),
            ("a group no row stands for",
             TABLE, PACKAGES + "bench: libbenchmark-dev\n",
             "the group bench stands in no row of the check's ROWS"),
            ("a row the check does not know",
             TABLE.replace("| testing |", "| fuzzing |"), PACKAGES,
             "the README's row \"fuzzing\" stands for no groups of the check"),
            ("a row missing from the table",
             TABLE.replace("| testing | `xvfb` (the window's tests, not `faketime`) |\n", ""),
             PACKAGES,
             "the README's table has no row \"testing ...\""),
            ("a group the file lacks",
             TABLE.replace("`xvfb`", "``"), PACKAGES.replace("test: xvfb", ""),
             "the package file has no group test"),
            ("no table at all",
             "No table here.\n", PACKAGES,
             "the README has no package table"),
        ]
        for name, readme, package_file, expected in cases:
            with self.subTest(name):
                found = self.problems(readme, package_file)
                self.assertTrue(any(expected in problem for problem in found), found)

    def test_quoted_words_in_parentheses_are_not_packages(self):
        # faketime is quoted only inside the parentheses: it is no package of
        # the row, so a group that installs it is not listed.
        found = self.problems(TABLE, PACKAGES.replace("test: xvfb", "test: xvfb faketime"))
        self.assertEqual(found, ["the group test installs faketime, which the README's table "
                                 "does not list"])

    def test_a_line_without_a_group_name_is_an_error(self):
        with self.assertRaises(ValueError):
            self.problems(TABLE, "cmake libpng-dev\n")


if __name__ == "__main__":
    unittest.main()
