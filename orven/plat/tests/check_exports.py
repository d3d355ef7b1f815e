#!/usr/bin/env python3
"""Fails when a static library defines a global symbol outside orven_*."""
import subprocess
import sys

bad = []
for lib in sys.argv[1:]:
    out = subprocess.run(["nm", "--defined-only", "--extern-only", "-C", lib],
                         check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) != 3:
            continue  # member headers and blank lines
        kind, name = parts[1], parts[2]
        # Weak and unique symbols are inline/template code of the C++
        # library (std::vector<...>), not functions of ours.
        if kind in "WVu":
            continue
        if not name.startswith("orven_"):
            bad.append(f"{lib}: {kind} {name}")
if bad:
    print("symbols outside orven_*:\n" + "\n".join(bad))
    sys.exit(1)
print("ok")
