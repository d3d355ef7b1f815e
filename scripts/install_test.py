#!/usr/bin/env python3
"""Installs a built tree into a temporary folder and checks what landed.

    install_test.py CMAKE BUILD_DIR

Runs the install step with DESTDIR, so nothing reaches the real prefix, then
checks that every program the tree built is installed with the files it
looks for beside itself.
"""
import os
import subprocess
import sys
import tempfile

PROGRAMS = ["vesk", "veskc", "veylad", "orven-quav", "orven-tobra", "orven-kbd"]
PREFIX = "/usr/local"


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    problems = []
    with tempfile.TemporaryDirectory() as dest:
        result = subprocess.run([cmake, "--install", build, "--prefix", PREFIX],
                                env=dict(os.environ, DESTDIR=dest),
                                capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stdout + result.stderr)
            print("install failed")
            return 1
        root = dest + PREFIX
        built = [p for p in PROGRAMS if os.path.exists(os.path.join(build, "bin", p))]
        for program in built:
            path = os.path.join(root, "bin", program)
            if not os.access(path, os.X_OK):
                problems.append(f"{path}: not installed")
        if "vesk" in built:
            share = os.path.join(root, "share", "vesk")
            for name in ["vesk_manual.md", "vesk_agentic_manual.md", "examples/hello.vsk"]:
                if not os.path.isfile(os.path.join(share, name)):
                    problems.append(f"{share}/{name}: not installed")
            if not os.path.isdir(os.path.join(share, "libs")):
                problems.append(f"{share}/libs: not installed")
            # The installed program finds its manual beside itself.
            help_text = subprocess.run([os.path.join(root, "bin", "vesk"), "--help"],
                                       capture_output=True, text=True, timeout=60).stdout
            if os.path.join(share, "vesk_manual.md") not in help_text:
                problems.append("vesk --help does not name the installed manual:\n" + help_text)
        if "orven-quav" in built:
            samples = os.path.join(root, "share", "orven", "quav")
            found = os.listdir(samples) if os.path.isdir(samples) else []
            if not any(name.endswith(".rpn") for name in found):
                problems.append(f"{samples}: no sample programs")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
