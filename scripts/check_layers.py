#!/usr/bin/env python3
"""Fails when an #include "..." points up or sideways in the layer order.

    check_layers.py [ROOT]

Every quoted include names its path from the repository root, so the folder
of the file included tells its layer. A layer may include itself and the
layers below it; the tests, fuzz targets and benchmarks of a layer may also
include the shared test support in testing/. What a desktop program runs
without a window (its core/ and files/) takes nothing of the toolkit but its
translations.
"""
import os
import re
import sys

# Each layer with the layers directly below it.
BELOW = {
    "base": [],
    "testing": ["base"],
    # The Vesk toolchain.
    "vesk/archive": ["base"],
    "vesk/core": ["vesk/archive"],
    "vesk/host": ["vesk/core"],
    "vesk/cli": ["vesk/host"],
    "vesk/bundler": ["vesk/host"],
    # The programs' own end-to-end tests, manuals and examples.
    "vesk": ["vesk/cli", "vesk/bundler"],
    # The toolkit: its translations, then its public header (tovui.h,
    # frame.h) and its folders in this order; drawing and the dialogs reach
    # the window through core/window_parts.h, the X11 window is the top.
    "tovui/i18n": ["base"],
    "tovui": ["tovui/i18n"],
    "tovui/core": ["tovui"],
    "tovui/theme": ["tovui/core"],
    "tovui/draw": ["tovui/theme"],
    "tovui/dialog": ["tovui/draw"],
    "tovui/x11": ["tovui/dialog"],
    "tovui/tests": ["tovui/x11"],
    # The desktop programs.
    "orven/plat": ["tovui/x11"],
    "orven/quav": ["orven/plat"],
    "orven/tobra": ["orven/plat"],
    "orven/kbd": ["orven/plat"],
    # The organizer; it takes the toolkit's translations only.
    "veyla/lib": ["tovui/i18n"],
    "veyla/daemon": ["veyla/lib"],
}

# bench/NAME measures the layer named here.
BENCH_OF = {
    "archive": "vesk/archive",
    "quav": "orven/quav",
    "tobra": "orven/tobra",
    "tovui": "tovui/x11",
    "veyla-lib": "veyla/lib",
    "veylad": "veyla/daemon",
}

# A program's engine and file code runs without a window: of the toolkit it
# may include the translations only.
WINDOWLESS = re.compile(r"orven/[^/]+/(core|files)/")
TOOLKIT = "tovui/"
TRANSLATIONS = "tovui/i18n/"

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
TEST_FOLDERS = {"tests", "fuzz", "bench"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def lower_layers(layer):
    """The layer and every layer below it."""
    seen = set()
    todo = [layer]
    while todo:
        current = todo.pop()
        if current not in seen:
            seen.add(current)
            todo.extend(BELOW[current])
    return seen


def layer_of(path):
    """The layer a root-relative path belongs to, or None."""
    parts = path.split("/")
    if parts[0] == "bench" and len(parts) > 2:
        return BENCH_OF.get(parts[1])
    for n in range(len(parts) - 1, 0, -1):
        prefix = "/".join(parts[:n])
        if prefix in BELOW:
            return prefix
    return None


def is_test_code(path):
    folders = path.split("/")[:-1]
    return any(f in TEST_FOLDERS for f in folders)


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        # Build trees and hidden folders hold no sources of ours.
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not (rel == "." and d.startswith("build")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name))


def check(root):
    problems = []
    for path in sources(root):
        layer = layer_of(path)
        if layer is None:
            problems.append(f"{path}: in no known layer")
            continue
        allowed = lower_layers(layer)
        test_code = is_test_code(path)
        windowless = WINDOWLESS.match(path)
        if test_code:
            allowed |= lower_layers("testing")
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                target_layer = layer_of(target)
                if target_layer is None:
                    problems.append(f'{path}:{number}: includes "{target}", in no known layer')
                elif target_layer not in allowed:
                    problems.append(f'{path}:{number}: includes "{target}": '
                                    f"{layer} may not include {target_layer}")
                elif is_test_code(target) and not test_code:
                    problems.append(f'{path}:{number}: includes "{target}": '
                                    "test code in a program or library")
                elif windowless and target.startswith(TOOLKIT) and not target.startswith(TRANSLATIONS):
                    problems.append(f'{path}:{number}: includes "{target}": '
                                    f"{windowless.group(0)} runs without a window, it takes only {TRANSLATIONS}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
