#!/usr/bin/env python3
"""A local word defined in its own scope must not keep that scope alive: a
million rounds of such a scope peak no higher than the same loop without the
local word.

    scope_memory_test.py VESK"""

import os
import sys

ROUNDS = 1000000
WITH_LOCAL_WORDS = [
    f"{ROUNDS} [ [ 'f [ 1 ] ldef ] scope ] times",
    f"{ROUNDS} [ [ 'f [ dup ] ldef let g [ f ] 'v [ g ] lvar ] scope ] times",
]
WITHOUT = f"{ROUNDS} [ [ ] scope ] times"


def run_and_measure(vesk, code):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0"
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.execve(vesk, [vesk, "-e", code], env)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"{code!r} failed with wait status {status}")
    return usage.ru_maxrss


def main():
    vesk = sys.argv[1]
    base = run_and_measure(vesk, WITHOUT)
    # Flat: a little noise allowed, nothing that grows with the rounds.
    limit = base + max(16 * 1024, base // 2)
    failed = False
    for code in WITH_LOCAL_WORDS:
        peak = run_and_measure(vesk, code)
        print(f"{code}: {peak} KiB (without local words: {base} KiB)")
        if peak > limit:
            print(f"FAIL: peak {peak} KiB above {limit} KiB", file=sys.stderr)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
