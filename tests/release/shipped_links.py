#!/usr/bin/python3
"""Every link of a shipped page leads to what is shipped with it.

  shipped_links.py [--skip-absent] TREE...

Each TREE is a folder or a zip archive of what is shipped together (the
Windows zip, the package's documentation, the web site). Each HTML page in
it is read for what it links or loads
(href, src, srcset); other files are not read. A reference resolves when it
is
  - #NAME, and the page has an element with that id (or an <a name>);
  - a relative path (with any #NAME or ?query), and that file is in the
    folder, not outside it; with #NAME, that page has the id;
  - data: (the pictures inside the guide's page);
  - an address on the web (http:, https:), which is no file of the tree,
    and mailto:, which names a person.
Status 0 when every reference resolves, 1 with one line each when not;
with --skip-absent a TREE that is not there (not built) is left out, and
77 (skipped) when none is.
"""

import html.parser
import os
import sys
import tempfile
import urllib.parse
import zipfile

EXTERNAL = ("http:", "https:", "mailto:", "data:")


class References(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.references = []

    def handle_starttag(self, tag, attributes):
        for name, value in attributes:
            if value is None:
                continue
            if name == "id" or (tag == "a" and name == "name"):
                self.ids.add(value)
            elif name in ("href", "src"):
                self.references.append(value)
            elif name == "srcset":
                self.references += [part.split()[0] for part in value.split(",") if part.strip()]


def read_page(path):
    parser = References()
    with open(path, encoding="utf-8") as page:
        parser.feed(page.read())
    return parser


def broken_links(folder):
    """The references in FOLDER's pages that do not resolve, as lines."""
    root = os.path.realpath(folder)
    pages = {}

    def page(path):
        if path not in pages:
            pages[path] = read_page(path)
        return pages[path]

    broken = []
    for where, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(files):
            if not name.endswith((".html", ".htm")):
                continue
            path = os.path.join(where, name)
            shown = os.path.relpath(path, root)
            for reference in page(path).references:
                if reference.lower().startswith(EXTERNAL):
                    continue
                parts = urllib.parse.urlsplit(reference)
                if parts.scheme or parts.netloc:
                    broken.append(f"{shown}: {reference}: an address this tree cannot hold")
                    continue
                target = path
                if parts.path:
                    target = os.path.realpath(os.path.join(where, urllib.parse.unquote(parts.path)))
                    if os.path.commonpath([root, target]) != root:
                        broken.append(f"{shown}: {reference}: outside what is shipped")
                        continue
                    if os.path.isdir(target):
                        target = os.path.join(target, "index.html")
                    if not os.path.isfile(target):
                        broken.append(f"{shown}: {reference}: no such file is shipped")
                        continue
                if parts.fragment:
                    fragment = urllib.parse.unquote(parts.fragment)
                    if not target.endswith((".html", ".htm")) or fragment not in page(target).ids:
                        broken.append(f"{shown}: {reference}: no such section")
    return broken


SKIPPED = 77


def main(arguments):
    skip_absent = arguments[:1] == ["--skip-absent"]
    folders = arguments[1:] if skip_absent else arguments
    if not folders:
        sys.exit(__doc__)
    if skip_absent:
        present = [folder for folder in folders if os.path.exists(folder)]
        for folder in sorted(set(folders) - set(present)):
            print(f"shipped_links: {folder} is not built; left out")
        if not present:
            return SKIPPED
        folders = present
    broken = []
    for folder in folders:
        if os.path.isfile(folder) and zipfile.is_zipfile(folder):
            with tempfile.TemporaryDirectory() as unpacked:
                with zipfile.ZipFile(folder) as archive:
                    archive.extractall(unpacked)
                broken += [f"{folder}:{line}" for line in broken_links(unpacked)]
        elif os.path.isdir(folder):
            broken += [f"{folder}/{line}" for line in broken_links(folder)]
        else:
            sys.exit(f"shipped_links.py: {folder} is neither a folder nor a zip archive")
    for line in broken:
        print("FAIL: " + line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
