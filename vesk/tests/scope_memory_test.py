#!/usr/bin/env python3
"""A local word defined in its own scope must not keep that scope alive: a
million rounds of such a scope peak no higher than the same loop without the
local word. Names made from data, bound or parsed and then dropped, leave
nothing behind either: such loops peak no higher than the same loop without
the binding.

    scope_memory_test.py --vesk PATH [Class]"""

import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
import suite_support as ss  # noqa: E402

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


class FlatPeak(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()

    def run_and_measure(self, code):
        """Peak resident size in KiB of the program run on code."""
        vesk = ss.ARGS.vesk
        env = dict(self.w.env)
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0"
        pid = os.fork()
        if pid == 0:
            try:
                devnull = os.open(os.devnull, os.O_WRONLY)
                os.dup2(devnull, 1)
                os.chdir(self.w.home)
                os.execve(vesk, [vesk, "-e", code], env)
            finally:
                os._exit(127)
        _, status, usage = os.wait4(pid, 0)
        self.assertEqual(status, 0, f"{code!r} failed with wait status {status}")
        return usage.ru_maxrss

    def assert_flat(self, programs, without):
        base = self.run_and_measure(without)
        # Flat: a little noise allowed, nothing that grows with the rounds.
        limit = base + max(16 * 1024, base // 2)
        for code in programs:
            with self.subTest(code):
                peak = self.run_and_measure(code)
                print(f"{code}: {peak} KiB (without: {base} KiB)")
                self.assertLessEqual(peak, limit, f"peak {peak} KiB above {limit} KiB")


class LocalWords(FlatPeak):
    def test_local_words_leave_no_scope_alive(self):
        self.assert_flat(WITH_LOCAL_WORDS, WITHOUT)


class NamesFromData(FlatPeak):
    def test_names_made_and_dropped_leave_nothing(self):
        self.assert_flat(NAMES_FROM_DATA, WITHOUT_NAMES)


if __name__ == "__main__":
    ss.main("vesk")
