#!/usr/bin/env python3
"""Runs one end-to-end case of the vesk program and compares what it does.

A case is NAME.vsk in a directory, with beside it:
  NAME.out     expected standard output (required)
  NAME.err     expected standard error (default: empty)
  NAME.status  expected exit status (default: 0)
  NAME.in      standard input (default: empty)
  NAME.args    command-line arguments, one per line, replacing NAME.vsk
The program runs in the case's directory, in a private HOME, bounded in time.
In the expected texts @VESK@ stands for the path of the program.
"""
import os
import subprocess
import sys
import tempfile


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def main():
    vesk, case = sys.argv[1], sys.argv[2]
    directory, name = os.path.split(os.path.abspath(case))
    stem = name[: -len(".vsk")]
    base = os.path.join(directory, stem)

    args_text = read(base + ".args")
    args = args_text.decode().splitlines() if args_text is not None else [name]
    expected_out = read(base + ".out", b"")
    expected_err = read(base + ".err", b"")
    expected_status = int(read(base + ".status", b"0").decode().strip() or "0")
    stdin = read(base + ".in", b"")
    expected_out = expected_out.replace(b"@VESK@", vesk.encode())
    expected_err = expected_err.replace(b"@VESK@", vesk.encode())

    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, VESK_TEST_TMP=home)
        env.pop("VESK_PATH", None)
        proc = subprocess.run([vesk] + args, input=stdin, capture_output=True, cwd=directory, env=env, timeout=60)

    ok = True
    for what, got, want in (("stdout", proc.stdout, expected_out), ("stderr", proc.stderr, expected_err)):
        if got != want:
            ok = False
            print(f"--- {what} differs\n--- expected:\n{want.decode(errors='replace')}\n--- got:\n{got.decode(errors='replace')}")
    if proc.returncode != expected_status:
        ok = False
        print(f"--- status: expected {expected_status}, got {proc.returncode}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
