#!/usr/bin/env python3
"""Holds the source folders to their layers.

Each folder is a CMake library, and its link list is the only allowed
direction of use. This check fails on
  - an `#include "..."` of a header from a folder whose library the including
    folder's library does not link (directly or through a public link), and
  - a product folder whose library links a folder that README.md's layer table
    does not let it use (column "may use"), and
  - an `#include <Q...>` (a Qt header) in a folder whose library does not
    link Qt: the window core stays free of any toolkit.

    check_layers.py LAYER_MAP SOURCE_DIR
    check_layers.py --self-test

LAYER_MAP is written by cmake/LayerMap.cmake at configure time.
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z]*(?:/[^>]*)?)>', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def read_map(path, root):
    """Targets of ours: name -> {folders, links, interface}."""
    targets = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "target":
                current = targets.setdefault(
                    value, {"folders": set(), "source_dir": None, "links": [], "interface": []})
            elif key == "source_dir":
                current["source_dir"] = value
            elif key == "source":
                folder = relative_folder(os.path.dirname(value), root)
                if folder is not None:
                    current["folders"].add(folder)
            elif key == "LINK_LIBRARIES":
                current["links"].append(value)
            elif key == "INTERFACE_LINK_LIBRARIES":
                current["interface"].append(value)
    for target in targets.values():
        if not target["folders"] and target["source_dir"]:
            folder = relative_folder(target["source_dir"], root)
            if folder is not None:
                target["folders"].add(folder)
    return targets


def relative_folder(path, root):
    """`path` relative to the source tree, or None outside it or in build/."""
    rel = os.path.relpath(os.path.realpath(path), os.path.realpath(root))
    if rel == "." or rel.startswith("..") or rel.split(os.sep)[0] in ("build", ".git"):
        return None
    return rel.replace(os.sep, "/")


def link_name(item, targets):
    """The target of ours a link item names, or None (Qt, GTest, genexes)."""
    item = re.sub(r"::@\(.*\)$", "", item)
    if item.startswith("$<LINK_ONLY:"):
        return None  # a private dependency: linked, but not for the dependants' includes
    return item if item in targets else None


def reachable(name, targets, seen=None):
    """The targets whose headers `name` may include: itself, what it links,
    and what those pass on through their interface."""
    seen = set() if seen is None else seen
    if name in seen:
        return seen
    seen.add(name)
    target = targets[name]
    for item in target["links"] + target["interface"]:
        dep = link_name(item, targets)
        if dep is not None:
            reachable_public(dep, targets, seen)
    return seen


def reachable_public(name, targets, seen):
    if name in seen:
        return
    seen.add(name)
    for item in targets[name]["interface"]:
        dep = link_name(item, targets)
        if dep is not None:
            reachable_public(dep, targets, seen)


def owners(folder, owned):
    """The targets of `folder`, or of the nearest folder above it that has some."""
    while folder:
        if folder in owned:
            return owned[folder], folder
        folder = folder.rpartition("/")[0]
    return set(), None


def links_qt(allowed, targets):
    return any("Qt6::" in item or "Qt::" in item
               for name in allowed
               for item in targets[name]["links"] + targets[name]["interface"])


def check_includes(targets, root):
    owned = {}
    for name, target in targets.items():
        for folder in target["folders"]:
            owned.setdefault(folder, set()).add(name)
    problems = []
    for folder in sorted(owned):
        allowed = set()
        for name in owned[folder]:
            allowed |= reachable(name, targets)
        for entry in sorted(os.listdir(os.path.join(root, folder))):
            path = os.path.join(root, folder, entry)
            if not entry.endswith(SOURCE_SUFFIXES) or not os.path.isfile(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if not links_qt(allowed, targets):
                for included in QT_INCLUDE.findall(text):
                    problems.append(f"{folder}/{entry}: includes <{included}>, but "
                                    f"{', '.join(sorted(owned[folder]))} does not link Qt")
            for included in INCLUDE.findall(text):
                if os.path.isfile(os.path.join(root, included)):
                    target_folder = os.path.dirname(included)
                elif os.path.isfile(os.path.join(root, folder, included)):
                    continue  # beside the including file
                else:
                    continue  # generated (ui_*.h) or from outside the tree
                users, _ = owners(target_folder, owned)
                if target_folder == folder or users & allowed:
                    continue
                what = ", ".join(sorted(users)) if users else "no library"
                problems.append(f"{folder}/{entry}: includes \"{included}\" ({what}), "
                                f"which {', '.join(sorted(owned[folder]))} does not link")
    return problems


def read_layer_table(readme):
    """README's layer table: folder -> set of folders it may use, or None for any."""
    rules = {}
    with open(readme, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 3 or not cells[0].startswith("`"):
                continue
            folders = re.findall(r"`([^`]+)/`", cells[0])
            use = cells[2]
            allowed = None if use in ("everything", "anything") else set(
                re.findall(r"`([^`]+)/`", use))
            for folder in folders:
                rules[folder] = allowed
    return rules


def check_table(targets, rules):
    problems = []
    if not rules:
        return ["README.md: no layer table with a column \"may use\""]

    def row_of(folder):
        best = None
        for row in rules:
            if (folder == row or folder.startswith(row + "/")) and (
                    best is None or len(row) > len(best)):
                best = row
        return best

    def within(row, allowed):
        # A folder that may use another may use what lies inside it: the
        # engine's inner folders are the engine.
        return any(row == a or row.startswith(a + "/") for a in allowed)

    def closure(row, seen):
        for used in rules.get(row) or ():
            if used not in seen:
                seen.add(used)
                closure(used, seen)
        return seen

    for name, target in sorted(targets.items()):
        for row in sorted({row_of(folder) or folder for folder in target["folders"]}):
            if row not in rules:
                problems.append(f"{row} ({name}): not in README.md's layer table")
                continue
            if rules[row] is None:
                continue
            allowed = closure(row, {row})
            deps = {link_name(item, targets) for item in target["links"] + target["interface"]}
            for dep in sorted(deps - {None}):
                dep_rows = {row_of(f) or f for f in targets[dep]["folders"]}
                if not all(within(dep_row, allowed) for dep_row in dep_rows):
                    problems.append(f"{row} ({name}) links {dep} ({', '.join(sorted(dep_rows))}), "
                                    f"which README.md's layer table does not let {row}/ use")
    return problems


def check(layer_map, root):
    targets = read_map(layer_map, root)
    rules = read_layer_table(os.path.join(root, "README.md"))
    product = {n: t for n, t in targets.items()
               if not any(f.split("/")[0] in ("tests", "bench") for f in t["folders"])}
    return check_includes(targets, root) + check_table(product, rules)


def _writer(root):
    """A function that writes a file of the self-test's tree below `root`."""
    def write(path, text):
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)
    return write


