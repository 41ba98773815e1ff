#!/usr/bin/python3
"""Holds cmake/preset_order.sh, which dev.sh and the release script build
the presets in the order of, to CMakePresets.json:

    preset_order_check.py SOURCE_DIR

A preset whose cache variables name a file in another preset's build folder
(the web preset's LOCUS_GLYPH_DATA_CPP in build/release) takes that build's
files, so preset_needs must name that preset for it; and a preset that
preset_needs names must be one whose files it takes. Exit status 0 when all
hold, 1 with one line a problem when not.
"""

import json
import os
import subprocess
import sys


def resolved(presets, name, field):
    """A field of a configure preset, from itself or what it inherits: a
    dictionary field (cacheVariables) merged, its own values first; any other
    field from the first preset that has it."""
    preset = presets[name]
    parents = preset.get("inherits", [])
    if isinstance(parents, str):
        parents = [parents]
    if field == "cacheVariables":
        merged = {}
        for parent in reversed(parents):
            merged.update(resolved(presets, parent, field))
        merged.update(preset.get(field, {}))
        return merged
    if field in preset:
        return preset[field]
    for parent in parents:
        value = resolved(presets, parent, field)
        if value is not None:
            return value
    return None


def build_dirs(presets):
    """Each visible preset's build folder, with ${sourceDir} left as it is."""
    dirs = {}
    for name, preset in presets.items():
        if preset.get("hidden"):
            continue
        folder = resolved(presets, name, "binaryDir")
        if folder:
            dirs[name] = folder.replace("${presetName}", name).rstrip("/")
    return dirs


def problems(presets_document, needs):
    """What is wrong, one sentence each. needs(PRESET) is the preset that
    preset_needs names for it, or None."""
    presets = {preset["name"]: preset for preset in presets_document["configurePresets"]}
    dirs = build_dirs(presets)
    found = []
    for name in sorted(dirs):
        taken = {}
        for variable, value in sorted(resolved(presets, name, "cacheVariables").items()):
            if not isinstance(value, str):
                continue
            for other, folder in dirs.items():
                if other != name and value.startswith(folder + "/"):
                    taken.setdefault(other, []).append(variable)
        named = needs(name)
        for other, variables in sorted(taken.items()):
            if other != named:
                found.append(f"the preset {name} takes files of {other}'s build "
                             f"({' '.join(variables)}), but preset_needs {name} names "
                             f"{named or 'no build'}")
        if named is not None and named not in taken:
            if named not in dirs:
                found.append(f"preset_needs {name} names {named}, which is no preset")
            else:
                found.append(f"preset_needs {name} names {named}, whose build's files "
                             f"the preset {name} does not take")
    return found


def shell_needs(library):
    def needs(preset):
        words = subprocess.run(
            ["sh", "-c", '. "$1" && preset_needs "$2" echo', "sh", library, preset],
            check=True, capture_output=True, text=True).stdout.split()
        return words[0] if words else None
    return needs


def main():
    if len(sys.argv) != 2:
        print("usage: preset_order_check.py SOURCE_DIR", file=sys.stderr)
        return 2
    source = sys.argv[1]
    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as file:
        document = json.load(file)
    found = problems(document, shell_needs(os.path.join(source, "cmake", "preset_order.sh")))
    for problem in found:
        print(f"preset_order_check: {problem}")
    if not found:
        print("preset_order_check: preset_needs names the build each preset takes files of")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
