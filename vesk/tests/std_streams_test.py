#!/usr/bin/env python3
"""The vesk program, and a program bundled by veskc, with standard streams
that fail or were closed before it started: output that cannot be written is
an error, and no file the program opens takes a standard stream's number.

    std_streams_test.py --vesk PATH --veskc PATH [Class]"""

import os
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
import suite_support as ss  # noqa: E402

SHORT_WRITE = b"Error: short write on output stream\n"


class StreamsCase(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()
        self.work = self.w.path("work")
        os.mkdir(self.work)

    def programs(self, name, code):
        """The script `name` holding code, and the two ways to run it: by vesk
        and as a veskc bundle of it."""
        script = os.path.join(self.work, name + ".vsk")
        with open(script, "w") as f:
            f.write(code + "\n")
        exe = self.w.path(name + "-bundle")
        made = self.w.run([ss.ARGS.veskc, "-r", ss.ARGS.vesk, exe, script], cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        return (("vesk", [ss.ARGS.vesk, script]), ("bundle", [exe]))

    def run_redirected(self, argv, redirect, stdin=b""):
        """argv run by a shell with `redirect` applied; None when it does not end."""
        cmd = ["sh", "-c", f'exec "$0" "$@" {redirect}', *argv]
        try:
            return self.w.run(cmd, cwd=self.work, input=stdin, stdin=None, text=False, timeout=60)
        except subprocess.TimeoutExpired:
            return None


class OutputFailures(StreamsCase):
    def test_printing_words_report_a_failed_write(self):
        words = (
            ("print", '"x" .'),
            ("print stack", "1 .s"),
            ("emit", "65 emit"),
            ("puts", '"x" puts'),
            # A loop of prints into a full disk ends at the first failure.
            ("print forever", '1 while [ 7 . 1 ]'),
        )
        sinks = (("full disk", "> /dev/full"), ("closed output", ">&-"))
        for word, code in words:
            for how, argv in self.programs(word.replace(" ", "_"), code):
                for sink, redirect in sinks:
                    with self.subTest(f"{word} by {how} to {sink}"):
                        proc = self.run_redirected(argv, redirect)
                        self.assertIsNotNone(proc, "did not end")
                        self.assertEqual(proc.returncode, 1, proc.stderr)
                        self.assertTrue(proc.stderr.startswith(SHORT_WRITE), proc.stderr)

    def test_try_catches_a_failed_print(self):
        # Each failure is caught on its own, and one caught leaves the end of
        # the program clean.
        code = ('[ 1 . ] [ "caught: " swap + "\\n" + eputs ] try '
                '[ 2 emit ] [ "caught again: " swap + "\\n" + eputs ] try')
        for how, argv in self.programs("caught", code):
            with self.subTest(how):
                proc = self.run_redirected(argv, "> /dev/full")
                self.assertEqual((proc.returncode, proc.stderr),
                                 (0, b"caught: short write on output stream\n"
                                     b"caught again: short write on output stream\n"))

    def test_output_buffered_until_the_end(self):
        for option in ("--version", "--help"):
            with self.subTest(option):
                proc = self.run_redirected([ss.ARGS.vesk, option], "> /dev/full")
                self.assertEqual((proc.returncode, proc.stderr), (1, SHORT_WRITE))


class ClosedStandardStreams(StreamsCase):
    def test_opened_files_keep_apart_from_closed_streams(self):
        # Each script opens a file while a standard stream is closed, then uses
        # that stream; the file must see none of it.
        cases = (
            ("output", ">&-",
             '"data.txt" "w" fopen var f [ "printed" . ] [ drop ] try f "data\\n" write drop f close',
             "data.txt", b"data\n", b""),
            ("error", "2>&-",
             '"log.txt" "w" fopen var f [ "warned\\n" eputs ] [ drop ] try f "logged\\n" write drop f close',
             "log.txt", b"logged\n", b""),
            ("input", "<&-",
             '"input.txt" "r" fopen var f readln "stdin [" swap + "]" + puts cr f readl drop puts cr',
             "input.txt", b"file line\n", b"stdin []\nfile line\n"),
        )
        for stream, redirect, code, data_file, data, out in cases:
            for how, argv in self.programs("closed_" + stream, code):
                with self.subTest(f"closed {stream} by {how}"):
                    path = os.path.join(self.work, data_file)
                    if data_file == "input.txt":
                        with open(path, "wb") as f:
                            f.write(data)
                    proc = self.run_redirected(argv, redirect)
                    with open(path, "rb") as f:
                        got_data = f.read()
                    self.assertEqual((proc.returncode, proc.stdout, got_data), (0, out, data), proc.stderr)


if __name__ == "__main__":
    ss.main("vesk", "veskc")
