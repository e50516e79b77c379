#!/usr/bin/env python3
"""Checks that no file includes a header of a layer that its own layer may
not use, by the layer table of docs/architecture.md.

usage: check_layers.py [SOURCE_DIR]

The table under "## Layers" names each layer, its folders (or files) and
the layers it may include. A file belongs to the layer of the longest folder
that holds it; an include "x/y.hpp" belongs to the layer that holds
src/x/y.hpp (or src/x/, for a header made at build time), a bare "y.hpp" to
the layer of the file beside the includer or of a folder that holds it.
A layer may include itself and the layers its row names, which must stand in
rows before it. A folder under src/ that the table does not know is named
and left unchecked, so that a new folder shows up without stopping anyone
until its row is written. Exit status 1 on a violation or a broken table.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CHECKED = ("src", "tools", "resources/dialogs")


def read_table(page):
    rows = []
    in_section = False
    with open(page, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_section = line.strip() == "## Layers"
                continue
            if not in_section or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3 or cells[0] == "Layer" or set(cells[0]) <= set("-:"):
                continue
            name = cells[0].strip("`")
            folders = re.findall(r"`([^`]+)`", cells[1])
            uses = [u.strip().strip("`") for u in cells[2].split(",")]
            uses = [u for u in uses if u and u not in ("–", "-")]
            rows.append((name, [f.rstrip("/") for f in folders], uses))
    if not rows:
        sys.exit(f"check_layers.py: {page} has no layer table under '## Layers'")
    return rows


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    rows = read_table(os.path.join(root, "docs", "architecture.md"))
    failures = []
    layer_of_folder = {}
    may_use = {}
    seen = []
    for name, folders, uses in rows:
        for u in uses:
            if u not in seen:
                failures.append(f"the layer table: {name} uses {u}, which is not a row before it")
        for folder in folders:
            layer_of_folder[folder] = name
        may_use[name] = set(uses) | {name}
        seen.append(name)

    def layer_of(path):
        best = None
        for folder, name in layer_of_folder.items():
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best[0]):
                    best = (folder, name)
        return best[1] if best else None

    unknown = set()
    checked = 0
    for top in CHECKED:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith((".cpp", ".hpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, file), root)
                own = layer_of(path)
                if own is None:
                    unknown.add(os.path.dirname(path))
                    continue
                checked += 1
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
                    if os.path.exists(os.path.join(root, beside)):
                        target = beside
                    elif "/" in included:
                        target = os.path.join("src", included)
                    else:
                        target = next((os.path.join(folder, included) for folder in layer_of_folder
                                       if os.path.exists(os.path.join(root, folder, included))), None)
                        if target is None:
                            continue  # a system header
                    theirs = layer_of(target)
                    if theirs is None:
                        if target.startswith("src/") and os.path.exists(os.path.join(root, os.path.dirname(target))):
                            unknown.add(os.path.dirname(target))
                        continue
                    if theirs not in may_use[own]:
                        failures.append(f"{path}: includes \"{included}\" of the layer {theirs}, "
                                        f"which {own} may not use")
    for folder in sorted(unknown):
        print(f"note: {folder} has no row in the layer table of docs/architecture.md; not checked")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"PASS: {checked} files include only what their layers may use")
    return 0


if __name__ == "__main__":
    sys.exit(main())