def self_test():
    """A tree with one back-edge of each kind must fail, the same tree without
    them must pass."""
    with tempfile.TemporaryDirectory() as root:
        write = _writer(root)

        write("README.md", "| folder | holds | may use |\n|---|---|---|\n"
                           "| `low/` | x | nothing of ours |\n| `high/` | y | `low/` |\n")
        write("low/Low.h", "#pragma once\n")
        write("high/High.h", '#pragma once\n#include "low/Low.h"\n')
        layer_map = os.path.join(root, "map.txt")

        def write_map(low_links_high):
            lines = [f"target low\nsource {root}/low/Low.h\n",
                     f"target high\nsource {root}/high/High.h\nLINK_LIBRARIES low\n"
                     "INTERFACE_LINK_LIBRARIES low\n"]
            if low_links_high:
                lines[0] += "LINK_LIBRARIES high\n"
            write("map.txt", "".join(lines))

        write_map(False)
        if check(layer_map, root):
            return ["a sound tree fails: " + "; ".join(check(layer_map, root))]
        write("low/Low.h", '#pragma once\n#include "high/High.h"\n')
        found = check(layer_map, root)
        if not any("low/Low.h: includes" in p for p in found):
            return ["an include against the link list passes"]
        write("low/Low.h", "#pragma once\n")
        write_map(True)
        found = check(layer_map, root)
        if not any(p.startswith("low (low) links high") for p in found):
            return ["a link against README.md's layer table passes"]
        write_map(False)
        write("low/Low.h", "#pragma once\n#include <QWidget>\n")
        found = check(layer_map, root)
        if not any("low/Low.h: includes <QWidget>" in p for p in found):
            return ["a Qt header in a folder without Qt passes"]
        write("high/High.h", '#pragma once\n#include <QWidget>\n#include "low/Low.h"\n')
        write("low/Low.h", "#pragma once\n")
        write("map.txt", f"target low\nsource {root}/low/Low.h\n"
                         f"target high\nsource {root}/high/High.h\nLINK_LIBRARIES low\n"
                         "LINK_LIBRARIES Qt6::Widgets\n")
        if check(layer_map, root):
            return ["a Qt header where Qt is linked fails: " + "; ".join(check(layer_map, root))]
    return inner_folders_self_test()


def inner_folders_self_test():
    """A folder that may use another may link the libraries of its inner
    folders; an inner folder may link only the inner folders its row names."""
    with tempfile.TemporaryDirectory() as root:
        write = _writer(root)

        write("README.md", "| folder | holds | may use |\n|---|---|---|\n"
                           "| `eng/` | x | nothing of ours |\n| `eng/low/` | x | nothing of ours |\n"
                           "| `eng/high/` | x | `eng/low/` |\n| `top/` | y | `eng/` |\n")
        for path in ("eng/low/Low.h", "eng/high/High.h", "top/Top.h"):
            write(path, "#pragma once\n")
        layer_map = os.path.join(root, "map.txt")

        def write_map(low_links):
            write("map.txt", f"target eng_low\nsource {root}/eng/low/Low.h\n"
                             + "".join(f"LINK_LIBRARIES {t}\n" for t in low_links)
                             + f"target eng_high\nsource {root}/eng/high/High.h\n"
                             "LINK_LIBRARIES eng_low\n"
                             f"target top\nsource {root}/top/Top.h\nLINK_LIBRARIES eng_high\n")

        write_map([])
        if check(layer_map, root):
            return ["a folder linking an inner folder of one it may use fails: "
                    + "; ".join(check(layer_map, root))]
        write_map(["eng_high"])
        if not any(p.startswith("eng/low (eng_low) links eng_high") for p in check(layer_map, root)):
            return ["an inner folder linking a sibling above it passes"]
    return []


def main(argv):
    if argv[1:] == ["--self-test"]:
        problems = self_test()
    elif len(argv) == 3:
        problems = check(argv[1], argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
