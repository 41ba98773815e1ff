#!/usr/bin/python3
"""The link check of shipped pages, on small trees of one or two files."""

import os
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shipped_links  # noqa: E402


def tree(files):
    folder = tempfile.TemporaryDirectory()
    for name, text in files.items():
        path = os.path.join(folder.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
    return folder


class ShippedLinks(unittest.TestCase):
    def test_each_kind_of_reference(self):
        # (what, the files of the tree, the broken references expected)
        cases = [
            ("a section of the page", {"a.html": '<h2 id="s">S</h2><a href="#s">s</a>'}, []),
            ("a section it lacks", {"a.html": '<h2 id="s">S</h2><a href="#t">t</a>'},
             ["a.html: #t: no such section"]),
            ("an anchor by name", {"a.html": '<a name="n"></a><a href="#n">n</a>'}, []),
            ("a shipped file", {"a.html": '<img src="i/p.png">', "i/p.png": ""}, []),
            ("a file left out", {"a.html": '<a href="deploy.ja.md">d</a>'},
             ["a.html: deploy.ja.md: no such file is shipped"]),
            ("a file with a query", {"a.html": '<script src="p.js?v=1"></script>', "p.js": ""}, []),
            ("a section of another page",
             {"a.html": '<a href="b.html#x">x</a><a href="b.html#y">y</a>', "b.html": '<p id="x">'},
             ["a.html: b.html#y: no such section"]),
            ("a folder's index", {"a.html": '<a href="sub/">s</a>', "sub/index.html": ""}, []),
            ("a folder without one", {"a.html": '<a href="sub/">s</a>', "sub/x.png": ""},
             ["a.html: sub/: no such file is shipped"]),
            ("a file beside the tree", {"a.html": '<a href="../a.html">up</a>'},
             ["a.html: ../a.html: outside what is shipped"]),
            ("pictures inside, web addresses, mail",
             {"a.html": '<img src="data:image/png;base64,AA=="><a href="https://x.example/">x</a>'
                        '<a href="mailto:a@x.example">m</a>'}, []),
            ("an address without a scheme", {"a.html": '<a href="//x.example/p.png">p</a>'},
             ["a.html: //x.example/p.png: an address this tree cannot hold"]),
            ("every picture of a srcset",
             {"a.html": '<img srcset="p1.png 1x, p2.png 2x">', "p1.png": ""},
             ["a.html: p2.png: no such file is shipped"]),
            ("a name with a Japanese file", {"a.html": '<a href="%E6%89%8B.txt">t</a>', "手.txt": ""},
             []),
        ]
        for what, files, expected in cases:
            with self.subTest(what), tree(files) as folder:
                self.assertEqual(shipped_links.broken_links(folder), expected)

    def test_a_zip_is_checked_as_the_tree_it_holds(self):
        with tree({}) as folder:
            archive = os.path.join(folder, "locus-windows.zip")
            with zipfile.ZipFile(archive, "w") as out:
                out.writestr("locus/guide.ja.html", '<a href="locus.exe">x</a><a href="deploy.ja.md">d</a>')
                out.writestr("locus/locus.exe", "")
            self.assertEqual(shipped_links.main([archive]), 1)
            with zipfile.ZipFile(archive, "w") as out:
                out.writestr("locus/guide.ja.html", '<a href="locus.exe">x</a>')
                out.writestr("locus/locus.exe", "")
            self.assertEqual(shipped_links.main([archive]), 0)

    def test_only_html_pages_are_read(self):
        with tree({"notes.md": "[x](missing.md)", "a.txt": '<a href="missing">'}) as folder:
            self.assertEqual(shipped_links.broken_links(folder), [])

    def test_status_and_lines(self):
        with tree({"a.html": '<a href="gone.html">g</a>'}) as folder:
            self.assertEqual(shipped_links.main([folder]), 1)
        with tree({"a.html": '<a href="#">top</a>'}) as folder:
            self.assertEqual(shipped_links.main([folder]), 0)
        with tree({"a.html": '<a href="#">top</a>'}) as folder:
            absent = os.path.join(folder, "not-built")
            self.assertEqual(shipped_links.main(["--skip-absent", absent]), shipped_links.SKIPPED)
            self.assertEqual(shipped_links.main(["--skip-absent", absent, folder]), 0)


if __name__ == "__main__":
    unittest.main()
