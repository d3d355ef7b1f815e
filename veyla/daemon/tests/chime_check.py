#!/usr/bin/env python3
"""The default chime written by `veylad --write-default-sound`, checked
byte for byte against an independent synthesis here, then read by Python's
wave module and by sox as second opinions."""

import math
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import wave
from fractions import Fraction

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "testing"))
import suite_support as ss  # noqa: E402

NOTES = [(0.0, 0.9, 523.251, 0.34), (0.18, 0.95, 659.255, 0.32),
         (0.36, 1.05, 783.991, 0.30), (0.56, 1.45, 1046.502, 0.36)]
TWO_PI = 6.283185307179586
FRAMES = 105600


def round_half_away(v):
    q = Fraction(v)
    r = math.floor(abs(q) + Fraction(1, 2))
    return r if q >= 0 else -r


def sample(v):
    v = min(max(v, -0.95), 0.95)
    return round_half_away(v * 32767)


def reference():
    out = bytearray()
    for i in range(FRAMES):
        t = i / 48000
        left = right = 0.0
        for k, (s, d, f, a) in enumerate(NOTES):
            x = t - s
            if x < 0 or x > d:
                continue
            e = math.exp(-3.4 * x / d)
            if x < 0.008:
                e *= x / 0.008
            if x > d - 0.04:
                e *= (d - x) / 0.04
            tone = (0.72 * math.sin(TWO_PI * f * x)
                    + 0.2 * math.exp(-4.5 * x) * math.sin(TWO_PI * 2 * f * x)
                    + 0.08 * math.exp(-6 * x) * math.sin(TWO_PI * 3 * f * x))
            v = tone * e * a
            p = 0.42 + 0.06 * k
            left += (1 - 0.25 * p) * v
            right += (0.75 + 0.25 * p) * v
        out += struct.pack("<hh", sample(left), sample(right))
    data = bytes(out)
    header = (b"RIFF" + struct.pack("<I", len(data) + 36) + b"WAVEfmt "
              + struct.pack("<IHHIIHH", 16, 1, 2, 48000, 192000, 4, 16)
              + b"data" + struct.pack("<I", len(data)))
    return header + data


def run(args, env, cwd):
    return subprocess.run([ss.ARGS.veylad] + args, env=env, cwd=cwd, capture_output=True, text=True, timeout=120)


class Chime(ss.SuiteCase):
    def test_default_chime(self):
        w = self.world()
        tmp = str(w.root)
        env = dict(w.env, LC_ALL="C", VEYLA_CONFIG_DIR=os.path.join(tmp, "cfg"),
                   VEYLA_DATA_DIR=os.path.join(tmp, "data"), VEYLA_RUNTIME_DIR=os.path.join(tmp, "run"))
        path = os.path.join(tmp, "out", "chime.wav")
        r = run(["--write-default-sound", path], env, tmp)
        assert r.returncode == 0 and r.stdout == "" and r.stderr == "", r
        got = open(path, "rb").read()
        assert len(got) == 422444, len(got)
        want = reference()
        if got != want:
            first = next(i for i in range(len(want)) if got[i] != want[i])
            raise AssertionError(f"chime differs from the reference at byte {first}")

        with wave.open(path, "rb") as w:
            assert (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) == (2, 2, 48000, FRAMES)
            frames = w.readframes(FRAMES)
        samples = struct.unpack(f"<{FRAMES * 2}h", frames)
        assert samples[0] == samples[1] == 0
        assert all(s == 0 for s in samples[2 * 96481:]), "silence after 2.01 s"
        peak = max(abs(s) for s in samples)
        assert 8000 < peak <= 31129, peak

        sox = shutil.which("sox")
        assert sox, "sox is needed as the second opinion"
        info = {opt: subprocess.run([sox, "--i", opt, path], capture_output=True, text=True,
                                    check=True).stdout.strip() for opt in ("-r", "-c", "-s", "-b", "-e")}
        assert info["-r"] == "48000" and info["-c"] == "2" and info["-s"] == str(FRAMES), info
        assert info["-b"] == "16" and "Signed" in info["-e"], info

        # A path that begins with '-' is a path, not an option.
        r = run(["--write-default-sound", "-dash.wav"], env, tmp)
        assert r.returncode == 0, r
        assert open(os.path.join(tmp, "-dash.wav"), "rb").read() == want

        # A path that cannot be written: the message, status 1, the old file kept.
        blocker = os.path.join(tmp, "blocker")
        open(blocker, "w").write("x")
        r = run(["--write-default-sound", os.path.join(blocker, "c.wav")], env, tmp)
        assert r.returncode == 1 and r.stderr.startswith("veylad: Cannot create directory for: "), r
        assert open(blocker).read() == "x"


if __name__ == "__main__":
    ss.main("veylad")
