#!/usr/bin/python3
"""Holds README.md's package table to cmake/debian_packages.txt, which
./dev.sh installs from:

    packages_check.py README.md cmake/debian_packages.txt

Each row of the table (the one under "| for | packages |") stands for the
groups of ROWS. A row's packages are the words in backquotes outside
parentheses (what is in parentheses says what they are for); each must be in
one of the row's groups, and each package of every group must be somewhere
in the table (a group may need a package that an earlier or a later row
lists). Exit status 0 when all hold, 1 with one line a problem when not.
"""

import re
import sys

# The first words of each row, and the groups it stands for.
ROWS = [
    ("building the program", ["build"]),
    ("the test suite", ["suite", "test"]),
    ("the web version", ["web", "web-serve", "web-test", "node"]),
    ("the Windows version", ["windows", "windows-test"]),
    ("the release", ["release", "release-test"]),
    ("the benchmarks", ["bench"]),
    ("the check on a new machine", ["fresh"]),
]


def read_groups(text):
    """The groups of the package file: {name: [package, ...]}."""
    groups = {}
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, colon, packages = line.partition(":")
        if not colon:
            raise ValueError(f"a line without a group name: {line}")
        groups[name.strip()] = packages.split()
    return groups


def outside_parentheses(text):
    depth = 0
    kept = []
    for character in text:
        if character == "(":
            depth += 1
        elif character == ")":
            depth = max(depth - 1, 0)
        elif depth == 0:
            kept.append(character)
    return "".join(kept)


def read_table(text):
    """The rows of the package table: [(first cell, [package, ...]), ...]."""
    lines = text.splitlines()
    try:
        start = lines.index("| for | packages |")
    except ValueError:
        return None
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 2:
            raise ValueError(f"a row without two cells: {line}")
        words = []
        for quoted in re.findall(r"`([^`]*)`", outside_parentheses(cells[1])):
            words.extend(quoted.split())
        rows.append((cells[0], words))
    return rows


def problems(readme, package_file):
    """What is wrong, one sentence each; empty when the two agree."""
    groups = read_groups(package_file)
    table = read_table(readme)
    if table is None:
        return ["the README has no package table (| for | packages |)"]
    found = []
    for name in sorted(set(groups) - {g for _, names in ROWS for g in names}):
        found.append(f"the group {name} stands in no row of the check's ROWS")
    listed = set()
    seen_rows = set()
    for first_cell, words in table:
        row = next((r for r in ROWS if first_cell.startswith(r[0])), None)
        if row is None:
            found.append(f"the README's row \"{first_cell}\" stands for no groups of the check")
            continue
        seen_rows.add(row[0])
        installed = set()
        for name in row[1]:
            if name not in groups:
                found.append(f"the package file has no group {name} (for the row \"{first_cell}\")")
            installed.update(groups.get(name, []))
        for word in words:
            listed.add(word)
            if word not in installed:
                found.append(f"the README's row \"{first_cell}\" lists {word}, which its groups "
                             f"({' '.join(row[1])}) do not install")
    for start, _ in ROWS:
        if start not in seen_rows:
            found.append(f"the README's table has no row \"{start} ...\"")
    for name, packages in groups.items():
        for package in packages:
            if package not in listed:
                found.append(f"the group {name} installs {package}, which the README's table "
                             "does not list")
    return found


def main():
    if len(sys.argv) != 3:
        print("usage: packages_check.py README.md cmake/debian_packages.txt", file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as readme, \
            open(sys.argv[2], encoding="utf-8") as package_file:
        found = problems(readme.read(), package_file.read())
    for problem in found:
        print(f"packages_check: {problem}")
    if not found:
        print(f"packages_check: {sys.argv[1]} lists what {sys.argv[2]} installs")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
