#!/usr/bin/env python3
"""A local word defined in its own scope must not keep that scope alive: a
million rounds of such a scope peak no higher than the same loop without the
local word. Names made from data, bound or parsed and then dropped, leave
nothing behind either: such loops peak no higher than the same loop without
the binding.

    scope_memory_test.py VESK"""

import os
import sys

ROUNDS = 1000000
WITH_LOCAL_WORDS = [
    f"{ROUNDS} [ [ 'f [ 1 ] ldef ] scope ] times",
    f"{ROUNDS} [ [ 'f [ dup ] ldef let g [ f ] 'v [ g ] lvar ] scope ] times",
]
WITHOUT = f"{ROUNDS} [ [ ] scope ] times"

NAME_ROUNDS = 300000
NAMES_FROM_DATA = [
    f"0 {NAME_ROUNDS} [ 1 + [ dup tostr \"k\" swap + 1 lvar ] scope ] times drop",
    f"0 {NAME_ROUNDS} [ 1 + dup tostr \"k\" swap + dup 1 defv delw ] times drop",
    f"0 {NAME_ROUNDS} [ 1 + dup tostr \"w\" swap + parse drop ] times drop",
    f"0 {NAME_ROUNDS} [ 1 + dup tostr \"'s\" swap + \" drop\" + i ] times drop",
]
WITHOUT_NAMES = f"0 {NAME_ROUNDS} [ 1 + [ dup tostr \"k\" swap + drop ] scope ] times drop"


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


def flat(vesk, programs, without):
    base = run_and_measure(vesk, without)
    # Flat: a little noise allowed, nothing that grows with the rounds.
    limit = base + max(16 * 1024, base // 2)
    ok = True
    for code in programs:
        peak = run_and_measure(vesk, code)
        print(f"{code}: {peak} KiB (without: {base} KiB)")
        if peak > limit:
            print(f"FAIL: peak {peak} KiB above {limit} KiB", file=sys.stderr)
            ok = False
    return ok


def main():
    vesk = sys.argv[1]
    ok = flat(vesk, WITH_LOCAL_WORDS, WITHOUT)
    ok = flat(vesk, NAMES_FROM_DATA, WITHOUT_NAMES) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
